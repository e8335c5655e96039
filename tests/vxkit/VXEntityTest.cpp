/*
 * Builds small documents through begin, append and end calls, freezes them with makeImmutable,
 * then checks queries, saving and reopening, and the version stamp on a cache directory. The query
 * tests share one sample entity, while refused calls are checked by their empty answer and by
 * counting messages in a KitLog. Queries are answered once the entity is frozen, either by that
 * call or by loading it from disk. The stamp tests run twice, with extended attributes allowed and
 * then refused through a static switch.
 */
#include "vxkit/VXEntity.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <cerrno>

#include "platform/foundation/NSFileManager.h"
#include "tests/vxkit/KitTestSupport.h"

namespace {

// Two text paragraphs ("Hello world." with block 7, "Second." with block 9)
// and a block image with a caption.
Ref<VXEntity> builtEntity() {
  // The calls nest: text goes into an open paragraph, and the caption paragraph opens and closes
  // inside the block image. The image with its caption counts as one paragraph, so the text has
  // indexes 0 and 1 and the image has 2. Tests below depend on these block IDs, text lengths and
  // the image file name.
  Ref<VXEntity> entity = VXEntity::entity();
  entity->beginParagraphWithStyleNames("p, lead", 7);
  entity->appendInlineText("Hello ", "");
  entity->appendInlineText("world.", "em");
  entity->endParagraph();
  entity->beginParagraphWithStyleNames("", 9);
  entity->appendInlineText("Second.", "p");
  entity->endParagraph();
  entity->beginBlockImageWithStyleNames("figure", "caption", "figure-1.png", {200, 100}, {0, 0}, 0, 11);
  // The caption passes the all-ones value that queries return for none; index 2 still reports the
  // image's block ID, 11.
  entity->beginParagraphWithStyleNames("caption-line", ~uint64_t{0});
  entity->appendInlineText("A caption.", "");
  entity->endParagraph();
  entity->endBlockImage();
  entity->makeImmutable();
  return entity;
}

std::string utf8(const std::u16string& units) { return utf16ToUtf8(units); }

}  // namespace

TEST(VXEntityTest, OptionsChooseTheTextStorageAndRefuseBothBits) {
  KitLog log;
  // Bits 1 and 2 exclude each other: 3 is 1 + 2 and 7 is 1 + 2 + 4, so both give null, while 4
  // alone passes. These two refusals are the two messages counted below.
  struct Case {
    uint64_t options;
    bool created;
  } cases[] = {{0, true}, {1, true}, {2, true}, {3, false}, {4, true}, {7, false}};
  for (const Case& c : cases) {
    Ref<VXEntity> entity = VXEntity::entityWithOptions(c.options);
    EXPECT_EQ(entity != nullptr, c.created) << "options " << c.options;
    if (entity) {
      EXPECT_TRUE(entity->isMutable());
    }
  }
  EXPECT_EQ(log.count("--- VeltrixKit: Mutually exclusive options are provided."), 2u);
}

TEST(VXEntityTest, BuiltEntityAnswersItsQueries) {
  Ref<VXEntity> entity = builtEntity();
  EXPECT_FALSE(entity->isMutable());
  ASSERT_EQ(entity->numberOfParagraphs(), 3u);
  EXPECT_EQ(entity->indexForParagraphWithBlockID(9), 1u);
  EXPECT_EQ(entity->indexForParagraphWithBlockID(1234), ~uint64_t{0});
  EXPECT_EQ(entity->blockIDForParagraphAtIndex(0), 7u);
  NSRange first = entity->rangeOfCharactersForParagraphAtIndex(0);
  EXPECT_EQ(first.location, 0u);
  EXPECT_EQ(first.length, 12u);
  EXPECT_EQ(utf8(*entity->charactersWithRange(first)), "Hello world.");
  NSRange second = entity->rangeOfCharactersForParagraphAtIndex(1);
  EXPECT_EQ(entity->indexForParagraphWithCharacterIndex(second.location + 2), 1u);
  EXPECT_EQ(utf8(*entity->charactersWithRange(second)), "Second.");
}

TEST(VXEntityTest, EmptyRangeReadsAsEmptyEvenAtTheEnd) {
  Ref<VXEntity> entity = builtEntity();
  NSRange last = entity->rangeOfCharactersForParagraphAtIndex(1);
  EXPECT_EQ(entity->charactersWithRange({last.location + last.length, 0}), std::u16string());
  // A zero length wins over a bad location: 1 << 30 lies far beyond this text and still gives an
  // empty string, not nullopt.
  EXPECT_EQ(entity->charactersWithRange({1u << 30, 0}), std::u16string());
}

TEST(VXEntityTest, AbstractGivesTheExcerptAndTheImageKey) {
  Ref<VXEntity> entity = builtEntity();
  // The old value shows that the call clears the key for a paragraph without an image instead of
  // leaving it alone.
  std::optional<std::string> key = "stale";
  std::optional<std::string> text = entity->abstractForParagraphAtIndex(0, 0, &key);
  ASSERT_TRUE(text);
  EXPECT_NE(text->find("Hello"), std::string::npos);
  EXPECT_FALSE(key);
  std::optional<std::string> caption = entity->abstractForParagraphAtIndex(2, 0, &key);
  ASSERT_TRUE(caption);
  EXPECT_EQ(key, "figure-1.png");
  // Without a place for the key the excerpt still comes back.
  EXPECT_EQ(entity->abstractForParagraphAtIndex(2, 0), caption);
}

// Indexes may come from stored notes or the server: a bad one must not stop the reader.
TEST(VXEntityTest, IndexesOutOfRangeAreLoggedAndAnsweredWithNone) {
  Ref<VXEntity> entity = builtEntity();
  KitLog log;
  constexpr uint64_t kNone = ~uint64_t{0};
  EXPECT_EQ(entity->blockIDForParagraphAtIndex(3), kNone);
  EXPECT_EQ(entity->blockIDForParagraphAtIndex(kNone), kNone);
  NSRange range = entity->rangeOfCharactersForParagraphAtIndex(99);
  EXPECT_EQ(range.location, NSNotFound);
  EXPECT_EQ(range.length, 0u);
  EXPECT_EQ(entity->indexForParagraphWithCharacterIndex(1u << 20), kNone);
  // The caption was begun with this very value, yet looking it up finds nothing and logs a
  // message.
  EXPECT_EQ(entity->indexForParagraphWithBlockID(kNone), kNone);
  EXPECT_FALSE(entity->charactersWithRange({5, 1u << 20}));
  // Adding the length to this location wraps around 64 bits: 2^64 - 2 + 5 becomes 3, which would
  // look like a valid end. A bounds check must not rely on the plain sum.
  EXPECT_FALSE(entity->charactersWithRange({kNone - 1, 5}));
  std::optional<std::string> key = "stale";
  EXPECT_FALSE(entity->abstractForParagraphAtIndex(3, 0, &key));
  EXPECT_FALSE(key);
  EXPECT_EQ(log.count("--- VeltrixKit: "), 8u);
}

TEST(VXEntityTest, QueriesOfAnEntityStillBeingBuiltAreRefused) {
  Ref<VXEntity> entity = VXEntity::entity();
  entity->beginParagraphWithStyleNames("p", 1);
  entity->appendInlineText("Text", "");
  entity->endParagraph();
  KitLog log;
  // The paragraph is complete, but it is not counted until the entity is frozen.
  EXPECT_EQ(entity->numberOfParagraphs(), 0u);
  EXPECT_EQ(entity->rangeOfCharactersForParagraphAtIndex(0).location, NSNotFound);
  TempDir dir;
  EXPECT_FALSE(entity->writeContentsToDirectory(dir.file("chapter")));
  EXPECT_EQ(log.count("--- VeltrixKit: Cannot"), 3u);
}

TEST(VXEntityTest, SavedEntityReopensImmutableWithTheSameText) {
  TempDir dir;
  std::string directory = dir.file("chapter");
  Ref<VXEntity> entity = builtEntity();
  ASSERT_TRUE(entity->writeContentsToDirectory(directory));
  Ref<VXEntity> reopened = VXEntity::entityWithContentsOfDirectory(directory);
  ASSERT_TRUE(reopened);
  // No makeImmutable call is needed after loading: a reopened entity is already frozen and answers
  // queries at once.
  EXPECT_FALSE(reopened->isMutable());
  EXPECT_EQ(reopened->numberOfParagraphs(), 3u);
  EXPECT_EQ(utf8(*reopened->charactersWithRange(reopened->rangeOfCharactersForParagraphAtIndex(1))), "Second.");
  EXPECT_EQ(reopened->blockIDForParagraphAtIndex(2), 11u);
}

TEST(VXEntityTest, MissingDirectoryGivesNullWithAMessage) {
  KitLog log;
  TempDir dir;
  EXPECT_FALSE(VXEntity::entityWithContentsOfDirectory(dir.file("absent")));
  EXPECT_EQ(log.count("--- VeltrixKit: Failed to create entity."), 1u);
}

TEST(VXEntityTest, LongTextAndManyParagraphsStayUsable) {
  Ref<VXEntity> entity = VXEntity::entityWithOptions(VXEntityOptionsTextInTemporaryFile);
  std::string megabyte(1 << 20, 'a');
  for (size_t i = 0; i < megabyte.size(); i += 97) megabyte[i] = ' ';
  entity->beginParagraphWithStyleNames("p", 0);
  entity->appendInlineText(megabyte, "");
  entity->endParagraph();
  // The long paragraph took block ID 0, so here ID and index are equal and looking up 15000 must
  // return 15000.
  for (uint64_t i = 1; i <= 20000; ++i) {
    entity->beginParagraphWithStyleNames("p", i);
    entity->appendInlineText("x", "");
    entity->endParagraph();
  }
  entity->makeImmutable();
  EXPECT_EQ(entity->numberOfParagraphs(), 20001u);
  EXPECT_EQ(entity->indexForParagraphWithBlockID(15000), 15000u);
  EXPECT_EQ(entity->rangeOfCharactersForParagraphAtIndex(0).length, uint64_t{1} << 20);
  // Paragraph ranges follow each other without a gap. Paragraph 1 holds unit 1 << 20, right after
  // the long text, so the unit 100 further on belongs to paragraph 101.
  EXPECT_EQ(entity->indexForParagraphWithCharacterIndex((1 << 20) + 100), 101u);
}

class VXEntityVersionTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    NSFileManager::setRefusesExtendedAttributes(GetParam());
    ::mkdir(directory.c_str(), 0755);
  }
  // The switch is static and outlives the fixture; left on, it would affect tests that run later
  // in the same process.
  void TearDown() override { NSFileManager::setRefusesExtendedAttributes(false); }

  // This member must stay above directory, whose initializer calls dir.file, because members are
  // built in declaration order.
  TempDir dir;
  std::string directory = dir.file("cache");
};

TEST_P(VXEntityVersionTest, StampValidatesOnlyWhenItEqualsTheCurrentVersion) {
  KitLog log;
  EXPECT_EQ(VXEntity::currentEntityVersion(), "77048c2751c20f4c834833d199ceafd7311cc37a");
  // A directory without a stamp is an ordinary case: it gives nullopt and fails validation but
  // logs nothing, as the zero count at the end confirms.
  EXPECT_FALSE(VXEntity::entityVersionOfPath(directory));
  EXPECT_FALSE(VXEntity::validateEntityVersionOfPath(directory));
  // Removing a stamp that is not there is silent.
  VXEntity::setEntityVersion(std::nullopt, directory);

  VXEntity::setEntityVersion(VXEntity::currentEntityVersion(), directory);
  EXPECT_EQ(VXEntity::entityVersionOfPath(directory), VXEntity::currentEntityVersion());
  EXPECT_TRUE(VXEntity::validateEntityVersionOfPath(directory));
  // Linux keeps the stamp in its user namespace where the file system allows it.
  char raw[64] = {};
  // This reads around the kit to see where the stamp is kept. getxattr returns a byte count and
  // adds no terminator, so the string below is built from size.
  ssize_t size = ::getxattr(directory.c_str(), "user.com.halvik.VeltrixKit.EntityVersion", raw, sizeof raw);
  if (GetParam()) {
    EXPECT_EQ(size, -1);
  } else if (size < 0) {
    EXPECT_EQ(errno, ENOTSUP);
  } else {
    EXPECT_EQ(std::string(raw, static_cast<size_t>(size)), VXEntity::currentEntityVersion());
  }

  VXEntity::setEntityVersion(std::string(), directory);
  EXPECT_EQ(VXEntity::entityVersionOfPath(directory), std::string());
  EXPECT_FALSE(VXEntity::validateEntityVersionOfPath(directory));

  // One extra character turns the current version into a mere prefix, so validation must compare
  // whole strings.
  VXEntity::setEntityVersion(VXEntity::currentEntityVersion() + "0", directory);
  EXPECT_FALSE(VXEntity::validateEntityVersionOfPath(directory));

  VXEntity::setEntityVersion(std::nullopt, directory);
  EXPECT_FALSE(VXEntity::entityVersionOfPath(directory));
  EXPECT_EQ(log.count("--- VeltrixKit: "), 0u);
}

TEST_P(VXEntityVersionTest, MalformedStampsAndMissingPathsAreLogged) {
  KitLog log;
  std::string bad = "\xff\xfe";
  // The bytes go through the file manager because setEntityVersion rejects malformed UTF-8, as
  // checked further down. Neither 0xff nor 0xfe can occur in UTF-8.
  ASSERT_TRUE(NSFileManager::defaultManager()->setExtendedAttribute(directory, VXEntityVersionAttributeName,
                                                                   Data(std::string_view(bad))));
  EXPECT_FALSE(VXEntity::entityVersionOfPath(directory));
  EXPECT_EQ(log.count("--- VeltrixKit: Malformed extended attribute string for key "
                      "\"com.halvik.VeltrixKit.EntityVersion\""),
            1u);
  VXEntity::setEntityVersion(bad, directory);
  EXPECT_EQ(log.count("contains malformed UTF-8 sequences."), 1u);

  std::string missing = dir.file("missing");
  EXPECT_FALSE(VXEntity::validateEntityVersionOfPath(missing));
  VXEntity::setEntityVersion(std::string("v"), missing);
  EXPECT_EQ(log.count("--- VeltrixKit: Failed to get extended attribute string for key"), 1u);
  EXPECT_EQ(log.count("--- VeltrixKit: Failed to set extended attribute string \"v\""), 1u);
  EXPECT_EQ(log.count("No such file or directory"), 2u);
}

INSTANTIATE_TEST_SUITE_P(FileSystems, VXEntityVersionTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Sidecar" : "UserAttributes"; });
