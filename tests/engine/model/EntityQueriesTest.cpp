/*
 * Checks the queries of a finished entity: which paragraph a character or block id belongs to,
 * what range and spans a paragraph covers, how text is copied out, and which abstract fits a
 * position. Most query tests share the entity from make_sample, so their expected offsets move
 * together when its text changes. The abstract test builds its own entity, add_span is tried on
 * bare span lists, and the death tests pin the messages for bad arguments.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "EntityTestSupport.h"
#include "engine/model/Entity.h"

using namespace veltrix::model;

using ::testing::HasSubstr;

namespace {

// Paragraphs: 0 "Hello " (block 7), 1 image without caption (block 9),
// 2 "World." + page break (no block id), 3 image with caption "Cap" (block 7),
// 4 "a b \(xy\)\(z\) c" with detection (block 11).
EntityHandle make_sample() {
  EntityHandle entity(Entity::create_mutable(1));
  entity->begin_paragraph("p", 7);
  append_text(*entity, nullptr, u"Hello ");
  entity->end_paragraph();
  const double size[] = {100, 50};
  // No paragraph is opened inside this image, so it takes index 1 but adds no characters; the next
  // text still starts at 6.
  entity->begin_block_image("figure", nullptr, "empty.png", size, nullptr, 0, 9);
  entity->end_block_image();
  entity->begin_paragraph("p", kNone);
  append_text(*entity, nullptr, u"World.");
  // The break adds one unit to the open paragraph, making paragraph 2 seven units long instead of
  // six.
  entity->force_page_break();
  entity->end_paragraph();
  entity->begin_block_image("figure", "caption", "cap.png", size, nullptr, 2, 7);
  // A paragraph opened inside an image becomes its caption and gets no index of its own; block id
  // 7 comes from the image.
  entity->begin_paragraph(nullptr, kNone);
  append_text(*entity, nullptr, u"Cap");
  entity->end_paragraph();
  entity->end_block_image();
  entity->begin_paragraph("p", 11);
  append_text(*entity, nullptr, u"ab\\(xy\\)\\(z\\)cd", true);
  entity->end_paragraph();
  // Must come last: the queries stop the process while the entity is still mutable.
  entity->make_immutable();
  return entity;
}

TEST(EntityQueries, ParagraphForCharacterSkipsParagraphsWithoutText) {
  EntityHandle entity = make_sample();
  // Text: "Hello " 0-5, "World." 6-11, "\f" 12, "Cap" 13-15, "ab" 16-17, "xyz" 18-20, "cd" 21-22.
  ASSERT_EQ(text_of(*entity), u"Hello World.\fCapabxyzcd");
  struct Case {
    uint64_t character;
    uint64_t paragraph;
  } cases[] = {{0, 0}, {5, 0}, {6, 2}, {12, 2}, {13, 3}, {15, 3}, {16, 4}, {22, 4}};
  for (const Case& c : cases) {
    EXPECT_EQ(entity->paragraph_index_for_character_index(c.character), c.paragraph) << c.character;
  }
}

TEST(EntityQueries, BlockIdsMapToTheLastParagraphCarryingThem) {
  // Paragraphs 0 and 3 both carry id 7, and the lookup gives 3. An unknown id yields kNone,
  // whereas asking for kNone itself ends the process.
  EntityHandle entity = make_sample();
  EXPECT_EQ(entity->paragraph_index_for_block_id(7), 3u);
  EXPECT_EQ(entity->paragraph_index_for_block_id(9), 1u);
  EXPECT_EQ(entity->paragraph_index_for_block_id(11), 4u);
  EXPECT_EQ(entity->paragraph_index_for_block_id(12345), kNone);
  EXPECT_EQ(entity->block_id_for_paragraph(2), kNone);
  EXPECT_EQ(entity->block_id_for_paragraph(3), 7u);
}

TEST(EntityQueries, RangesOfParagraphsWithAndWithoutText) {
  EntityHandle entity = make_sample();
  // Asked before and after the records exist, the answers agree.
  for (int pass = 0; pass < 2; ++pass) {
    // A range is a start and a length, so {6, 7} below covers characters 6 to 12, page break
    // included.
    EXPECT_EQ(entity->character_range_for_paragraph(0), (CharacterRange{0, 6}));
    EXPECT_EQ(entity->character_range_for_paragraph(1), CharacterRange::absent());
    EXPECT_EQ(entity->character_range_for_paragraph(2), (CharacterRange{6, 7}));
    EXPECT_EQ(entity->character_range_for_paragraph(3), (CharacterRange{13, 3}));
    EXPECT_EQ(entity->character_range_for_paragraph(4), (CharacterRange{16, 7}));
    entity->paragraph_index_for_block_id(7);
  }
}

TEST(EntityQueries, SpansMergeTextAndTouchingFormulas) {
  EntityHandle entity = make_sample();
  // The formulas "xy" and "z" touch and share the third value 0, so they form one span of length
  // 3. Plain text has 1 there when it was appended with detection, but the caption, appended
  // without it, has 0; a 0 alone therefore does not mark a formula.
  ParagraphSpans spans = entity->paragraph_segments(4);
  ASSERT_EQ(spans.size(), 3u);
  EXPECT_EQ(spans[0], (ParagraphSpan{16, 2, 1}));
  EXPECT_EQ(spans[1], (ParagraphSpan{18, 3, 0}));
  EXPECT_EQ(spans[2], (ParagraphSpan{21, 2, 1}));
  ParagraphSpans caption = entity->paragraph_segments(3);
  ASSERT_EQ(caption.size(), 1u);
  EXPECT_EQ(caption[0], (ParagraphSpan{13, 3, 0}));
  EXPECT_EQ(entity->paragraph_segments(1).size(), 0u);
}

TEST(ParagraphSpans, SpansAreKeptInOrderAndOverlapsAreRefused) {
  struct Case {
    std::vector<ParagraphSpan> added;
    std::vector<ParagraphSpan> expected;
    bool accepted;
  } cases[] = {
      {{{0, 2, 1}, {2, 3, 1}}, {{0, 5, 1}}, true},
      {{{0, 2, 1}, {2, 3, 0}}, {{0, 2, 1}, {2, 3, 0}}, true},
      {{{5, 2, 1}, {0, 2, 1}}, {{0, 2, 1}, {5, 2, 1}}, true},
      {{{5, 2, 1}, {3, 2, 1}}, {{3, 4, 1}}, true},
      {{{0, 2, 1}, {8, 2, 1}, {4, 2, 0}}, {{0, 2, 1}, {4, 2, 0}, {8, 2, 1}}, true},
      {{{5, 2, 1}, {4, 2, 1}}, {{5, 2, 1}}, false},
      {{{0, 4, 1}, {8, 2, 1}, {3, 2, 1}}, {{0, 4, 1}, {8, 2, 1}}, false},
      {{{0, 2, 1}, {8, 2, 1}, {4, 5, 1}}, {{0, 2, 1}, {8, 2, 1}}, false},
  };
  for (const Case& c : cases) {
    ParagraphSpans spans;
    bool accepted = true;
    // add_span stands before && so that it still runs after a refusal. A refused span leaves the
    // list as it was: {4, 2} covers 4 and 5 and collides with a span starting at 5, while {3, 2}
    // ends just before it and merges to {3, 4}.
    for (const ParagraphSpan& span : c.added) accepted = add_span(spans, span) && accepted;
    EXPECT_EQ(accepted, c.accepted);
    EXPECT_EQ(std::vector<ParagraphSpan>(spans.begin(), spans.end()), c.expected);
  }
}

TEST(EntityQueries, GetCharactersCopiesARange) {
  EntityHandle entity = make_sample();
  char16_t buffer[6] = {};
  entity->get_characters({6, 6}, buffer);
  EXPECT_EQ(std::u16string(buffer, 6), u"World.");
  entity->get_characters({23, 0}, nullptr);  // an empty range at the end looks at nothing
}

std::u16string abstract(Entity& entity, uint64_t paragraph, uint64_t relative, std::string* key) {
  char16_t* units = nullptr;
  // Starts at a wrong value so that a call which returns no text without resetting the length is
  // noticed.
  uint64_t length = 99;
  char* image_key = nullptr;
  entity.get_abstract(paragraph, relative, &units, &length, &image_key);
  std::u16string result = units ? std::u16string(units, length) : std::u16string();
  if (units == nullptr) {
    EXPECT_EQ(length, 0u);
  }
  *key = image_key ? image_key : "(null)";
  // The caller owns both buffers and frees them with free, after their contents have been copied.
  std::free(units);
  std::free(image_key);
  return result;
}

TEST(EntityQueries, AbstractsAreTheSentenceAroundAPositionOrTheCaption) {
  EntityHandle entity(Entity::create_mutable(1));
  entity->begin_paragraph(nullptr, kNone);
  append_text(*entity, nullptr, u"One. Two.");
  entity->end_paragraph();
  const double size[] = {1, 1};
  entity->begin_block_image(nullptr, nullptr, "no-caption.png", size, nullptr, 0, kNone);
  entity->end_block_image();
  entity->begin_block_image(nullptr, nullptr, "with-caption.png", size, nullptr, 0, kNone);
  entity->begin_paragraph(nullptr, kNone);
  append_text(*entity, nullptr, u"A caption. Two sentences.");
  entity->end_paragraph();
  entity->end_block_image();
  entity->make_immutable();

  std::string key;
  // "One. " fills positions 0 to 4, its trailing space included, so position 6 lies in "Two.".
  EXPECT_EQ(abstract(*entity, 0, 6, &key), u"Two.");
  EXPECT_EQ(key, "(null)");
  EXPECT_EQ(abstract(*entity, 0, 0, &key), u"One. ");
  EXPECT_EQ(abstract(*entity, 1, 0, &key), u"");
  EXPECT_EQ(key, "no-caption.png");
  // For an image the whole caption is returned, not one sentence, and a position far past its end
  // is accepted.
  EXPECT_EQ(abstract(*entity, 2, 500, &key), u"A caption. Two sentences.");
  EXPECT_EQ(key, "with-caption.png");
}

using EntityQueriesDeathTest = ::testing::Test;

TEST_F(EntityQueriesDeathTest, BadArgumentsStopTheProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(make_sample()->paragraph_index_for_character_index(23), HasSubstr("Entity: Invalid character index 23"));
  EXPECT_DEATH(make_sample()->paragraph_index_for_block_id(kNone),
               HasSubstr("Entity: Invalid block id 18446744073709551615"));
  EXPECT_DEATH(make_sample()->block_id_for_paragraph(5), HasSubstr("Entity: Invalid paragraph index 5"));
  // The range is checked against the 23 units of text: 10 + 15 = 25 runs past the end.
  EXPECT_DEATH(
      {
        char16_t buffer[20];
        make_sample()->get_characters({10, 15}, buffer);
      },
      HasSubstr("Entity: Invalid range [10, 25)"));
  EXPECT_DEATH(
      {
        EntityHandle entity(Entity::create_mutable(1));
        entity->paragraph_index_for_block_id(1);
      },
      HasSubstr("Entity: Cannot retrieve information on mutable entity"));
}

}  // namespace
