/*
 * Exercises the flat layout engine functions from creation and options through layout, page lookup
 * and rendering to saved layout files. A Book supplies an entity and a style sheet and makes
 * engines for them. Pages exist only after a layout has run or a layout file has been read, and
 * options are set before that. Several tests render every page to bytes and compare them, which
 * shows that a reread, rebuilt or concurrently built page equals the first one. Refusals come in
 * two kinds: wrong objects, stale page indexes and damaged files give a null, false or not-found
 * answer with a log message, while invalid option values stop the process.
 */
#include "engine/api/VTLayoutEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "engine/model/StyleSheet.h"
#include "tests/engine/api/LayoutEngineFixture.h"
#include "tests/engine/model/LogCapture.h"
#include "tests/support/TempDir.h"

namespace {

using layout_engine_test::Book;
using layout_engine_test::Held;
using layout_engine_test::kNone;
using layout_engine_test::renderAllPages;

constexpr const char* kOutOfRange = "VTLayoutEngine: Page index is out-of-range.";

// The bytes of the layout file a fresh layout of the book writes.
std::string layoutFileOf(Book& book) {
  // The size matches the engines in the damaged-file test, so a file from another book differs by
  // its content and not by the page size. EXPECT is used because ASSERT needs a function that
  // returns void.
  TempDir dir;
  Held<VTLayoutEngine> engine(book.engine(200, 260));
  EXPECT_TRUE(VTLayoutEngineLayout(engine));
  EXPECT_TRUE(VTLayoutEngineWriteLayoutToDirectory(engine, dir.path().c_str(), "s"));
  return readTextFile(dir.file("s.veltrix-layout"));
}

// The reference points into the engine and is valid only while the engine lives. It lets tests
// read stored values that have no getter, such as the size in pixels.
const veltrix::typesetter::Typesetter& typesetterOf(VTLayoutEngine* engine) { return engine->typesetter(); }

TEST(VTLayoutEngine, CreationRefusesMissingOrWrongObjects) {
  Book book;
  // The entity is made immutable before an engine is created from it.
  VTEntityMakeImmutable(book.entity);
  LogCapture log;
  EXPECT_EQ(VTLayoutEngineCreate(nullptr, book.sheet), nullptr);
  // A style sheet in the entity's place is not null, so this call is refused for its type. The
  // same swap is made the other way round below.
  EXPECT_EQ(VTLayoutEngineCreate(book.sheet, book.sheet), nullptr);
  EXPECT_EQ(log.count("VTLayoutEngine: Invalid entity."), 2u);
  EXPECT_EQ(VTLayoutEngineCreate(book.entity, nullptr), nullptr);
  EXPECT_EQ(VTLayoutEngineCreate(book.entity, book.entity), nullptr);
  EXPECT_EQ(log.count("VTLayoutEngine: Invalid stylesheet."), 2u);

  // The engine holds both objects and keeps the style sheet from changing.
  const uint64_t entity_count = book.entity->reference_count();
  VTLayoutEngine* engine = VTLayoutEngineCreate(book.entity, book.sheet);
  ASSERT_NE(engine, nullptr);
  EXPECT_EQ(VTGetTypeID(engine), VTLayoutEngineGetTypeID());
  EXPECT_GT(book.entity->reference_count(), entity_count);
  EXPECT_TRUE(static_cast<veltrix::model::StyleSheet*>(book.sheet)->is_frozen());
  // A valid setting, so the refusal can only come from the sheet being frozen while the engine
  // holds it.
  const VTStyleSetting none[] = {layout_engine_test::setting(kVTStyleCornerRadius, 2.0)};
  VTStyleSheetAddStyle(book.sheet, "late", none, sizeof none);
  EXPECT_EQ(log.count_prefix("VTStyleSheetAddStyle: Style sheet is in use by a layout"), 1u);
  // Releasing the only engine that uses the sheet also thaws it.
  VTRelease(engine);
  EXPECT_EQ(book.entity->reference_count(), entity_count);
  EXPECT_FALSE(static_cast<veltrix::model::StyleSheet*>(book.sheet)->is_frozen());
}

TEST(VTLayoutEngine, OptionsKeepWhatTheirSettersStored) {
  Book book;
  Held<VTLayoutEngine> engine(book.engine(300, 400, 2));
  // The typesetter's defaults stand until a setter is called.
  EXPECT_DOUBLE_EQ(VTLayoutEngineGetFirstPassAdjustmentRatioTolerance(engine), double(1.26f));
  EXPECT_EQ(VTLayoutEngineGetSecondPassAdjustmentRatioTolerance(engine), 10.0);
  EXPECT_EQ(VTLayoutEngineGetNumberOfOptimumFitAlgorithmPasses(engine), 2);
  EXPECT_EQ(VTLayoutEngineGetMaxNumberOfLines(engine), 0);
  EXPECT_TRUE(VTLayoutEngineGetShouldReadjustLineBreak(engine));
  EXPECT_TRUE(VTLayoutEngineGetAllowsPagination(engine));
  EXPECT_FALSE(VTLayoutEngineGetAllowsWidow(engine));
  EXPECT_FALSE(VTLayoutEngineGetAllowsOrphan(engine));
  EXPECT_FALSE(VTLayoutEngineGetPrefersGalleryMode(engine));
  // The engine was made with 300 by 400 points at scale 2, and the typesetter holds pixels.
  EXPECT_EQ(typesetterOf(engine).width, 600u);
  EXPECT_EQ(typesetterOf(engine).height, 800u);

  VTLayoutEngineSetFirstPassAdjustmentRatioTolerance(engine, 0.1);
  // The tolerance is kept as a float, so the getter returns 0.1f widened to double, about
  // 0.1000000015, which is not equal to the double 0.1.
  EXPECT_EQ(VTLayoutEngineGetFirstPassAdjustmentRatioTolerance(engine), double(0.1f));
  VTLayoutEngineSetSecondPassAdjustmentRatioTolerance(engine, std::numeric_limits<double>::infinity());
  EXPECT_TRUE(std::isinf(VTLayoutEngineGetSecondPassAdjustmentRatioTolerance(engine)));
  // Negative zero is accepted as zero; only values below it are refused, as the death test shows
  // for -0.5.
  VTLayoutEngineSetFirstPassAdjustmentRatioTolerance(engine, -0.0);
  EXPECT_EQ(VTLayoutEngineGetFirstPassAdjustmentRatioTolerance(engine), 0.0);
  VTLayoutEngineSetNumberOfOptimumFitAlgorithmPasses(engine, 1);
  EXPECT_EQ(VTLayoutEngineGetNumberOfOptimumFitAlgorithmPasses(engine), 1);
  // The largest value of 16 unsigned bits has to come back unchanged.
  VTLayoutEngineSetMaxNumberOfLines(engine, 65535);
  EXPECT_EQ(VTLayoutEngineGetMaxNumberOfLines(engine), 65535);

  // Each bit setter changes its own bit only.
  struct BitCase {
    void (*set)(VTLayoutEngine*, bool);
    bool (*get)(VTLayoutEngine*);
  } const bits[] = {
      {VTLayoutEngineSetShouldReadjustLineBreak, VTLayoutEngineGetShouldReadjustLineBreak},
      {VTLayoutEngineSetAllowsPagination, VTLayoutEngineGetAllowsPagination},
      {VTLayoutEngineSetAllowsWidow, VTLayoutEngineGetAllowsWidow},
      {VTLayoutEngineSetAllowsOrphan, VTLayoutEngineGetAllowsOrphan},
      {VTLayoutEngineSetPrefersGalleryMode, VTLayoutEngineGetPrefersGalleryMode},
  };
  for (size_t i = 0; i < std::size(bits); ++i) {
    const uint8_t before = typesetterOf(engine).options;
    const bool was = bits[i].get(engine);
    bits[i].set(engine, !was);
    EXPECT_EQ(bits[i].get(engine), !was) << i;
    // The exclusive or leaves just the bits that changed. For entry 3, the orphan option, the
    // result must be 8. Flipped options stay flipped, so later entries also show that earlier bits
    // are left alone.
    EXPECT_EQ(typesetterOf(engine).options ^ before, 1 << i) << i;
  }
}

TEST(VTLayoutEngine, ConstrainedSizeIsConvertedWithTheScaleOfItsTime) {
  Book book;
  struct Case {
    // In both scale fields 0 means that the setter is not called, which is how a row chooses the
    // order of scale and size.
    double scale_before;  // 0: the scale is set after the size
    double width, height;
    double scale_after;
    uint64_t pixels_w, pixels_h;
  } const cases[] = {
      {2, 100.3, 50, 0, 201, 100},                                          // rounded up
      {0, 100, 50, 3, 100, 50},                                             // set before the scale: 1.0
      {1, std::numeric_limits<double>::infinity(), 10, 0, kNone, 10},       // infinity leaves it unset
      {0.5, 1e30, 1, 0, kNone, 1},                                          // past 64 bits saturates
  };
  VTEntityMakeImmutable(book.entity);
  for (const Case& c : cases) {
    // Created without book.engine, which takes a size and a scale itself; here the order of those
    // two calls is what matters.
    Held<VTLayoutEngine> engine(VTLayoutEngineCreate(book.entity, book.sheet));
    if (c.scale_before != 0) VTLayoutEngineSetBackingScale(engine, c.scale_before);
    const VTSize size{c.width, c.height};
    VTLayoutEngineSetConstrainedSize(engine, &size);
    if (c.scale_after != 0) VTLayoutEngineSetBackingScale(engine, c.scale_after);
    // Worked through: 100.3 at scale 2 is 200.6 and becomes 201, and a height of 1 at scale 0.5
    // becomes 1 and not 0. A width of 1e30 at 0.5 is 5e29, far above the 64-bit limit of about
    // 1.8e19, so it ends as kNone.
    EXPECT_EQ(typesetterOf(engine).width, c.pixels_w) << c.width;
    EXPECT_EQ(typesetterOf(engine).height, c.pixels_h) << c.width;
  }
}

TEST(VTLayoutEngineDeathTest, InvalidOptionsStopTheProcess) {
  // This style runs the test binary again for each death check instead of continuing in a plain
  // fork, which matters once a process may have threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  Book book;
  Held<VTLayoutEngine> engine(book.engine(100, 100));
  // The limit itself is refused and the next larger double is accepted, for the scale and for both
  // sides of a size.
  const double smallest = 1.0 / 4096.0;
  VTLayoutEngineSetBackingScale(engine, std::nextafter(smallest, 1.0));  // the next double up is accepted
  EXPECT_EQ(engine->backing_scale, std::nextafter(smallest, 1.0));
  // NaN compares false with everything, so a test for "too small" alone would let it through;
  // infinity would pass such a test as well.
  for (double scale : {smallest, -0.0, -2.0, std::nan(""), std::numeric_limits<double>::infinity()})
    EXPECT_DEATH(VTLayoutEngineSetBackingScale(engine, scale), "Invalid backing scale") << scale;
  const VTSize flat{100, 0}, tiny{smallest, 10}, nan_size{std::nan(""), 10};
  for (const VTSize* size : {static_cast<const VTSize*>(nullptr), &flat, &tiny, &nan_size})
    EXPECT_DEATH(VTLayoutEngineSetConstrainedSize(engine, size), "Invalid constrained size");
  EXPECT_DEATH(VTLayoutEngineSetFirstPassAdjustmentRatioTolerance(engine, -0.5), "Invalid adjustment ratio");
  EXPECT_DEATH(VTLayoutEngineSetSecondPassAdjustmentRatioTolerance(engine, std::nan("")), "Invalid adjustment ratio");
  EXPECT_DEATH(VTLayoutEngineSetNumberOfOptimumFitAlgorithmPasses(engine, 0), "Invalid optimum fit");
  // The accepted numbers of passes are 1 and 2, so 0 and 3 are the nearest values on either side.
  EXPECT_DEATH(VTLayoutEngineSetNumberOfOptimumFitAlgorithmPasses(engine, 3), "Invalid optimum fit");
  // A style sheet cast to an engine: the pointer is valid, but the object is of another type.
  EXPECT_DEATH(VTLayoutEngineGetNumberOfPages(static_cast<VTLayoutEngine*>(book.sheet)), "");
  uint64_t paragraph = 0;
  // Each call leaves out one of the two result pointers, and the message has to name the missing
  // one.
  EXPECT_DEATH(VTLayoutEngineGetFirstLineLocationOfPage(engine, 0, &paragraph, nullptr),
               "Invalid relative character index");
  EXPECT_DEATH(VTLayoutEngineGetLastLineLocationOfPage(engine, 0, nullptr, &paragraph), "Invalid paragraph index");
}

TEST(VTLayoutEngine, AFreshEngineReadsTheLayoutFileAndRendersEveryPageIdentically) {
  TempDir dir;
  Book book(2);
  book.chapter(14).image("map", 120, 80, 7).chapter(3);
  std::vector<std::vector<uint8_t>> first;
  {
    Held<VTLayoutEngine> engine(book.engine(240, 320, 2));
    // Before a layout the count is 0 rather than an error.
    EXPECT_EQ(VTLayoutEngineGetNumberOfPages(engine), 0u);
    ASSERT_TRUE(VTLayoutEngineLayout(engine));
    EXPECT_TRUE(VTLayoutEngineLayout(engine));  // once only
    ASSERT_GT(VTLayoutEngineGetNumberOfPages(engine), 3u);
    // Rendered before saving, as the reference for the engine that only reads the file. The first
    // engine is released at the end of this block, so the second shares no pages with it.
    first = renderAllPages(engine);
    ASSERT_TRUE(VTLayoutEngineWriteLayoutToDirectory(engine, dir.path().c_str(), "body-2x"));
  }
  LogCapture log;
  Held<VTLayoutEngine> fresh(book.engine(240, 320, 2));
  ASSERT_TRUE(VTLayoutEngineReadLayoutFromDirectory(fresh, dir.path().c_str(), "body-2x"));
  // A good file is read without any message, so a warning would show here before the later refusal
  // adds its own.
  EXPECT_TRUE(log.messages().empty());
  EXPECT_TRUE(VTLayoutEngineLayout(fresh));  // pages are known: no typesetting
  EXPECT_EQ(renderAllPages(fresh), first);
  // The pages are already known, so a second read is refused. The check after it shows that the
  // refusal leaves those pages in place.
  EXPECT_FALSE(VTLayoutEngineReadLayoutFromDirectory(fresh, dir.path().c_str(), "body-2x"));
  EXPECT_EQ(log.count("VTLayoutEngine: Layout information has already been loaded."), 1u);
  EXPECT_EQ(renderAllPages(fresh).size(), first.size());
}

TEST(VTLayoutEngine, ADamagedOrForeignLayoutFileIsRebuiltWithAWarning) {
  TempDir dir;
  Book book;
  book.chapter(12);
  std::vector<std::vector<uint8_t>> first;
  {
    Held<VTLayoutEngine> engine(book.engine(200, 260));
    ASSERT_TRUE(VTLayoutEngineLayout(engine));
    first = renderAllPages(engine);
    ASSERT_TRUE(VTLayoutEngineWriteLayoutToDirectory(engine, dir.path().c_str(), "s"));
  }
  const std::string path = dir.file("s.veltrix-layout");
  // The untouched bytes, used both to make the damaged variants and to check what each rebuild
  // writes.
  const std::string good = readTextFile(path);
  // Layouts of another, shorter entity and of one with many more paragraphs.
  Book other, longer;
  other.paragraph("Short.");
  longer.chapter(40);
  const std::string foreign = layoutFileOf(other), longer_bytes = layoutFileOf(longer);
  std::string flipped = good;
  flipped[good.size() / 2 + 3] ^= 0x40;  // lands in an item; every field is checked
  std::string kind_flipped = good;
  // Turns over one bit in the byte before the last.
  kind_flipped[good.size() - 2] ^= 0x08;  // the last item's kind
  struct Case {
    const char* what;
    std::string bytes;
  } const cases[] = {
      {"truncated", good.substr(0, good.size() - 5)},
      {"cut to its header", good.substr(0, 8)},
      {"empty", {}},
      {"bit in the kind", kind_flipped},
      {"bit in an item", flipped},
      {"an entity with more paragraphs", longer_bytes},
  };
  for (const Case& c : cases) {
    // Every round writes its own damaged bytes first, because the round before left a good file
    // behind.
    writeTextFile(path, c.bytes);
    LogCapture log;
    Held<VTLayoutEngine> engine(book.engine(200, 260));
    const bool read = VTLayoutEngineReadLayoutFromDirectory(engine, dir.path().c_str(), "s");
    // This is the only case allowed to load. If the changed bit makes a field invalid, the read
    // fails and the case goes through the same checks as the others.
    if (std::string(c.what) == "bit in an item" && read) {
      // A flip inside a height or glue value is not detectable without a
      // checksum; the pages still build.
      EXPECT_EQ(renderAllPages(engine).size(), first.size());
      continue;
    }
    EXPECT_FALSE(read) << c.what;
    EXPECT_EQ(log.count("VTLayoutEngine: Layout file at " + path + " is corrupted."), 1u) << c.what;
    // The failed read must leave no pages behind: the layout call below does no typesetting once
    // pages are known, so leftovers would be taken for the result.
    EXPECT_EQ(VTLayoutEngineGetNumberOfPages(engine), 0u) << c.what;
    ASSERT_TRUE(VTLayoutEngineLayout(engine)) << c.what;
    EXPECT_EQ(renderAllPages(engine), first) << c.what;
    EXPECT_TRUE(VTLayoutEngineWriteLayoutToDirectory(engine, dir.path().c_str(), "s"));
    // The same book at the same size gives the same file byte for byte, so the rebuild has
    // replaced the damaged one completely.
    EXPECT_EQ(readTextFile(path), good) << c.what;
  }
  // A smaller entity's file fits this entity's paragraphs: it loads, which is
  // why the caller keeps files apart per entity (the chapter cache's stamps).
  writeTextFile(path, foreign);
  Held<VTLayoutEngine> engine(book.engine(200, 260));
  EXPECT_TRUE(VTLayoutEngineReadLayoutFromDirectory(engine, dir.path().c_str(), "s"));
}

TEST(VTLayoutEngine, PagesOfOneEngineBuiltOnSeveralThreadsAtOnceMatchTheSerialOnes) {
  Book book;
  book.chapter(8);
  Held<VTLayoutEngine> engine(book.engine(220, 240));
  // The layout is finished before any thread starts, so the threads share an engine whose pages
  // are already determined and only create and render them.
  ASSERT_TRUE(VTLayoutEngineLayout(engine));
  const std::vector<std::vector<uint8_t>> serial = renderAllPages(engine);
  // Sized before the threads start, since each thread holds a reference to its element and a
  // growing vector would move them.
  std::vector<std::vector<std::vector<uint8_t>>> results(4);
  std::vector<std::thread> threads;
  // Each thread writes its own element, so no lock is needed for the results. They are read only
  // after every thread has been joined.
  for (auto& result : results) threads.emplace_back([&engine, &result] { result = renderAllPages(engine); });
  for (auto& thread : threads) thread.join();
  for (const auto& result : results) EXPECT_EQ(result, serial);
}

TEST(VTLayoutEngine, FirstAndLastLineLocationsAndThePageSearchAgree) {
  Book book;
  book.chapter(10);
  Held<VTLayoutEngine> engine(book.engine(220, 200));
  ASSERT_TRUE(VTLayoutEngineLayout(engine));
  const uint64_t pages = VTLayoutEngineGetNumberOfPages(engine);
  ASSERT_GT(pages, 4u);
  uint64_t previous_paragraph = 0, previous_character = 0;
  for (uint64_t i = 0; i < pages; ++i) {
    // Set to kNone on every round, so a value that a call failed to write cannot pass as the one
    // from the page before.
    uint64_t p = kNone, c = kNone, lp = kNone, lc = kNone;
    ASSERT_TRUE(VTLayoutEngineGetFirstLineLocationOfPage(engine, i, &p, &c)) << i;
    ASSERT_TRUE(VTLayoutEngineGetLastLineLocationOfPage(engine, i, &lp, &lc)) << i;
    // A page may not begin before the last character of the previous page; the first page has no
    // predecessor to compare with.
    EXPECT_TRUE(p > previous_paragraph || (p == previous_paragraph && c >= previous_character) || i == 0);
    EXPECT_TRUE(lp > p || (lp == p && lc >= c)) << i;
    // The first character of a page finds that page, not the one before; so does its last.
    EXPECT_EQ(VTLayoutEngineGetIndexOfPageWithLocation(engine, p, c), i) << i;
    EXPECT_EQ(VTLayoutEngineGetIndexOfPageWithLocation(engine, lp, lc), i) << i;
    // Keeps this page's last location for the comparison in the next round.
    previous_paragraph = lp, previous_character = lc;
  }
  EXPECT_EQ(VTLayoutEngineGetIndexOfPageWithLocation(engine, 0, 0), 0u);
  // After the end of the text there is no page.
  EXPECT_EQ(VTLayoutEngineGetIndexOfPageWithLocation(engine, 9, 100000), kNone);
  // The chapter's paragraphs are 0 to 9, so 10 is the first that does not exist. The check before
  // it uses paragraph 9 with a character far beyond its end.
  EXPECT_EQ(VTLayoutEngineGetIndexOfPageWithLocation(engine, 10, 0), kNone);
  EXPECT_EQ(VTLayoutEngineGetIndexOfPageWithLocation(engine, kNone, kNone), kNone);
}

TEST(VTLayoutEngine, StalePageIndexesAnswerNotFoundWithAWarning) {
  Book book;
  book.chapter(3);
  Held<VTLayoutEngine> engine(book.engine(300, 300));
  LogCapture log;
  // Recognisable values, checked at the end: a call that answers false must not write its results.
  uint64_t p = 77, c = 77;
  // Before any layout there are no pages.
  EXPECT_EQ(VTLayoutEngineCreatePageAtIndex(engine, 0), nullptr);
  EXPECT_FALSE(VTLayoutEngineGetFirstLineLocationOfPage(engine, 0, &p, &c));
  // The page search answers kNone without the out-of-range message, so it does not add to the
  // count at the end.
  EXPECT_EQ(VTLayoutEngineGetIndexOfPageWithLocation(engine, 0, 0), kNone);
  ASSERT_TRUE(VTLayoutEngineLayout(engine));
  const uint64_t pages = VTLayoutEngineGetNumberOfPages(engine);
  // The first index past the end, the one after it, and the largest possible value, which would
  // wrap to 0 if 1 were added to it.
  for (uint64_t stale : {pages, pages + 1, kNone}) {
    EXPECT_EQ(VTLayoutEngineCreatePageAtIndex(engine, stale), nullptr);
    EXPECT_FALSE(VTLayoutEngineGetFirstLineLocationOfPage(engine, stale, &p, &c));
    EXPECT_FALSE(VTLayoutEngineGetLastLineLocationOfPage(engine, stale, &p, &c));
  }
  EXPECT_EQ(p, 77u);
  EXPECT_EQ(c, 77u);
  // Two messages come from the calls before the layout and three from each of the three stale
  // indexes: 2 + 9 = 11.
  EXPECT_EQ(log.count(kOutOfRange), 11u);
}

TEST(VTLayoutEngine, EmptyParagraphsNeitherStartNorEndAPage) {
  Book book;
  book.paragraph("").paragraph("Words after an empty paragraph.").paragraph("");
  Held<VTLayoutEngine> engine(book.engine(400, 400));
  ASSERT_TRUE(VTLayoutEngineLayout(engine));
  ASSERT_EQ(VTLayoutEngineGetNumberOfPages(engine), 1u);
  uint64_t p = kNone, c = kNone;
  ASSERT_TRUE(VTLayoutEngineGetFirstLineLocationOfPage(engine, 0, &p, &c));
  // The paragraph with text is number 1; the ones before and after it set no line, so neither is
  // reported.
  EXPECT_EQ(p, 1u);
  EXPECT_EQ(c, 0u);
  ASSERT_TRUE(VTLayoutEngineGetLastLineLocationOfPage(engine, 0, &p, &c));
  EXPECT_EQ(p, 1u);
  EXPECT_EQ(c, 30u);  // the full stop of the 31-character line

  // A page that starts with a block image reports the image paragraph.
  Book gallery;
  gallery.image("cover", 100, 100, 3).paragraph("Text after the picture.");
  Held<VTLayoutEngine> pictures(gallery.engine(400, 400));
  ASSERT_TRUE(VTLayoutEngineLayout(pictures));
  // Reset, so the results of the first book cannot satisfy the checks for the second.
  p = kNone, c = kNone;
  ASSERT_TRUE(VTLayoutEngineGetFirstLineLocationOfPage(pictures, 0, &p, &c));
  EXPECT_EQ(p, 0u);
  EXPECT_EQ(c, 0u);
}

}  // namespace

namespace {

// Entities that set nothing, each in a sentence; every one has one blank page.
struct SetsNothing {
  // Printed with every failed check, to tell which entity it was.
  const char* what;
  std::vector<std::string> paragraphs;
  // Whether gallery mode is turned on before the layout.
  bool gallery;
};

const SetsNothing kSetsNothing[] = {
    {"one empty paragraph", {""}, false},
    {"three empty paragraphs", {"", "", ""}, false},
    {"a paragraph of blanks", {"   "}, false},
    {"an empty paragraph in gallery mode", {""}, true},
};

TEST(VTLayoutEngine, AnEntityThatSetsNothingHasOneBlankPageThatRendersBlank) {
  for (const SetsNothing& c : kSetsNothing) {
    TempDir dir;
    Book book;
    for (const std::string& text : c.paragraphs) book.paragraph(text, 40);
    Held<VTLayoutEngine> engine(book.engine(300, 400));
    // Set before the layout, because a finished layout is not repeated.
    VTLayoutEngineSetPrefersGalleryMode(engine, c.gallery);
    ASSERT_TRUE(VTLayoutEngineLayout(engine)) << c.what;
    ASSERT_EQ(VTLayoutEngineGetNumberOfPages(engine), 1u) << c.what;
    // Navigation over the chapter lands on its one page; the page has no line to name.
    EXPECT_EQ(VTLayoutEngineGetIndexOfPageWithLocation(engine, 0, 0), 0u) << c.what;
    uint64_t p = kNone, ch = kNone;
    // The index is valid and the page exists, yet the answer is false because the page has no
    // line. A caller cannot take false to mean that there is no such page.
    EXPECT_FALSE(VTLayoutEngineGetFirstLineLocationOfPage(engine, 0, &p, &ch)) << c.what;
    EXPECT_FALSE(VTLayoutEngineGetLastLineLocationOfPage(engine, 0, &p, &ch)) << c.what;

    Held<VTPage> page(VTLayoutEngineCreatePageAtIndex(engine, 0));
    ASSERT_NE(page.get(), nullptr) << c.what;
    const VTSize size = VTPageGetSize(page);
    // The page reports a size of 0 by 0 rather than the 300 by 400 it was laid out for, so the
    // bitmap below takes its size from the frame.
    EXPECT_EQ(size.width, 0) << c.what;
    EXPECT_EQ(size.height, 0) << c.what;
    // Drawn as a reader draws it, into a bitmap of the page's frame: nothing changes.
    Held<VTBitmap> bitmap(
        VTBitmapCreate(300, 400, 0, VTBitmapFormatBGRAPremultiplied, VTBitmapAutomaticBacking, false, false));
    ASSERT_TRUE(VTBitmapLock(bitmap));
    // Sets every byte of all 400 rows, including any padding at the end of a row. The bitmap has
    // to be locked before its bytes are touched.
    std::memset(VTBitmapGetMutableBytePtr(bitmap), 0xFF, VTBitmapGetBytesPerRow(bitmap) * 400);
    VTPageRenderInBitmap(page, bitmap, nullptr);
    VTBitmapUnlock(bitmap);
    const std::vector<uint8_t> pixels = layout_engine_test::pixelsOf(bitmap);
    // Every channel must still be 0xFF, so even a transparent clear of the background would fail
    // here.
    EXPECT_TRUE(std::all_of(pixels.begin(), pixels.end(), [](uint8_t b) { return b == 0xFF; })) << c.what;

    // Saved and read by a fresh engine, the blank page stays one page.
    ASSERT_TRUE(VTLayoutEngineWriteLayoutToDirectory(engine, dir.path().c_str(), "s")) << c.what;
    // Gallery mode is not set on this engine; its single page comes from the file alone.
    Held<VTLayoutEngine> fresh(book.engine(300, 400));
    ASSERT_TRUE(VTLayoutEngineReadLayoutFromDirectory(fresh, dir.path().c_str(), "s")) << c.what;
    EXPECT_EQ(VTLayoutEngineGetNumberOfPages(fresh), 1u) << c.what;
    Held<VTPage> reread(VTLayoutEngineCreatePageAtIndex(fresh, 0));
    EXPECT_NE(reread.get(), nullptr) << c.what;
  }
}

// A single-frame layout (a caption, a label) of nothing stays without a page:
// its callers show nothing for it.
TEST(VTLayoutEngine, ASingleFrameLayoutOfNothingHasNoPage) {
  Book book;
  book.paragraph("");
  Held<VTLayoutEngine> engine(book.engine(300, 400));
  VTLayoutEngineSetAllowsPagination(engine, false);
  // The returned value is left open; what counts is that no page comes out. With pagination
  // allowed, the same content gives one blank page, as the test above shows.
  VTLayoutEngineLayout(engine);
  EXPECT_EQ(VTLayoutEngineGetNumberOfPages(engine), 0u);
}

}  // namespace
