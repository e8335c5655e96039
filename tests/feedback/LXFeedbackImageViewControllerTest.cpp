/*
 * Presents the feedback image viewer in a window sized like a 4.7-inch phone and checks page
 * reuse, fitting, zooming, downloads with a retry, GIFs and refused bodies. Time is moved by hand:
 * open() shows the viewer without animation and settles, so pages exist and are laid out before
 * the first expectation. Images are either drawn in memory or fetched from a loopback server that
 * answers on its own threads, so download tests pump the main loop until a condition holds. The
 * expected frames rest on a page of 375 × 667 points.
 */
#include "feedback/LXFeedbackImageViewController.h"

#include <gtest/gtest.h>

#include <atomic>

#include "platform/dispatch/ManualClock.h"
#include "platform/dispatch/PumpMain.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/uikit/UIGraphics.h"
#include "platform/uikit/UITouchDriver.h"
#include "platform/uikit/UIWindow.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/ScopedLogCapture.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestGIF.h"
#include "ui/ZKKitInstall.h"

namespace {

// Real time a hostile body may take to fail: refusing 50 MiB, or reading up to
// the viewer's limit, under the thread sanitizer on a loaded machine stays well
// inside it.
constexpr double kHostileBodyCapSeconds = 60;

// Nothing is drawn into the image; the tests care about its size. At the default scale of 1 points
// and pixels are equal. The image has to be taken before the context is ended, because ending it
// removes the current context.
Ref<UIImage> viewerTestImage(double width, double height, double scale = 1) {
  UIGraphicsBeginImageContextWithOptions({width, height}, true, scale);
  Ref<UIImage> drawn = UIGraphicsGetImageFromCurrentImageContext();
  UIGraphicsEndImageContext();
  return drawn;
}

std::string viewerTestPNG(double width, double height) {
  return UIImagePNGRepresentation(viewerTestImage(width, height)).toString();
}

class LXFeedbackImageViewControllerTest : public ::testing::Test {
 protected:
  // The root controller has to be in a visible window before open() can present a viewer from it.
  void SetUp() override {
    ZKKitInstall();
    window->setRootViewController(root);
    window->makeKeyAndVisible();
  }
  // Dismisses a viewer the test left open, then settles so that work queued by the dismissal runs
  // while the window and the clock still exist.
  void TearDown() override {
    root->dismissViewControllerAnimated(false);
    settle();
  }
  // On return the pages have been built and laid out, but a download may still be running:
  // settling empties the main queue and does not wait for the server.
  Ref<LXFeedbackImageViewController> open(std::vector<LXFeedbackImageSource> sources, uint64_t index) {
    auto viewer = LXFeedbackImageViewController::initWithImageSources(std::move(sources), index);
    root->presentViewController(viewer, false);
    settle();
    return viewer;
  }
  // The order matters: advancing the clock makes timed work due, pumping runs it, and the layout
  // comes last so that frames reflect what that work changed.
  void settle() {
    clock.advance(1);
    pumpMainUntilIdle();
    window->layoutIfNeeded();
  }
  // Gives the page numbers in the order the viewer holds its views, without sorting, so a reused
  // view shows up as a changed number in its old slot.
  static std::vector<uint64_t> indexes(const LXFeedbackImageViewController& viewer) {
    std::vector<uint64_t> result;
    for (const auto& page : viewer.zoomableImageViews()) result.push_back(page->index());
    return result;
  }
  static std::vector<LXFeedbackImageSource> images(size_t count) {
    return std::vector<LXFeedbackImageSource>(count, viewerTestImage(100, 100));
  }

  ScopedAppHome home;
  ScopedDeviceProfile phone{"iphone-4.7"};
  ScopedManualClock clock;
  Ref<UIWindow> window = UIWindow::create();
  Ref<UIViewController> root = std::make_shared<UIViewController>();
  // Takes the window and the clock, so it has to be declared after both: members are built in
  // order of declaration.
  UITouchDriver touches{window, clock.clock()};
};

TEST_F(LXFeedbackImageViewControllerTest, OnlyTheCurrentPageAndItsNeighboursHaveViewsAndViewsAreReused) {
  Ref<LXFeedbackImageViewController> single = open(images(1), 0);
  EXPECT_TRUE(single->pageControl()->isHidden());
  EXPECT_EQ(indexes(*single), (std::vector<uint64_t>{0}));
  EXPECT_TRUE(single->prefersStatusBarHidden());
  ASSERT_NE(single->view()->backgroundColor(), nullptr);
  EXPECT_EQ(single->view()->backgroundColor()->CGColor(), UIColor::blackColor()->CGColor());
  EXPECT_EQ(single->closeButton()->frame(), (CGRect{{15, 15}, {36, 36}}));
  root->dismissViewControllerAnimated(false);
  settle();

  // The last page has a neighbour on one side only, and the current page's view comes first: 4,
  // then 3.
  Ref<LXFeedbackImageViewController> last = open(images(5), 4);
  EXPECT_EQ(indexes(*last), (std::vector<uint64_t>{4, 3}));
  root->dismissViewControllerAnimated(false);
  settle();

  Ref<LXFeedbackImageViewController> viewer = open(images(5), 0);
  EXPECT_FALSE(viewer->pageControl()->isHidden());
  EXPECT_EQ(indexes(*viewer), (std::vector<uint64_t>{0, 1}));
  const double width = viewer->scrollView()->bounds().size.width;
  EXPECT_EQ(viewer->scrollView()->contentSize().width, 5 * width);
  // Page 1 becomes current, so its other neighbour, page 2, gets the third view while the first
  // two stay as they are.
  viewer->scrollView()->setContentOffset({width, 0});
  EXPECT_EQ(indexes(*viewer), (std::vector<uint64_t>{0, 1, 2}));
  // Short of page 2 nothing changes: pages turn by truncation.
  viewer->scrollView()->setContentOffset({1.9 * width, 0});
  // 1.9 is cut to 1; rounding would give 2 and turn the page early.
  EXPECT_EQ(viewer->currentIndex(), 1u);
  viewer->scrollView()->setContentOffset({2 * width, 0});
  EXPECT_EQ(viewer->currentIndex(), 2u);
  EXPECT_EQ(viewer->pageControl()->currentPage(), 2);
  // Page 0's view now shows page 3; a fourth view is never made.
  EXPECT_EQ(indexes(*viewer), (std::vector<uint64_t>{3, 1, 2}));
  // A reused view has to be moved as well as renumbered, so its frame now starts three page widths
  // in.
  EXPECT_EQ(viewer->zoomableImageViews()[0]->frame().origin.x, 3 * width);
  // Jumps of more than one page, 2 to 4 and then to 0.5, which is cut to 0, must also manage with
  // the three views.
  viewer->scrollView()->setContentOffset({4 * width, 0});
  viewer->scrollView()->setContentOffset({0.5 * width, 0});
  EXPECT_EQ(viewer->zoomableImageViews().size(), 3u);
  EXPECT_EQ(viewer->currentIndex(), 0u);
}

TEST_F(LXFeedbackImageViewControllerTest, ImagesAreFittedNeverEnlargedAndDoubleTapsToggleTheZoom) {
  struct Case {
    const char* what;
    Ref<UIImage> image;
    CGSize expected;
  };
  // 2000 × 1000 shrinks by 375 / 2000 to 375 × 187.5, which becomes 188. 500 × 2000 shrinks by 667
  // / 2000 to 166.75 × 667, which becomes 167. 100 × 50 already fits and is left alone.
  const Case cases[] = {
      {"a small image keeps its size", viewerTestImage(100, 50), {100, 50}},
      {"a wide image is fitted to the width, the height rounded up", viewerTestImage(2000, 1000), {375, 188}},
      {"a tall image is fitted to the height", viewerTestImage(500, 2000), {167, 667}},
  };
  for (const Case& c : cases) {
    Ref<LXFeedbackImageViewController> viewer = open({c.image}, 0);
    LXFeedbackZoomableImageView& page = *viewer->zoomableImageViews()[0];
    EXPECT_EQ(page.imageView()->frame().size, c.expected) << c.what;
    const UIEdgeInsets insets = page.scrollView()->contentInset();
    // The insets centre the image. For the wide one (667 − 188) / 2 = 239.5 rounds to 240 at the
    // top, and the left inset is 0.
    EXPECT_EQ(insets.top, std::max(0.0, std::round((667 - c.expected.height) / 2))) << c.what;
    EXPECT_EQ(insets.left, std::max(0.0, std::round((375 - c.expected.width) / 2))) << c.what;
    root->dismissViewControllerAnimated(false);
    settle();
  }

  Ref<LXFeedbackImageViewController> viewer = open({viewerTestImage(2000, 1000)}, 0);
  LXFeedbackZoomableImageView& page = *viewer->zoomableImageViews()[0];
  EXPECT_EQ(page.scrollView()->maximumZoomScale(), 3.0);
  // A double tap near the middle of the page goes to 2, short of the maximum of 3; the next one
  // goes back to 1.
  touches.tap({187, 333}, 2);
  touches.wait(1);
  EXPECT_EQ(page.scrollView()->zoomScale(), 2.0);
  touches.tap({187, 333}, 2);
  touches.wait(1);
  EXPECT_EQ(page.scrollView()->zoomScale(), 1.0);
  // Starts from a zoom that a double tap does not itself produce, to show that 3 goes back to 1
  // just as 2 does.
  page.scrollView()->setZoomScale(3.0);
  page.handleDoubleTapAtPoint({100, 90});
  touches.wait(1);
  EXPECT_EQ(page.scrollView()->zoomScale(), 1.0);
  // A single tap closes the viewer.
  touches.tap({187, 333});
  touches.wait(1);
  settle();
  EXPECT_EQ(root->presentedViewController(), nullptr);
}

TEST_F(LXFeedbackImageViewControllerTest, ADownloadedImageIsOnePointAPixelAndAFailureOffersARetry) {
  LoopbackServer server;
  server.respond("/photo.png", 200, viewerTestPNG(1024, 768), "image/png");
  // The server answers on threads of its own.
  std::atomic<int> missing{0};
  // fetch_add returns the count before adding, so the first request gets the 500 and later ones
  // get the image.
  server.route("/flaky.png", [&missing](const httplib::Request&, httplib::Response& response) {
    if (missing.fetch_add(1) == 0) {
      response.status = 500;
      return;
    }
    response.set_content(viewerTestPNG(40, 30), "image/png");
  });
  ScopedLogCapture log;
  Ref<LXFeedbackImageViewController> viewer = open(
      {NSURL::URLWithString(server.baseURL() + "/photo.png"), NSURL::URLWithString(server.baseURL() + "/flaky.png")},
      0);
  LXFeedbackZoomableImageView& photo = *viewer->zoomableImageViews()[0];
  // The reply takes real time, so this pumps until the image is set; the settle after it ends the
  // fade before the alphas are read.
  ASSERT_TRUE(pumpMainUntil([&] { return photo.imageView()->image() != nullptr; }));
  settle();
  EXPECT_EQ(photo.imageView()->image()->size(), (CGSize{1024, 768}));
  EXPECT_EQ(photo.imageView()->frame().size, (CGSize{375, 282}));  // fitted: ceil(375 × 768 / 1024)
  EXPECT_EQ(photo.imageView()->alpha(), 1);
  EXPECT_EQ(photo.downloadProgressView()->alpha(), 0);
  EXPECT_TRUE(log.contains("Image Download Progress: "));

  // Page 1 is loaded as the neighbour of page 0, so its failure can be awaited without scrolling.
  LXFeedbackZoomableImageView& flaky = *viewer->zoomableImageViews()[1];
  _LXFeedbackZoomableImageView_ProgressView& overlay = *flaky.downloadProgressView();
  ASSERT_TRUE(pumpMainUntil([&] { return overlay.failure(); }));
  settle();
  EXPECT_EQ(overlay.alpha(), 1);
  EXPECT_EQ(overlay.downloadFailureHintLabel()->alpha(), 1);
  EXPECT_EQ(overlay.refreshButton()->alpha(), 1);
  // The bar is full after a failure too, so a full bar alone does not mean that the image came.
  EXPECT_EQ(overlay.progressBar()->progress(), 1.0);
  EXPECT_EQ(overlay.refreshButton()->frame().size, (CGSize{262, 39}));
  // Bar, hint and button stand centred on the page, 35 points apart.
  overlay.layoutIfNeeded();
  const CGRect bar = overlay.progressBar()->frame();
  // The 280 × 5 bar is centred on 375 × 667: (375 − 280) / 2 = 47.5 becomes 48, and (667 − 5) / 2
  // is 331.
  EXPECT_EQ(bar, (CGRect{{48, 331}, {280, 5}}));
  EXPECT_EQ(overlay.refreshButton()->frame().origin.y, CGRectGetMaxY(bar) + 35);
  EXPECT_EQ(CGRectGetMidX(overlay.refreshButton()->frame()), CGRectGetMidX(bar));
  EXPECT_EQ(CGRectGetMaxY(overlay.downloadFailureHintLabel()->frame()), bar.origin.y - 35);
  EXPECT_EQ(overlay.refreshButton()->layer()->cornerRadius(), 20);  // round(39 / 2)
  EXPECT_TRUE(log.contains("Image Download Error: "));

  overlay.refreshButton()->sendActionsForControlEvents(UIControlEventTouchUpInside);
  // The failure is cleared within the button's action, before a second reply can arrive.
  EXPECT_FALSE(overlay.failure());
  ASSERT_TRUE(pumpMainUntil([&] { return flaky.imageView()->image() != nullptr; }));
  settle();
  EXPECT_EQ(flaky.imageView()->frame().size, (CGSize{40, 30}));
  EXPECT_EQ(overlay.refreshButton()->alpha(), 0);
  // One request for the photo and two for the other page: nothing is fetched again without the
  // button.
  EXPECT_EQ(server.requestCount(), 3u);
}

// A GIF attachment shows its first frame; a GIF whose screen claims more
// than the limits is refused as a failed download.
TEST_F(LXFeedbackImageViewControllerTest, ADownloadedGIFShowsItsFirstFrame) {
  LoopbackServer server;
  const int width = 300, height = 200;
  // The frames are filled with different colour indexes, 2 and then 0, so the pixel read below
  // tells which frame is shown.
  server.respond("/moving.gif", 200,
                 encodeTestGIF(width, height,
                               {{0, 0, width, height, std::vector<uint8_t>(size_t(width) * height, 2)},
                                {0, 0, width, height, std::vector<uint8_t>(size_t(width) * height, 0)}}),
                 "image/gif");
  std::string huge = plainTestGIF(2, 2, 1);
  // Bytes 6 to 9 of a GIF hold the screen's width and height, two bytes each, so this claims 65535
  // × 65535 in a file of very few bytes.
  huge[6] = huge[7] = huge[8] = huge[9] = '\xff';
  server.respond("/huge.gif", 200, huge, "image/gif");
  Ref<LXFeedbackImageViewController> viewer = open(
      {NSURL::URLWithString(server.baseURL() + "/moving.gif"), NSURL::URLWithString(server.baseURL() + "/huge.gif")}, 0);
  LXFeedbackZoomableImageView& moving = *viewer->zoomableImageViews()[0];
  ASSERT_TRUE(pumpMainUntil([&] { return moving.imageView()->image() != nullptr; }));
  settle();
  EXPECT_EQ(moving.imageView()->image()->size(), (CGSize{300, 200}));
  const Ref<::CGImage>& bitmap = moving.imageView()->image()->CGImage();
  ASSERT_TRUE(bitmap);
  EXPECT_EQ(bitmap->colorAt(150, 100).blue, 1);
  EXPECT_EQ(bitmap->colorAt(150, 100).red, 0);

  _LXFeedbackZoomableImageView_ProgressView& overlay = *viewer->zoomableImageViews()[1]->downloadProgressView();
  ASSERT_TRUE(pumpMainUntil([&] { return overlay.failure(); }));
  EXPECT_FALSE(viewer->zoomableImageViews()[1]->imageView()->image());
}

TEST_F(LXFeedbackImageViewControllerTest, HostileAddressesAndBodiesFailWithoutReadingOrHugeAllocations) {
  LoopbackServer server;
  // A PNG header that claims 20000 × 20000 pixels, then nothing.
  std::string header = viewerTestPNG(1, 1).substr(0, 33);
  // In a PNG the width starts at byte 16 and the height at byte 20, high byte first; 0x4E20 is
  // 20000. The 33 bytes kept are the signature and the header chunk, with no pixel data after
  // them.
  header[16] = 0, header[17] = 0, header[18] = 0x4E, header[19] = 0x20;
  header[20] = 0, header[21] = 0, header[22] = 0x4E, header[23] = 0x20;
  server.respond("/huge-header.png", 200, header, "image/png");
  server.respond("/truncated.jpg", 200, UIImageJPEGRepresentation(viewerTestImage(64, 64), 0.8).toString().substr(0, 200),
                 "image/jpeg");
  // 50 << 20 is 52,428,800 bytes, none of which form an image despite the declared type.
  server.respond("/big.png", 200, std::string(size_t(50) << 20, 'x'), "image/png");
  // A complete PNG of just 90,000 pixels, so its width and not its area is what gets it refused.
  server.respond("/wide.png", 200, viewerTestPNG(9000, 10), "image/png");
  const char* paths[] = {"/huge-header.png", "/truncated.jpg", "/big.png", "/wide.png"};
  std::vector<LXFeedbackImageSource> sources;
  for (const char* path : paths) sources.push_back(NSURL::URLWithString(server.baseURL() + path));
  sources.push_back(NSURL::URLWithString("file:///etc/passwd"));
  Ref<LXFeedbackImageViewController> viewer = open(sources, 0);
  // Scrolls to each source in turn, since pages further than one away have no view. Views are
  // reused on the way, so the page is looked up by its index after each move.
  for (uint64_t index = 0; index < sources.size(); ++index) {
    viewer->scrollView()->setContentOffset({static_cast<double>(index) * viewer->scrollView()->bounds().size.width, 0});
    for (const auto& page : viewer->zoomableImageViews()) {
      if (page->index() != index) continue;
      ASSERT_TRUE(pumpMainUntil([&] { return page->downloadProgressView()->failure(); }, kHostileBodyCapSeconds))
          << index;
      EXPECT_EQ(page->imageView()->image(), nullptr) << index;
    }
  }
}

}  // namespace
