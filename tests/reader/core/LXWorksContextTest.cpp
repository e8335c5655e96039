/*
 * Exercises the translation between block-based locations and the characters, paragraph indexes
 * and excerpts behind them. The fixture tests run against a fake reader context whose single
 * chapter is a short table of paragraphs, so expected ranges can be added up by hand. Locations go
 * in with block IDs, pass through the works context, which asks the fake for indexes and text, and
 * come out as ranges, strings or converted locations. The last test uses the reader context made
 * from an installed sample book instead and lets the bookmark and annotation stores, sharing one
 * database, use the works context as their data source.
 */
#include "reader/core/chapter/LXWorksContext.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>

#include "ChapterFixtures.h"
#include "app/LXMigration.h"
#include "data/LXLocalAnnotationManager.h"
#include "data/LXLocalBookmarkManager.h"
#include "tests/support/TempDir.h"

namespace {

constexpr uint64_t kNone = LXReaderQorNotFound;
constexpr uint64_t K = 900, A = 901, B = 902, C = 903, D = 904, E = 905;

// One chapter (index 1) of paragraphs laid end to end: P (0-99), container K
// of A (100-149) and B (150-199), C (200-209), an empty D (210), E (210-219).
class FakeReaderContext : public LXExtendedReaderContext {
 public:
  using LXExtendedReaderContext::LXExtendedReaderContext;
  struct Paragraph {
    uint64_t blockID;
    uint64_t length;
    uint64_t container = kNone;
  };
  std::vector<Paragraph> paragraphs = {{800, 100}, {A, 50, K}, {B, 50, K}, {C, 10}, {D, 0}, {E, 10}};
  // Each letter depends on block ID plus offset, so an excerpt taken a few characters off reads
  // differently: block 800 starts with 'u' (800 % 26 = 20), A with 'r' (901 % 26 = 17). The whole
  // text is 220 characters long.
  std::string text() const {
    std::string all;
    for (const Paragraph& p : paragraphs)
      for (uint64_t i = 0; i < p.length; ++i) all += static_cast<char>('a' + (p.blockID + i) % 26);
    return all;
  }

  uint64_t indexOfParagraphWithBlockID(uint64_t blockID, uint64_t chapter) override {
    for (size_t i = 0; chapter == 1 && i < paragraphs.size(); ++i)
      if (paragraphs[i].blockID == blockID) return i;
    return kNone;
  }
  uint64_t blockIDForParagraphAtIndex(uint64_t index, uint64_t chapter) override {
    return chapter == 1 && index < paragraphs.size() ? paragraphs[index].blockID : kNone;
  }
  uint64_t containerBlockIDForParagraphWithBlockID(uint64_t blockID, uint64_t chapter) override {
    uint64_t index = indexOfParagraphWithBlockID(blockID, chapter);
    return index == kNone ? kNone : paragraphs[index].container;
  }
  std::optional<std::vector<uint64_t>> blockIDsForContainerWithID(uint64_t containerID, uint64_t chapter) override {
    if (chapter != 1 || containerID != K) return std::nullopt;
    return std::vector<uint64_t>{A, B};
  }
  std::optional<std::string> charactersWithRange(NSRange range, uint64_t chapter) override {
    std::string all = text();
    if (chapter != 1 || range.end() > all.size()) return std::nullopt;
    return all.substr(range.location, range.length);
  }
  NSRange rangeOfCharactersForParagraphWithBlockID(uint64_t blockID, uint64_t chapter) override {
    uint64_t index = indexOfParagraphWithBlockID(blockID, chapter);
    if (index == kNone) return {};
    uint64_t start = 0;
    for (uint64_t i = 0; i < index; ++i) start += paragraphs[i].length;
    return {start, paragraphs[index].length};
  }
  // Excerpts are at most five characters and stop at the paragraph end. An offset at or past the
  // end gives an empty string, so D gives "" at offset 0, while an unknown block gives nullopt;
  // the bookmark test depends on that difference.
  std::optional<std::string> abstractForParagraphWithBlockID(uint64_t blockID, uint64_t offset, std::string* imageKey,
                                                             uint64_t chapter) override {
    NSRange range = rangeOfCharactersForParagraphWithBlockID(blockID, chapter);
    if (range.location == NSNotFound) return std::nullopt;
    if (imageKey) *imageKey = "";
    if (offset >= range.length) return std::string();
    return charactersWithRange({range.location + offset, std::min<uint64_t>(5, range.length - offset)}, chapter);
  }
};

class Progress : public LXReaderProgressProvider {
 public:
  float progressForExternalLocation(const LXReaderExternalLocation& location) override {
    asked.push_back(location);
    return 0.25f;
  }
  std::vector<LXReaderExternalLocation> asked;
};

// Works 5 of user 3, installed, whose second package (id 77) is chapter 1.
class LXWorksContextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The manifest has to exist before the context looks for its works, because a context whose
    // works are not installed turns obsolete.
    user.installManifest(5, R"({"packages": [{"id": 77, "etag": "v1"}]})");
    context = LXWorksContext::initWithID(5);
    reader = std::make_shared<FakeReaderContext>(LXWorks::worksWithID(5));
    context->setReaderContext(reader);
  }

  // Declared first and therefore destroyed last, after the context and the reader that work on
  // these files.
  ScopedUserFiles user{3};
  Ref<LXWorksContext> context;
  Ref<FakeReaderContext> reader;
};

// On the server side a location names the container and counts from its start; on the reader side
// it names the paragraph. Offset 10 in B becomes 50 + 10 = 60 in K, since A takes the first 50
// characters. Blocks without a container, and unknown ones, pass through unchanged.
TEST_F(LXWorksContextTest, ContainerLocationsConvertBothWays) {
  struct Case {
    const char* what;
    LXReaderExternalLocation reader;
    LXReaderExternalLocation server;
  } cases[] = {
      {"inside the second paragraph of a container", {1, B, 10, B, 20}, {1, K, 60, K, 70}},
      {"across the container", {1, A, 49, B, 0}, {1, K, 49, K, 50}},
      {"outside any container", {1, C, 2, C, 4}, {1, C, 2, C, 4}},
      {"an unknown block", {1, 12345, 2, 12345, 4}, {1, 12345, 2, 12345, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(context->serverCompatibleLocationWithExternalLocation(c.reader), c.server);
    EXPECT_EQ(context->readerCompatibleLocationWithExternalLocation(c.server), c.reader);
  }
}

// The end offset counts as included or not, depending on the flag: A 5 to 9 starts at 105 and has
// 4 or 5 characters. An end past its paragraph is cut off there, so A 5 to 60 has 45 characters
// either way. A reversed location or an unknown start block gives the default range.
TEST_F(LXWorksContextTest, CharacterRangesOfLocations) {
  struct Case {
    LXReaderExternalLocation location;
    NSRange exclusive;
    NSRange inclusive;
  } cases[] = {
      {{1, A, 5, A, 9}, {105, 4}, {105, 5}},
      {{1, A, 5, A, 60}, {105, 45}, {105, 45}},
      {{1, A, 9, A, 5}, {}, {}},
      {{1, B, 0, A, 5}, {}, {}},
      {{1, K, 10, K, 60}, {110, 50}, {110, 51}},
      {{1, 12345, 0, A, 5}, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(LXReaderExternalLocationJSONString(c.location));
    EXPECT_EQ(context->locationRangeWithReaderExternalLocation(c.location, false), c.exclusive);
    EXPECT_EQ(context->locationRangeWithReaderExternalLocation(c.location, true), c.inclusive);
  }
  EXPECT_EQ(context->locationRangeWithBlockID(K, 1), NSMakeRange(100, 100));
}

TEST_F(LXWorksContextTest, PackagesAndParagraphIndexes) {
  EXPECT_EQ(context->arrayOfPackageIDs(), std::vector<int64_t>{77});
  EXPECT_EQ(context->etagWithPackageID(77), "v1");
  EXPECT_EQ(context->indexWithPackageID(77), 1);
  EXPECT_EQ(context->indexWithPackageID(78), -1);
  EXPECT_EQ(context->indexWithParagraphID(B, 77), 2);
  // A container resolves to the index of its first paragraph, here A at 1.
  EXPECT_EQ(context->indexWithParagraphID(K, 77), 1);
  EXPECT_EQ(context->indexWithParagraphID(B, 78), -1);
  // Search ranges carry paragraph indexes in the block ID fields and keep the offsets.
  EXPECT_EQ(context->searchRangeWithExternalLocation({1, K, 3, C, 4}), (LXReaderExternalLocation{1, 1, 3, 3, 4}));
}

TEST_F(LXWorksContextTest, NeighbouringCharacters) {
  int64_t paragraph = 0, offset = 0;
  // Offset 9 is the last character of C, so the next step enters D; an empty paragraph is a stop
  // of its own at offset 0.
  EXPECT_TRUE(context->nextLocation(1, C, 9, &paragraph, &offset));
  EXPECT_EQ(paragraph, static_cast<int64_t>(D));
  EXPECT_EQ(offset, 0);
  EXPECT_TRUE(context->nextLocation(1, C, 3, &paragraph, &offset));
  EXPECT_EQ(paragraph, static_cast<int64_t>(C));
  EXPECT_EQ(offset, 4);
  EXPECT_FALSE(context->nextLocation(1, E, 9, &paragraph, &offset));
  // Backwards from the start of C the step lands on the last character of B, 49. At the very start
  // or end of the chapter the call returns false.
  EXPECT_TRUE(context->prevLocation(1, C, 0, &paragraph, &offset));
  EXPECT_EQ(paragraph, static_cast<int64_t>(B));
  EXPECT_EQ(offset, 49);
  EXPECT_FALSE(context->prevLocation(1, 800, 0, &paragraph, &offset));
  EXPECT_TRUE(context->prevLocation(1, 800, 1, &paragraph, &offset));
  EXPECT_EQ(offset, 0);
}

TEST_F(LXWorksContextTest, DisplayStringsJoinParagraphsWithLineFeeds) {
  const std::string all = reader->text();
  // B contributes its last two characters, from 150 + 48 = 198, and C all ten. D is empty and adds
  // neither text nor a line feed, and the flag decides whether the character at E 2 belongs to the
  // result.
  EXPECT_EQ(context->displayStringWithExternalLocation({1, B, 48, E, 2}, false),
            all.substr(198, 2) + "\n" + all.substr(200, 10) + "\n" + all.substr(210, 2));
  EXPECT_EQ(context->displayStringWithExternalLocation({1, B, 48, E, 2}, true),
            all.substr(198, 2) + "\n" + all.substr(200, 10) + "\n" + all.substr(210, 3));
  EXPECT_EQ(context->displayStringWithExternalLocation({1, C, 1, C, 3}, true), all.substr(201, 3));
  EXPECT_EQ(context->displayStringWithExternalLocation({1, C, 1, B, 3}, true), std::nullopt);
}

TEST_F(LXWorksContextTest, BookmarkAndAnnotationData) {
  auto progress = std::make_shared<Progress>();
  context->setReaderViewController(progress);
  const std::string all = reader->text();
  float value = 0;
  std::string content, imageKey;
  // K 60 falls on B 10, which is character 160. The progress provider receives that reader form,
  // with both ends on the same point.
  ASSERT_TRUE(context->getBookmarkData(77, K, 60, &value, &content, &imageKey));
  EXPECT_EQ(content, all.substr(160, 5));
  EXPECT_EQ(value, 0.25f);
  EXPECT_EQ(progress->asked.back(), (LXReaderExternalLocation{1, B, 10, B, 10}));

  // An empty excerpt at the bookmark moves on to the paragraphs after it.
  ASSERT_TRUE(context->getBookmarkData(77, D, 0, &value, &content, &imageKey));
  EXPECT_EQ(content, all.substr(210, 5));
  EXPECT_FALSE(context->getBookmarkData(78, C, 0, &value, &content, &imageKey));
  EXPECT_FALSE(context->getBookmarkData(77, 12345, 0, &value, &content, &imageKey));

  // A passage keeps its paragraphs apart, those of a container too; empty ones add nothing.
  ASSERT_TRUE(context->getAnnotationData(77, K, 10, K, 60, &value, &content, &imageKey));
  // The end is included: A gives 110 to 149, which is 40 characters, and B gives 150 to 160, which
  // is 11.
  EXPECT_EQ(content, all.substr(110, 40) + "\n" + all.substr(150, 11));
  ASSERT_TRUE(context->getAnnotationData(77, C, 8, E, 1, &value, &content, &imageKey));
  EXPECT_EQ(content, all.substr(208, 2) + "\n" + all.substr(210, 2));
  ASSERT_TRUE(context->getAnnotationData(77, C, 1, C, 3, &value, &content, &imageKey));
  EXPECT_EQ(content, all.substr(201, 3));
  EXPECT_FALSE(context->getAnnotationData(77, C, 5, C, 2, &value, &content, &imageKey));

  context->setReaderViewController(Weak<LXReaderProgressProvider>());
  // Without a progress provider the call still succeeds and reports -1; excerpt and image key may
  // be null pointers when the caller does not want them.
  ASSERT_TRUE(context->getAnnotationData(77, C, 1, C, 2, &value, nullptr, nullptr));
  EXPECT_EQ(value, -1.0f);
}

TEST_F(LXWorksContextTest, AnObsoleteContextMakesNoReaderContext) {
  EXPECT_EQ(context->readerContext(), reader);
  context->setObsoleted(true);
  EXPECT_EQ(context->readerContext(), nullptr);
  EXPECT_EQ(context->indexWithPackageID(77), -1);
  std::string content;
  EXPECT_FALSE(context->getBookmarkData(77, C, 0, nullptr, &content, nullptr));

  // A works that is not installed ends its context at once.
  auto absent = LXWorksContext::initWithID(6);
  EXPECT_EQ(absent->readerContext(), nullptr);
  EXPECT_TRUE(absent->isObsoleted());

  // An installed one gets a reader context of its own, made once.
  auto fresh = LXWorksContext::initWithID(5);
  Ref<LXExtendedReaderContext> made = fresh->readerContext();
  ASSERT_TRUE(made);
  EXPECT_EQ(fresh->readerContext(), made);
  EXPECT_EQ(made->works(), LXWorks::worksWithID(5));
}

// The stores on the sample book, asking the reader's own works context through
// both data-source interfaces.
TEST(LXWorksContextSampleBookTest, TheStoresLocateNotesInTheInstalledBook) {
  ScopedUserFiles user{9};
  const std::string works = *user.files()->router()->pathForWorksID(42);
  std::filesystem::create_directories(works);
  for (const auto& entry : std::filesystem::directory_iterator(sourceDir() + "/resources/sample/book"))
    std::filesystem::copy_file(entry.path(), works + "/" + entry.path().filename().string());
  Ref<LXWorksContext> context = LXWorksContext::initWithID(42);
  Ref<LXExtendedReaderContext> reader = context->readerContext();
  ASSERT_TRUE(reader);
  ASSERT_TRUE(LXReaderContext::buildCacheForPublication(reader->publication()));

  TempDir dir;
  DBDatabase database;
  LXMigration::lx_openUserDatabaseAtPath(dir.file("db.sqlite"), database);
  auto bookmarks = LXLocalBookmarkManager::managerWithWorksID(42, database);
  auto annotations = LXLocalAnnotationManager::managerWithWorksID(42, database);
  // The sources are added before a note is created, because the package index, paragraph index and
  // etag checked below come from the context.
  bookmarks->addDataSource(context);
  annotations->addDataSource(context);

  // Package 1001 is chapter 1 (after the beginning page); its paragraph 111 follows the headline 110.
  Ref<LXBookmark> bookmark = bookmarks->createBookmarkWithPackageID(1001, 111, 5);
  ASSERT_TRUE(bookmark && bookmark->isStored());
  EXPECT_EQ(bookmark->packageIndex(), 1);
  const int64_t paragraph = bookmark->paragraphIndex();
  EXPECT_EQ(paragraph, context->indexWithParagraphID(111, 1001));
  EXPECT_EQ(context->indexWithParagraphID(110, 1001), paragraph - 1);
  EXPECT_EQ(bookmark->etag(), "sample-1001-1");
  LXLocalBookmarkManager::Bookmarks page = bookmarks->bookmarksWithOffset(0, 20);
  ASSERT_EQ(page.size(), 1u);
  // rfind with position 0 is a prefix test. The excerpt begins at the start of the paragraph even
  // though the bookmark sits at offset 5.
  EXPECT_EQ(page[0]->content().rfind("The boats came in before dawn", 0), 0u) << page[0]->content();
  // Both ends belong to the search range, so 5 to 5 hits the bookmark at 5, and a range from 6
  // misses it.
  EXPECT_TRUE(bookmarks->hasBookmarkWithSearchRange({1, paragraph, 5, paragraph, 5}));
  EXPECT_FALSE(bookmarks->hasBookmarkWithSearchRange({1, paragraph, 6, paragraph, 100}));

  // Touching underlines merge (within a paragraph); one over two paragraphs
  // joins what it overlaps, and erasing across the paragraph end splits it by
  // the characters just before and after.
  annotations->createUnderlineWithPackageID(1001, 111, 10, 111, 20);
  Ref<LXAnnotation> merged = annotations->createUnderlineWithPackageID(1001, 111, 21, 111, 30);
  ASSERT_TRUE(merged);
  EXPECT_EQ(merged->paragraphOffsetOfStartPoint(), 10);
  EXPECT_EQ(merged->paragraphOffsetOfEndPoint(), 30);
  const int64_t last = static_cast<int64_t>(context->locationRangeWithBlockID(111, 1).length) - 1;
  ASSERT_GT(last, 100);
  annotations->createUnderlineWithPackageID(1001, 111, 40, 111, 60);
  annotations->createUnderlineWithPackageID(1001, 112, 3, 112, 4);
  Ref<LXAnnotation> across = annotations->createUnderlineWithPackageID(1001, 111, 50, 112, 3);
  ASSERT_TRUE(across);
  EXPECT_EQ(across->paragraphOffsetOfStartPoint(), 40);
  EXPECT_EQ(across->paragraphIDOfEndPoint(), 112);
  EXPECT_EQ(across->paragraphOffsetOfEndPoint(), 4);
  EXPECT_EQ(across->paragraphIndexOfEndPoint(), paragraph + 1);
  // Erases the last character of 111 and the first of 112; what stays is 40 to last - 1 and 1 to
  // 4, beside the untouched 10 to 30.
  annotations->deleteUnderlineWithPackageID(1001, 111, last, 112, 0);
  LXLocalAnnotationManager::Annotations underlines = annotations->annotationsWithType(LXAnnotationTypeUnderline, 0, 10);
  ASSERT_EQ(underlines.size(), 3u);
  EXPECT_EQ(underlines[0]->content(), "came in before dawn, ");
  EXPECT_EQ(underlines[1]->paragraphIDOfStartPoint(), 111);
  EXPECT_EQ(underlines[1]->paragraphOffsetOfStartPoint(), 40);
  EXPECT_EQ(underlines[1]->paragraphIDOfEndPoint(), 111);
  EXPECT_EQ(underlines[1]->paragraphOffsetOfEndPoint(), last - 1);
  EXPECT_EQ(underlines[2]->paragraphIDOfStartPoint(), 112);
  EXPECT_EQ(underlines[2]->paragraphOffsetOfStartPoint(), 1);
  EXPECT_EQ(underlines[2]->paragraphOffsetOfEndPoint(), 4);
  EXPECT_EQ(underlines[2]->content(), "he h");

  // Both managers work on this database, so they are released before it is closed.
  bookmarks.reset();
  annotations.reset();
  database.close();
}

}  // namespace
