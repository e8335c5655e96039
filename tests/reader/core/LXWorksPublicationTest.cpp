/*
 * Builds publications from manifests written as JSON text and checks what the reader sees: the
 * chapter list with its placeholder pages, languages, purchase status, texts and flags, and the
 * table of contents. A helper stores the manifest in the user's files first and then makes the
 * publication over those works. Package chapters sit behind the beginning page, which shifts their
 * index by one, or by two when there is a gift message. A last test pins the JSON text of a
 * location.
 */
#include "reader/core/chapter/LXWorksPublication.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "ChapterFixtures.h"
#include "app/LXAppContext.h"
#include "app/LXUser.h"
#include "platform/foundation/CompilerWorkarounds.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;

namespace {

// Works of user 7 under the test's app home, with their manifests written here.
QOR_BEGIN_IGNORING_GCC_BUG_105651
class LXWorksPublicationTest : public ::testing::Test {
 protected:
  Ref<LXWorksPublication> publication(uint64_t worksID, const std::string& manifest) {
    user.installManifest(worksID, manifest);
    return LXWorksPublication::publicationWithWorks(LXWorks::worksWithID(worksID));
  }
  // The text is no real package; a file at the content path is enough for the chapter to count as
  // installed.
  void install(uint64_t worksID, uint64_t chapterID) {
    writeTextFile(*files->router()->contentPathForWorksID(worksID, chapterID), "package");
  }
  // IDs run up from 100, so ten packages are 100 to 109; a count of 0 gives "[]".
  static std::string packages(int count) {
    std::string text = "[";
    for (int i = 0; i < count; ++i) text += (i ? "," : "") + std::string("{\"id\": ") + std::to_string(100 + i) + "}";
    return text + "]";
  }

  ScopedUserFiles user{7};
  const Ref<LXFileManager>& files = user.files();
};
QOR_END_IGNORING_GCC_BUG_105651

TEST_F(LXWorksPublicationTest, AGiftOfTenPackagesHasThirteenChapters) {
  auto gift = publication(1, R"({"gift": {"from": "Ann", "note": "Enjoy"}, "packages": )" + packages(10) + "}");
  EXPECT_EQ(gift->numberOfChapters(), 13u);
  EXPECT_EQ(gift->numberOfPhysicalChapters(), 10u);
  EXPECT_EQ(gift->numberOfPlaceholderChapters(), 3u);
  // Ten packages plus the beginning, gift and ending pages make 13. The logical index counts those
  // pages, the physical one does not: logical 2 is package 0, and package 9 is logical 11.
  EXPECT_EQ(gift->convertIndexOfChapterFromLogical(2), 0u);
  EXPECT_EQ(gift->convertIndexOfChapterToLogical(9), 11u);
  EXPECT_EQ(gift->chapterAtIndex(0), LXReaderQorChapter::publicationBeginnningPlaceholderChapter());
  EXPECT_EQ(gift->chapterAtIndex(1), LXReaderQorChapter::giftMessagePlaceholderChapter());
  auto first = std::dynamic_pointer_cast<LXChapter>(gift->chapterAtIndex(2));
  ASSERT_TRUE(first);
  EXPECT_EQ(first->chapterID(), 100u);
  EXPECT_EQ(std::dynamic_pointer_cast<LXChapter>(gift->chapterAtIndex(11))->chapterID(), 109u);
  EXPECT_EQ(gift->chapterAtIndex(12), LXReaderQorChapter::publicationEndingPlaceholderChapter());
  EXPECT_EQ(gift->publicationGiftSender(), "Ann");
  EXPECT_EQ(gift->publicationGiftMessage(), "Enjoy");
  EXPECT_TRUE(gift->isGiftedPublication());
}

TEST_F(LXWorksPublicationTest, WithoutPackagesOrManifestOnlyTheTwoPagesRemain) {
  auto empty = publication(2, "{}");
  EXPECT_EQ(empty->numberOfChapters(), 2u);
  EXPECT_EQ(empty->chapterAtIndex(1), LXReaderQorChapter::publicationEndingPlaceholderChapter());
  EXPECT_EQ(empty->chapterAtIndex(57), LXReaderQorChapter::publicationEndingPlaceholderChapter());
  auto absent = LXWorksPublication::publicationWithWorks(LXWorks::worksWithID(3));
  EXPECT_EQ(absent->numberOfChapters(), 2u);
  EXPECT_EQ(absent->numberOfTableOfContentsItems(), 0u);
  // No manifest at all calls for a download; an empty one does not, though both show the same two
  // pages.
  EXPECT_TRUE(absent->needsInitiatePublicationDownloading());
  EXPECT_FALSE(empty->needsInitiatePublicationDownloading());
}

TEST_F(LXWorksPublicationTest, ChapterLanguages) {
  // A two-letter code is packed into the upper half of 32 bits: 'e' is 0x65 and 'n' is 0x6E, which
  // gives 0x656E0000. "zh" has the right length but is not accepted, and of the rejected texts
  // "english" is the one that logs a warning.
  struct Case {
    Value text;
    uint64_t code;
    bool warns;
  } cases[] = {
      {Value("en"), 0x656E0000, false}, {Value("cn"), 0x636E0000, false}, {Value("jp"), 0x6A700000, false},
      {Value("zh"), LXReaderQorNotFound, false}, {Value(""), LXReaderQorNotFound, false},
      {Value(), LXReaderQorNotFound, false},   {Value("english"), LXReaderQorNotFound, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.description());
    ReaderLogCapture log;
    EXPECT_EQ(LXWorksPublication::chapterLanguageOfText(c.text), c.code);
    EXPECT_EQ(log.contains("Invalid chapter language string"), c.warns);
  }
}

QOR_BEGIN_IGNORING_GCC_BUG_105651
TEST_F(LXWorksPublicationTest, AnInstalledChapterIsReadableByOwnershipOrComposition) {
  // A chapter is readable, status 0, when its package is installed and the works are owned or
  // carry identities 128. The first row has the file but no right to it, the fourth the right but
  // no file.
  struct Case {
    const char* what;
    const char* flags;
    bool installed;
    uint64_t status;
  } cases[] = {
      {"not owned", R"("identities": 0)", true, LXReaderQorNotFound},
      {"owned", R"("has_owned": true)", true, 0},
      {"composite, not owned", R"("identities": 128)", true, 0},
      {"owned but not installed", R"("has_owned": true)", false, LXReaderQorNotFound},
  };
  uint64_t worksID = 10;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ++worksID;
    auto works = publication(worksID, "{" + std::string(c.flags) +
                                          R"(, "language": "en", "packages": [{"id": 5, "payload": {"title": "Five"}}]})");
    if (c.installed) install(worksID, 5);
    auto chapter = std::dynamic_pointer_cast<LXChapter>(works->chapterAtIndex(1));
    ASSERT_TRUE(chapter);
    EXPECT_EQ(chapter->purchasableStatus(), c.status);
    EXPECT_EQ(chapter->chapterTitle(), "Five");
    EXPECT_EQ(chapter->chapterLanguage(), 0x656E0000u);
    EXPECT_EQ(chapter->chapterPackage() != nullptr, c.installed);
    if (c.installed) {
      EXPECT_EQ(chapter->packagePath(), *files->router()->contentPathForWorksID(worksID, 5));
      EXPECT_TRUE(fs::is_directory(*chapter->chapterCacheDirectory()));
    } else {
      EXPECT_FALSE(chapter->chapterCacheDirectory());
    }
  }
}
QOR_END_IGNORING_GCC_BUG_105651

TEST_F(LXWorksPublicationTest, FlagsAndTexts) {
  // "night" matches in lower case and "Night" below does not. A subtitle that is a number counts
  // as missing, and an empty publisher gives way to a fixed name. Category 2 is kept, while 7
  // falls back to 0.
  auto works = publication(20, R"({"identities": 16, "gallery_theme": "night", "root_kind": 2, "title": "T",
    "author": "Au", "subtitle": 5, "publisher": "", "has_owned": false, "is_partial": true})");
  EXPECT_TRUE(works->hasPublicationSpecificThemeStyleType());
  EXPECT_FALSE(works->allowsPublicationTextSelection());
  EXPECT_EQ(works->publicationSpecificThemeStyleType(), 1u);
  EXPECT_EQ(works->publicationCategory(), 2u);
  EXPECT_EQ(works->publicationTitle(), "T");
  EXPECT_EQ(works->publicationSubtitle(), std::nullopt);
  EXPECT_EQ(works->publicationProvider(), "Au");
  EXPECT_EQ(works->publicationPublisher(), "Lumevo");
  EXPECT_EQ(works->purchasableStatus(), LXReaderQorNotFound);
  auto night = publication(21, R"({"gallery_theme": "Night", "root_kind": 7, "is_partial": true, "has_owned": true})");
  EXPECT_EQ(night->publicationSpecificThemeStyleType(), 0u);
  EXPECT_EQ(night->publicationCategory(), 0u);
  EXPECT_EQ(night->purchasableStatus(), 0u);
  EXPECT_EQ(night->publicationGiftRecipient(), "");
  auto reader = LXUser::init();
  reader->setID(7);
  reader->setName("Reader Seven");
  LXAppContext::sharedContext()->setUser(reader);
  EXPECT_EQ(night->publicationGiftRecipient(), "Reader Seven");
  // The app context is shared by the whole process, so the user is taken out again before other
  // tests run.
  LXAppContext::sharedContext()->setUser(nullptr);
}

TEST_F(LXWorksPublicationTest, TableOfContentsItems) {
  auto works = publication(30, R"({"packages": [{"id": 1}, {"id": 2}], "toc": [
    {"package_id": 2, "paragraph_id": 40, "title": "  Word\n", "abstract": "   ", "level": 2,
     "update_time": "2020-01-02T00:00:00Z", "publish_time": "2020-01-01T00:00:00Z"},
    {"package_id": 9, "title": "Elsewhere", "level": 1}]})");
  ASSERT_EQ(works->numberOfTableOfContentsItems(), 2u);
  auto item = works->tableOfContentsItemAtIndex(0);
  // Package 2 is second in the list and comes after the beginning page, hence index 2; package 9
  // is not listed and gets no index.
  EXPECT_EQ(item->chapterIndex(), 2u);
  EXPECT_EQ(item->blockID(), 40u);
  // Titles lose surrounding white space; an abstract of nothing but spaces counts as missing.
  EXPECT_EQ(item->title(), "Word");
  EXPECT_EQ(item->abstract(), std::nullopt);
  EXPECT_EQ(item->level(), 2u);
  EXPECT_EQ(item->maximumLevel(), 2u);
  EXPECT_TRUE(item->updateTime());
  EXPECT_TRUE(item->publishTime());
  EXPECT_EQ(works->tableOfContentsItemAtIndex(1)->chapterIndex(), LXReaderQorNotFound);

  // Deepest level and publish time are not part of an item's identity.
  auto copy = item->copy();
  EXPECT_EQ(copy->maximumLevel(), 0u);
  EXPECT_FALSE(copy->publishTime());
  EXPECT_TRUE(copy->isEqualToItem(*item));
  // Equal items need equal hashes, so the hash must leave out the same two fields as the
  // comparison.
  EXPECT_EQ(copy->hash(), item->hash());
  copy->setTitle("Other");
  EXPECT_FALSE(copy->isEqualToItem(*item));
  auto unarchived = LXReaderQorTableOfContentsItem::initWithCoder(item->encode());
  EXPECT_TRUE(unarchived->isEqualToItem(*item));
  EXPECT_EQ(unarchived->updateTime(), item->updateTime());
}

TEST_F(LXWorksPublicationTest, AHundredThousandEntriesReadInLinearTime) {
  std::string toc = "[";
  for (int i = 0; i < 100000; ++i)
    toc += (i ? "," : "") + std::string(R"({"package_id": 100, "title": "t", "level": )") + std::to_string(1 + i % 2) + "}";
  auto works = publication(40, R"({"packages": [{"id": 100}], "toc": )" + toc + "]}");
  ASSERT_EQ(works->numberOfTableOfContentsItems(), 100000u);
  uint64_t deepest = 0;
  // maximumLevel is the deepest level of the list; searching the list again for each item would
  // take 100000 * 100000 = 10^10 steps.
  for (uint64_t i = 0; i < works->numberOfTableOfContentsItems(); ++i)
    deepest = std::max(deepest, works->tableOfContentsItemAtIndex(i)->maximumLevel());
  EXPECT_EQ(deepest, 2u);
}

TEST(LXReaderExternalLocationTest, JSONTextHasTheFiveMembersWithoutWhiteSpace) {
  EXPECT_EQ(LXReaderExternalLocationJSONString({3, 0, 0, 0, 0}),
            R"({"chapterIndex":3,"blockID":0,"relativeCharacterIndex":0,"blockID2":0,"relativeCharacterIndex2":0})");
  // LXReaderQorNotFound is written as an unsigned number, 2^64 - 1; a signed conversion would turn
  // it into -1.
  EXPECT_NE(LXReaderExternalLocationJSONString({LXReaderQorNotFound, 0, 0, 0, 0}).find("18446744073709551615"),
            std::string::npos);
}

}  // namespace
