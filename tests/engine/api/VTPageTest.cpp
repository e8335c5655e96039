/*
 * Checks how a laid-out page is measured, drawn and hit-tested. A page comes either from a whole
 * layout, where a Book becomes an engine and the engine a page, or from a page node built by hand
 * when a test needs exact frames. Frames inside a page are in pixels but points and reported
 * rectangles are in points, so expected values are divided by the backing scale. Drawing passes a
 * Recorder to the image callbacks, and what it collected is compared with the page's own image
 * frames.
 */
#include "engine/api/VTPage.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "tests/engine/api/LayoutEngineFixture.h"
#include "tests/engine/model/LogCapture.h"

namespace {

using layout_engine_test::Book;
using layout_engine_test::Held;
using layout_engine_test::kNone;
using layout_engine_test::pixelsOf;
using layout_engine_test::renderPage;
using veltrix::graphics::Point;
using veltrix::graphics::Rect;

// A side shorter than the touch size grows at both ends by half of what is missing, rounded up. A
// frame 20 wide at x 100 grows by (88 - 20) / 2 = 34, so it answers from 66 to 154. Both ends
// count as inside, which the pairs of neighbouring hits and misses pin down.
TEST(VTPage, TouchAreasWidenThinFramesToFortyFourPoints) {
  // At backing scale 2 the touch size is 88 pixels.
  struct Case {
    const char* what;
    Rect frame;
    Point point;
    bool hits;
  } const cases[] = {
      {"20 wide: 34 pixels to the left still hit", {100, 100, 20, 100}, {66, 150}, true},
      {"20 wide: 35 pixels to the left miss", {100, 100, 20, 100}, {65, 150}, false},
      {"20 wide: 34 pixels to the right still hit", {100, 100, 20, 100}, {154, 150}, true},
      {"20 wide: 35 pixels to the right miss", {100, 100, 20, 100}, {154.5, 150}, false},
      {"21 wide widens by ceil(33.5) = 34 a side", {100, 100, 21, 100}, {155, 150}, true},
      {"21 wide: past the 89-pixel area misses", {100, 100, 21, 100}, {155.01, 150}, false},
      {"a thin line 2 high is hit 43 pixels above", {0, 200, 300, 2}, {10, 245}, true},
      {"a thin line 2 high is missed 44 pixels above", {0, 200, 300, 2}, {10, 246}, false},
      {"a frame of 88 a side is not widened", {100, 100, 88, 88}, {99.9, 150}, false},
      {"the frame's own edge belongs to it", {100, 100, 88, 88}, {188, 188}, true},
      {"an empty frame becomes 88 square around it", {50, 50, 0, 0}, {6, 94}, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(veltrix::api::touch_area_contains(c.frame, 88, c.point), c.hits) << c.what;
}

// The frame is in pixels and the size in points: 601 / 2 = 300.5 goes up to 301, while 400 / 2 =
// 200 is exact.
TEST(VTPage, SizeIsRoundedUpToWholePoints) {
  auto node = veltrix::utility::make_intrusive<veltrix::typesetter::EntityNode_Page>();
  node->frame.w = 601;
  node->frame.h = 400;
  Held<VTPage> page(new VTPage(node, 5, 2));
  const VTSize size = VTPageGetSize(page);
  EXPECT_EQ(size.width, 301);
  EXPECT_EQ(size.height, 200);
  EXPECT_EQ(VTPageGetIndex(page), 5u);
  EXPECT_EQ(VTPageGetBackingScale(page), 2);
  EXPECT_EQ(VTGetTypeID(page), VTPageGetTypeID());
}

struct Recorder {
  int retains = 0, releases = 0;
  std::vector<std::string> keys;
  std::vector<VTRect> rects;
};

// The lambdas capture nothing, because only then do they convert to C function pointers; their
// state comes in through info. Without a function, the value-initialized record leaves
// image_function null.
VTPageImageCallbacks callbacksFor(Recorder* recorder, bool with_function = true) {
  VTPageImageCallbacks callbacks{};
  callbacks.info = recorder;
  callbacks.retain = [](void* info) { ++static_cast<Recorder*>(info)->retains; };
  callbacks.release = [](void* info) { ++static_cast<Recorder*>(info)->releases; };
  if (with_function) {
    callbacks.image_function = [](void* info, const char* key, const VTRect* rect) {
      static_cast<Recorder*>(info)->keys.push_back(key);
      static_cast<Recorder*>(info)->rects.push_back(*rect);
    };
  }
  return callbacks;
}

class VTPageImages : public ::testing::Test {
 protected:
  // The block image gets the id 7 and the inline image gets none, so the hit tests can tell the
  // two kinds apart.
  void SetUp() override {
    book.paragraph("A picture follows.").image("map", 120, 80, 7).inline_image("Inline:", "dot", 10, 10);
    engine = book.engine(300, 400, 2);
    ASSERT_TRUE(VTLayoutEngineLayout(engine));
    ASSERT_EQ(VTLayoutEngineGetNumberOfPages(engine), 1u);
    page = VTLayoutEngineCreatePageAtIndex(engine, 0);
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(page->image_frames().size(), 2u);
  }
  // Runs even when an assertion stopped SetUp early, so both pointers may still be null.
  void TearDown() override {
    if (page) VTRelease(page);
    if (engine) VTRelease(engine);
  }
  // A missing key records a failure and falls back to the first frame, as a function that returns
  // a value cannot use a fatal assertion. SetUp has made sure that a first frame exists.
  const veltrix::typesetter::ImageFrame& frameOf(const char* key) {
    for (const auto& frame : page->image_frames())
      if (veltrix::model::view_of(static_cast<const veltrix::model::EntityImageNode*>(frame.image)->image_key) == key)
        return frame;
    ADD_FAILURE() << key;
    return page->image_frames()[0];
  }

  Book book{2};
  VTLayoutEngine* engine = nullptr;
  VTPage* page = nullptr;
};

TEST_F(VTPageImages, RenderingAtAPointShiftsThePageAndReportsImagesInPoints) {
  Held<VTBitmap> plain(renderPage(page));
  // The same page at (10, 20) points into a bitmap 20 and 40 pixels larger:
  // the pixels land 20 to the right and 40 up (row 0 is the top).
  const VTSize size = VTPageGetSize(page);
  const uint64_t width = uint64_t(size.width * 2), height = uint64_t(size.height * 2);
  Held<VTBitmap> shifted(VTBitmapCreate(width + 20, height + 40, 0, VTBitmapFormatBGRAPremultiplied,
                                        VTBitmapAutomaticBacking, false, true));
  Recorder recorder;
  const VTPageImageCallbacks callbacks = callbacksFor(&recorder);
  const VTPoint at{10, 20};
  ASSERT_TRUE(VTBitmapLock(shifted));
  VTPageRenderInBitmapWithImageCallbacks(page, shifted, &at, &callbacks);
  VTBitmapUnlock(shifted);
  const std::vector<uint8_t> a = pixelsOf(plain), b = pixelsOf(shifted);
  const uint64_t row_a = VTBitmapGetBytesPerRow(plain), row_b = VTBitmapGetBytesPerRow(shifted);
  uint64_t inked = 0, differing = 0;
  for (uint64_t y = 0; y < height; ++y)
    for (uint64_t x = 0; x < width; ++x) {
      // Blue is the first of the four bytes in BGRA. Row y is the same in both bitmaps, because
      // the 40 extra rows lie below the shifted page.
      const uint8_t blue = a[y * row_a + 4 * x];
      if (blue == 0xFF) continue;  // white in the plain picture
      ++inked;
      // The shifted picture was transparent, so text is its alpha over nothing.
      const uint8_t alpha_a = 0xFF - blue, alpha_b = b[y * row_b + 4 * (x + 20) + 3];
      // Black text over white leaves blue at 255 minus its coverage, so a blue of 64 stands for an
      // alpha of 191. One step of difference is allowed for rounding in that blend.
      if (std::abs(int(alpha_a) - int(alpha_b)) > 1) ++differing;
    }
  // Without a least number of inked pixels, two blank pictures would pass.
  EXPECT_GT(inked, 100u);
  EXPECT_EQ(differing, 0u);

  EXPECT_EQ(recorder.retains, 1);
  EXPECT_EQ(recorder.releases, 1);
  ASSERT_EQ(recorder.keys.size(), 2u);
  for (size_t i = 0; i < recorder.keys.size(); ++i) {
    const auto& frame = frameOf(recorder.keys[i].c_str());
    // A frame at x = 30 pixels is reported at (20 + 30) / 2 = 25 points: the offset of 10 plus its
    // own 15.
    EXPECT_DOUBLE_EQ(recorder.rects[i].x, (20 + frame.x) / 2);
    EXPECT_DOUBLE_EQ(recorder.rects[i].y, (40 + frame.y) / 2);
    EXPECT_DOUBLE_EQ(recorder.rects[i].width, frame.width / 2);
    EXPECT_DOUBLE_EQ(recorder.rects[i].height, frame.height / 2);
  }
  EXPECT_GT(frameOf("map").height, 0);
}

TEST_F(VTPageImages, CallbackRecordsAreHonouredAsGiven) {
  Recorder recorder;
  // Without an image function: retained and released, nothing reported.
  const VTPageImageCallbacks silent = callbacksFor(&recorder, false);
  Held<VTBitmap> one(renderPage(page, nullptr, &silent));
  EXPECT_EQ(recorder.retains, 1);
  EXPECT_EQ(recorder.releases, 1);
  EXPECT_TRUE(recorder.keys.empty());
  // Without info: no retain or release, the image function still runs.
  static std::vector<std::string> seen;
  // A lambda without captures can still reach a static, which info, being null here, cannot
  // replace. The static outlives a run of the test, so it is emptied first.
  seen.clear();
  VTPageImageCallbacks no_info = callbacksFor(&recorder);
  no_info.info = nullptr;
  no_info.image_function = [](void*, const char* key, const VTRect*) { seen.push_back(key); };
  Held<VTBitmap> two(renderPage(page, nullptr, &no_info));
  EXPECT_EQ(recorder.retains, 1);
  EXPECT_EQ(seen.size(), 2u);
  // No bitmap: a warning, no callback at all.
  LogCapture log;
  const VTPageImageCallbacks full = callbacksFor(&recorder);
  VTPageRenderInBitmapWithImageCallbacks(page, nullptr, nullptr, &full);
  EXPECT_EQ(log.count("VTPage: Invalid target."), 1u);
  EXPECT_EQ(recorder.retains, 1);
  EXPECT_TRUE(recorder.keys.empty());
}

// Points are made by halving pixel positions. A hit hands out a key that the caller has to free,
// so each one is freed before the same variable is passed again.
TEST_F(VTPageImages, ImageHitTestsFindBlockAndInlineImagesAndReportTheirFrames) {
  const auto& map = frameOf("map");
  const auto& dot = frameOf("dot");
  uint64_t block = 0;
  char* key = nullptr;
  VTRect rect{1, 1, 1, 1};
  // The middle of the block image.
  const VTPoint middle{(map.x + map.width / 2) / 2, (map.y + map.height / 2) / 2};
  ASSERT_EQ(VTPagePerformImageHitTest(page, &middle, &block, &key, &rect), VTPageImageHitTestBlockImage);
  EXPECT_EQ(block, 7u);
  ASSERT_NE(key, nullptr);
  EXPECT_STREQ(key, "map");
  std::free(key);
  EXPECT_DOUBLE_EQ(rect.x, map.x / 2);
  EXPECT_DOUBLE_EQ(rect.width, map.width / 2);  // the frame, not the widened area
  // The inline image, 10 pixels a side, is hit 39 pixels (19.5 points) to its right.
  const VTPoint beside{(dot.x + dot.width + 39) / 2, (dot.y + 5) / 2};
  // The point lies on the very edge of the touch area, as a side of 10 pixels is widened by (88 -
  // 10) / 2 = 39.
  ASSERT_EQ(VTPagePerformImageHitTest(page, &beside, &block, &key, &rect), VTPageImageHitTestInlineBlockImage);
  EXPECT_EQ(block, kNone);
  ASSERT_NE(key, nullptr);
  EXPECT_STREQ(key, "dot");
  std::free(key);
  EXPECT_DOUBLE_EQ(rect.width, 5);
  // Nothing far away: the outputs are reset.
  const VTPoint far{1000, 1000};
  // Until this call key holds the freed address and rect the width of the last hit, so the checks
  // below show that a miss writes its outputs too.
  EXPECT_EQ(VTPagePerformImageHitTest(page, &far, &block, &key, &rect), VTPageImageHitTestNone);
  EXPECT_EQ(block, kNone);
  EXPECT_EQ(key, nullptr);
  EXPECT_EQ(rect.width, 0);
}

// The reader draws a page on a render thread while the main thread hit-tests
// taps on it; both may be the first to ask for the page's image frames.
TEST_F(VTPageImages, AFreshPageIsDrawnAndHitTestedOnTwoThreadsAtOnce) {
  // Once a page has been asked for its frames, the first request can no longer be tested on it, so
  // each round makes a new page.
  for (int round = 0; round < 20; ++round) {
    VTPage* fresh = VTLayoutEngineCreatePageAtIndex(engine, 0);
    ASSERT_NE(fresh, nullptr);
    Recorder recorder;
    const VTPageImageCallbacks callbacks = callbacksFor(&recorder);
    // The lambda borrows the page, the recorder and the callbacks, so the join has to come before
    // they go away.
    std::thread drawing([&] { Held<VTBitmap> drawn(renderPage(fresh, nullptr, &callbacks)); });
    const VTPoint far{1000, 1000};
    uint64_t block = 0;
    char* key = nullptr;
    VTRect rect{};
    VTCharacterRange range{};
    uint64_t paragraph = 0;
    // EXPECT and not ASSERT: returning while the thread is still joinable would end the process
    // through std::terminate.
    EXPECT_EQ(VTPagePerformImageHitTest(fresh, &far, &block, &key, &rect), VTPageImageHitTestNone);
    EXPECT_EQ(VTPagePerformLinkHitTest(fresh, &far, &range, &paragraph), VTPageLinkHitTestNone);
    // The recorder is written on the other thread, so it is read only after this.
    drawing.join();
    EXPECT_EQ(recorder.keys.size(), 2u);
    EXPECT_EQ(fresh->image_frames().size(), 2u);
    VTRelease(fresh);
  }
}

// Hits the middle of each drawn run and expects the range of the whole link, even when the run
// draws only a part of it.
TEST(VTPageLinks, LinkHitTestsReportTheRunsRangeAndParagraph) {
  Book book(2);
  const std::string text = "Mail someone@example.com or open http://example.com/a today.";
  book.paragraph("Nothing here.").paragraph(text);
  Held<VTLayoutEngine> engine(book.engine(400, 400, 2));
  ASSERT_TRUE(VTLayoutEngineLayout(engine));
  Held<VTPage> page(VTLayoutEngineCreatePageAtIndex(engine, 0));
  ASSERT_NE(page.get(), nullptr);
  const auto& runs = page->link_runs();
  ASSERT_GE(runs.size(), 2u);  // a link may be drawn as several runs
  // Locations count on from the paragraph before, with no separator between. Its 13 characters put
  // the mail address, which is 5 characters into the text, at location 18.
  const uint64_t paragraph_start = std::string("Nothing here.").size();
  bool saw_mail = false, saw_web = false;
  for (const auto& run : runs) {
    const VTPoint centre{(run.x + run.width / 2) / 2, (run.y + run.height / 2) / 2};
    VTCharacterRange range{};
    uint64_t paragraph = 0;
    const uint32_t result = VTPagePerformLinkHitTest(page, &centre, &range, &paragraph);
    EXPECT_EQ(paragraph, 1u);
    const std::string linked = text.substr(range.location - paragraph_start, range.length);
    if (result == VTPageLinkHitTestEmailLink) {
      saw_mail = true;
      EXPECT_EQ(linked, "someone@example.com");
    } else {
      ASSERT_EQ(result, VTPageLinkHitTestWebLink);
      saw_web = true;
      EXPECT_EQ(linked, "http://example.com/a");
    }
  }
  EXPECT_TRUE(saw_mail && saw_web);
  const VTPoint far{5, 390};
  VTCharacterRange range{1, 1};
  uint64_t paragraph = 1;
  EXPECT_EQ(VTPagePerformLinkHitTest(page, &far, &range, &paragraph), VTPageLinkHitTestNone);
  EXPECT_EQ(range.location, kNone);
  EXPECT_EQ(range.length, 0u);
  EXPECT_EQ(paragraph, kNone);
}

// The three frames lie on top of each other. Children are prepended, so the display made last
// comes first: the search passes 0 and 7 before it reaches 2, the one it can answer with.
TEST(VTPage, AnImageOfAnUnknownDisplayIsPassedOverNotFatal) {
  // Displays come from downloaded entity files; an inline (0) or unknown one
  // is not an image the reader can open.
  auto page_node = veltrix::utility::make_intrusive<veltrix::typesetter::EntityNode_Page>();
  page_node->frame = {0, 0, 200, 200};
  for (uint8_t display : {uint8_t(2), uint8_t(7), uint8_t(0)}) {
    // The display goes into the upper four bits of this byte and the kind of content into the
    // lower: 2 becomes 0x20 plus the kind.
    auto source = veltrix::model::make_node<veltrix::model::EntityImageNode>(
        static_cast<uint8_t>((display << 4) | uint8_t(veltrix::model::EntityContentKind::Image)));
    source->width = 20;
    source->height = 20;
    auto image = veltrix::utility::make_intrusive<veltrix::typesetter::EntityNode_InlineBlockImage>();
    image->frame = {50, 50, 20, 20};
    image->object = veltrix::utility::IntrusivePtr<veltrix::atoms::ImageObjectNode>::adopt(
        new veltrix::atoms::ImageObjectNode(source, veltrix::model::ResolvedStyle()));
    page_node->prepend_child(image);
  }
  Held<VTPage> page(new VTPage(page_node, 0, 1));
  ASSERT_EQ(page->image_frames().size(), 3u);
  LogCapture log;
  const VTPoint point{60, 60};
  uint64_t block = 0;
  char* key = nullptr;
  VTRect rect;
  // The inline-block image behind the two odd ones answers.
  EXPECT_EQ(VTPagePerformImageHitTest(page, &point, &block, &key, &rect), VTPageImageHitTestInlineBlockImage);
  EXPECT_EQ(key, nullptr);
  EXPECT_EQ(log.count("VTPage: Image of an unrecognized display passed over."), 2u);
}

TEST(VTPageDeathTest, NullHitTestArgumentsStop) {
  // Another test here starts threads, and a plain fork copies only the calling one; this style
  // runs the test binary again for the child.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto node = veltrix::utility::make_intrusive<veltrix::typesetter::EntityNode_Page>();
  Held<VTPage> page(new VTPage(node, 0, 1));
  const VTPoint point{0, 0};
  uint64_t value = 0;
  VTRect rect;
  VTCharacterRange range;
  EXPECT_DEATH(VTPagePerformImageHitTest(page, &point, &value, nullptr, &rect), "Invalid parameters");
  EXPECT_DEATH(VTPagePerformLinkHitTest(page, nullptr, &range, &value), "Invalid parameters");
  // An empty pattern matches whatever was printed, so this asks only that the process dies.
  EXPECT_DEATH(VTPageGetIndex(nullptr), "");
}

}  // namespace
