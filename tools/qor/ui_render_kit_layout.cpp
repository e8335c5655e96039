// The kit's layout demo of `qor ui-render`: views placed by the kit's anchors
// and guides under a navigation bar, with the in-call status bar showing.
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationController.h"
#include "tools/qor/KitDemos.h"
#include "tools/qor/RgbColor.h"
#include "ui/ZKKitInstall.h"
#include "ui/layout/ZKLayoutConstraintActivation.h"
#include "ui/layout/ZKLayoutGuide.h"
#include "ui/layout/ZKViewLayoutAdditions.h"

namespace {

// Layout numbers of the demo screen.
constexpr double kMargin = 16;
// Used both as the vertical distance between rows and as the width of the guide between the two
// tiles.
constexpr double kGap = 12;
constexpr double kCardHeight = 64;
// Only the badge's width is tied to this; its height follows the width, which keeps it square.
constexpr double kBadgeSide = 120;
constexpr double kBottomBarHeight = 44;

// The tile has no frame and no size of its own, so the caller must give it enough constraints to
// fix both position and size. It is added to the parent here, which lets those constraints be
// activated later.
Ref<UIView> tile(UIView& parent, const Ref<UIColor>& color) {
  Ref<UIView> view = UIView::create();
  view->setTranslatesAutoresizingMaskIntoConstraints(false);
  view->setBackgroundColor(color);
  parent.addSubview(view);
  return view;
}

}  // namespace

Ref<UIWindow> kitLayoutDemo() {
  ZKKitInstall();
  Ref<UIWindow> window = UIWindow::create();
  auto screen = std::make_shared<UIViewController>();
  screen->setTitle("Kit layout");
  auto navigation = UINavigationController::createWithRootViewController(screen);
  window->setRootViewController(navigation);
  window->makeKeyAndVisible();
  // Asking for the view loads it if that has not happened yet, so it comes after the screen sits
  // in its navigation controller and window.
  const Ref<UIView>& root = screen->view();
  root->setBackgroundColor(rgb(244, 242, 238));

  // These guides mark the area left free by the bars. Pinning to them instead of to the root's
  // edges is what makes the content move when the status bar grows.
  Ref<_ZKLayoutSupport> top = zk_topLayoutGuide(*screen);
  Ref<_ZKLayoutSupport> bottom = zk_bottomLayoutGuide(*screen);
  Ref<UIView> card = tile(*root, rgb(40, 90, 170));
  Ref<UIView> left = tile(*root, rgb(230, 120, 60));
  Ref<UIView> right = tile(*root, rgb(240, 170, 50));
  Ref<UIView> badge = tile(*root, rgb(60, 150, 120));
  Ref<UIView> bottomBar = tile(*root, rgb(170, 180, 200));
  // The space between the tiles and the room below them are guides, not views.
  Ref<ZKLayoutGuide> between = ZKLayoutGuide::create();
  // Spans everything from the tiles' bottom to the bottom bar's top, so that the badge can be
  // centred in whatever space remains.
  Ref<ZKLayoutGuide> room = ZKLayoutGuide::create();
  // Guides have to belong to the root before the constraints below are activated, just as views
  // need to be in the hierarchy.
  zk_addLayoutGuide(*root, between);
  zk_addLayoutGuide(*root, room);

  // The tiles' width is never given; it follows from equal widths and a fixed gap inside the
  // card's edges. On a root 320 wide the card spans 16 to 304, which is 288, so each tile is (288
  // - 12) / 2 = 138 wide and half that, 69, high.
  zk_activateConstraints({
      zk_topAnchor(*card)->constraintEqualToAnchor(top->bottomAnchor(), kGap),
      zk_leadingAnchor(*card)->constraintEqualToAnchor(zk_leadingAnchor(*root), kMargin),
      zk_trailingAnchor(*card)->constraintEqualToAnchor(zk_trailingAnchor(*root), -kMargin),
      zk_heightAnchor(*card)->constraintEqualToConstant(kCardHeight),

      zk_topAnchor(*left)->constraintEqualToAnchor(zk_bottomAnchor(*card), kGap),
      zk_leadingAnchor(*left)->constraintEqualToAnchor(zk_leadingAnchor(*card)),
      between->leadingAnchor()->constraintEqualToAnchor(zk_trailingAnchor(*left)),
      between->widthAnchor()->constraintEqualToConstant(kGap),
      between->topAnchor()->constraintEqualToAnchor(zk_topAnchor(*left)),
      between->heightAnchor()->constraintEqualToAnchor(zk_heightAnchor(*left)),
      zk_leadingAnchor(*right)->constraintEqualToAnchor(between->trailingAnchor()),
      zk_trailingAnchor(*right)->constraintEqualToAnchor(zk_trailingAnchor(*card)),
      zk_widthAnchor(*right)->constraintEqualToAnchor(zk_widthAnchor(*left)),
      zk_topAnchor(*right)->constraintEqualToAnchor(zk_topAnchor(*left)),
      zk_heightAnchor(*left)->constraintEqualToAnchorWithMultiplier(zk_widthAnchor(*left), 0.5),
      zk_heightAnchor(*right)->constraintEqualToAnchor(zk_heightAnchor(*left)),

      room->topAnchor()->constraintEqualToAnchor(zk_bottomAnchor(*left)),
      room->bottomAnchor()->constraintEqualToAnchor(zk_topAnchor(*bottomBar)),
      room->leadingAnchor()->constraintEqualToAnchor(zk_leadingAnchor(*root)),
      room->trailingAnchor()->constraintEqualToAnchor(zk_trailingAnchor(*root)),
      zk_centerXAnchor(*badge)->constraintEqualToAnchor(room->centerXAnchor()),
      zk_centerYAnchor(*badge)->constraintEqualToAnchor(room->centerYAnchor()),
      zk_widthAnchor(*badge)->constraintEqualToConstant(kBadgeSide),
      zk_heightAnchor(*badge)->constraintEqualToAnchor(zk_widthAnchor(*badge)),

      zk_leadingAnchor(*bottomBar)->constraintEqualToAnchor(zk_leadingAnchor(*root)),
      zk_trailingAnchor(*bottomBar)->constraintEqualToAnchor(zk_trailingAnchor(*root)),
      zk_bottomAnchor(*bottomBar)->constraintEqualToAnchor(bottom->topAnchor()),
      zk_heightAnchor(*bottomBar)->constraintEqualToConstant(kBottomBarHeight),
  });
  // Settles the screen under the normal status bar first, so that the in-call bar arrives as a
  // change to a finished layout.
  window->layoutIfNeeded();

  // A call goes on: the status bar doubles and the screen follows at once.
  Ref<UIApplication> application = UIApplication::sharedApplication();
  // Without animation the new positions apply immediately. No layout pass is requested after this,
  // so the screen has to have followed by the time the call returns.
  UIView::performWithoutAnimation([&] { application->setInCallStatusBarShown(true); });
  // Where the in-call bar would be.
  Ref<UIView> inCallBar = UIView::create(application->statusBarFrame());
  inCallBar->setBackgroundColor(rgb(76, 217, 100));
  Ref<UILabel> message = UILabel::create();
  message->setText("Touch to return to call");
  message->setTextColor(UIColor::whiteColor());
  message->setFont(UIFont::boldSystemFontOfSize(14));
  message->setTextAlignment(NSTextAlignmentCenter);
  // The message takes the lower half of the doubled bar, leaving the upper half to the normal
  // status line. If the normal height is 20, the bar is 40 high and the label covers 20 to 40.
  message->setFrame(CGRectMake(0, kUIStatusBarHeight, inCallBar->bounds().size.width, kUIStatusBarHeight));
  inCallBar->addSubview(message);
  // Goes into the window rather than the root view, because its frame is in window coordinates and
  // it has to lie in front of the navigation bar.
  window->addSubview(inCallBar);
  return window;
}
