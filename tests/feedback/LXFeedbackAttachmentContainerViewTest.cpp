/*
 * Checks how a row of feedback pictures is sized, tapped, deleted from and filled from URLs, first
 * in the bare container and then in the strip that sets it beside an add button and a hint. The
 * container's tests share a fixture that puts an 80 point high row in a window and drives it with
 * touches on a manual clock. Recording delegates turn callbacks into lists and counts that the
 * tests compare afterwards. Frames are read after a layout pass, and touch points are converted
 * from a view's own coordinates to the window's.
 */
#include "feedback/LXFeedbackAttachmentContainerView.h"

#include <gtest/gtest.h>

#include "feedback/LXFeedbackImageCollectionView.h"
#include "platform/dispatch/ManualClock.h"
#include "platform/dispatch/PumpMain.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/uikit/NSLayoutAnchor.h"
#include "platform/uikit/UIGraphics.h"
#include "platform/uikit/UITouchDriver.h"
#include "platform/uikit/UIWindow.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/TempDir.h"

namespace {

// Makes an opaque picture at scale 1, so its size in points is also its size in pixels. The image
// has to be taken before the context ends, because it comes from whichever context is current.
Ref<UIImage> attachmentTestImage(double width, double height) {
  UIGraphicsBeginImageContextWithOptions({width, height}, true, 1);
  Ref<UIImage> drawn = UIGraphicsGetImageFromCurrentImageContext();
  UIGraphicsEndImageContext();
  return drawn;
}

class RecordingContainerDelegate : public LXFeedbackAttachmentContainerViewDelegate {
 public:
  void attachmentContainerViewDidTapImageAtIndex(LXFeedbackAttachmentContainerView&, uint64_t index) override {
    tapped.push_back(index);
  }
  // Reads the source count during the callback itself, which shows whether the container had
  // already dropped the image when it told its delegate.
  void attachmentContainerViewDidDeleteImageAtIndex(LXFeedbackAttachmentContainerView& view, uint64_t index) override {
    deleted.push_back(index);
    sourcesAtDeletion = view.imageSources().size();
  }
  std::vector<uint64_t> tapped;
  std::vector<uint64_t> deleted;
  size_t sourcesAtDeletion = 0;
};

// Members are built in declaration order: the device profile is in force before the window and
// container exist, and the touch driver comes last because it needs both the window and the clock.
class LXFeedbackAttachmentContainerViewTest : public ::testing::Test {
 public:
  void SetUp() override {
    window->makeKeyAndVisible();
    window->addSubview(container);
    container->setImageMaximumHeight(60);
    container->setHorizontalSpacing(5);
    container->setDelegate(delegate);
    layout();
  }
  void layout() {
    window->layoutIfNeeded();
    pumpMainUntilIdle();
  }
  // The touch driver works in window coordinates. Points outside the view's bounds convert as
  // well, which is how the tests touch just beyond a button's edge.
  CGPoint inWindow(UIView& view, CGPoint point) { return view.convertPointToView(point, window.get()); }

  ScopedAppHome home;
  ScopedDeviceProfile phone{"iphone-4.7"};
  ScopedManualClock clock;
  Ref<UIWindow> window = UIWindow::create();
  Ref<LXFeedbackAttachmentContainerView> container = LXFeedbackAttachmentContainerView::create({0, 100, 375, 80});
  Ref<RecordingContainerDelegate> delegate = std::make_shared<RecordingContainerDelegate>();
  UITouchDriver touches{window, clock.clock()};
};

TEST_F(LXFeedbackAttachmentContainerViewTest, ImagesAreSizedToTheRowAndPlacedOneAfterAnother) {
  struct Case {
    const char* what;
    double rowHeight;
    double maximumHeight;
    CGSize expected;
    double inset;
  };
  // The 1200 by 900 pictures are 4:3 and their height is the lower of row and maximum. With row 80
  // and maximum 60 that gives 80 by 60 and an inset of (80 - 60) / 2 = 10. With row 50 the width
  // is 66.7, rounded to 67, and no space is left to inset.
  const Case cases[] = {
      {"a row taller than M shows M high and centres it", 80, 60, {80, 60}, 10},
      {"a row lower than M shows the row's height", 50, 60, {67, 50}, 0},
      {"M 0 shows nothing", 80, 0, {0, 0}, 40},
  };
  for (const Case& c : cases) {
    container->setFrame({0, 100, 375, c.rowHeight});
    container->setImageMaximumHeight(c.maximumHeight);
    container->setImageSources({attachmentTestImage(1200, 900), attachmentTestImage(1200, 900)});
    layout();
    EXPECT_EQ(container->imageViews()[0]->frame(), (CGRect{{0, 0}, c.expected})) << c.what;
    // The spacing is kept even after an image of no width: the second one starts at 85, 72 and 5
    // in the three cases.
    EXPECT_EQ(container->imageViews()[1]->frame().origin.x, c.expected.width + 5) << c.what;
    EXPECT_EQ(container->scrollView()->contentInset().top, c.inset) << c.what;
    EXPECT_EQ(container->scrollView()->contentInset().bottom, c.inset) << c.what;
  }
}

TEST_F(LXFeedbackAttachmentContainerViewTest, SourcesOfNoImageTakeTheAspectRatioAndThePoolOnlyGrows) {
  container->setImageSources({LXFeedbackImageSource(), attachmentTestImage(40, 40)});
  layout();
  EXPECT_EQ(container->imageViews()[0]->frame().size, (CGSize{34, 60}));  // round(0.5625 × 60)
  EXPECT_EQ(container->imageViews()[0]->image(), nullptr);

  // Going from five sources down to two must leave five views and five buttons in place, with
  // those from index 2 on merely hidden, so code that walks imageViews() can't take its size for
  // the number of images.
  std::vector<LXFeedbackImageSource> five(5, attachmentTestImage(30, 30));
  container->setImageSources(five);
  container->setImageSources({attachmentTestImage(30, 30), attachmentTestImage(30, 30)});
  layout();
  ASSERT_EQ(container->imageViews().size(), 5u);
  ASSERT_EQ(container->deleteButtons().size(), 5u);
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(container->imageViews()[i]->isHidden(), i >= 2) << i;
    EXPECT_TRUE(container->deleteButtons()[i]->isHidden()) << "deletion is off";
  }
  // The spacing also follows the last image, so two square images give 2 × 65 = 130 rather than
  // 125.
  EXPECT_EQ(container->scrollView()->contentSize().width, 2 * (60 + 5));
  EXPECT_TRUE(container->attachmentCountLabel()->isHidden());
}

TEST_F(LXFeedbackAttachmentContainerViewTest, TheCountBadgeShowsOnlyWhenAskedAndTheRowOverflows) {
  container->setAlwaysHidesAttachmentCount(false);
  // One image takes 60 + 5 = 65 of the container's 375 points and fits. Eight take 520 and
  // overflow, and the badge then gives the total, not the number out of sight.
  container->setImageSources({attachmentTestImage(60, 60)});
  layout();
  EXPECT_TRUE(container->attachmentCountLabel()->isHidden());
  container->setImageSources(std::vector<LXFeedbackImageSource>(8, attachmentTestImage(60, 60)));
  layout();
  EXPECT_FALSE(container->attachmentCountLabel()->isHidden());
  EXPECT_EQ(container->attachmentCountLabel()->text(), "8");
}

TEST_F(LXFeedbackAttachmentContainerViewTest, DeletingTheSecondOfThreeMovesTheThirdUpAndReportsOne) {
  container->setAllowsImageSourceDeletion(true);
  container->setHorizontalSpacing(19);  // the compose strip's, which keeps the widened area off the next image
  Ref<UIImage> a = attachmentTestImage(60, 60), b = attachmentTestImage(120, 60), c = attachmentTestImage(30, 60);
  container->setImageSources({a, b, c});
  layout();
  // With widths 60, 120 and 30 and a spacing of 19 the images start at 0, 79 and 218. The second
  // ends at 199, so its button spans 181 to 203. Five more points of touch area reach 208, still
  // short of the third image, whereas a spacing of 5 would have started that one at 204.
  const CGRect second = container->imageViews()[1]->frame();
  EXPECT_EQ(container->deleteButtons()[1]->frame(),
            (CGRect{{CGRectGetMaxX(second) - 18, -4}, {22, 22}}));
  // Five points above the button's top edge still reaches it.
  UIView& button = *container->deleteButtons()[1];
  touches.tap(inWindow(button, {11, -5}));
  pumpMainUntilIdle();
  EXPECT_EQ(delegate->deleted, (std::vector<uint64_t>{1}));
  // Two, not three: the source is removed before the delegate hears of it, so a delegate may read
  // imageSources() as the new state.
  EXPECT_EQ(delegate->sourcesAtDeletion, 2u);
  ASSERT_EQ(container->imageSources().size(), 2u);
  EXPECT_EQ(std::get<Ref<UIImage>>(container->imageSources()[1]), c);
  // The second view is reused for the third picture, and the view left over at the end is the one
  // hidden.
  EXPECT_EQ(container->imageViews()[1]->image(), c);
  EXPECT_TRUE(container->imageViews()[2]->isHidden());

  // Five points beyond its right edge too; a tap on the image reports its index.
  UIView& first = *container->deleteButtons()[0];
  touches.tap(inWindow(first, {27, 11}));
  pumpMainUntilIdle();
  EXPECT_EQ(delegate->deleted, (std::vector<uint64_t>{1, 0}));
  // The remaining picture is 30 wide, so its delete button starts at 30 - 18 = 12. A touch at x 5
  // stays left of it even with five points of margin, and so counts as a tap on the image.
  touches.tap(inWindow(*container->imageViews()[0], {5, 30}));
  pumpMainUntilIdle();
  EXPECT_EQ(delegate->tapped, (std::vector<uint64_t>{0}));
}

TEST_F(LXFeedbackAttachmentContainerViewTest, AURLShowsThePlaceholderUntilItsImageArrives) {
  LoopbackServer server;
  server.respond("/wide.png", 200, UIImagePNGRepresentation(attachmentTestImage(120, 60)).toString(), "image/png");
  // No layout() runs between this call and the checks below, so the placeholder must be there
  // without waiting for a layout pass.
  container->setImageSources({NSURL::URLWithString(server.baseURL() + "/wide.png"),
                              NSURL::URLWithString("file:///etc/passwd")});
  // The placeholder has the screen's proportions at height M.
  ASSERT_NE(container->imageViews()[0]->image(), nullptr);
  EXPECT_EQ(container->imageViews()[0]->image(), container->placeholderImage());
  EXPECT_EQ(container->placeholderImage()->size(), (CGSize{34, 60}));  // round(60 × 375 / 667)
  // The first view starts out on the placeholder, so a change of image means the download has been
  // shown. The layout that follows is needed because the width goes from 34 to 120.
  ASSERT_TRUE(pumpMainUntil([&] { return container->imageViews()[0]->image() != container->placeholderImage(); }));
  layout();
  EXPECT_EQ(container->imageViews()[0]->frame().size, (CGSize{120, 60}));
  // A file address is never read: its view keeps the placeholder.
  EXPECT_EQ(container->imageViews()[1]->image(), container->placeholderImage());
}

class RecordingStripDelegate : public LXFeedbackImageCollectionViewDelegate {
 public:
  void imageCollectionViewDidTapAddImageButton(LXFeedbackImageCollectionView&, UIButton&) override { ++adds; }
  void imageCollectionViewDidDeleteImageAtIndex(LXFeedbackImageCollectionView&, uint64_t index) override {
    deleted.push_back(index);
  }
  int adds = 0;
  std::vector<uint64_t> deleted;
};

TEST(LXFeedbackImageCollectionViewTest, TheStripPlacesItsPartsAndShowsTheHintOnlyWhileEmpty) {
  struct Case {
    const char* device;
    double height;
    double a;
    double b;
  };
  // Device metrics are read once per process, so one device class per run.
  for (const Case& c : {Case{"iphone-4.7", 84, 17, 12}}) {
    ScopedAppHome home;
    ScopedDeviceProfile profile{c.device};
    ScopedManualClock clock;
    Ref<UIWindow> window = UIWindow::create();
    window->makeKeyAndVisible();
    Ref<LXFeedbackImageCollectionView> strip = LXFeedbackImageCollectionView::create();
    strip->setTranslatesAutoresizingMaskIntoConstraints(false);
    window->addSubview(strip);
    // Position and width are fixed but no height is given, so the height checked below has to come
    // from the strip's own constraints.
    NSLayoutConstraint::activateConstraints({strip->leadingAnchor()->constraintEqualToAnchor(window->leadingAnchor()),
                                             strip->widthAnchor()->constraintEqualToConstant(320),
                                             strip->topAnchor()->constraintEqualToAnchor(window->topAnchor(), 100)});
    auto delegate = std::make_shared<RecordingStripDelegate>();
    strip->setDelegate(delegate);
    window->layoutIfNeeded();
    pumpMainUntilIdle();
    // The expected figures follow from a = 17, b = 12 and a 60 point button: height 12 + 60 + 12 =
    // 84, container at 17 + 60 + 17 = 94, hint at 17 + 60 + 12 = 89.
    EXPECT_EQ(strip->frame().size.height, c.height) << c.device;
    EXPECT_EQ(strip->addImageButton()->frame(), (CGRect{{c.a, c.b}, {60, 60}})) << c.device;
    EXPECT_EQ(strip->containerView()->frame().origin.x, c.a + 60 + c.a) << c.device;
    EXPECT_EQ(strip->containerView()->scrollView()->contentInset().top, c.b) << c.device;
    EXPECT_EQ(strip->addImageHintLabel()->frame().origin.x, c.a + 60 + c.b) << c.device;
    EXPECT_FALSE(strip->addImageHintLabel()->isHidden());
    EXPECT_EQ(strip->addImageHintLabel()->text(), "Add images to show the problem");

    UITouchDriver touches{window, clock.clock()};
    touches.tap(strip->addImageButton()->convertPointToView({30, 30}, window.get()));
    EXPECT_EQ(delegate->adds, 1);
    strip->addImage(attachmentTestImage(80, 60));
    EXPECT_TRUE(strip->addImageHintLabel()->isHidden());
    // The new image's delete button needs its frame before a point in it can be converted to the
    // window; {11, 11} is the middle of the 22 point button.
    window->layoutIfNeeded();
    touches.tap(strip->containerView()->deleteButtons()[0]->convertPointToView({11, 11}, window.get()));
    pumpMainUntilIdle();
    EXPECT_EQ(delegate->deleted, (std::vector<uint64_t>{0}));
    EXPECT_TRUE(strip->images().empty());
    EXPECT_FALSE(strip->addImageHintLabel()->isHidden());
  }
}

}  // namespace
