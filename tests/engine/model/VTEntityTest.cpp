/*
 * Checks the entity API at three points: reference counting, a full build-save-reopen round trip,
 * and the calls that must stop the process. The round trip builds three paragraphs in a mutable
 * entity, makes it immutable, writes it to a temporary directory, then asks the reopened copy
 * about indexes, block ids, ranges and excerpts. The expected numbers follow from the build order,
 * so changing a text or block id shifts the later expectations.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "engine/model/VTEntity.h"
#include "tests/support/TempDir.h"

using ::testing::HasSubstr;

namespace {

void append(VTEntity* entity, const char* classes, std::u16string_view text) {
  VTEntityAppendInlineText(entity, classes, false, text.data(), text.size());
}

TEST(VTEntity, CountsReferencesAndReportsItsType) {
  VTEntity* entity = VTEntityCreateMutableWithOptions(VTEntityOptionTextInMemory);
  EXPECT_EQ(entity->reference_count(), 1u);
  EXPECT_EQ(VTGetTypeID(entity), VTEntityGetTypeID());
  EXPECT_EQ(VTRetain(entity), entity);
  EXPECT_EQ(entity->reference_count(), 2u);
  VTRelease(entity);
  EXPECT_EQ(entity->reference_count(), 1u);
  VTRelease(entity);
}

TEST(VTEntity, BuildsSavesReopensAndAnswersQueries) {
  TempDir dir;
  VTEntity* entity = VTEntityCreateMutableWithOptions(VTEntityOptionTextInTemporaryFile);
  EXPECT_TRUE(VTEntityIsMutable(entity));
  VTEntityBeginParagraph(entity, "p", 1);
  append(entity, nullptr, u"First sentence. Second one.");
  VTEntityEndParagraph(entity);
  VTEntityBeginParagraph(entity, "p", 2);
  append(entity, "em", u"x");
  // One paragraph committed and one open.
  EXPECT_EQ(VTEntityGetNumberOfParagraphs(entity), 1u);
  VTEntityForcePageBreak(entity);
  VTEntityEndParagraph(entity);
  const double size[] = {20, 10};
  VTEntityBeginBlockImage(entity, "figure", "caption", "pic.png", size, nullptr, 1, 3);
  // The paragraph is opened with UINT64_MAX inside image block 3, and the queries below report
  // block 3 for it.
  VTEntityBeginParagraph(entity, nullptr, UINT64_MAX);
  const char16_t formula[] = u"a+b";
  VTEntityAppendInlineLaTeX(entity, nullptr, formula, 3);
  VTEntityAppendInlineBlockImage(entity, nullptr, "tiny.png", size);
  VTEntityEndParagraph(entity);
  VTEntityEndBlockImage(entity);
  // Saving requires an immutable entity; the death test below shows a mutable one being refused.
  VTEntityMakeImmutable(entity);
  EXPECT_FALSE(VTEntityIsMutable(entity));
  ASSERT_TRUE(VTEntityWriteContentsToDirectory(entity, dir.path().c_str()));
  VTRelease(entity);

  VTEntity* opened = VTEntityCreateWithContentsOfDirectory(dir.path().c_str());
  ASSERT_NE(opened, nullptr);
  EXPECT_FALSE(VTEntityIsMutable(opened));
  EXPECT_EQ(VTEntityGetNumberOfParagraphs(opened), 3u);
  EXPECT_EQ(VTEntityGetParagraphIndexForBlockID(opened, 2), 1u);
  EXPECT_EQ(VTEntityGetBlockIDForParagraph(opened, 2), 3u);
  EXPECT_EQ(VTEntityGetParagraphIndexForCharacterIndex(opened, 28), 1u);
  VTCharacterRange range = VTEntityGetCharacterRangeForParagraph(opened, 2);
  EXPECT_EQ(range.location, 29u);
  // Three units for a+b: the inline image appended after the formula adds nothing to the length.
  EXPECT_EQ(range.length, 3u);
  char16_t units[3];
  VTEntityGetCharacters(opened, 29, 3, units);
  EXPECT_EQ(std::u16string(units, 3), u"a+b");

  char16_t* excerpt = nullptr;
  uint64_t length = 0;
  char* key = nullptr;
  // Offset 20 falls in the second sentence, which starts at 16, so the excerpt is that sentence
  // alone.
  VTEntityGetAbstractForParagraph(opened, 0, 20, &excerpt, &length, &key);
  EXPECT_EQ(std::u16string(excerpt, length), u"Second one.");
  EXPECT_EQ(key, nullptr);
  // The excerpt and the key are handed to the caller, who releases them with free.
  std::free(excerpt);
  VTEntityGetAbstractForParagraph(opened, 2, 0, &excerpt, &length, &key);
  EXPECT_EQ(std::u16string(excerpt, length), u"a+b");
  EXPECT_STREQ(key, "pic.png");
  std::free(excerpt);
  std::free(key);
  VTRelease(opened);
}

using VTEntityDeathTest = ::testing::Test;

TEST_F(VTEntityDeathTest, NullObjectsAndMutableSavesStop) {
  // The threadsafe style runs the test binary afresh for each death statement instead of relying
  // on a plain fork.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(VTEntityIsMutable(nullptr), HasSubstr(">>> stack backtrace"));
  EXPECT_DEATH(
      {
        VTEntity* entity = VTEntityCreateMutableWithOptions(1);
        VTEntityWriteContentsToDirectory(entity, "/tmp");
      },
      HasSubstr("Entity: Cannot save mutable entity"));
}

}  // namespace
