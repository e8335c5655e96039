/*
 * Pins down the saved form of a layout: the bytes that encoding writes, the input that decoding
 * refuses, and what the directory calls log and leave on disk. A file holds a 64-bit page count,
 * one 64-bit offset per page, and then per page a block made of a 64-bit item count and 12-byte
 * items, all little-endian. A typesetter that has pages refuses to read, so files are loaded into
 * a fresh Document with the same paragraphs and size. Pages come either from a real layout or from
 * syntheticPages, whose contents are known item by item.
 */
#include "engine/api/LayoutFile.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <unistd.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/engine/model/LogCapture.h"
#include "tests/engine/typesetter/TypesetterFixture.h"
#include "tests/support/TempDir.h"

namespace {

using namespace veltrix;
using api::LayoutFilePageList;
using typesetter::InMemoryPageList;
using typesetter::VerticalItem;
using typesetter_test::Document;

// End of the message that begins with "VTLayoutEngine: Layout file at " and the path; tests join
// the parts because the temporary path is known only at run time.
constexpr const char* kCorrupted = " is corrupted.";
// Logged for a bad identifier and for an empty or null directory, and also, next to a message of
// its own, when the directory cannot be created.
constexpr const char* kInvalid = "VTLayoutEngine: Invalid layout file path or stylesheet identifier.";

// A file that cannot be opened gives an empty vector, so callers compare the size or the whole
// contents.
std::vector<uint8_t> readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Truncation matters where a damaged version is shorter than the file before it: without it the
// old tail would remain. The stream is flushed and closed when the function returns.
void writeBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Reads little-endian on any host by starting at the highest byte: the bytes 8, 2, 0, 0, 0, 0, 0,
// 0 give 2 * 256 + 8 = 520. The caller makes sure that offset + 8 lies within the vector.
uint64_t u64At(const std::vector<uint8_t>& bytes, size_t offset) {
  uint64_t value = 0;
  for (int i = 7; i >= 0; --i) value = (value << 8) | bytes[offset + i];
  return value;
}

// Names come in the order of readdir, unsorted, and include hidden files, so a leftover temporary
// file would show. A directory that cannot be opened also gives an empty list, so an empty result
// does not prove that it exists.
std::vector<std::string> directoryEntries(const std::string& path) {
  std::vector<std::string> names;
  if (DIR* dir = opendir(path.c_str())) {
    while (dirent* entry = readdir(dir))
      if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..") names.push_back(entry->d_name);
    closedir(dir);
  }
  return names;
}

// Pages of the given item counts: per page a spacer, then line boxes with glue
// and penalties between them, so every kind and field is present.
std::unique_ptr<InMemoryPageList> syntheticPages(const std::vector<uint64_t>& counts) {
  auto pages = std::make_unique<InMemoryPageList>();
  uint64_t total = 0;
  for (uint64_t count : counts) total += count;
  pages->items.reserve(total);
  for (uint64_t p = 0; p < counts.size(); ++p) {
    for (uint64_t k = 0; k < counts[p]; ++k) {
      // The kind follows from k: 0 is the spacer, 1, 4, 7 are lines, 2, 5, 8 are glue, and 3, 6, 9
      // are penalties that alternate between -1000 unflagged and 150 flagged. Paragraph numbers
      // stay within 0 to 2.
      if (k == 0) pages->items.push_back(VerticalItem::spacer(p % 3, 7));
      else if (k % 3 == 1) pages->items.push_back(VerticalItem::line_box(p % 3, k, k * 2, 5, 18));
      else if (k % 3 == 2) pages->items.push_back(VerticalItem::glue(4, -2));
      else {
        VerticalItem penalty = VerticalItem::penalty(k % 2 ? -1000 : 150);
        penalty.flagged = k % 2 == 0;
        pages->items.push_back(penalty);
      }
    }
  }
  // Pages point into the items vector, so the pointers are taken only after the last push_back;
  // growth in between could move the storage. An empty page gets a null pointer, as there may be
  // no item to point at.
  uint64_t first = 0;
  for (uint64_t count : counts) {
    pages->pages.push_back({count ? pages->items.data() + first : nullptr, count});
    first += count;
  }
  return pages;
}

// Copies the items in page order, so two lists compare equal whatever storage stands behind them.
// An empty page with a null pointer adds nothing. Page borders are lost, so tests check page
// counts separately.
std::vector<VerticalItem> itemsOf(const typesetter::PageList& pages) {
  std::vector<VerticalItem> items;
  for (uint64_t i = 0; i < pages.number_of_pages(); ++i) {
    auto page = pages.page_at(i);
    items.insert(items.end(), page.first, page.first + page.count);
  }
  return items;
}

// A laid-out document of several pages.
void fillDocument(Document& document, int paragraphs) {
  // The same count gives the same text each time, which lets a second Document stand for the same
  // entity when a file is read back.
  for (int i = 0; i < paragraphs; ++i) document.paragraph("abc def ghi jkl mno pqr stu vwx yz " + std::to_string(i));
}

// Lays a document of the given paragraphs out and writes its layout file.
typesetter::Typesetter& layOutAndWrite(Document& document, int paragraphs, const std::string& directory,
                                       const char* identifier) {
  fillDocument(document, paragraphs);
  auto& typesetter = document.typeset(200, 200);
  EXPECT_TRUE(typesetter.layout());
  EXPECT_TRUE(api::write_layout_to_directory(typesetter, directory.c_str(), identifier));
  return typesetter;
}

// Writes the three pages of 40, 38 and 5 items to the directory; the file's bytes.
std::vector<uint8_t> writeThreePages(const TempDir& dir, const char* identifier) {
  Document document;
  fillDocument(document, 3);
  auto& typesetter = document.typeset(200, 200);
  // Puts known items in place of a layout, so the byte offsets used by the tests do not depend on
  // fonts or line breaking.
  typesetter.page_list = syntheticPages({40, 38, 5});
  EXPECT_TRUE(api::write_layout_to_directory(typesetter, dir.path().c_str(), identifier));
  return readBytes(dir.file(std::string(identifier) + ".veltrix-layout"));
}

// The offsets follow from the sizes. The count and three table entries take 8 + 3 * 8 = 32 bytes,
// where the first block starts. It takes 8 + 40 * 12 = 488 bytes, so the second starts at 520;
// that one takes 8 + 38 * 12 = 464, so the third starts at 984 and ends at 984 + 8 + 5 * 12 =
// 1052.
TEST(LayoutFile, ThreePagesWriteTheExactBytesAndTableOffsets) {
  TempDir dir;
  const auto bytes = writeThreePages(dir, "sheet-1");
  ASSERT_EQ(bytes.size(), 1052u);
  EXPECT_EQ(u64At(bytes, 0), 3u);
  EXPECT_EQ(u64At(bytes, 8), 32u);
  EXPECT_EQ(u64At(bytes, 16), 520u);
  EXPECT_EQ(u64At(bytes, 24), 984u);
  EXPECT_EQ(u64At(bytes, 32), 40u);
  EXPECT_EQ(u64At(bytes, 520), 38u);
  EXPECT_EQ(u64At(bytes, 984), 5u);
  // Page 0: a spacer, a line box, a glue, a penalty (k = 3: -1000, not flagged).
  const std::vector<uint8_t> first4(bytes.begin() + 40, bytes.begin() + 40 + 48);
  // An item is six 16-bit fields, the last being the kind: 0 for a spacer or line box, 1 for glue,
  // 2 for a penalty. A spacer is told from a line by 0xFFFF in its line field. The first field
  // holds the paragraph, the stretch or the penalty, depending on the kind. Negative values are
  // two's complement: -1000 is 0xFC18, stored as 0x18, 0xFC.
  const std::vector<uint8_t> expected = {
      0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 7, 0, 0, 0,     // spacer of paragraph 0, 7 pixels
      0, 0, 1, 0, 2, 0, 5, 0, 18, 0, 0, 0,                // line 1 at character 2, 5 long, 18 pixels
      0xFE, 0xFF, 0, 0, 0, 0, 0, 0, 4, 0, 1, 0,           // glue of 4 with a stretch of -2
      0x18, 0xFC, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0,           // penalty -1000
  };
  EXPECT_EQ(first4, expected);
  // k = 6 on page 0: a flagged penalty of 150.
  const std::vector<uint8_t> flagged(bytes.begin() + 40 + 6 * 12, bytes.begin() + 40 + 7 * 12);
  // The second field carries the flag of a penalty, here 1; the height field stays 0.
  EXPECT_EQ(flagged, (std::vector<uint8_t>{150, 0, 1, 0, 0, 0, 0, 0, 0, 0, 2, 0}));
  // Nothing is left beside the file.
  EXPECT_EQ(directoryEntries(dir.path()), std::vector<std::string>{"sheet-1.veltrix-layout"});
}

TEST(LayoutFile, AFreshTypesetterReadsTheFileAndDrawsIdenticalPages) {
  TempDir dir;
  const std::string cache = dir.file("chapter");  // made by the write
  Document first;
  auto& laidOut = layOutAndWrite(first, 40, cache, "default");
  ASSERT_GT(laidOut.number_of_pages(), 2u);

  Document second;
  fillDocument(second, 40);
  auto& loaded = second.typeset(200, 200);
  LogCapture log;
  ASSERT_TRUE(api::read_layout_from_directory(loaded, cache.c_str(), "default"));
  EXPECT_TRUE(log.messages().empty());
  // The type of the list shows that the pages come from the file. It is checked before layout() is
  // called, so a list made there could not be mistaken for the loaded one.
  EXPECT_NE(dynamic_cast<LayoutFilePageList*>(loaded.page_list.get()), nullptr);
  EXPECT_TRUE(loaded.layout());  // no typesetting: the pages are there
  ASSERT_EQ(loaded.number_of_pages(), laidOut.number_of_pages());
  EXPECT_EQ(itemsOf(*loaded.page_list), itemsOf(*laidOut.page_list));
  // Equal items alone would not show that the loaded pages still find their text in the second
  // entity, so each page is also drawn from both sides and compared.
  for (uint64_t i = 0; i < loaded.number_of_pages(); ++i) {
    auto a = laidOut.create_page(i);
    auto b = loaded.create_page(i);
    ASSERT_TRUE(a && b) << i;
    auto pixelsA = typesetter_test::drawPage(*a, 200, 200, false);
    auto pixelsB = typesetter_test::drawPage(*b, 200, 200, false);
    EXPECT_TRUE(typesetter_test::samePixels(*pixelsA, *pixelsB)) << "page " << i;
  }
}

TEST(LayoutFile, ReadingTwiceOrAfterALayoutKeepsThePresentPages) {
  TempDir dir;
  Document document;
  auto& typesetter = layOutAndWrite(document, 10, dir.path(), "s");
  // Kept as a bare address to prove that the refused read neither replaced nor rebuilt the list.
  const typesetter::PageList* present = typesetter.page_list.get();
  LogCapture log;
  EXPECT_FALSE(api::read_layout_from_directory(typesetter, dir.path().c_str(), "s"));
  EXPECT_EQ(typesetter.page_list.get(), present);
  EXPECT_EQ(log.count("VTLayoutEngine: Layout information has already been loaded."), 1u);
}

TEST(LayoutFile, WritingWithoutPagesMakesTheDirectoryAndFails) {
  TempDir dir;
  Document document;
  fillDocument(document, 1);
  auto& typesetter = document.typeset(200, 200);
  const std::string cache = dir.file("new");
  LogCapture log;
  EXPECT_FALSE(api::write_layout_to_directory(typesetter, cache.c_str(), "s"));
  EXPECT_EQ(log.count("VTLayoutEngine: Layout information is not available."), 1u);
  // The directory is made before the missing pages are noticed, so it exists afterwards but holds
  // no file. The stat call is needed because directoryEntries answers an absent directory with an
  // empty list too.
  struct stat info;
  EXPECT_EQ(stat(cache.c_str(), &info), 0);
  EXPECT_TRUE(directoryEntries(cache).empty());
}

// Eight zero bytes are what a layout of an entity that set nothing once
// saved: a paginating typesetter reads them as the one blank page such a
// layout has now, a single-frame one as no page.
TEST(LayoutFile, EightZeroBytesLoadAsOneBlankPageAndStaleIndexesAnswerEmpty) {
  TempDir dir;
  writeBytes(dir.file("s.veltrix-layout"), std::vector<uint8_t>(8, 0));
  Document document;
  document.paragraph("");
  auto& typesetter = document.typeset(200, 200);
  ASSERT_TRUE(api::read_layout_from_directory(typesetter, dir.path().c_str(), "s"));
  ASSERT_EQ(typesetter.number_of_pages(), 1u);
  EXPECT_TRUE(typesetter.layout());
  auto blank = typesetter.create_page(0);
  ASSERT_NE(blank, nullptr);
  EXPECT_EQ(blank->child_count(), 0u);
  LogCapture log;
  // The list has one page, so 1 is the first index past the end, and the largest 64-bit value
  // would wrap to 0 if one were added to it. Each request logs one message, three in all.
  for (uint64_t index : {uint64_t{1}, uint64_t{5}, ~uint64_t{0}}) {
    auto page = typesetter.page_list->page_at(index);
    EXPECT_EQ(page.first, nullptr);
    EXPECT_EQ(page.count, 0u);
  }
  EXPECT_EQ(log.count("VTLayoutEngine: Page index is out-of-range."), 3u);

  Document frame;
  frame.paragraph("");
  auto& single = frame.typeset(200, 200, typesetter::kReadjustLineBreak);
  ASSERT_TRUE(api::read_layout_from_directory(single, dir.path().c_str(), "s"));
  EXPECT_EQ(single.number_of_pages(), 0u);
}

// The blank page of an entity that sets nothing is saved as an ordinary page
// of one item, the closing forced break, and reads back as the same page.
TEST(LayoutFile, TheBlankPageOfAnEntityThatSetsNothingRoundTrips) {
  TempDir dir;
  Document document;
  document.paragraph("");
  auto& typesetter = document.typeset(200, 200);
  ASSERT_TRUE(typesetter.layout());
  ASSERT_EQ(typesetter.number_of_pages(), 1u);
  ASSERT_TRUE(api::write_layout_to_directory(typesetter, dir.path().c_str(), "s"));
  const std::vector<uint8_t> bytes = readBytes(dir.file("s.veltrix-layout"));
  // Page count, one table entry, item count and one item: 8 + 8 + 8 + 12 = 36 bytes. The block
  // therefore starts at 16 and its item at 24.
  ASSERT_EQ(bytes.size(), 8u + 8u + 8u + api::kLayoutItemSize);
  EXPECT_EQ(u64At(bytes, 0), 1u);
  EXPECT_EQ(u64At(bytes, 8), 16u);
  EXPECT_EQ(u64At(bytes, 16), 1u);
  const uint8_t forcedBreak[12] = {0x18, 0xFC, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0};  // -1000, kind 2
  EXPECT_TRUE(std::equal(forcedBreak, forcedBreak + 12, bytes.begin() + 24));

  Document fresh;
  fresh.paragraph("");
  auto& reader = fresh.typeset(200, 200);
  ASSERT_TRUE(api::read_layout_from_directory(reader, dir.path().c_str(), "s"));
  ASSERT_EQ(reader.number_of_pages(), 1u);
  auto page = reader.create_page(0);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->child_count(), 0u);
}

// Each damage of a sound three-page file, and whether it must be refused.
struct Damage {
  const char* name;
  // Changes the bytes in place and may resize them. The lambdas in the table capture nothing, so
  // they convert to this plain function pointer.
  void (*apply)(std::vector<uint8_t>&);
};

// Positions are those of the three-page file. The low count bit turns 3 pages into 7; the high one
// gives 2^63 + 3, and that times 8 wraps to 24, the true table size, so an unchecked product would
// look right. The table bit moves the second block from 520 to 512, inside the first. The block
// count goes from 40 to 41, 12 bytes into the next block. Byte 40 starts the spacer, 52 the line
// box and 64 the glue; the spacer's 0xFFFF character field becomes 0xFFFE.
const Damage kDamages[] = {
    {"empty", [](std::vector<uint8_t>& b) { b.clear(); }},
    {"seven bytes", [](std::vector<uint8_t>& b) { b.resize(7); }},
    {"last block cut short", [](std::vector<uint8_t>& b) { b.resize(b.size() - 1); }},
    {"a byte too many", [](std::vector<uint8_t>& b) { b.push_back(0); }},
    {"page count bit", [](std::vector<uint8_t>& b) { b[0] ^= 0x04; }},
    {"page count high bit", [](std::vector<uint8_t>& b) { b[7] ^= 0x80; }},
    {"table entry bit", [](std::vector<uint8_t>& b) { b[16] ^= 0x08; }},
    {"block count bit", [](std::vector<uint8_t>& b) { b[32] ^= 0x01; }},
    {"item kind bit", [](std::vector<uint8_t>& b) { b[40 + 12 + 10] ^= 0x04; }},
    {"glue's unused field", [](std::vector<uint8_t>& b) { b[40 + 24 + 6] ^= 0x01; }},
    {"spacer mark", [](std::vector<uint8_t>& b) { b[40 + 4] ^= 0x01; }},
    {"table pointing pages at one block", [](std::vector<uint8_t>& b) {
       // Copies the first table entry over the second, so both pages claim the block at 32. Each
       // offset lies within the file, so a range check alone would let this pass.
       for (int i = 0; i < 8; ++i) b[16 + i] = b[8 + i];
     }},
};

TEST(LayoutFile, DamagedFilesAreRefusedWithAWarningAndLeaveNoPages) {
  TempDir dir;
  const auto sound = writeThreePages(dir, "s");
  ASSERT_EQ(sound.size(), 1052u);
  const std::string path = dir.file("s.veltrix-layout");
  for (const Damage& damage : kDamages) {
    SCOPED_TRACE(damage.name);
    // Each case starts from the sound bytes and a reader without pages; otherwise damages would
    // add up, or the read would be refused because a layout is already there.
    auto bytes = sound;
    damage.apply(bytes);
    writeBytes(path, bytes);
    Document reader;
    fillDocument(reader, 3);
    auto& typesetter = reader.typeset(200, 200);
    LogCapture log;
    EXPECT_FALSE(api::read_layout_from_directory(typesetter, dir.path().c_str(), "s"));
    EXPECT_EQ(typesetter.page_list, nullptr);
    EXPECT_EQ(log.count("VTLayoutEngine: Layout file at " + path + kCorrupted), 1u);
  }
}

// The file itself is well formed. It has lines of paragraphs up to number 39, while the reading
// entity has only 0 to 2, so the refusal has to come from a comparison with the entity.
TEST(LayoutFile, AFileOfAnotherEntityOrIdentifierIsRefused) {
  TempDir dir;
  Document large;
  layOutAndWrite(large, 40, dir.path(), "s");

  Document small;
  fillDocument(small, 3);
  auto& typesetter = small.typeset(200, 200);
  LogCapture log;
  EXPECT_FALSE(api::read_layout_from_directory(typesetter, dir.path().c_str(), "s"));
  EXPECT_EQ(log.count("VTLayoutEngine: Layout file at " + dir.file("s.veltrix-layout") + kCorrupted), 1u);
  EXPECT_EQ(typesetter.page_list, nullptr);
  // The refused file does not stop a fresh layout.
  EXPECT_TRUE(typesetter.layout());
}

// A first layout finds no file: that is no damage and gets no warning. A file
// that is there but empty or a dangling link still does.
TEST(LayoutFile, AMissingFileIsNoDamage) {
  TempDir dir;
  Document document;
  fillDocument(document, 3);
  auto& typesetter = document.typeset(200, 200);
  LogCapture log;
  EXPECT_FALSE(api::read_layout_from_directory(typesetter, dir.path().c_str(), "s"));
  EXPECT_EQ(typesetter.page_list, nullptr);
  EXPECT_EQ(log.messages(),
            std::vector<std::string>{"VTLayoutEngine: No layout file at " + dir.file("s.veltrix-layout") + " yet."});
  EXPECT_TRUE(typesetter.layout());

  writeBytes(dir.file("empty.veltrix-layout"), {});
  // Opening a dangling link fails with the same error as a missing file, so that error alone
  // cannot tell the two apart. The link counts as a file that is there, and the test expects the
  // damage messages.
  ASSERT_EQ(::symlink(dir.file("nowhere").c_str(), dir.file("dangling.veltrix-layout").c_str()), 0);
  for (const char* identifier : {"empty", "dangling"}) {
    Document other;
    fillDocument(other, 3);
    LogCapture damaged;
    EXPECT_FALSE(api::read_layout_from_directory(other.typeset(200, 200), dir.path().c_str(), identifier));
    EXPECT_EQ(damaged.count("VTLayoutEngine: Layout file at " + dir.file(std::string(identifier) + ".veltrix-layout") +
                            kCorrupted),
              1u)
        << identifier;
    EXPECT_EQ(damaged.count("VTLayoutEngine: Layout file refused: empty or unreadable."), 1u) << identifier;
  }
}

TEST(LayoutFile, HostileIdentifiersAndPathsAreRefused) {
  TempDir dir;
  const std::string inner = dir.file("inner");
  Document document;
  fillDocument(document, 3);
  auto& typesetter = document.typeset(200, 200);
  ASSERT_TRUE(typesetter.layout());
  const std::string tooLong(api::kMaxLayoutIdentifierLength + 1, 'a');
  const std::string longest(api::kMaxLayoutIdentifierLength, 'a');
  const std::string threeHundred(300, 'x');
  // Covers path separators, a space, bytes outside ASCII, the empty and null identifier, and
  // lengths past the limit, the nearest by one character. The count of two messages per identifier
  // below is one from the write and one from the read.
  const char* identifiers[] = {"../x", "", "a/b", "/abs", "x y", "caf\xc3\xa9", "a\\b", tooLong.c_str(),
                               threeHundred.c_str(), nullptr};
  for (const char* identifier : identifiers) {
    SCOPED_TRACE(identifier ? identifier : "(null)");
    LogCapture log;
    EXPECT_FALSE(api::write_layout_to_directory(typesetter, inner.c_str(), identifier));
    Document reader;
    fillDocument(reader, 3);
    EXPECT_FALSE(api::read_layout_from_directory(reader.typeset(200, 200), inner.c_str(), identifier));
    EXPECT_EQ(log.count(kInvalid), 2u);
  }
  for (const char* directory : {"", static_cast<const char*>(nullptr)}) {
    LogCapture log;
    EXPECT_FALSE(api::write_layout_to_directory(typesetter, directory, "s"));
    EXPECT_EQ(log.count(kInvalid), 1u);
  }
  // Nothing was made, inside or beside the directory.
  EXPECT_TRUE(directoryEntries(dir.path()).empty());
  // The longest permitted identifier passes, as do capitals, digits, underscore, dot and hyphen.
  // This is the first call to create the inner directory: the refused ones returned before making
  // it, unlike a write that merely has no pages.
  EXPECT_TRUE(api::write_layout_to_directory(typesetter, inner.c_str(), longest.c_str()));
  EXPECT_TRUE(api::write_layout_to_directory(typesetter, inner.c_str(), "Sheet_2.dark-mode"));
  EXPECT_EQ(directoryEntries(inner).size(), 2u);
}

TEST(LayoutFile, AMissingParentOrAFileInTheWayFailsToCreateTheDirectory) {
  TempDir dir;
  writeTextFile(dir.file("plain"), "x");
  Document document;
  fillDocument(document, 3);
  auto& typesetter = document.typeset(200, 200);
  ASSERT_TRUE(typesetter.layout());
  // Only the last part of a path is created: "a/b" fails because "a" does not exist, and "plain"
  // because a regular file has that name.
  for (const std::string& directory : {dir.file("a/b"), dir.file("plain")}) {
    LogCapture log;
    EXPECT_FALSE(api::write_layout_to_directory(typesetter, directory.c_str(), "s"));
    EXPECT_EQ(log.count("VTLayoutEngine: Failed to create directory at " + directory), 1u);
    EXPECT_EQ(log.count(kInvalid), 1u);
  }
}

TEST(LayoutFile, RewritingTheLoadedFileKeepsItsPagesAndItsBytes) {
  TempDir dir;
  Document first;
  layOutAndWrite(first, 40, dir.path(), "s");
  const auto original = readBytes(dir.file("s.veltrix-layout"));

  Document second;
  fillDocument(second, 40);
  auto& loaded = second.typeset(200, 200);
  ASSERT_TRUE(api::read_layout_from_directory(loaded, dir.path().c_str(), "s"));
  // A copy of the items, taken before the write replaces the file the list was loaded from.
  // Reading them again afterwards shows that the loaded pages do not change when their own file is
  // written over.
  const auto before = itemsOf(*loaded.page_list);
  ASSERT_TRUE(api::write_layout_to_directory(loaded, dir.path().c_str(), "s"));
  EXPECT_EQ(readBytes(dir.file("s.veltrix-layout")), original);
  EXPECT_EQ(itemsOf(*loaded.page_list), before);
}

TEST(LayoutFile, ALayoutBeyondTheSixteenBitFieldsIsNotWrittenAndTheOldFileStays) {
  TempDir dir;
  Document document;
  fillDocument(document, 3);
  auto& typesetter = document.typeset(200, 200);
  typesetter.page_list = syntheticPages({4});
  ASSERT_TRUE(api::write_layout_to_directory(typesetter, dir.path().c_str(), "s"));
  const auto sound = readBytes(dir.file("s.veltrix-layout"));
  struct Case {
    const char* name;
    VerticalItem item;
  };
  // Paragraph, line and character fields are unsigned and end at 65,535; heights, glue and
  // penalties are signed and end at 32,767. Line index 0xFFFF would fit the field but marks a
  // spacer, so 0xFFFE is the highest a line can have. Cut to 16 bits, paragraph 65,536 would
  // silently become 0.
  const Case cases[] = {
      {"paragraph 65,536", VerticalItem::line_box(65536, 0, 0, 1, 10)},
      {"line index 0xFFFF", VerticalItem::line_box(0, 0xFFFF, 0, 1, 10)},
      {"offset 65,536", VerticalItem::line_box(0, 0, 65536, 1, 10)},
      {"height 40,000", VerticalItem::spacer(0, 40000)},
      {"glue -40,000", VerticalItem::glue(-40000)},
      {"penalty 1e6", VerticalItem::penalty(1000000)},
      // Held at the 32-bit ends where they are made: wrapped, they would fit.
      {"spacer 2^40", VerticalItem::spacer(0, int64_t{1} << 40)},
      {"line -2^32", VerticalItem::line_box(0, 0, 0, 1, -(int64_t{1} << 32))},
      {"glue 2^32 + 5", VerticalItem::glue((int64_t{1} << 32) + 5)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto pages = std::make_unique<InMemoryPageList>();
    pages->items = {VerticalItem::spacer(0, 1), c.item};
    // The pointer is taken once the items are in place. It stays valid when the list is handed
    // over below, since moving the unique_ptr does not move the list or its vector.
    pages->pages = {{pages->items.data(), 2}};
    typesetter.page_list = std::move(pages);
    LogCapture log;
    EXPECT_FALSE(api::write_layout_to_directory(typesetter, dir.path().c_str(), "s"));
    EXPECT_EQ(log.count("VTLayoutEngine: Layout does not fit the layout file format."), 1u);
    // A refused write must leave the earlier file byte for byte as it was, and the single
    // directory entry shows that no partial file is left beside it.
    EXPECT_EQ(readBytes(dir.file("s.veltrix-layout")), sound);
    EXPECT_EQ(directoryEntries(dir.path()).size(), 1u);
  }
}

TEST(LayoutFile, ItemsAtTheEndsOfTheSixteenBitFieldsRoundTripExactly) {
  auto glue = [](int16_t height, int16_t stretch, int16_t shrink) {
    VerticalItem item = VerticalItem::glue(height, stretch);
    item.shrink = shrink;
    return item;
  };
  VerticalItem flagged = VerticalItem::penalty(INT16_MIN);
  flagged.flagged = true;
  VerticalItem lowered = VerticalItem::penalty(INT16_MAX);  // writers give penalties no height; the file keeps one
  lowered.height = INT16_MIN;
  // These are the largest and smallest values that still fit, the counterpart of the cases refused
  // above. A line may have 0xFFFF as its character, because the line index, here 0xFFFE, is what
  // tells it from a spacer.
  const std::vector<VerticalItem> items = {
      VerticalItem::line_box(0xFFFF, 0xFFFE, 0xFFFF, 0xFFFF, INT16_MAX),
      VerticalItem::line_box(0, 0, 0, 0, INT16_MIN),
      VerticalItem::spacer(0xFFFF, INT16_MAX),
      glue(INT16_MIN, INT16_MAX, INT16_MIN),
      glue(INT16_MAX, INT16_MIN, INT16_MAX),
      flagged,
      lowered,
  };
  InMemoryPageList pages;
  pages.items = items;
  // Splits the seven items into pages of three and four. The pointers lead into pages.items, not
  // into the local items, so that vector must not change until encoding is done.
  pages.pages = {{pages.items.data(), 3}, {pages.items.data() + 3, 4}};
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(api::encode_layout(pages, bytes));
  const char* problem = nullptr;
  auto loaded = api::decode_layout(bytes.data(), bytes.size(), nullptr, &problem);
  ASSERT_NE(loaded, nullptr) << problem;
  EXPECT_EQ(itemsOf(*loaded), items);
  std::vector<uint8_t> again;
  // Encoding the decoded list again must give the same bytes, which also covers how the file is
  // put together, not just the item values.
  ASSERT_TRUE(api::encode_layout(*loaded, again));
  EXPECT_EQ(again, bytes);
}

TEST(LayoutFile, AHundredThousandPagesRoundTrip) {
  // Page sizes run from 0 to 6 over and over, 299,995 items in all. Page 0 is empty and page
  // 99,999 has 4 items, since 99,999 % 7 is 4.
  std::vector<uint64_t> counts(100000);
  for (size_t i = 0; i < counts.size(); ++i) counts[i] = i % 7;  // empty pages included
  auto pages = syntheticPages(counts);
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(api::encode_layout(*pages, bytes));
  const char* problem = nullptr;
  auto loaded = api::decode_layout(bytes.data(), bytes.size(), nullptr, &problem);
  ASSERT_NE(loaded, nullptr) << problem;
  ASSERT_EQ(loaded->number_of_pages(), counts.size());
  for (uint64_t i : {uint64_t{0}, uint64_t{1}, uint64_t{6}, uint64_t{99999}})
    EXPECT_EQ(loaded->page_at(i).count, counts[i]) << i;
  EXPECT_EQ(itemsOf(*loaded), pages->items);
}

TEST(LayoutFile, AHugePageCountInATinyFileIsRefusedWithoutAllocating) {
  // Read as a file, this claims 2^64 - 1 pages while there is room for a single table entry. The
  // count has to be held against the file's length before memory is set aside for it.
  std::vector<uint8_t> bytes(16, 0xFF);
  const char* problem = nullptr;
  EXPECT_EQ(api::decode_layout(bytes.data(), bytes.size(), nullptr, &problem), nullptr);
  EXPECT_NE(problem, nullptr);
  // One page claiming 2^61 items.
  bytes.assign(24, 0);
  // Byte 0 makes one page, byte 8 puts its block at 16, and 0x20 in the top byte of the item count
  // gives 0x20 * 2^56 = 2^61. The file ends right after that count, and 2^61 * 12 no longer fits
  // 64 bits, so the size check must not depend on that product.
  bytes[0] = 1;
  bytes[8] = 16;
  bytes[23] = 0x20;
  EXPECT_EQ(api::decode_layout(bytes.data(), bytes.size(), nullptr, &problem), nullptr);
}

}  // namespace
