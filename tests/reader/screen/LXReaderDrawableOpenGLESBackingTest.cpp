// The OpenGL ES page backing on Mesa's software rasteriser: its buffer, the
// page and selections composited into the framebuffer and shown by a layer,
// and what happens without GL, without a target, or with nothing to draw.
#include "reader/screen/LXReaderDrawableOpenGLESBacking.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "ReaderPageFixtures.h"
#include "platform/dispatch/PumpMain.h"
#include "platform/graphics/CGContext.h"
#include "platform/graphics/CGImage.h"
#include "platform/graphics/PNGEncoder.h"
#include "platform/uikit/UIScreen.h"
#include "reader/screen/LXReaderDrawableOpenGLESLayer.h"
#include "tests/support/GLTestSupport.h"
#include "vxkit/VXCommonCAEAGLLayer.h"
#include "tests/support/ScopedLogCapture.h"

namespace {

// One highlighted selection with handles; colours as the content page gives them.
struct Selection : LXReaderTextSelectionMnemonicProvider {
  std::vector<Ref<VXTextSelectionMnemonicInfo>> selections;
  // The alpha of 0.3 is what the framebuffer test expects to read back as about 76 of 255.
  Ref<UIColor> backgroundSelectionColor() override { return UIColor::blueColor()->colorWithAlphaComponent(0.3); }
  Ref<UIColor> backgroundSelectionPinColor() override { return UIColor::greenColor(); }
  // The same handle image as the content page, so that both ways of drawing can be compared pixel
  // by pixel.
  Ref<UIImage> backgroundSelectionPinHeadImage() override { return LXReaderContentPageView::sharedPinHeadImage(); }
  uint64_t numberOfBackgroundSelections() override { return selections.size(); }
  // The index is not checked, so a caller must stay below numberOfBackgroundSelections().
  Ref<VXTextSelectionMnemonicInfo> backgroundSelectionMnemonicAtIndex(uint64_t i) override { return selections[i]; }
};

// A target that counts the pictures it was told of.
struct CountingTarget : LXReaderDrawableOpenGLESPresentationTarget {
  // 100 by 60 points at scale 2 make a buffer of 200 by 120 pixels, the numbers the tests below
  // rely on.
  CGRect bounds = CGRectMake(0, 0, 100, 60);
  double scale = 2;
  int displays = 0;
  CGRect presentationTargetBounds() override { return bounds; }
  double presentationTargetScale() override { return scale; }
  void setPresentationTargetNeedsDisplay() override { ++displays; }
};

// The framebuffer's pixels, RGBA, top row first.
std::vector<uint8_t> framebufferPixels(LXReaderDrawableOpenGLESBacking& backing) {
  const auto& buffer = backing.drawableBuffer();
  // GL calls act on the thread's current context, so the buffer's own has to be current for the
  // bind and the read.
  VXCurrentContextScope current(buffer->eaglContext());
  // The read is given only a size and takes whatever framebuffer is bound, so the buffer's must be
  // bound first.
  GLDisplay::shared().glBindFramebufferOES(GL_FRAMEBUFFER_OES, buffer->framebuffer());
  std::vector<uint8_t> pixels =
      EAGLContext::readFramebufferPixels(buffer->drawableBufferTextureWidth(), buffer->drawableBufferTextureHeight());
  GLDisplay::shared().glBindFramebufferOES(GL_FRAMEBUFFER_OES, 0);
  return pixels;
}

bool allZero(VXBitmap& bitmap) {
  // A bitmap that cannot be locked counts as not zero, so a test expecting a cleared bitmap fails
  // instead of passing unread.
  if (!bitmap.lock()) return false;
  const uint8_t* p = bitmap.bytePtr();
  // Goes by bytesPerRow, so any padding at the end of the rows must be zero too. The scan is
  // finished before unlock(), after which the pointer must not be used.
  const bool zero = std::all_of(p, p + bitmap.bytesPerRow() * bitmap.height(), [](uint8_t b) { return b == 0; });
  bitmap.unlock();
  return zero;
}

// The layer drawn over a colour, as pixels of the screen's scale.
Ref<CGImage> renderOver(CALayer& layer, const CGColor& colour) {
  const double scale = UIScreen::mainScreen()->scale();
  const CGSize size = layer.bounds().size;
  Ref<CGContext> context = CGContext::createBitmap(static_cast<size_t>(std::ceil(size.width * scale)),
                                                   static_cast<size_t>(std::ceil(size.height * scale)), scale, true);
  // The colour is filled in first, so transparent parts of the layer show it and two layers can be
  // compared on the same ground.
  context->setFillColor(colour);
  context->fillRect(layer.bounds());
  layer.renderInContext(*context);
  return context->makeImage();
}

void writePicture(const CGImage& image, const std::string& path) {
  // The stride passed is width times 4 bytes, as the pixels are packed without padding between
  // rows.
  writePNGFile({reinterpret_cast<const uint8_t*>(image.pixels().data()), image.width(), image.height(),
                image.width() * 4, PNGColour::RGBA, true},
               path.c_str());
}

TEST(LXReaderDrawableOpenGLESBufferTest, TheTextureCoversTheBoundsRoundedUp) {
  QOR_REQUIRE_GL();
  Ref<EAGLContext> context = EAGLContext::initWithAPI(kEAGLRenderingAPIOpenGLES1, lx_reader_sharedEAGLSharegroup());
  auto buffer = _LXReaderDrawableOpenGLESBuffer::initWithEAGLContext(context, CGRectMake(0, 0, 100.3, 50), 2);
  ASSERT_TRUE(buffer);
  // 100.3 points at scale 2 are 200.6 pixels, rounded up to 201 so that the last part of a pixel
  // is covered. 50 points give exactly 100.
  EXPECT_EQ(buffer->drawableBufferTextureWidth(), 201);
  EXPECT_EQ(buffer->drawableBufferTextureHeight(), 100);
  EXPECT_EQ(buffer->drawableBufferTextureTarget(), uint32_t{GL_TEXTURE_2D});
  EXPECT_NE(buffer->drawableBufferTextureName(), 0u);
  EXPECT_NE(buffer->drawableBufferTextureVertexBuffer(), 0u);
  EXPECT_NE(buffer->drawableBufferTextureCoordBuffer(), 0u);
  // Making the buffer needs a current context, and none may be left behind for later GL calls to
  // land in.
  EXPECT_FALSE(EAGLContext::currentContext());

  // A missing context, a zero scale and an empty width each give null, not a buffer without
  // storage.
  EXPECT_FALSE(_LXReaderDrawableOpenGLESBuffer::initWithEAGLContext(nullptr, CGRectMake(0, 0, 10, 10), 2));
  EXPECT_FALSE(_LXReaderDrawableOpenGLESBuffer::initWithEAGLContext(context, CGRectMake(0, 0, 10, 10), 0));
  EXPECT_FALSE(_LXReaderDrawableOpenGLESBuffer::initWithEAGLContext(context, CGRectMake(0, 0, 0, 10), 2));
  // Larger than any texture: refused, not a framebuffer that cannot be complete.
  EXPECT_FALSE(_LXReaderDrawableOpenGLESBuffer::initWithEAGLContext(context, CGRectMake(0, 0, 1e6, 10), 2));
}

TEST(LXReaderDrawableOpenGLESBackingTest, TheRootContextAndEveryBackingShareOneGroup) {
  QOR_REQUIRE_GL();
  Ref<EAGLContext> root = lx_reader_rootEAGLContext();
  ASSERT_TRUE(root);
  // The second call returns the same object, so everything that asks for the root context ends up
  // in one sharegroup.
  EXPECT_EQ(root, lx_reader_rootEAGLContext());
  EXPECT_EQ(root->debugLabel(), "com.halvik.LXReaderCore.root-EAGLContext");
  EXPECT_EQ(lx_reader_sharedEAGLSharegroup(), root->sharegroup());
  EXPECT_EQ(root->sharegroup()->debugLabel(), "com.halvik.LXReaderCore.shared-EAGLSharegroup");

  auto target = std::make_shared<CountingTarget>();
  auto backing = LXReaderDrawableOpenGLESBacking::initWithPresentationTarget(target);
  ASSERT_TRUE(backing);
  // Contexts in one sharegroup can use each other's textures and buffers, which separate groups
  // would not allow.
  EXPECT_EQ(backing->eaglContext()->sharegroup(), root->sharegroup());
  // rfind with position 0 tests only for the prefix, as the address after it changes from run to
  // run.
  EXPECT_EQ(backing->eaglContext()->debugLabel().rfind("com.halvik.LXReaderCore.LXReaderDrawableOpenGLESBacking-0x", 0),
            0u);
  EXPECT_EQ(backing->pageBitmap()->width(), 200u);
  EXPECT_EQ(backing->pageBitmap()->height(), 120u);
  backing->setFrameInScrollable(CGRectMake(1, 2, 3, 4));
  EXPECT_EQ(backing->frameInScrollable(), CGRectMake(1, 2, 3, 4));
}

TEST(LXReaderDrawableOpenGLESBackingTest, ANilPageClearsTheBitmapAndStillDrawsTheSelections) {
  QOR_REQUIRE_GL();
  auto target = std::make_shared<CountingTarget>();
  auto backing = LXReaderDrawableOpenGLESBacking::initWithPresentationTarget(target);
  ASSERT_TRUE(backing);
  // Something in the bitmap first.
  backing->pageBitmap()->wipeoutWithCGColor(CGColor{1, 0, 0, 1});
  backing->displayPage(nullptr, CGPointZero, nullptr);
  EXPECT_TRUE(allZero(*backing->pageBitmap()));
  // Clearing is a change to show as well, so the target is told once even without a page.
  EXPECT_EQ(target->displays, 1);

  Selection selection;
  // Moved by the point (5, 0), the rectangle covers x 15 to 45 and y 10 to 30 in page points. In a
  // buffer 120 pixels high that is x 30 to 90 and rows 60 to 100 from the top.
  selection.selections = {mnemonicWithRects({CGRectMake(10, 10, 30, 20)}, false, false)};
  backing->displayTextSelectionsAtPoint(CGPointMake(5, 0), &selection);
  EXPECT_EQ(target->displays, 2);
  const std::vector<uint8_t> pixels = framebufferPixels(*backing);
  // Page points (20, 20), y up, are pixels (40, 80) from the top at scale 2.
  auto at = [&](int x, int y) { return &pixels[(static_cast<size_t>(y) * 200 + x) * 4]; };
  // Blue stays at the full 255 while alpha is about 76, so the colour is stored without being
  // multiplied by its alpha.
  EXPECT_EQ(at(40, 80)[2], 255);
  // 0.3 times 255 is 76.5, so the tolerance of 1 accepts rounding to either 76 or 77.
  EXPECT_NEAR(at(40, 80)[3], 0.3 * 255, 1);
  EXPECT_EQ(at(5, 5)[3], 0);    // outside: clear
  EXPECT_EQ(at(100, 80)[3], 0);  // right of the selection's end
}

TEST(LXReaderDrawableOpenGLESBackingTest, AGoneTargetDrawsNothingAndLogs) {
  QOR_REQUIRE_GL();
  auto target = std::make_shared<CountingTarget>();
  auto backing = LXReaderDrawableOpenGLESBacking::initWithPresentationTarget(target);
  ASSERT_TRUE(backing);
  // Fills the bitmap with red, so that a bitmap left alone can be told from one that was cleared.
  backing->pageBitmap()->wipeoutWithCGColor(CGColor{1, 0, 0, 1});
  // Drops the test's reference. The target goes away only because the backing does not keep it
  // alive, and the warnings below depend on that.
  target.reset();
  ScopedLogCapture log;
  backing->displayPage(nullptr, CGPointZero, nullptr);
  backing->displayTextSelectionsAtPoint(CGPointZero, nullptr);
  // The red is still there: with the target gone, displayPage returns before it clears anything.
  EXPECT_FALSE(allZero(*backing->pageBitmap()));
  EXPECT_TRUE(log.contains("<Warning>: displayPage: the presentation target is gone; nothing is drawn."));
  EXPECT_TRUE(log.contains("<Warning>: displayTextSelectionsAtPoint: the presentation target is gone"));
}

TEST(LXReaderDrawableOpenGLESBackingTest, NoBuffersNoBacking) {
  QOR_REQUIRE_GL();
  auto target = std::make_shared<CountingTarget>();
  // Empty bounds leave no pixels to allocate, so creation fails as a whole and returns null.
  target->bounds = CGRectZero;
  ScopedLogCapture log;
  EXPECT_FALSE(LXReaderDrawableOpenGLESBacking::initWithPresentationTarget(target));
  EXPECT_TRUE(log.contains("<Warning>: Failed to allocate underlying buffers."));
}

TEST(LXReaderDrawableOpenGLESBackingTest, TheFramebufferShowsWhatTheContentPageLayerShows) {
  QOR_REQUIRE_GL();
  Ref<LXReaderContext> context = readerContextWithPackages({samplePackage(1001)});
  ASSERT_TRUE(context);
  PageOnScreen shown;
  ASSERT_TRUE(shown.show(*context, 0, 0));
  const Ref<VXPage> page = shown.view->page();
  const CGRect rect = shown.view->pageRect();
  // Recovers the origin from the flipped view rectangle, so that both ways of drawing place the
  // page at the same point.
  const CGPoint origin{rect.origin.x, shown.view->bounds().size.height - CGRectGetMaxY(rect)};
  // Page y runs up, so the second line has the smaller y. The first covers x 40 to 240, the second
  // x 0 to 120, and 20 point lines set 22 apart leave a gap of 2.
  Selection selection;
  // Two lines of the page's first paragraph, both ends with handles.
  selection.selections = {mnemonicWithRects(
      {CGRectMake(40, rect.size.height - 120, 200, 20), CGRectMake(0, rect.size.height - 142, 120, 20)}, true, true)};

  _LXReaderContentPageViewLayer& layer = shown.view->renderingLayer();
  layer.displayTextSelectionsAtPoint(origin, &selection);
  // The layer's drawing has to be in before it is rendered for comparison.
  pumpMainUntilIdle();

  Ref<LXReaderDrawableOpenGLESLayer> gl = LXReaderDrawableOpenGLESLayer::layer();
  // Scale and bounds are set before backing() is asked for, because a backing takes its buffer
  // size when it is made and empty bounds yield none.
  gl->setContentsScale(UIScreen::mainScreen()->scale());
  gl->setBounds(layer.bounds());
  Ref<LXReaderDrawableOpenGLESBacking> backing = gl->backing();
  ASSERT_TRUE(backing);
  backing->displayPage(page, origin, nullptr);
  backing->displayTextSelectionsAtPoint(origin, &selection);

  Ref<CGImage> expected = renderOver(layer, CGColor{1, 1, 1, 1});
  // The framebuffer is clear around the page: show it over the page's colour.
  const uint32_t paper = expected->pixels().front();
  Ref<CGImage> actual = renderOver(*gl, CGColor{((paper >> 16) & 0xFF) / 255.0, ((paper >> 8) & 0xFF) / 255.0,
                                                (paper & 0xFF) / 255.0, 1});
  // Writes both pictures out for a look by eye when the variable names a directory. The checks are
  // the same either way.
  if (const char* dir = std::getenv("QOR_KEEP_PICTURES")) {
    writePicture(*expected, std::string(dir) + "/backing-layer.png");
    writePicture(*actual, std::string(dir) + "/backing-gl.png");
  }
  // The sizes must agree before the loop, which uses one index for both pixel arrays.
  ASSERT_EQ(actual->width(), expected->width());
  ASSERT_EQ(actual->height(), expected->height());
  // The highlight lies under the text here and over it in the layer, and the
  // kit draws the handles' bars inside the selection's ends: those pixels
  // differ, everything else agrees closely.
  size_t close = 0, inked = 0;
  const auto& a = actual->pixels();
  const auto& e = expected->pixels();
  for (size_t i = 0; i < a.size(); ++i) {
    int worst = 0;
    // Takes the largest difference among the three colour channels and ignores alpha. Differences
    // of 3, 12 and 5 give 12, which still counts as close, while 13 would not.
    for (int shift : {0, 8, 16}) worst = std::max(worst, std::abs(int((a[i] >> shift) & 0xFF) - int((e[i] >> shift) & 0xFF)));
    close += worst <= 12;
    inked += (e[i] & 0xFFFFFF) != (paper & 0xFFFFFF);
  }
  // More than a fiftieth of the pixels must differ from the paper, or two blank pictures would
  // pass as equal.
  EXPECT_GT(inked, a.size() / 50) << "the page and the selection show";
  // Allows one pixel in 200 to differ: in a picture of 1,000,000 pixels, at most 5,000.
  EXPECT_GE(close, a.size() - a.size() / 200);
}

}  // namespace
