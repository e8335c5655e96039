/*
 * Pins the two files an entity is saved to: string.veltrix-entity with the UTF-16 text, and
 * paragraph.veltrix-entity with a count, an offset table and the encoded paragraph trees.
 * Hand-written hex dumps fix the exact bytes, and larger entities go through build,
 * make_immutable, write_to_directory and create_from_directory before their trees are compared.
 * The rest feeds damaged files through the same opening path: an impossible paragraph count keeps
 * the entity from opening, while a bad paragraph lets it open and reads as null with a warning
 * when it is asked for.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <functional>

#include "EntityTestSupport.h"
#include "LogCapture.h"
#include "engine/model/EntityParagraphFile.h"
#include "engine/model/EntityStringFile.h"
#include "engine/model/ParagraphSerialization.h"
#include "tests/support/TempDir.h"

using namespace veltrix::model;

using ::testing::HasSubstr;

namespace {

using Bytes = std::vector<uint8_t>;

// Hex digits with blanks between the bytes ("01 02 ff").
Bytes hex(const std::string& text) {
  Bytes bytes;
  // Digits must come in pairs with blanks only between the pairs, since two characters are taken
  // at a time: "0 1" would give the bytes 00 and 01, not 01.
  for (size_t i = 0; i < text.size();) {
    if (text[i] == ' ' || text[i] == '\n') {
      ++i;
      continue;
    }
    bytes.push_back(static_cast<uint8_t>(std::stoi(text.substr(i, 2), nullptr, 16)));
    i += 2;
  }
  return bytes;
}

// A file that cannot be opened gives an empty vector, so a missing file shows up as a failed
// comparison.
Bytes read_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

void write_bytes(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The worked example: a paragraph "p" with block id 5 and one class-less text run of 3 units at 0.
const char* const kExampleParagraph =
    "01 01  01 00 00 00 00 00 00 00  01 00 00 00 00 00 00 00 70  05 00 00 00 00 00 00 00"
    "  01 00 00 00 00 00 00 00"
    "  02 00  00 00 00 00 00 00 00 00  ff ff ff ff ff ff ff ff"
    "  00 00 00 00 00 00 00 00  03 00 00 00 00 00 00 00";

// A block image "fig" (block 6, 10.5 x 7, multiples 1.0 and 0.5, key "k",
// layout 2) with one caption holding the text at 3 of length 2.
const char* const kExampleImage =
    "03 01  01 00 00 00 00 00 00 00  03 00 00 00 00 00 00 00 66 69 67  06 00 00 00 00 00 00 00"
    "  0b 00 00 00 00 00 00 00  07 00 00 00 00 00 00 00"
    "  00 00 00 00 00 00 f0 3f  00 00 00 00 00 00 e0 3f"
    "  01 00 00 00 00 00 00 00 6b  02 00 00 00  00 00 00 00 00 00 00 00"
    "  01 00 00 00 00 00 00 00"
    "    01 01  00 00 00 00 00 00 00 00  ff ff ff ff ff ff ff ff  01 00 00 00 00 00 00 00"
    "      02 00  00 00 00 00 00 00 00 00  ff ff ff ff ff ff ff ff"
    "      03 00 00 00 00 00 00 00  02 00 00 00 00 00 00 00";

// Builds both worked examples as one entity of two paragraphs. The image's text follows the first
// paragraph's in the shared text, so its run starts at 3, and the width 10.5 is stored rounded up
// to 11 (0b).
EntityHandle make_small_entity() {
  EntityHandle entity(Entity::create_mutable(1));
  entity->begin_paragraph("p", 5);
  append_text(*entity, nullptr, u"abc");
  entity->end_paragraph();
  const double size[] = {10.5, 7.0};
  const double multiple[] = {1.0, 0.5};
  entity->begin_block_image("fig", nullptr, "k", size, multiple, 2, 6);
  // A paragraph begun while a block image is open becomes a caption of that image, not a paragraph
  // of the entity.
  entity->begin_paragraph(nullptr, kNone);
  append_text(*entity, nullptr, u"de");
  entity->end_paragraph();
  entity->end_block_image();
  entity->make_immutable();
  return entity;
}

TEST(EntityFiles, TheWorkedExampleEncodesAndDecodesByteForByte) {
  // The container takes 35 bytes: kind and display 2, class count 8, name length 8, name 1, block
  // id 8, child count 8. The text run takes 34: kind and display 2, class count 8, block id 8,
  // location 8, length 8. Numbers are little-endian, and eight ff bytes stand for no block id.
  Bytes expected = hex(kExampleParagraph);
  ASSERT_EQ(expected.size(), 69u);
  EntityHandle entity = make_small_entity();
  ParagraphBytes buffer;
  EXPECT_EQ(serialize_paragraph(*entity->paragraph(0), buffer), 69u);
  EXPECT_EQ(Bytes(buffer.begin(), buffer.end()), expected);

  DecodedParagraph decoded = deserialize_paragraph(expected.data(), expected.size());
  ASSERT_TRUE(decoded.paragraph);
  EXPECT_EQ(decoded.consumed, 69u);
  // Encoding the decoded tree again checks all its fields at once: a value lost in decoding would
  // change the bytes.
  ParagraphBytes again;
  serialize_paragraph(*decoded.paragraph, again);
  EXPECT_EQ(Bytes(again.begin(), again.end()), expected);
}

TEST(EntityFiles, EmptyContainersDecodeWhenTheyFillTheirSliceExactly) {
  // A container without classes or children is the smallest node (26 bytes).
  Bytes bytes =
      hex("01 01  00 00 00 00 00 00 00 00  ff ff ff ff ff ff ff ff  01 00 00 00 00 00 00 00"
          "  00 01  00 00 00 00 00 00 00 00  ff ff ff ff ff ff ff ff  00 00 00 00 00 00 00 00");
  // The child's 26 bytes (2 + 8 + 8 + 8) are exactly what is left after the parent's 26, so a
  // length check that asked for even one byte more would reject it.
  DecodedParagraph decoded = deserialize_paragraph(bytes.data(), bytes.size());
  ASSERT_TRUE(decoded.paragraph);
  EXPECT_EQ(decoded.consumed, bytes.size());
  EXPECT_EQ(children_of(*decoded.paragraph)->size(), 1u);
  // The kind byte packs the node's first two file bytes, display in the high four bits and kind in
  // the low four: 00 01 becomes 0x10, as 01 01 becomes 0x11.
  EXPECT_EQ((*children_of(*decoded.paragraph))[0]->kind_byte, 0x10);
}

TEST(EntityFiles, ASmallEntityIsSavedAsTheGoldenBytes) {
  TempDir dir;
  EntityHandle entity = make_small_entity();
  ASSERT_TRUE(entity->write_to_directory(dir.path().c_str()));

  EXPECT_EQ(read_bytes(dir.file("string.veltrix-entity")), hex("61 00 62 00 63 00 64 00 65 00"));
  Bytes paragraph = hex(kExampleParagraph), image = hex(kExampleImage);
  // The header is the paragraph count and one offset per paragraph, measured from the start of the
  // file: 8 + 2 * 8 = 24 (0x18) for the first and 24 + 69 = 93 (0x5d) for the second.
  Bytes expected = hex("02 00 00 00 00 00 00 00  18 00 00 00 00 00 00 00  5d 00 00 00 00 00 00 00");
  ASSERT_EQ(24 + paragraph.size(), 0x5du);
  expected.insert(expected.end(), paragraph.begin(), paragraph.end());
  expected.insert(expected.end(), image.begin(), image.end());
  EXPECT_EQ(read_bytes(dir.file("paragraph.veltrix-entity")), expected);

  // Nothing else is left in the directory.
  EXPECT_EQ(runCommand("test $(ls -A " + dir.path() + " | wc -l) -eq 2"), 0);
}

// Compares two trees field by field.
void expect_same_tree(const EntityContentNode& a, const EntityContentNode& b, const std::string& where) {
  // The ASSERT lines return from this call and do not end the whole test. They come before the
  // casts and the indexing of b, which rely on equal kinds and equal sizes.
  ASSERT_EQ(a.kind_byte, b.kind_byte) << where;
  EXPECT_EQ(joined_names(a.class_names), joined_names(b.class_names)) << where;
  EXPECT_EQ(a.block_id, b.block_id) << where;
  if (const CharacterRange* range = range_of(a)) {
    EXPECT_EQ(*range, *range_of(b)) << where;
  }
  if (const NodeList* children = children_of(a)) {
    ASSERT_EQ(children->size(), children_of(b)->size()) << where;
    for (size_t i = 0; i < children->size(); ++i)
      expect_same_tree(*(*children)[i], *(*children_of(b))[i], where + "/" + std::to_string(i));
  }
  if (a.kind() == EntityContentKind::Image) {
    const auto& x = static_cast<const EntityImageNode&>(a);
    const auto& y = static_cast<const EntityImageNode&>(b);
    EXPECT_EQ(x.width, y.width) << where;
    EXPECT_EQ(x.height, y.height) << where;
    EXPECT_EQ(x.max_size_multiple[0], y.max_size_multiple[0]) << where;
    EXPECT_EQ(x.max_size_multiple[1], y.max_size_multiple[1]) << where;
    EXPECT_EQ(view_of(x.image_key), view_of(y.image_key)) << where;
    EXPECT_EQ(x.caption_layout, y.caption_layout) << where;
    EXPECT_EQ(joined_names(x.caption_class_names), joined_names(y.caption_class_names)) << where;
    ASSERT_EQ(x.captions.size(), y.captions.size()) << where;
    for (size_t i = 0; i < x.captions.size(); ++i)
      expect_same_tree(*x.captions[i], *y.captions[i], where + "/caption" + std::to_string(i));
  }
}

// Yields 44 paragraphs: 40 of text, plus a figure after i = 0, 10, 20 and 30. The remainders mix
// the cases: two class names on every third paragraph, no block id on every fifth, a page break on
// every seventh. Figure ids start at 1000, clear of the ids of the text paragraphs.
EntityHandle make_rich_entity(uint32_t options) {
  EntityHandle entity(Entity::create_mutable(options));
  const double size[] = {320.4, 200};
  const double multiple[] = {1.0, 0.25};
  for (int i = 0; i < 40; ++i) {
    entity->begin_paragraph(i % 3 ? "p" : "-qor-headline1, a-rather-long-class-name-over-sixteen", i % 5 ? i : kNone);
    // The last argument asks for formulas to be split out, so this one call appends a text run, a
    // formula and another text run.
    append_text(*entity, "em", u"Paragraph text with \\(x^2\\) a formula. ", true);
    entity->append_inline_block_image("icon", "icons/star.png", size);
    append_text(*entity, nullptr, u"中文字符和 English.");
    if (i % 7 == 0) entity->force_page_break();
    entity->end_paragraph();
    if (i % 10 == 0) {
      entity->begin_block_image("figure", "caption", "images/figure.jpg", size, multiple, i % 4, 1000 + i);
      entity->begin_paragraph("caption-line", kNone);
      append_text(*entity, nullptr, u"Figure caption.");
      entity->end_paragraph();
      entity->end_block_image();
    }
  }
  entity->make_immutable();
  return entity;
}

TEST(EntityFiles, ASavedEntityReopensWithEveryParagraphIntact) {
  // Runs once for each of two text storage choices; the saved files have to read back the same
  // either way.
  for (uint32_t options : {1u, 2u}) {
    TempDir dir;
    EntityHandle built = make_rich_entity(options);
    std::string path = dir.path() + "/chapter/";  // made on saving; the trailing slash is dropped
    ASSERT_TRUE(built->write_to_directory(path.c_str()));
    EntityHandle opened(Entity::create_from_directory(path.c_str()));
    ASSERT_TRUE(opened);
    EXPECT_FALSE(opened->is_mutable());
    EXPECT_EQ(text_of(*opened), text_of(*built));
    ASSERT_EQ(opened->paragraph_count(), built->paragraph_count());
    for (uint64_t i = 0; i < built->paragraph_count(); ++i) {
      EntityParagraph original = built->paragraph(i), reopened = opened->paragraph(i);
      ASSERT_TRUE(reopened) << i;
      expect_same_tree(*original, *reopened, "paragraph " + std::to_string(i));
      EXPECT_EQ(opened->character_range_for_paragraph(i), built->character_range_for_paragraph(i));
      EXPECT_EQ(opened->block_id_for_paragraph(i), built->block_id_for_paragraph(i));
    }
    // A step of 13 is shorter than the shortest paragraph text, the 15 units of a figure's
    // caption, so each paragraph is hit at least once.
    for (uint64_t c = 0; c < text_of(*built).size(); c += 13)
      EXPECT_EQ(opened->paragraph_index_for_character_index(c), built->paragraph_index_for_character_index(c));
  }
}

TEST(EntityFiles, SavingAnOpenedEntityIntoItsOwnDirectoryKeepsItReadable) {
  TempDir dir;
  EntityHandle built = make_rich_entity(1);
  ASSERT_TRUE(built->write_to_directory(dir.path().c_str()));
  EntityHandle opened(Entity::create_from_directory(dir.path().c_str()));
  ASSERT_TRUE(opened);
  // Copied before the save, so that the comparison below does not set the entity's memory against
  // itself.
  std::u16string text = text_of(*opened);
  ASSERT_TRUE(opened->write_to_directory(dir.path().c_str()));
  // The mapped files were replaced, not truncated: the open entity still reads.
  EXPECT_EQ(text_of(*opened), text);
  for (uint64_t i = 0; i < opened->paragraph_count(); ++i) EXPECT_TRUE(opened->paragraph(i));
  EntityHandle again(Entity::create_from_directory(dir.path().c_str()));
  ASSERT_TRUE(again);
  EXPECT_EQ(text_of(*again), text);
}

TEST(EntityFiles, EmptyTextsAndMissingFiles) {
  TempDir dir;
  {
    EntityHandle entity(Entity::create_mutable(1));
    entity->begin_paragraph(nullptr, kNone);
    entity->end_paragraph();
    entity->make_immutable();
    ASSERT_TRUE(entity->write_to_directory(dir.path().c_str()));
    // The paragraph added no text, yet the string file holds one space, and the reopened entity
    // reports that space as its text.
    EXPECT_EQ(read_bytes(dir.file("string.veltrix-entity")), hex("20 00"));
    EntityHandle opened(Entity::create_from_directory(dir.path().c_str()));
    ASSERT_TRUE(opened);
    EXPECT_EQ(text_of(*opened), u" ");
  }
  {
    // Without paragraphs nothing can be saved, and nothing is left behind.
    TempDir empty;
    EntityHandle entity(Entity::create_mutable(1));
    entity->make_immutable();
    EXPECT_FALSE(entity->write_to_directory(empty.path().c_str()));
    EXPECT_EQ(runCommand("test -z \"$(ls -A " + empty.path() + ")\""), 0);
  }
  EXPECT_FALSE(Entity::create_from_directory(nullptr));
  EXPECT_FALSE(Entity::create_from_directory(""));
  TempDir only_string;
  // A string file alone does not make an entity; without a paragraph file beside it, opening
  // fails.
  write_bytes(only_string.file("string.veltrix-entity"), hex("61 00"));
  EXPECT_FALSE(Entity::create_from_directory(only_string.path().c_str()));
}

TEST(EntityFiles, AnOddStringFileIgnoresItsLastByteAndZeroParagraphsOpen) {
  TempDir dir;
  // Seven bytes make three whole units and half of a fourth. In the paragraph file, a count of
  // zero needs nothing after its 8 bytes.
  write_bytes(dir.file("string.veltrix-entity"), hex("61 00 62 00 63 00 64"));
  write_bytes(dir.file("paragraph.veltrix-entity"), hex("00 00 00 00 00 00 00 00"));
  EntityHandle entity(Entity::create_from_directory(dir.path().c_str()));
  ASSERT_TRUE(entity);
  EXPECT_EQ(text_of(*entity), u"abc");
  EXPECT_EQ(entity->paragraph_count(), 0u);
}

TEST(EntityFiles, ASavedStyledContainerDecodesAsABlockParagraph) {
  Bytes bytes = hex(kExampleParagraph);
  bytes[1] = 0;  // display Inline
  DecodedParagraph decoded = deserialize_paragraph(bytes.data(), bytes.size());
  ASSERT_TRUE(decoded.paragraph);
  // Packed as it stands, the Inline display would give 0x01; decoding turns this top-level
  // container into a block, hence 0x11.
  EXPECT_EQ(decoded.paragraph->kind_byte, 0x11);
}

// Writes a damaged paragraph file beside a good string file, opens it and runs
// every query over it. None of them may crash; damaged paragraphs read as null.
void exercise_damaged(const Bytes& paragraph_file, const std::string& label) {
  TempDir dir;
  write_bytes(dir.file("string.veltrix-entity"), hex("61 00 62 00 63 00 64 00 65 00 66 00"));
  write_bytes(dir.file("paragraph.veltrix-entity"), paragraph_file);
  EntityHandle entity(Entity::create_from_directory(dir.path().c_str()));
  // Refusing to open is an accepted outcome for a damaged file.
  if (!entity) return;
  uint64_t count = entity->paragraph_count();
  // Each paragraph needs 8 bytes in the offset table, so a larger count cannot be real. Without
  // this bound the loops below could run almost without end.
  ASSERT_LE(count, paragraph_file.size() / 8) << label;
  for (uint64_t i = 0; i < count; ++i) {
    entity->paragraph(i);
    entity->paragraph_kind(i);
    entity->block_id_for_paragraph(i);
    entity->character_range_for_paragraph(i);
  }
  // The string file holds six units, so this asks for each of them.
  for (uint64_t c = 0; c < 6; ++c) entity->paragraph_index_for_character_index(c);
  entity->paragraph_index_for_block_id(5);
  for (uint64_t i = 0; i < count; ++i) {
    entity->paragraph_segments(i);
    char16_t* units = nullptr;
    uint64_t length = 0;
    char* key = nullptr;
    entity->get_abstract(i, 0, &units, &length, &key);
    std::free(units);
    std::free(key);
  }
  // Saving reads the paragraphs once more. The result is ignored, because a changed byte may still
  // leave a readable entity that saves well.
  TempDir copy;
  entity->write_to_directory(copy.path().c_str());
}

// Lays out a paragraph file from encoded paragraphs: the count, the offsets, then the paragraphs
// end to end. The two examples, 69 and 150 bytes long, get the offsets 24 and 93. memcpy writes
// the numbers in the machine's byte order, so the result fits the little-endian format on
// little-endian machines.
Bytes paragraph_file_of(const std::vector<Bytes>& paragraphs) {
  Bytes file(8 + 8 * paragraphs.size(), 0);
  uint64_t count = paragraphs.size();
  std::memcpy(file.data(), &count, 8);
  for (size_t i = 0; i < paragraphs.size(); ++i) {
    // The offset is the file's size before its paragraph is appended. The data pointer is fetched
    // anew in each round, as insert may move the vector's memory.
    uint64_t offset = file.size();
    std::memcpy(file.data() + 8 + 8 * i, &offset, 8);
    file.insert(file.end(), paragraphs[i].begin(), paragraphs[i].end());
  }
  return file;
}

TEST(EntityFiles, DamagedFilesNeverCrash) {
  // 24 bytes of header, 69 of paragraph and 150 of image make 243 bytes, so the loops below open
  // 243 truncated files and 729 files with one byte overwritten.
  Bytes good = paragraph_file_of({hex(kExampleParagraph), hex(kExampleImage)});
  // Every truncation of a good file.
  for (size_t length = 0; length < good.size(); ++length)
    exercise_damaged(Bytes(good.begin(), good.begin() + length), "truncated to " + std::to_string(length));
  // Every single byte set to all ones, then to a large count's low byte.
  for (size_t at = 0; at < good.size(); ++at) {
    for (uint8_t value : {uint8_t{0xFF}, uint8_t{0x7F}, uint8_t{0x05}}) {
      Bytes damaged = good;
      damaged[at] = value;
      exercise_damaged(damaged, "byte " + std::to_string(at) + " set");
    }
  }
  // Huge counts in each count field of the worked example.
  for (size_t field : {2u, 10u, 27u, 37u}) {
    Bytes paragraph = hex(kExampleParagraph);
    for (int i = 0; i < 8; ++i) paragraph[field + i] = 0xFF;
    exercise_damaged(paragraph_file_of({paragraph}), "huge count at " + std::to_string(field));
  }
  // A paragraph count that overflows the table size does not open, with a warning.
  LogCapture log;
  // The count is 0x1fffffffffffffff, so the table size 8 + 8 * count wraps to 0 in 64 bits and
  // would pass a plain comparison with the file size.
  exercise_damaged(hex("ff ff ff ff ff ff ff 1f 00 00 00 00 00 00 00 00"), "overflowing count");
  EXPECT_EQ(log.count("EntityParagraphFileReader: Encountered malformed data"), 1u);
}

TEST(EntityFiles, DamagedParagraphsReadAsNullWithAWarning) {
  // Both lambdas encode a node without class names or block id, writing numbers low byte first.
  // Neither checks its values, so they can describe trees that a reader has to reject.
  auto text_node = [](uint64_t location, uint64_t length) {
    Bytes node = hex("02 00  00 00 00 00 00 00 00 00  ff ff ff ff ff ff ff ff");
    for (uint64_t value : {location, length})
      for (int i = 0; i < 8; ++i) node.push_back(static_cast<uint8_t>(value >> (8 * i)));
    return node;
  };
  auto container_of = [](const std::vector<Bytes>& children) {
    Bytes node = hex("01 01  00 00 00 00 00 00 00 00  ff ff ff ff ff ff ff ff");
    uint64_t count = children.size();
    for (int i = 0; i < 8; ++i) node.push_back(static_cast<uint8_t>(count >> (8 * i)));
    for (const Bytes& child : children) node.insert(node.end(), child.begin(), child.end());
    return node;
  };
  Bytes deep = text_node(0, 1);
  // Each pass puts the node into one more container, 200 levels in all.
  for (int i = 0; i < 200; ++i) deep = container_of({deep});
  Bytes extra = hex(kExampleParagraph);
  extra.push_back(0);
  Bytes bad_kind = hex(kExampleParagraph);
  bad_kind[0] = 5;
  Bytes bad_layout = hex(kExampleImage);
  // The layout follows 21 bytes of kind, display and class name, 8 of block id, 32 of size and
  // multiples, and 9 of image key: 70 bytes.
  bad_layout[70] = 7;  // caption layout

  // The text has six units. Ranges 0 to 4 and 2 to 5 overlap; 4 + 5 = 9 runs past the end; 2^64 -
  // 1 plus 2 wraps to 1, which would look in range if only the end were compared. The offset 0xff
  // lies past the 16 bytes of its file. The extra byte has its own warning, as the node itself
  // decodes but does not fill its slice.
  struct Case {
    const char* name;
    Bytes paragraph_file;
    const char* warning;
  } cases[] = {
      {"overlapping ranges", paragraph_file_of({container_of({text_node(0, 4), text_node(2, 3)})}),
       "EntityParagraphFileReader: Encountered malformed data"},
      {"range past the text", paragraph_file_of({container_of({text_node(4, 5)})}),
       "EntityParagraphFileReader: Encountered malformed data"},
      {"range that overflows", paragraph_file_of({container_of({text_node(~uint64_t{0}, 2)})}),
       "EntityParagraphFileReader: Encountered malformed data"},
      {"nesting beyond the limit", paragraph_file_of({deep}), "EntityParagraphFileReader: Encountered malformed data"},
      {"one extra byte", paragraph_file_of({extra}), "EntityParagraphFileReader: Encountered unconsumed data"},
      {"kind 5", paragraph_file_of({bad_kind}), "EntityParagraphFileReader: Encountered malformed data"},
      {"caption layout 7", paragraph_file_of({bad_layout}), "EntityParagraphFileReader: Encountered malformed data"},
      {"offset past the end", hex("01 00 00 00 00 00 00 00  ff 00 00 00 00 00 00 00"),
       "EntityParagraphFileReader: Encountered malformed data"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    write_bytes(dir.file("string.veltrix-entity"), hex("61 00 62 00 63 00 64 00 65 00 66 00"));
    write_bytes(dir.file("paragraph.veltrix-entity"), c.paragraph_file);
    EntityHandle entity(Entity::create_from_directory(dir.path().c_str()));
    // Opening succeeds for all these files, even with the offset past the end; the damage comes
    // out when the paragraph is read.
    ASSERT_TRUE(entity) << c.name;
    ASSERT_EQ(entity->paragraph_count(), 1u) << c.name;
    // Capture starts after opening and the count is taken right after the first read, so it covers
    // that read alone.
    LogCapture log;
    EXPECT_FALSE(entity->paragraph(0)) << c.name;
    EXPECT_EQ(log.count(c.warning), 1u) << c.name;
    EXPECT_EQ(entity->character_range_for_paragraph(0), CharacterRange::absent()) << c.name;
    EXPECT_EQ(entity->paragraph_index_for_character_index(0), kNone) << c.name;
    TempDir copy;
    // One unreadable paragraph makes the whole save fail; it is not left out of the copy.
    EXPECT_FALSE(entity->write_to_directory(copy.path().c_str())) << c.name;
  }
}

TEST(EntityFiles, AWriteIntoAnUnusableDirectoryFailsWithAWarning) {
  TempDir dir;
  // A regular file at this path keeps a directory from being created there.
  writeTextFile(dir.file("not-a-directory"), "x");
  EntityHandle entity = make_small_entity();
  LogCapture log;
  std::string path = dir.file("not-a-directory");
  EXPECT_FALSE(entity->write_to_directory(path.c_str()));
  EXPECT_EQ(log.count("EntityStringFile: Failed to create directory at " + path), 1u);
  EXPECT_FALSE(entity->write_to_directory(""));
}

using EntityFilesDeathTest = ::testing::Test;

TEST_F(EntityFilesDeathTest, SavingAMutableEntityStops) {
  // GoogleTest runs suites whose names end in DeathTest before the others. The threadsafe style
  // starts the test binary anew for each death check, which avoids forking a process that may
  // already have threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        EntityHandle entity(Entity::create_mutable(1));
        entity->write_to_directory("/tmp");
      },
      HasSubstr("Entity: Cannot save mutable entity"));
}

}  // namespace
