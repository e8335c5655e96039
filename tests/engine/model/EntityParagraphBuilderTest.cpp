/*
 * Covers the building side of an entity: splitting class lists, growing the tree through paired
 * begin and end calls, cutting formulas out of text, rounding image sizes, and the stores that
 * hold the text. The text of an entity's paragraphs goes one after another into one store and the
 * nodes keep ranges into it, so several tests check tree and text together. A bad caption layout
 * or an empty class name is dealt with by a warning, while calls in the wrong order end the
 * process.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "EntityTestSupport.h"
#include "LogCapture.h"
#include "engine/model/EntityParagraphBuilder.h"
#include "engine/model/EntityTextStorage.h"
#include "tests/support/SmallFileSystem.h"
#include "tests/support/TempDir.h"

using namespace veltrix::model;

using ::testing::HasSubstr;

namespace {

// The cast is unchecked, so the paragraph must be one opened with begin_paragraph; a block image
// is a different node type. The reference does not keep the node alive.
const EntityContainerNode& container(const EntityParagraph& paragraph) {
  return static_cast<const EntityContainerNode&>(*paragraph);
}

TEST(ParseClassList, TrimsBlanksAndDropsEmptyPiecesWithAWarning) {
  // Commas alone separate names, so "a b" is one name. " title , , body," splits into four pieces,
  // two of them blank, hence two warnings. A null or empty list gives no warning, while a lone
  // comma stands between two empty pieces and gives two. Duplicates are kept.
  struct Case {
    const char* list;
    const char* names;
    size_t warnings;
  } cases[] = {
      {nullptr, "", 0},
      {"", "", 0},
      {" title , , body,", "title|body", 2},
      {"\ttitle\n", "title", 0},
      {"a b", "a b", 0},
      {",", "", 2},
      {"a,", "a", 1},
      {"x,x", "x|x", 0},
      {"\x0b\x0c\x0d name \x0d", "name", 0},
      {"a, b, c, d, e", "a|b|c|d|e", 0},
  };
  for (const Case& c : cases) {
    LogCapture log;
    ClassNames names = parse_class_list(c.list);
    EXPECT_EQ(joined_names(names), c.names) << (c.list ? c.list : "(null)");
    // The list lasts as long as its node: it keeps no room for names never added.
    EXPECT_EQ(names.capacity(), names.size()) << (c.list ? c.list : "(null)");
    EXPECT_EQ(log.count("EntityParagraphBuilder: Encountered empty style name."), c.warnings)
        << (c.list ? c.list : "(null)");
  }
}

TEST(EntityBuilding, BuildsNestedParagraphsImagesAndPageBreaks) {
  EntityHandle entity(Entity::create_mutable(1));
  entity->begin_paragraph("p, intro", 7);
  append_text(*entity, "em", u"Hello ");
  const double icon[] = {10.2, 0.5};
  // An image adds no units to the text, so the page break lands at 6, right after "Hello" and its
  // blank.
  entity->append_inline_block_image("icon", "icon.png", icon);
  entity->force_page_break();
  entity->end_paragraph();

  const double size[] = {-3.0, 7.0};
  const double multiple[] = {1.0, 0.5};
  entity->begin_block_image("figure", "caption, small", "fig1.png", size, multiple, 2, 8);
  // The paragraphs up to end_block_image become captions, which is why the entity counts 2
  // paragraphs and not 4.
  entity->begin_paragraph("c1", kNone);
  append_text(*entity, nullptr, u"First");
  entity->append_inline_block_image(nullptr, "inline-in-caption", icon);
  entity->end_paragraph();
  entity->begin_paragraph("c2", kNone);
  append_text(*entity, nullptr, u"Second");
  entity->end_paragraph();
  entity->end_block_image();
  entity->make_immutable();

  ASSERT_EQ(entity->paragraph_count(), 2u);
  EXPECT_EQ(text_of(*entity), u"Hello \fFirstSecond");

  EntityParagraph first = entity->paragraph(0);
  EXPECT_EQ(first->kind_byte, 0x11);
  EXPECT_EQ(first->block_id, 7u);
  EXPECT_EQ(joined_names(first->class_names), "p|intro");
  const NodeList& children = container(first).children;
  ASSERT_EQ(children.size(), 3u);
  EXPECT_EQ(children[0]->kind_byte, 0x02);
  EXPECT_EQ(joined_names(children[0]->class_names), "em");
  EXPECT_EQ(*range_of(*children[0]), (CharacterRange{0, 6}));
  // The high four bits give the display and the low four the kind: 0x23 has the same kind 3 as the
  // block image's 0x13 below.
  EXPECT_EQ(children[1]->kind_byte, 0x23);
  const auto& icon_node = static_cast<const EntityImageNode&>(*children[1]);
  // Sizes round up to whole numbers, 10.2 to 11 and 0.5 to 1. The inline call takes no caption
  // layout or block id; the node gets 3 and kNone.
  EXPECT_EQ(icon_node.width, 11u);
  EXPECT_EQ(icon_node.height, 1u);
  EXPECT_EQ(icon_node.caption_layout, 3u);
  EXPECT_EQ(view_of(icon_node.image_key), "icon.png");
  EXPECT_EQ(icon_node.block_id, kNone);
  // The forced page break is a class-less run of one form feed.
  EXPECT_EQ(children[2]->kind_byte, 0x02);
  EXPECT_TRUE(children[2]->class_names.empty());
  EXPECT_EQ(*range_of(*children[2]), (CharacterRange{6, 1}));

  EntityParagraph second = entity->paragraph(1);
  ASSERT_EQ(second->kind_byte, 0x13);
  const auto& figure = static_cast<const EntityImageNode&>(*second);
  EXPECT_EQ(figure.width, 0u);
  EXPECT_EQ(figure.height, 7u);
  EXPECT_EQ(figure.max_size_multiple[0], 1.0);
  EXPECT_EQ(figure.max_size_multiple[1], 0.5);
  EXPECT_EQ(figure.caption_layout, 2u);
  EXPECT_EQ(figure.block_id, 8u);
  EXPECT_EQ(joined_names(figure.class_names), "figure");
  EXPECT_EQ(joined_names(figure.caption_class_names), "caption|small");
  ASSERT_EQ(figure.captions.size(), 2u);
  EXPECT_EQ(figure.captions[0]->kind_byte, 0x11);
  EXPECT_EQ(joined_names(figure.captions[0]->class_names), "c1");
  EXPECT_EQ(container(figure.captions[0]).children.size(), 2u);
  // "Second" starts at 12, after 6 units of the first text, 1 form feed and the 5 units of
  // "First".
  EXPECT_EQ(*range_of(*container(figure.captions[1]).children[0]), (CharacterRange{12, 6}));
}

TEST(EntityBuilding, EndParagraphCommitsAnOpenImageAndANullMultipleIsZero) {
  EntityHandle entity(Entity::create_mutable(0));
  const double size[] = {4.0, 3.0};
  entity->begin_block_image(nullptr, nullptr, "", size, nullptr, 0, kNone);
  // There is no end_block_image here: end_paragraph also commits an image that is still open.
  entity->end_paragraph();
  EXPECT_EQ(entity->paragraph_count(), 1u);
  const auto& image = static_cast<const EntityImageNode&>(*entity->paragraph(0));
  EXPECT_EQ(image.max_size_multiple[0], 0.0);
  EXPECT_EQ(image.max_size_multiple[1], 0.0);
  EXPECT_TRUE(image.captions.empty());
  // An empty key is accepted, whereas a null one stops the process.
  EXPECT_EQ(image.image_key.size(), 0u);
}

TEST(EntityBuilding, ABadCaptionLayoutFromContentIsReplacedWithAWarning) {
  LogCapture log;
  EntityHandle entity(Entity::create_mutable(0));
  const double size[] = {4.0, 3.0};
  entity->begin_block_image(nullptr, nullptr, "k", size, nullptr, 7, kNone);
  entity->end_block_image();
  const auto& image = static_cast<const EntityImageNode&>(*entity->paragraph(0));
  // Checks the range alone, so the choice of replacement stays open. Unlike a null key, a bad
  // layout does not stop the process.
  EXPECT_LE(image.caption_layout, 3u);
  EXPECT_EQ(log.count("EntityParagraphBuilder: Unrecognized caption layout"), 1u);
}

// A run of 400,000 units made of stray openings, with one formula at its end.
TEST(EntityBuilding, AParagraphOfStrayFormulaOpeningsKeepsThemAsText) {
  std::u16string input;
  for (int i = 0; i < 200000; ++i) input += u"\\(";
  // Taken before the close is added, as the base of the expected range and text below.
  const std::u16string stray = input;
  input += u"\\)\\(";
  EntityHandle entity(Entity::create_mutable(1));
  entity->begin_paragraph(nullptr, kNone);
  append_text(*entity, "k", input, true);
  entity->end_paragraph();
  // The first opening reads to the first close: one formula, then the last opening as text.
  const NodeList& children = container(entity->paragraph(0)).children;
  ASSERT_EQ(children.size(), 2u);
  EXPECT_EQ(children[0]->kind_byte, 0x04);
  // The formula is all that lies between the first opening and the close, 400,000 - 2 = 399,998
  // units. The other 199,999 openings are plain characters inside it.
  EXPECT_EQ(*range_of(*children[0]), (CharacterRange{0, stray.size() - 2}));
  EXPECT_EQ(children[1]->kind_byte, 0x02);
  EXPECT_EQ(text_of(*entity), stray.substr(2) + u"\\(");
}

TEST(EntityBuilding, InlineFormulasAreSplitOutWithoutTheirDelimiters) {
  // 0x02 is a text run and 0x04 a formula. In the input with three openings and one close, the
  // formula runs from the first opening to the close and keeps the second opening as text; the
  // third has no close, so it becomes a text run together with the blank before it. An empty
  // formula leaves no node at all.
  struct Case {
    std::u16string input;
    std::u16string text;
    std::vector<uint8_t> kinds;  // kind byte of each appended run
  } cases[] = {
      {u"x \\(a^2\\) y", u"x a^2 y", {0x02, 0x04, 0x02}}, {u"\\(\\)", u"", {}},
      {u"no formula here", u"no formula here", {0x02}},   {u"\\(x\\)\\(y\\)", u"xy", {0x04, 0x04}},
      {u"open \\( only", u"open \\( only", {0x02}},
      // An opening reads to the first close, other openings on the way included;
      // one without a close stays text.
      {u"\\( a \\(b\\) \\(", u" a \\(b \\(", {0x04, 0x02}},
      {u"\\(\\(x\\)y", u"\\(xy", {0x04, 0x02}},
  };
  for (const Case& c : cases) {
    EntityHandle entity(Entity::create_mutable(1));
    entity->begin_paragraph(nullptr, kNone);
    append_text(*entity, "k", c.input, true);
    entity->end_paragraph();
    EXPECT_EQ(text_of(*entity), c.text);
    const NodeList& children = container(entity->paragraph(0)).children;
    ASSERT_EQ(children.size(), c.kinds.size());
    for (size_t i = 0; i < c.kinds.size(); ++i) {
      EXPECT_EQ(children[i]->kind_byte, c.kinds[i]);
      // Each run cut from one call carries that call's class names, formulas included.
      EXPECT_EQ(joined_names(children[i]->class_names), "k");
    }
  }
}

TEST(EntityTextStorage, InMemoryTextGrowsByHalfItsCapacityAtLeast) {
  InMemoryTextStorage storage;
  std::u16string units(200, u'x');
  // Appending nothing returns an empty range at the current end.
  EXPECT_EQ(storage.append(units.data(), 0), (CharacterRange{0, 0}));
  EXPECT_EQ(storage.append(units.data(), 32), (CharacterRange{0, 32}));
  EXPECT_EQ(storage.capacity(), 32u);
  EXPECT_EQ(storage.append(units.data(), 1), (CharacterRange{32, 1}));
  // 33 units are needed, and 32 plus its half is 48.
  EXPECT_EQ(storage.capacity(), 48u);
  storage.append(units.data(), 16);
  // 49 units are needed; 48 + 24 = 72 rounds up to 80, the next multiple of 16.
  EXPECT_EQ(storage.capacity(), 80u);
  EXPECT_EQ(storage.contents().length, 49u);
  EXPECT_EQ(storage.append(units.data(), 0), (CharacterRange{49, 0}));
  // A run longer than half the capacity takes its own length, rounded up to 16.
  storage.append(units.data(), 200);
  // 249 units are needed, more than 80 + 40 = 120, so the need itself is rounded up, to 256.
  EXPECT_EQ(storage.capacity(), 256u);
  // Many short runs move the text a logarithmic number of times.
  size_t growths = 0;
  for (int i = 0; i < 100000; ++i) {
    const size_t before = storage.capacity();
    storage.append(units.data(), 3);
    growths += storage.capacity() != before;
  }
  // Growing by half from 256 to 300,249 units takes about 18 steps, so 30 leaves some room.
  // Growing by a fixed 16 units would take thousands.
  EXPECT_LT(growths, 30u);
  EXPECT_EQ(storage.contents().length, 300249u);
  EXPECT_EQ(storage.contents().units[300248], u'x');
}

TEST(EntityTextStorage, TemporaryFileTextKeepsEveryUnit) {
  TemporaryFileTextStorage storage;
  // Before the first append there is no text to point at.
  EXPECT_EQ(storage.contents().units, nullptr);
  std::u16string expected;
  for (int round = 0; round < 300; ++round) {
    // The letter changes from round to round, so a piece written to the wrong place shows up in
    // the comparison.
    std::u16string piece(37, static_cast<char16_t>(u'a' + round % 26));
    EXPECT_EQ(storage.append(piece.data(), piece.size()).location, expected.size());
    expected += piece;
  }
  auto contents = storage.contents();
  ASSERT_EQ(contents.length, expected.size());
  EXPECT_EQ(std::u16string(contents.units, contents.length), expected);
}

// A disk that fills while a long chapter is built: the text goes on in memory,
// every unit kept, instead of faulting on a page the disk has no room for.
TEST(EntityTextStorage, TemporaryFileTextKeepsEveryUnitWhenTheDiskFills) {
  SmallFileSystem disk("1m");
  if (!disk.mounted()) GTEST_SKIP() << "mounting a small tmpfs needs root";
  // Declared before the storage, so that the variable is already set when the storage is
  // constructed and outlives it.
  ScopedEnvironmentVariable home("APP_HOME", disk.path().c_str());
  TemporaryFileTextStorage storage;
  std::u16string expected;
  auto append = [&](int rounds) {
    for (int round = 0; round < rounds; ++round) {
      std::u16string piece(1000, static_cast<char16_t>(u'a' + (expected.size() / 1000) % 26));
      EXPECT_EQ(storage.append(piece.data(), piece.size()).location, expected.size());
      expected += piece;
    }
  };
  // 10,000 units, or 20 KB, go in while there is still room, so the storage is already in use when
  // the disk fills.
  append(10);
  disk.fill();
  append(2000);  // 4 MB of text, far past the disk
  auto contents = storage.contents();
  ASSERT_EQ(contents.length, expected.size());
  // EXPECT_TRUE on the comparison, in place of EXPECT_EQ, keeps a failure from printing two
  // strings of two million units.
  EXPECT_TRUE(std::u16string(contents.units, contents.length) == expected);
}

TEST(EntityBuilding, OptionsChooseTheTextStorageByTheirTwoLowBits) {
  // 6 is binary 110: its two low bits give 2, and the higher bit changes nothing here. The value
  // 3, with both low bits set, is refused and has its place among the death tests.
  for (uint32_t options : {0u, 1u, 2u, 6u}) {
    EntityHandle entity(Entity::create_mutable(options));
    entity->begin_paragraph(nullptr, kNone);
    append_text(*entity, nullptr, u"abc");
    entity->end_paragraph();
    entity->make_immutable();
    EXPECT_EQ(text_of(*entity), u"abc") << options;
    EXPECT_EQ(entity->paragraph_count(), 1u);
  }
}

TEST(EntityBuilding, ReservedTextIsWrittenInPlaceAndMayBeOutgrown) {
  for (uint32_t options : {1u, 2u}) {
    EntityHandle entity(Entity::create_mutable(options));
    // More than any memory holds: a hint that cannot be met is dropped.
    entity->reserve_text(std::numeric_limits<uint64_t>::max());
    // Exactly the room for the 250 runs of 4 units appended below.
    entity->reserve_text(1000);
    entity->begin_paragraph(nullptr, kNone);
    append_text(*entity, nullptr, u"abcd");
    const char16_t* start = entity->text().units;
    for (int i = 1; i < 250; ++i) append_text(*entity, nullptr, u"abcd");
    if (options == kEntityOptionTextInMemory) {
      // An unchanged pointer shows that the reserved room was filled without moving the text. This
      // is checked for text in memory alone.
      EXPECT_EQ(entity->text().units, start);
    }
    // These 13 units go beyond the reserved 1000: the reservation is a hint, not a limit.
    append_text(*entity, nullptr, u"past the room");
    entity->end_paragraph();
    entity->make_immutable();
    std::u16string expected;
    for (int i = 0; i < 250; ++i) expected += u"abcd";
    EXPECT_EQ(text_of(*entity), expected + u"past the room") << options;
  }
}

TEST(EntityBuilding, ImageSizesRoundUpAndNegativesBecomeZero) {
  // Fractions round up, so even 0.5 keeps a size of 1. NaN is stored as 0, like the negatives.
  struct Case {
    double value;
    uint64_t stored;
  } cases[] = {{10.2, 11}, {0.5, 1}, {-3.0, 0}, {7.0, 7}, {std::nan(""), 0}, {0.0, 0}};
  for (const Case& c : cases) EXPECT_EQ(image_dimension(c.value), c.stored) << c.value;
}

using EntityBuildingDeathTest = ::testing::Test;

TEST_F(EntityBuildingDeathTest, OutOfOrderCallsStopTheProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const double size[] = {1.0, 1.0};
  EXPECT_DEATH({ EntityHandle entity(Entity::create_mutable(3)); },
               HasSubstr("VTEntityCreateMutableWithOptions: Invalid options"));
  // A page break is a run inside a paragraph, so it needs an open one.
  EXPECT_DEATH(
      {
        EntityHandle entity(Entity::create_mutable(1));
        entity->force_page_break();
      },
      HasSubstr("Encountered committed paragraph"));
  // Paragraphs do not nest, except as captions inside a block image.
  EXPECT_DEATH(
      {
        EntityHandle entity(Entity::create_mutable(1));
        entity->begin_paragraph(nullptr, kNone);
        entity->begin_paragraph(nullptr, kNone);
      },
      HasSubstr("Encountered uncommitted paragraph"));
  // A block image takes text through its caption paragraphs, so text appended right after
  // begin_block_image has no place to go.
  EXPECT_DEATH(
      {
        EntityHandle entity(Entity::create_mutable(1));
        entity->begin_block_image(nullptr, nullptr, "k", size, nullptr, 0, kNone);
        append_text(*entity, nullptr, u"x");
      },
      HasSubstr("Unrecognized current paragraph"));
  EXPECT_DEATH(
      {
        EntityHandle entity(Entity::create_mutable(1));
        entity->begin_block_image(nullptr, nullptr, nullptr, size, nullptr, 0, kNone);
      },
      HasSubstr("image_key cannot be NULL"));
  EXPECT_DEATH(
      {
        EntityHandle entity(Entity::create_mutable(1));
        entity->make_immutable();
        entity->begin_paragraph(nullptr, kNone);
      },
      HasSubstr("Cannot make changes on immutable entity"));
  // No further call is needed here: the handle goes out of scope with its paragraph still open,
  // and that alone stops the process.
  EXPECT_DEATH(
      {
        EntityHandle entity(Entity::create_mutable(1));
        entity->begin_paragraph(nullptr, kNone);
      },
      HasSubstr("Encountered uncommitted paragraph"));
}

}  // namespace
