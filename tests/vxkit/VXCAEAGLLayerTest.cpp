/*
 * Draws selections, whole pages and a magnifier loupe through OpenGL ES and checks the resulting
 * pixels. Layers take bounds, visibility and something to draw, and publish the result as
 * contents, which the tests examine as an image. A page handed to an invisible layer is queued and
 * drawn when the layer becomes visible. Contexts share GL objects through the kit's sharegroup,
 * which lets the loupe sample a texture created in another context. Threads may render different
 * layers at the same time, and the fixture drops the current context after a test.
 */
#include "vxkit/VXCAEAGLLayer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/graphics/CGImage.h"
#include "platform/uikit/UIFont.h"
#include "tests/support/GLTestSupport.h"
#include "tests/vxkit/KitTestSupport.h"
#include "vxkit/VXAttributedStringBridge.h"
#include "vxkit/VXLayoutEngine.h"
#include "vxkit/VXSelectionDrawing.h"

namespace {

Ref<VXPage> samplePage(CGSize size) {
  auto text = NSAttributedString::create("A page set by the engine and drawn through OpenGL ES.",
                                         {{NSFontAttributeName, UIFont::systemFontOfSize(16)}});
  Ref<VXLayoutEngine> engine = VXLayoutEngine::layoutEngineWithEntity(vx_entity(*text), vx_styleSheet(*text), size);
  // Without pagination the whole text belongs to page 0, which is fetched once layout has run. The
  // local engine reference ends on return, so the page has to stay usable without it.
  engine->setAllowsPagination(false);
  engine->layout();
  return engine->pageAtIndex(0);
}

Ref<VXTextSelectionMnemonicInfo> mnemonic(const std::vector<CGRect>& rects, bool start, bool end) {
  // The rectangles follow the header in one block, so its size is the header plus one entry for
  // each rectangle; calloc leaves fields not set below at zero. This helper does not free the
  // block but hands it to the info object.
  auto* info = static_cast<VTTextSelectionMnemonicInfo*>(
      std::calloc(1, sizeof(VTTextSelectionMnemonicInfo) + rects.size() * sizeof(VTTextSelectionMnemonicRect)));
  info->includes_start_rect = start;
  info->includes_end_rect = end;
  info->rect_count = rects.size();
  for (size_t i = 0; i < rects.size(); ++i) {
    info->rects[i].rect = {rects[i].origin.x, rects[i].origin.y, rects[i].size.width, rects[i].size.height};
    info->rects[i].range_location = ~uint64_t{0};
  }
  return VXTextSelectionMnemonicInfo::initWithInternalInfo(info, nullptr, 0);
}

// Highlight, pin and underline have distinct colours, so a sampled pixel tells which drawing call
// reached it. head stays null unless a test sets it, and the index methods rely on callers staying
// below the matching count.
struct Provider : VXTextSelectionMnemonicProvider {
  std::vector<Ref<VXTextSelectionMnemonicInfo>> highlights, underlines;
  Ref<UIColor> highlight = UIColor::colorWithRed(1, 0, 0, 1);
  Ref<UIColor> pin = UIColor::colorWithRed(0, 0, 1, 1);
  Ref<UIColor> underline = UIColor::colorWithRed(0, 1, 0, 1);
  Ref<UIImage> head;
  Ref<UIColor> backgroundSelectionColor() override { return highlight; }
  Ref<UIColor> backgroundSelectionPinColor() override { return pin; }
  Ref<UIImage> backgroundSelectionPinHeadImage() override { return head; }
  Ref<UIColor> underlineSelectionColor() override { return underline; }
  uint64_t numberOfBackgroundSelections() override { return highlights.size(); }
  Ref<VXTextSelectionMnemonicInfo> backgroundSelectionMnemonicAtIndex(uint64_t i) override { return highlights[i]; }
  uint64_t numberOfUnderlineSelections() override { return underlines.size(); }
  Ref<VXTextSelectionMnemonicInfo> underlineSelectionMnemonicAtIndex(uint64_t i) override { return underlines[i]; }
};

Ref<UIImage> headImage() {
  // 7 × 7 opaque magenta.
  return UIImage::imageWithCGImage(CGImage::create(7, 7, std::vector<uint32_t>(49, 0xFFFF00FF)));
}

// The aliases below give this one fixture separate suite names. TearDown clears the current
// context because it is per-thread state that would otherwise carry over into the next test.
class GLKitTest : public testing::Test {
 protected:
  void SetUp() override { QOR_REQUIRE_GL(); }
  void TearDown() override { EAGLContext::setCurrentContext(nullptr); }
};

// RGBA at (x, y) of a framebuffer's pixels, y measured from the bottom.
std::vector<uint8_t> at(const std::vector<uint8_t>& pixels, int width, int height, int x, int y) {
  // The pixel rows start at the top, so y is turned over: (40, 65) in a 100 x 100 image is row 34,
  // byte 13760.
  const size_t i = (static_cast<size_t>(height - 1 - y) * width + x) * 4;
  return {pixels[i], pixels[i + 1], pixels[i + 2], pixels[i + 3]};
}
const std::vector<uint8_t> kRed{255, 0, 0, 255}, kBlue{0, 0, 255, 255}, kGreen{0, 255, 0, 255},
    kMagenta{255, 0, 255, 255}, kClear{0, 0, 0, 0};

using GLSelectionDrawingTest = GLKitTest;

TEST_F(GLSelectionDrawingTest, HighlightsLinesAndHeadsFollowTheRectangles) {
  Ref<EAGLContext> context = EAGLContext::initWithAPI(kEAGLRenderingAPIOpenGLES1, VXCommonCAEAGLLayer::kitSharegroup());
  ASSERT_TRUE(context && EAGLContext::setCurrentContext(context));
  struct Case {
    const char* what;
    bool start, end, head;
  } cases[] = {{"both ends with heads", true, true, true},
               {"starts on an earlier page", false, true, true},
               {"no head image", true, true, false}};
  for (const Case& c : cases) {
    GLTestFramebuffer framebuffer(100, 100);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrthof(0, 100, 0, 100, -100, 100);  // y up, as the layers draw
    glMatrixMode(GL_MODELVIEW);
    Provider provider;
    if (c.head) provider.head = headImage();
    // With y pointing up the first rectangle is the top line and the last the bottom one. The two
    // flags say whether the selection's own start and end lie in these lines and so get a pin.
    provider.highlights.push_back(mnemonic({{10, 60, 50, 10}, {10, 45, 70, 10}, {10, 30, 40, 10}}, c.start, c.end));
    provider.underlines.push_back(mnemonic({{10, 10, 30, 2}}, true, true));
    const CGPoint offset{5, 0};
    // Pins are drawn last because their lines lie inside the highlight and must cover it.
    VXDrawBackgroundSelections(offset, &provider);
    VXDrawUnderlineSelections(offset, &provider);
    VXDrawBackgroundSelectionPins(offset, &provider);
    // Starting at -1 keeps a query that wrote nothing from passing as 0. A buffer left bound would
    // turn later client-side vertex pointers into buffer offsets.
    GLint buffer = -1;
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &buffer);
    EXPECT_EQ(buffer, 0);
    EXPECT_FALSE(glIsEnabled(GL_VERTEX_ARRAY));
    std::vector<uint8_t> p = framebuffer.pixels();
    // Three quads, moved 5 points right.
    EXPECT_EQ(at(p, 100, 100, 40, 65), kRed) << c.what;
    EXPECT_EQ(at(p, 100, 100, 70, 50), kRed) << c.what;
    EXPECT_EQ(at(p, 100, 100, 40, 35), kRed) << c.what;
    EXPECT_EQ(at(p, 100, 100, 70, 35), kClear) << c.what << ": the last line ends at 55";
    EXPECT_EQ(at(p, 100, 100, 20, 11), kGreen) << c.what;
    // The end line is the last 3 points of the last rectangle (x 52...55, y
    // 30...40); its 7-point head hangs below, overlapping it by 5 (y 28...35).
    EXPECT_EQ(at(p, 100, 100, 53, 37), kBlue) << c.what;
    EXPECT_EQ(at(p, 100, 100, 53, 29), c.head ? kMagenta : kClear) << c.what;
    // The line's centre is 53.5, so a 7-point head spans 50 to 57 and its leftmost pixel is
    // already covered.
    EXPECT_EQ(at(p, 100, 100, 50, 29), c.head ? kMagenta : kClear) << c.what << ": centred on the line";
    // The start line is the first 3 points of the first rectangle (x 15...18, y
    // 60...70); its head rises above it (y 65...72).
    EXPECT_EQ(at(p, 100, 100, 16, 62), c.start ? kBlue : kRed) << c.what;
    EXPECT_EQ(at(p, 100, 100, 16, 70), c.start && c.head ? kMagenta : kClear) << c.what;
  }

  // Nothing at all without a provider or selections; a nil colour draws clear.
  GLTestFramebuffer framebuffer(20, 20);
  VXDrawBackgroundSelections({0, 0}, nullptr);
  Provider empty;
  empty.highlight = nullptr;
  VXDrawBackgroundSelectionPins({0, 0}, &empty);
  EXPECT_EQ(framebuffer.pixels(), std::vector<uint8_t>(20 * 20 * 4, 0));
}

using VXCAEAGLLayerTest = GLKitTest;

TEST_F(VXCAEAGLLayerTest, APageReadBackMatchesTheSamePageInMemory) {
  const CGSize size{220, 60};
  Ref<VXPage> page = samplePage(size);
  ASSERT_TRUE(page);
  Ref<VXCAEAGLLayer> layer = VXCAEAGLLayer::layer();
  layer->setBackgroundColor(CGColor{1, 1, 1, 1});
  layer->setBounds({0, 0, size.width, size.height});
  EXPECT_FALSE(layer->eaglContext() && layer->pageBitmap()) << "no set-up while invisible";
  const CGPoint origin{0, size.height - page->size().height};
  layer->renderPage(page, origin, nullptr, nullptr);
  EXPECT_FALSE(layer->contents()) << "recorded, not drawn";
  EXPECT_EQ(layer->numberOfPendingRequests(), 1u);
  layer->setVisible(true);
  EXPECT_EQ(layer->numberOfPendingRequests(), 0u);
  ASSERT_TRUE(layer->contents());
  // Kept apart because later renderPage calls replace the layer's contents.
  Ref<CGImage> drawn = layer->contents();

  const double scale = layer->contentsScale();
  // Bounds are in points and the bitmap in pixels: at scale 2 the 220 x 60 area needs 440 x 120.
  // Background and origin match the layer's, so that differences come from the renderers.
  Ref<VXBitmap> memory = VXBitmap::bitmapWithSize({size.width * scale, size.height * scale},
                                                  VTBitmapFormatBGRAPremultiplied, 0);
  memory->wipeoutWithCGColor(CGColor{1, 1, 1, 1});
  page->renderInBitmap(*memory, origin, static_cast<VXImageAttachmentManager*>(nullptr));
  Ref<CGImage> expected = memory->cgImage();
  ASSERT_EQ(drawn->width(), expected->width());
  ASSERT_EQ(drawn->height(), expected->height());
  int worst = 0, ink = 0;
  for (size_t i = 0; i < expected->pixels().size(); ++i) {
    // Steps through the four 8-bit channels, so one badly wrong channel counts even when the
    // others agree.
    for (int shift = 0; shift < 32; shift += 8) {
      const int a = (drawn->pixels()[i] >> shift) & 0xFF, b = (expected->pixels()[i] >> shift) & 0xFF;
      worst = std::max(worst, std::abs(a - b));
    }
    // Counts pixels with a dark low byte, which is blue. Without this, two blank white images
    // would match and the test would prove nothing about text.
    if ((expected->pixels()[i] & 0xFF) < 128) ++ink;
  }
  EXPECT_GT(ink, 100) << "the page has text";
  EXPECT_LE(worst, 3);

  // A nil page clears to the background; a redraw brings the page back with marks.
  layer->renderPage(VXDrawablePage(), origin, nullptr, nullptr);
  EXPECT_EQ(layer->contents()->pixelAt(20, 20), 0xFFFFFFFFu);
  Provider provider;
  provider.highlights.push_back(mnemonic({{0, 0, 220, 60}}, false, false));
  provider.highlight = UIColor::colorWithRed(1, 1, 0, 1);
  layer->renderPage(VXDrawablePage::redraw(), origin, nullptr, &provider);
  EXPECT_EQ(layer->contents()->pixelAt(1, 1), 0xFFFFFF00u) << "yellow under the page";
}

TEST_F(VXCAEAGLLayerTest, ZeroBoundsMakeNoContextAndBracketsRefuse) {
  KitLog log;
  Ref<VXCAEAGLLayer> layer = VXCAEAGLLayer::layer();
  layer->setVisible(true);
  // Visibility alone has not logged this message; beginRendering reports the empty size, and
  // renderPage reports it again, raising the count to 2.
  EXPECT_FALSE(layer->beginRendering());
  EXPECT_EQ(log.count("--- VeltrixKit: Intended to render onto a zero-sized VXCAEAGLLayer."), 1u);
  layer->renderPage(VXDrawablePage(), {0, 0}, nullptr, nullptr);
  EXPECT_EQ(log.count("--- VeltrixKit: Intended to render onto a zero-sized VXCAEAGLLayer."), 2u);
  EXPECT_EQ(VXCommonCAEAGLLayer::rootContext()->debugLabel(), "VeltrixKit Root EAGLContext");
  EXPECT_EQ(VXCommonCAEAGLLayer::kitSharegroup()->debugLabel(), "VeltrixKit Sharegroup");
}

TEST_F(VXCAEAGLLayerTest, AnIncompleteFramebufferIsNeverDrawnIntoAndRetriedAtTheNextLayout) {
  KitLog log;
  Ref<VXCAEAGLLayer> layer = VXCAEAGLLayer::layer();
  layer->setVisible(true);
  layer->setBounds({0, 0, 100000, 1});  // larger than any renderbuffer may be
  EXPECT_GE(log.count("--- VeltrixKit: Framebuffer is not complete."), 1u);
  EXPECT_FALSE(layer->isFramebufferComplete());
  EXPECT_FALSE(layer->beginRendering());
  layer->setBounds({0, 0, 40, 40});
  EXPECT_TRUE(layer->isFramebufferComplete());
  // commitRendering follows a beginRendering that returned true; after the refusal above there is
  // no bracket to close.
  ASSERT_TRUE(layer->beginRendering());
  layer->commitRendering();
  EXPECT_TRUE(layer->contents());
}

TEST_F(VXCAEAGLLayerTest, LayersDrawOnSeveralThreadsAtOnce) {
  std::vector<Ref<VXCAEAGLLayer>> layers;
  for (int i = 0; i < 3; ++i) {
    layers.push_back(VXCAEAGLLayer::layer());
    layers.back()->setBackgroundColor(CGColor{0, 0, 1, 1});
    layers.back()->setBounds({0, 0, 30, 30});
    layers.back()->setVisible(true);
  }
  std::vector<std::thread> threads;
  for (auto& layer : layers) {
    // The layer reference is captured by value, so a thread holds its own share for its five
    // rounds. Each layer is drawn by one thread at a time; several layers are drawn at once.
    threads.emplace_back([layer] {
      for (int round = 0; round < 5; ++round) layer->renderPage(VXDrawablePage(), {0, 0}, nullptr, nullptr);
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (auto& layer : layers) {
    ASSERT_TRUE(layer->contents());
    EXPECT_EQ(layer->contents()->pixelAt(5, 5), 0xFF0000FFu);
  }
  // And again from this thread: no context stayed behind on the others.
  layers[0]->renderPage(VXDrawablePage(), {0, 0}, nullptr, nullptr);
  EXPECT_EQ(layers[0]->contents()->pixelAt(5, 5), 0xFF0000FFu);
}

using VXMagnifierLayerTest = GLKitTest;

// A target whose texture holds four quadrants of 50 × 50 points: red top
// left, green top right, blue bottom left, white bottom right.
struct QuadrantTarget : VXMagnifiable {
  Ref<VXBitmap> bitmap;
  std::recursive_mutex mutex;
  QuadrantTarget() {
    // The context joins the kit's sharegroup so that the loupe, drawing in another context, can
    // use the texture created here.
    Ref<EAGLContext> context = EAGLContext::initWithAPI(kEAGLRenderingAPIOpenGLES1, VXCommonCAEAGLLayer::kitSharegroup());
    VXCurrentContextScope current(context);
    bitmap = VXBitmap::openGLBackedBitmapWithSize({100, 100}, VTBitmapFormatBGRA, context.get(), 0);
    bitmap->lock();
    for (uint64_t y = 0; y < 100; ++y) {
      for (uint64_t x = 0; x < 100; ++x) {
        // On a little-endian machine the 0xAARRGGBB value lands in memory as blue, green, red,
        // alpha, the bitmap's own order.
        const uint32_t color = y < 50 ? (x < 50 ? 0xFFFF0000 : 0xFF00FF00) : (x < 50 ? 0xFF0000FF : 0xFFFFFFFF);
        std::memcpy(bitmap->mutableBytePtr() + y * bitmap->bytesPerRow() + x * 4, &color, 4);
      }
    }
    bitmap->unlock();
    bitmap->flushOpenGLBacked();
  }
  GLuint magnifiableTexture() override { return bitmap->textureNameOpenGLBacked(); }
  CGSize magnifiableSize() override { return {100, 100}; }
  std::recursive_mutex& magnifiableLock() override { return mutex; }
};

TEST_F(VXMagnifierLayerTest, LevelTwoShowsTheHalfSizedRegionAroundThePoint) {
  auto target = std::make_shared<QuadrantTarget>();
  Ref<VXMagnifierLayer> loupe = VXMagnifierLayer::layer();
  loupe->setBounds({0, 0, 100, 100});
  loupe->setVisible(true);
  loupe->setTarget(target);
  // Level 2 shows a region half as wide as the loupe: 50 x 50 points around (25, 25), which is
  // 0...50 on both axes.
  loupe->setMagnificationPoint({25, 25});  // the middle of the red quadrant
  loupe->display();
  EXPECT_FALSE(loupe->contents()) << "level 0 draws nothing";
  loupe->setMagnificationLevel(2);
  loupe->display();
  ASSERT_TRUE(loupe->contents());
  const double s = loupe->contentsScale();
  // Arguments are points; the scale turns them into pixels, so 25 at scale 2 reads pixel 50.
  auto pixel = [&](double x, double y) { return loupe->contents()->pixelAt(size_t(x * s), size_t(y * s)); };
  EXPECT_EQ(pixel(2, 2), 0xFFFF0000u);
  EXPECT_EQ(pixel(97, 97), 0xFFFF0000u) << "all of the loupe is the red quadrant";

  // The region is now 25...75, so the quadrant borders meet in the loupe's middle.
  loupe->setMagnificationPoint({50, 50});  // the centre: four quadrants, each a quarter of the loupe
  loupe->display();
  EXPECT_EQ(pixel(25, 25), 0xFFFF0000u);
  EXPECT_EQ(pixel(75, 25), 0xFF00FF00u);
  EXPECT_EQ(pixel(25, 75), 0xFF0000FFu);
  EXPECT_EQ(pixel(75, 75), 0xFFFFFFFFu);

  // A target that went draws nothing, not even a clear.
  Ref<CGImage> before = loupe->contents();
  // This drops the one strong reference the test holds; the target can go because the loupe does
  // not keep it alive.
  target.reset();
  loupe->display();
  // Compares the image objects, so even a redraw with equal pixels would count as a change.
  EXPECT_EQ(loupe->contents(), before);
}

}  // namespace
