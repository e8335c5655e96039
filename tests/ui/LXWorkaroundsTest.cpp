// The kit's platform workarounds, installed as the app installs them.
#include <optional>
#include <thread>

#include <gtest/gtest.h>

#include "platform/dispatch/PumpMain.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/NSBundle.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UICollectionView.h"
#include "platform/uikit/UICollectionViewFlowLayout.h"
#include "platform/uikit/UIGraphics.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UIWindow.h"
#include "tests/support/TempDir.h"
#include "ui/ZKKitInstall.h"
#include "ui/workarounds/LXInCallStatusBarAutoLayoutWorkaround.h"

namespace {

// The profiles differ only in system version, so a changed result in a table row comes from the
// version and not from the screen.
DeviceProfile onSystem(const char* version) { return DeviceProfile{"test", "iPhone7,2", 0, 375, 667, 2, version}; }

class LXWorkaroundsTest : public ::testing::Test {
 protected:
  void SetUp() override { ZKKitInstall(); }
  // Runs whatever a test left on the main queue, so that it cannot fire in the middle of the next
  // one.
  void TearDown() override { pumpMainUntilIdle(); }
};

// Decides its own hits: nothing.
class RefusingButton : public UIButton {
 public:
  bool pointInside(CGPoint, UIEvent*) const override { return false; }
};

// The missing size is split between both sides: 30 wide lacks 14, so 7 each; 20 high lacks 24, so
// 12 each. A width of 43.5 lacks 0.5, and its 0.25 a side is rounded up to a whole point. The
// right edge is probed at 36.9 because 30 + 7 = 37 is itself already outside.
TEST_F(LXWorkaroundsTest, ButtonsAnswerOverAtLeastFortyFourPoints) {
  struct Row {
    const char* what;
    CGSize size;
    CGPoint point;
    bool inside;
  };
  const Row rows[] = {
      {"30 × 20 grows 7 to the left", {30, 20}, {-7, 5}, true},
      {"30 × 20 grows 12 above", {30, 20}, {5, -12}, true},
      {"30 × 20 grows 7 to the left and 12 above at once", {30, 20}, {-7, -12}, true},
      {"30 × 20 does not reach 8 to the left", {30, 20}, {-8, 5}, false},
      {"30 × 20 grows 7 to the right", {30, 20}, {36.9, 5}, true},
      {"50 × 50 answers exactly for its bounds", {50, 50}, {-0.5, 10}, false},
      {"50 × 50 inside", {50, 50}, {49.5, 49.5}, true},
      {"43.5 wide grows a whole point on each side", {43.5, 50}, {-1, 10}, true},
      {"43.5 wide grows no more than that", {43.5, 50}, {-1.25, 10}, false},
  };
  // Points are in the button's own coordinates, so its origin at 100, 100 plays no part.
  for (const Row& row : rows) {
    Ref<UIButton> button = UIButton::create(CGRectMake(100, 100, row.size.width, row.size.height));
    EXPECT_EQ(button->pointInside(row.point, nullptr), row.inside) << row.what;
  }
  // The point is the centre of the button, well inside any widened area, so a false here shows
  // that a subclass's own override has the last word.
  auto refusing = std::make_shared<RefusingButton>();
  refusing->setFrame(CGRectMake(0, 0, 20, 20));
  EXPECT_FALSE(refusing->pointInside(CGPointMake(10, 10), nullptr));
}

// On 9.0.2 the first lookup goes to the platform and the second is answered from the app's cache,
// hence one platform lookup. On the other versions both calls reach the platform, which returns
// the same image itself. An empty or missing name yields no image to keep, so it is looked up
// again each time.
TEST_F(LXWorkaroundsTest, NamedImagesOnNineZeroComeFromTheAppsOwnCache) {
  TempDir dir;
  UIGraphicsBeginImageContextWithOptions({2, 2}, true, 1);
  Ref<UIImage> drawn = UIGraphicsGetImageFromCurrentImageContext();
  UIGraphicsEndImageContext();
  ASSERT_TRUE(UIImagePNGRepresentation(drawn).writeToFile(dir.file("dot.png")));
  // The temporary directory becomes the main bundle so that "dot" resolves to the file just
  // written. The override is global and has to be put back at the end; the assertion above can
  // leave the test early only before it is set.
  Ref<NSBundle> previous = NSBundle::overrideMainBundle(NSBundle::bundleWithPath(dir.path()));
  struct Row {
    const char* version;
    const char* name;
    uint64_t platformLookups;
    bool sameImage;
  };
  const Row rows[] = {
      {"9.0.2", "dot", 1, true},
      {"8.4", "dot", 2, true},  // the platform keeps its own cache
      {"9.1", "dot", 2, true},
      {"9.0.2", "", 2, false},
      {"9.0.2", "missing", 2, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.version) + " '" + row.name + "'");
    ScopedDeviceProfile system(onSystem(row.version));
    // A fresh name each time the platform is asked of a known image.
    const std::string name = row.name;
    // The counter is a running total, so each row measures the difference.
    const uint64_t before = UIImage::platformNamedLookupCount();
    Ref<UIImage> first = UIImage::imageNamed(name);
    Ref<UIImage> second = UIImage::imageNamed(name);
    EXPECT_EQ(UIImage::platformNamedLookupCount() - before, row.platformLookups);
    // Two failed lookups are equal as null pointers; the null check keeps them from counting as
    // the same image.
    EXPECT_EQ(first != nullptr && first == second, row.sameImage);
    if (row.sameImage) {
      // The cache answers on any thread.
      Ref<UIImage> elsewhere;
      // Joining before the comparison makes it safe to read elsewhere, which the other thread
      // writes.
      std::thread([&] { elsewhere = UIImage::imageNamed(name); }).join();
      EXPECT_EQ(elsewhere, first);
    }
  }
  NSBundle::overrideMainBundle(previous);
}

// Counts its layout passes.
class CountingView : public UIView {
 public:
  using UIView::UIView;
  void layoutSubviews() override {
    UIView::layoutSubviews();
    ++passes;
  }
  int passes = 0;
};

class CountingController : public UIViewController {
 public:
  void loadView() override { setView(std::make_shared<CountingView>(UIScreen::mainScreen()->bounds())); }
  // The cast holds because loadView installs a CountingView as the controller's view.
  CountingView& counting() { return static_cast<CountingView&>(*view()); }
};

// Each begin pushes its animation identifier on a stack and each commit pops one. When the popped
// identifier is the status bar's, pending layout is done before the block closes, so the frame
// changes animate with it. Other identifiers leave layout for the next pass.
TEST_F(LXWorkaroundsTest, TheStatusBarHeightChangeLaysOutInsideItsAnimationBlock) {
  ScopedDeviceProfile phone("iphone-4.7");
  auto root = std::make_shared<CountingController>();
  Ref<UIWindow> window = UIWindow::create();
  window->setRootViewController(root);
  window->makeKeyAndVisible();
  window->layoutIfNeeded();
  // Taken after the first layout, so later checks count only the passes caused by the commits.
  const int passes = root->counting().passes;

  UIView::beginAnimations(std::string("a"), nullptr);
  UIView::beginAnimations(std::string(UIStatusBarHeightChangeAnimationIdentifier), nullptr);
  EXPECT_EQ(_lx_inCallStatusBarAutoLayoutWorkaround_animationIDStack().size(), 2u);
  // Without a pending layout the commit would have nothing to do and the count could not show
  // whether it laid out.
  root->view()->setNeedsLayout();
  UIView::commitAnimations();
  EXPECT_EQ(root->counting().passes, passes + 1);
  // Layout is pending again, but this commit closes the outer block "a", so the count must stay
  // where it was.
  root->view()->setNeedsLayout();
  UIView::commitAnimations();
  EXPECT_EQ(root->counting().passes, passes + 1);
  EXPECT_TRUE(_lx_inCallStatusBarAutoLayoutWorkaround_animationIDStack().empty());

  UIView::beginAnimations(std::nullopt, nullptr);
  // A block without an identifier still takes a place on the stack; otherwise its commit would pop
  // the entry of the block around it.
  EXPECT_EQ(_lx_inCallStatusBarAutoLayoutWorkaround_animationIDStack().back(), std::nullopt);
  UIView::commitAnimations();
  EXPECT_EQ(root->counting().passes, passes + 1);

  // A commit without a begin is the platform's alone.
  UIView::commitAnimations();
  EXPECT_TRUE(_lx_inCallStatusBarAutoLayoutWorkaround_animationIDStack().empty());

  // Another thread's blocks are its own.
  UIView::beginAnimations(std::string("main"), nullptr);
  std::thread([] {
    EXPECT_TRUE(_lx_inCallStatusBarAutoLayoutWorkaround_animationIDStack().empty());
    UIView::beginAnimations(std::string("elsewhere"), nullptr);
    EXPECT_EQ(_lx_inCallStatusBarAutoLayoutWorkaround_animationIDStack().size(), 1u);
    UIView::commitAnimations();
  }).join();
  // The other thread's begin and commit left this thread's open block untouched.
  EXPECT_EQ(_lx_inCallStatusBarAutoLayoutWorkaround_animationIDStack().size(), 1u);
  UIView::commitAnimations();
  root->view()->setNeedsLayout();
  window->layoutIfNeeded();
}

TEST_F(LXWorkaroundsTest, TheInCallBarMovesTheNavigationBarWithItsAnimation) {
  ScopedDeviceProfile phone("iphone-4.7");
  auto navigation = UINavigationController::createWithRootViewController(std::make_shared<UIViewController>());
  Ref<UIWindow> window = UIWindow::create();
  window->setRootViewController(navigation);
  window->makeKeyAndVisible();
  window->layoutIfNeeded();
  Ref<UINavigationBar> bar = navigation->navigationBar();
  ASSERT_EQ(bar->frame().origin.y, 20);
  UIApplication::sharedApplication()->setInCallStatusBarShown(true);
  // Laid out inside the bar's block, not at the next pass.
  EXPECT_EQ(bar->frame().origin.y, 40);
  // The new frame was set while the status bar's animation block was open, so the layer received a
  // position animation with that block's duration. Layout at a later pass would have moved the bar
  // without one.
  Ref<CAAnimation> moving = bar->layer()->animationForKey("position");
  ASSERT_TRUE(moving);
  EXPECT_DOUBLE_EQ(moving->duration(), 0.35);
  UIApplication::sharedApplication()->setInCallStatusBarShown(false);
  EXPECT_EQ(bar->frame().origin.y, 20);
}

// An empty list that counts how often it is asked for its sections.
class CountingSource : public UITableViewDataSource, public UICollectionViewDataSource {
 public:
  int64_t numberOfSectionsInTableView(UITableView&) override {
    // A reload asks for the number of sections again, so this count stands for reloads.
    ++reloads;
    return 1;
  }
  int64_t numberOfRowsInSection(UITableView&, int64_t) override { return rows; }
  Ref<UITableViewCell> cellForRowAtIndexPath(UITableView&, NSIndexPath) override {
    return UITableViewCell::create();
  }
  int64_t numberOfSectionsInCollectionView(UICollectionView&) override {
    ++reloads;
    return 1;
  }
  int64_t numberOfItemsInSection(UICollectionView&, int64_t) override { return 0; }
  // Never reached in a collection that reports no items, so there is no cell to supply.
  Ref<UICollectionViewCell> cellForItemAtIndexPath(UICollectionView&, NSIndexPath) override { return nullptr; }
  int reloads = 0;
  int64_t rows = 0;
};

// Before system 8 an empty list queues one extra reload on the main queue. A table with rows
// queues none, and neither does any list from 8 on.
TEST_F(LXWorkaroundsTest, BeforeEightEmptyListsReloadOnceAtTheNextTurn) {
  struct Row {
    const char* what;
    const char* version;
    bool collection;
    int64_t rows;
    int reloadsNextTurn;
  };
  const Row rows[] = {
      {"an empty table on 7.1", "7.1", false, 0, 1},
      {"a table with rows on 7.1", "7.1", false, 3, 0},
      {"an empty table on 9.3", "9.3", false, 0, 0},
      {"an empty collection on 7.1", "7.1", true, 0, 1},
      {"an empty collection on 8.4", "8.4", true, 0, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    ScopedDeviceProfile system(onSystem(row.version));
    auto source = std::make_shared<CountingSource>();
    source->rows = row.rows;
    Ref<UIScrollView> list;
    if (row.collection) {
      auto collection = UICollectionView::create(CGRectMake(0, 0, 320, 480), std::make_shared<UICollectionViewFlowLayout>());
      collection->setDataSource(source);
      list = collection;
    } else {
      auto table = UITableView::create(CGRectMake(0, 0, 320, 480));
      table->setDataSource(source);
      list = table;
    }
    list->layoutIfNeeded();
    // The first layout has already asked for the sections once; taking the count here leaves only
    // what the queued work adds.
    const int before = source->reloads;
    pumpMainUntilIdle();
    // The queue was drained until idle, so a value of 1 also shows that the extra reload does not
    // queue another.
    EXPECT_EQ(source->reloads - before, row.reloadsNextTurn);
  }
}

}  // namespace
