/*
 * Hosts one navigation stack at a time as a child beneath a tab bar and opens screens in it. Tab
 * taps and session changes lead to setSelectedViewController, which swaps the child, cross-fading
 * when the old one is on screen. Pushes and presentations go through lx_openViewController, which
 * queues them during a cross-fade; when it ends they move to a replay list, worked off as the
 * stack comes to rest. A stack must be listed in viewControllers_ before it can be selected. Badge
 * notifications that come before the tabs exist are retried.
 */
#include "shell/root/LXRootViewController.h"

#include <algorithm>

#include "app/LXAppContext.h"
#include "app/LXNeighbours.h"
#include "app/LXScreenTracking.h"
#include "app/LXUser.h"
#include "foundation/HVKLogger.h"
#include "foundation/ZKKVOController.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/uikit/CATransaction.h"
#include "platform/uikit/UIAccessibility.h"
#include "platform/uikit/UIDevice.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIWindow.h"
#include "shell/analytics/LXScreenAnalytics.h"
#include "shell/root/LXPlaceholderViewController.h"
#include "shell/root/LXPopoverController.h"
#include "shell/root/LXScreenCapabilities.h"
#include "shell/root/LXWelcomeViewController.h"
#include "ui/LXLocalizedString.h"
#include "ui/controllers/ZKViewControllerAdditions.h"
#include "ui/layout/ZKLayoutConstraintActivation.h"
#include "ui/layout/ZKViewLayoutAdditions.h"
#include "ui/look/ZKImageUtilities.h"
#include "ui/tabbar/ZKTabBarItemViews.h"
#include "ui/widgets/ZKDeviceClassValue.h"

namespace {

// The platform's cross-dissolve option; the child transition fades either way.
constexpr uint64_t kTransitionCrossDissolve = uint64_t(5) << 20;
// How soon a presentation held back by a screen on its way out looks again.
constexpr double kPresentRetrySeconds = 0.1;

// badgeNotification treats the cart's name apart and answers the other three with a single badge
// on the Mine item.
const char* const kBadgeNotifications[] = {
    LXUserNumberOfUnreadNotificationsDidUpdateNotification, LXUserNumberOfUnreadSubscriptionsDidUpdateNotification,
    LXUserNumberOfUnreadFeedbackDidUpdateNotification, LXUserNumberOfStoreCartItemsDidUpdateNotification};

bool isPopover(const Ref<UIViewController>& controller) {
  return dynamic_cast<LXPopoverController*>(controller.get()) != nullptr;
}

bool hasReferrer(const UIViewController& controller) {
  return !lx_trackingInfo(controller)["referrer"].isNull();
}

// The first referrer noted stays. A push that must first dismiss a presented screen comes through
// here twice, and the second call must not replace the screen the user came from.
void mergeReferrer(UIViewController& controller, const Ref<UIViewController>& from) {
  if (hasReferrer(controller)) return;
  lx_updateTrackingInfo(controller, Value::dictionary({{"referrer", from ? lx_screenName(*from) : std::string()}}));
}

// restoreSelectedViewController reads this value back to choose the tab.
void rememberKind(uint64_t kind) {
  NSUserDefaults::standardUserDefaults()->setObject(Value(kind), LXRootLastChildViewControllerKindKey);
}

}  // namespace

// The observers take a weak reference to the root, which exists only once a shared pointer owns
// it; that is why they are registered here and not in a constructor.
Ref<LXRootViewController> LXRootViewController::create() {
  auto root = std::make_shared<LXRootViewController>();
  root->observeNotifications();
  return root;
}

LXRootViewController::~LXRootViewController() {
  // The notification centre and the tab bar observation know the root by its plain pointer, so
  // both must be undone before it goes. Pending badge retries are stopped as well.
  NSNotificationCenter::defaultCenter()->removeObserver(this);
  for (auto& [name, timer] : badgeRetries_) timer->invalidate();
  if (tabBar_) zk_cancelObservingObject(this, tabBar_.get());
}

void LXRootViewController::observeNotifications() {
  auto center = NSNotificationCenter::defaultCenter();
  Weak<LXRootViewController> weak = selfAs<LXRootViewController>();
  center->addObserver(
      this,
      [weak](const Ref<NSNotification>& notification) {
        if (auto self = weak.lock()) self->lx_sessionDidChange(notification);
      },
      LXAppContextDidChangeAPISessionNotification);
  for (const char* name : kBadgeNotifications)
    center->addObserver(
        this,
        [weak](const Ref<NSNotification>& notification) {
          if (auto self = weak.lock()) self->badgeNotification(notification->name());
        },
        name);
}

// --- The tab bar ------------------------------------------------------------------

double LXRootViewController::tabBarInset() {
  // The inset applies on all four sides of the bar: at 20 the layout guide is 40 points wider and
  // 40 points higher than the bar itself.
  if (UIDevice::currentDevice()->userInterfaceIdiom() == UIUserInterfaceIdiomPad) return 20;
  return zk_deviceClassValue(10, 12);
}

Ref<ZKTabBarItem> LXRootViewController::makeItem(const char* image, const char* title,
                                                 void (LXRootViewController::*open)()) {
  auto item = ZKTabBarItem::create();
  if (auto picture = UIImage::imageNamed(image)) item->setImage(picture->imageWithRenderingMode(UIImageRenderingModeAlwaysTemplate));
  item->setTitle(lx_localizedString(title));
  Weak<LXRootViewController> weak = selfAs<LXRootViewController>();
  item->setHandler([weak, open](ZKTabBarItem& tapped) {
    // The tab is opened through the member pointer given to makeItem, so one handler body serves
    // the three tabs. The bar owns the item and the root owns the bar, hence the weak reference.
    if (auto self = weak.lock()) (self.get()->*open)();
    tapped.setShowsBadge(false);
  });
  return item;
}

void LXRootViewController::buildTabBar() {
  tabBarItemStore_ = makeItem("ic_store", "Store", &LXRootViewController::openStore);
  tabBarItemMine_ = makeItem("ic_mine", "Mine", &LXRootViewController::openUserCenter);
  tabBarItemShelf_ = makeItem("ic_reading", "Local", &LXRootViewController::openShelf);
  tabBarItemCart_ = ZKTabBarAuxiliaryItem::create();
  // The cart shows no title; a listener hears its name.
  if (tabBarItemCart_->_button()) UIAccessibilitySetLabel(*tabBarItemCart_->_button(), "Cart");
  if (auto cart = UIImage::imageNamed("ic_cart")) {
    // The cart sits 2 points off the bar's end.
    CGSize size = cart->size();
    // A 24 by 24 picture becomes 26 by 24, with the 2 extra points left empty on its right.
    auto wider = zk_imageWithSize(CGSizeMake(size.width + 2, size.height), cart->scale(),
                                  [cart, size](CGContext&, CGRect) { cart->drawInRect(CGRectMake(0, 0, size.width, size.height)); });
    if (wider) tabBarItemCart_->setImage(wider->imageWithRenderingMode(UIImageRenderingModeAlwaysTemplate));
  }
  Weak<LXRootViewController> weak = selfAs<LXRootViewController>();
  tabBarItemCart_->setHandler([weak](ZKTabBarItem& tapped) {
    // The cart is no tab of its own: it is pushed onto whichever stack is selected, and a new
    // screen is made for each tap.
    if (auto self = weak.lock()) self->lx_pushViewController(lx_makeScreen("LXStoreCartViewController"), true, nullptr);
    tapped.setShowsBadge(false);
  });

  UIView& root = *view();
  tabBarLayoutGuide_ = ZKLayoutGuide::create();
  zk_addLayoutGuide(root, tabBarLayoutGuide_);
  tabBar_ = ZKTabBar::create(CGRectZero);
  tabBar_->setItems({tabBarItemStore_, tabBarItemMine_, tabBarItemShelf_, tabBarItemCart_});
  // Constraints derived from the bar's empty starting frame would otherwise conflict with the ones
  // activated below.
  tabBar_->setTranslatesAutoresizingMaskIntoConstraints(false);
  root.addSubview(tabBar_);

  // The callback gets the observer as a plain object and casts it back, so it captures nothing.
  // The destructor ends this observation.
  zk_observeObject(this, tabBar_.get(), "collapsed", NSKeyValueObservingOptionNew,
                   [](NSObject* observer, NSObject*, const std::string&, const NSKeyValueChangeRecord& change) {
                     if (auto* self = dynamic_cast<LXRootViewController*>(observer))
                       self->tabBarCollapsedDidChange(change.newValue.asBool());
                   });

  const double d = tabBarInset();
  const auto& guide = tabBarLayoutGuide_;
  // The guide and the bar must already belong to the root view here, as constraints can be
  // activated only between items that share an ancestor.
  zk_activateConstraints({
      guide->leadingAnchor()->constraintEqualToAnchor(zk_leadingAnchor(root)),
      guide->trailingAnchor()->constraintEqualToAnchor(zk_trailingAnchor(root)),
      guide->bottomAnchor()->constraintEqualToAnchor(zk_bottomLayoutGuide(*this)->bottomAnchor()),
      zk_leadingAnchor(*tabBar_)->constraintEqualToAnchor(guide->leadingAnchor(), d),
      zk_trailingAnchor(*tabBar_)->constraintEqualToAnchor(guide->trailingAnchor(), -d),
      zk_topAnchor(*tabBar_)->constraintEqualToAnchor(guide->topAnchor(), d),
      zk_bottomAnchor(*tabBar_)->constraintEqualToAnchor(guide->bottomAnchor(), -d),
  });
}

void LXRootViewController::tabBarCollapsedDidChange(bool collapsed) {
  // Only an expansion is logged; the collapses that follow a tab switch pass silently.
  if (collapsed) return;
  Value info;
  if (auto top = lx_topViewControlller()) info = Value::dictionary({{"referrer", lx_screenName(*top)}});
  LXAnalytics::logWithEventName("expandNavMenu", info, LXAppContext::sharedContext());
}

// A cross-fade clears the mark itself in crossFadeDidFinish, so it is left alone here while one
// runs.
void LXRootViewController::viewDidAppear(bool animated) {
  UIViewController::viewDidAppear(animated);
  // The first child appeared with the root.
  if (auto selected = selected_.lock(); selected && !isCrossFading()) selected->setMovingToParent(false);
}

void LXRootViewController::viewDidLoad() {
  UIViewController::viewDidLoad();
  // The bar comes first, so that the first child's view can be inserted beneath it.
  buildTabBar();
  viewControllers_ = {welcomeNavController()};
  // Set directly, because setSelectedViewController would store LXRootChildViewControllerKindNone
  // and so wipe out the tab remembered from the last run. With no old selection, the call below
  // swaps the child in without a fade.
  selected_ = welcomeNavController();
  applyTransitionAnimation();
}

// --- Navigation controllers -------------------------------------------------------

Ref<UINavigationController> LXRootViewController::makeNavigationController(const Ref<UIViewController>& root,
                                                                           bool hidesTabBar) {
  auto navigation = UINavigationController::createWithRootViewController(root);
  auto self = selfAs<LXRootViewController>();
  // The root serves as delegate for each stack it makes: didShowViewController resumes waiting
  // opens, animationControllerForOperation picks transitions, and gestureRecognizerShouldBegin
  // rules on the swipe back.
  navigation->setDelegate(std::static_pointer_cast<UINavigationControllerDelegate>(self));
  navigation->interactivePopGestureRecognizer()->setDelegate(std::static_pointer_cast<UIGestureRecognizerDelegate>(self));
  navigation->setNavigationBarHidden(true);
  // This setting is read again when a cross-fade decides whether the bar ends at alpha 0 or 1.
  if (!hidesTabBar) zk_setHidesTabBarWhenPresented(*navigation, false);
  return navigation;
}

// A stack is made on first use and then kept. dismissWelcomeViewControllerAnimated drops the three
// tab stacks, so that a user who signs in starts with new ones.
const Ref<UINavigationController>& LXRootViewController::storeNavController() {
  if (!storeNavController_) storeNavController_ = makeNavigationController(lx_makeScreen("LXStoreHomeViewController"), false);
  return storeNavController_;
}

const Ref<UINavigationController>& LXRootViewController::shelfNavController() {
  if (!shelfNavController_) shelfNavController_ = makeNavigationController(lx_makeScreen("LXShelfViewController"), false);
  return shelfNavController_;
}

const Ref<UINavigationController>& LXRootViewController::userCenterNavController() {
  if (!userCenterNavController_)
    userCenterNavController_ = makeNavigationController(lx_makeScreen("LXMineViewController"), false);
  return userCenterNavController_;
}

const Ref<UINavigationController>& LXRootViewController::welcomeNavController() {
  if (!welcomeNavController_)
    welcomeNavController_ = makeNavigationController(std::make_shared<LXWelcomeViewController>(), true);
  return welcomeNavController_;
}

// While viewControllers_ lists just the welcome stack, this makes the store's stack but does not
// show it, since setSelectedViewController turns it away. The same holds for the other two tabs.
void LXRootViewController::openStore() { setSelectedViewController(storeNavController()); }
void LXRootViewController::openShelf() { setSelectedViewController(shelfNavController()); }
void LXRootViewController::openUserCenter() { setSelectedViewController(userCenterNavController()); }
void LXRootViewController::openWelcome() { setSelectedViewController(welcomeNavController()); }

// --- Switching ----------------------------------------------------------------------

void LXRootViewController::setSelectedViewController(const Ref<UINavigationController>& controller) {
  if (!controller || std::find(viewControllers_.begin(), viewControllers_.end(), controller) == viewControllers_.end())
    return;
  if (controller == selected_.lock()) {
    // Choosing the tab already shown goes back one stage: a deeper stack pops to its root, and a
    // stack at its root scrolls to the top if its screen can.
    if (controller->viewControllers().size() < 2) {
      if (auto* scrolls = dynamic_cast<LXScrollsToTop*>(controller->topViewController().get())) scrolls->lx_scrollToTop();
    } else {
      controller->popToRootViewControllerAnimated(true);
    }
    if (tabBar_) tabBar_->setCollapsed(true, true);
    return;
  }
  // applyTransitionAnimation reads both members, so the old selection must be saved before it is
  // overwritten.
  oldSelected_ = selected_;
  selected_ = controller;
  // A newly chosen tab opens at its root screen, whatever was left on its stack.
  controller->popToRootViewControllerAnimated(false);
  const char* event = nullptr;
  uint64_t kind = LXRootChildViewControllerKindNone;
  // The fields are compared directly; the accessors would build stacks that nobody has opened yet.
  if (controller == storeNavController_) {
    event = "visitStore";
    kind = LXRootChildViewControllerKindStore;
  } else if (controller == userCenterNavController_) {
    event = "visitUserCenter";
    kind = LXRootChildViewControllerKindUserCenter;
  } else if (controller == shelfNavController_) {
    event = "visitShelf";
    kind = LXRootChildViewControllerKindShelf;
  }
  if (event) LXAnalytics::logWithEventName(event, LXAppContext::sharedContext());
  // The welcome stack matches none of the tabs, so None is stored for it, and a later restore
  // opens the store.
  rememberKind(kind);
  applyTransitionAnimation();
}

void LXRootViewController::applyTransitionAnimation() {
  Ref<UINavigationController> to = selected_.lock();
  if (!to) return;
  Ref<UINavigationController> from = oldSelected_.lock();
  // Only a child on screen can fade out.
  bool fades = from && from != to && from->parentViewController() == this && from->isViewLoaded() &&
               from->view()->superview();
  // The kit's presentation steps (the bar fading under the welcome screen)
  // follow controllers that come and go as children.
  to->setMovingToParent(true);
  // Containment follows the platform's order: the old child is told it will leave before it is
  // removed, and the new one is told it has arrived only after its view is in place.
  if (from && from->parentViewController() == this) {
    from->setMovingFromParent(true);
    from->willMoveToParentViewController(nullptr);
  }
  addChildViewController(to);
  const Ref<UIView>& toView = to->view();
  // The new view takes the root's full bounds, so its content also runs beneath the tab bar.
  toView->setFrame(view()->bounds());
  toView->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
  toView->setClipsToBounds(true);
  if (!fades) {
    // Without a fade the old child is taken out at once. One that is not a child of this root, or
    // is the new child itself, is left alone.
    if (from && from != to && from->parentViewController() == this) {
      if (from->isViewLoaded()) from->view()->removeFromSuperview();
      from->removeFromParentViewController();
      from->setMovingFromParent(false);
    }
    if (tabBar_)
      view()->insertSubviewBelowSubview(toView, tabBar_.get());
    else
      view()->addSubview(toView);
    to->didMoveToParentViewController(this);
    return;
  }
  // The number ties queued opens to the fade they came in. A value of 0 in crossFade_ means that
  // no fade runs.
  const uint64_t crossFade = ++crossFadeCount_;
  crossFade_ = crossFade;
  Weak<LXRootViewController> weak = selfAs<LXRootViewController>();
  // The bar and both stacks are captured by shared reference, so they last until the transition is
  // over even if the root lets go of them meanwhile.
  Ref<ZKTabBar> bar = tabBar_;
  transitionFromViewController(
      from, to, kCrossFadeDuration, kTransitionCrossDissolve,
      [weak, bar, to] {
        auto self = weak.lock();
        if (!self || !bar) return;
        // The welcome screen keeps the bar hidden.
        bar->setAlpha(zk_hidesTabBarWhenPresented(*to) ? 0 : 1);
        // The transition adds the new view on top of the others, so the bar has to be raised above
        // it again.
        self->view()->bringSubviewToFront(bar.get());
      },
      [weak, crossFade, from, to](bool) {
        if (auto self = weak.lock()) self->crossFadeDidFinish(crossFade, from, to);
      });
}

void LXRootViewController::crossFadeDidFinish(uint64_t crossFade, const Ref<UINavigationController>& from,
                                              const Ref<UINavigationController>& to) {
  if (tabBar_) {
    tabBar_->setCollapsed(true, true);
    view()->bringSubviewToFront(tabBar_.get());
  }
  // The old child gets its willMove call before the fade and is removed only now, because its view
  // had to stay on screen to fade out.
  from->removeFromParentViewController();
  from->setMovingFromParent(false);
  to->didMoveToParentViewController(this);
  to->setMovingToParent(false);
  // If fade 2 began while fade 1 was running, crossFade_ is 2 when fade 1 ends and stays so. New
  // opens then go on waiting for fade 2.
  if (crossFade_ == crossFade) crossFade_ = 0;
  // The opens made during this cross-fade, in the order they came.
  auto waiting = std::stable_partition(deferred_.begin(), deferred_.end(),
                                       [crossFade](const DeferredOpen& open) { return open.crossFade != crossFade; });
  // With waiting opens tagged 1, 2, 1 and fade 1 ending, both opens tagged 1 move to replay_ in
  // their order and the one tagged 2 stays.
  std::move(waiting, deferred_.end(), std::back_inserter(replay_));
  deferred_.erase(waiting, deferred_.end());
  // This comes after crossFade_ is cleared, or the opens would be queued again at once. If a newer
  // fade is running they are indeed queued again, under its number.
  replayDeferredOpens();
}

void LXRootViewController::replayDeferredOpens() {
  Weak<LXRootViewController> weak = selfAs<LXRootViewController>();
  while (!replay_.empty()) {
    // A stack refuses a push while it moves; its next didShow resumes the replay.
    auto selected = selected_.lock();
    // A presentation does not need the stack at rest, so it is not held up here. Order is kept all
    // the same: a push that has to wait also holds back everything behind it.
    if (replay_.front().presentingType != LXRouterPresentingTypeModal && selected && selected->isTransitioning()) return;
    DeferredOpen open = std::move(replay_.front());
    // The entry leaves the queue before it is opened, so a replay started from within the open
    // does not take it a second time.
    replay_.pop_front();
    lx_openViewController(open.controller, open.presentingType, open.animated, std::move(open.completion));
    // The open runs outside code that may release the root, so its members are touched again only
    // if it still lives.
    if (weak.expired()) return;
  }
}

void LXRootViewController::didShowViewController(UINavigationController&, UIViewController&, bool) {
  if (replay_.empty()) return;
  Weak<LXRootViewController> weak = selfAs<LXRootViewController>();
  // The next push waits for a later turn of the run loop, so that it does not start inside the
  // stack's own callback.
  RunLoop::main()->performBlock([weak] {
    if (auto self = weak.lock()) self->replayDeferredOpens();
  });
}

void LXRootViewController::restoreSelectedViewController() {
  // With nobody signed in the welcome screen stays.
  if (LXAppContext::sharedContext()->userID() == 0) return;
  Value stored = NSUserDefaults::standardUserDefaults()->objectForKey(LXRootLastChildViewControllerKindKey);
  uint64_t kind = LXRootChildViewControllerKindStore;
  // A missing value, a boolean or anything else that is no number leaves the store as the choice.
  if (stored.isNumber() && !stored.isBool()) kind = stored.asUInt64();
  switch (kind) {
    case LXRootChildViewControllerKindStore:
    case LXRootChildViewControllerKindNone:
      openStore();
      return;
    case LXRootChildViewControllerKindShelf:
      openShelf();
      return;
    case LXRootChildViewControllerKindUserCenter:
      openUserCenter();
      return;
    // A number outside the known kinds is logged and treated like the store.
    default:
      HVKLogger::sharedLogger()->logWithLevel(6, "Unrecognized child view controller kind %lu.",
                                              static_cast<unsigned long>(kind));
      openStore();
  }
}

void LXRootViewController::dismissWelcomeViewControllerAnimated(bool animated) {
  auto selected = selected_.lock();
  // This makes a repeated call harmless: once a tab is selected, or another screen covers the
  // welcome one in its stack, nothing happens.
  if (!selected || !dynamic_cast<LXWelcomeViewController*>(selected->topViewController().get())) return;
  if (auto presented = UIViewController::presentedViewController();
      presented && dynamic_cast<LXWelcomeAccountScreen*>(presented.get()))
    dismissViewControllerAnimated(true);
  // The stacks may still hold the screens of an earlier user, so they are dropped and built anew.
  storeNavController_ = nullptr;
  shelfNavController_ = nullptr;
  userCenterNavController_ = nullptr;
  // The list must be filled before the restore, because setSelectedViewController ignores a stack
  // that is not in it.
  viewControllers_ = {storeNavController(), shelfNavController(), userCenterNavController()};
  restoreSelectedViewController();
  // The welcome stack is released only after the switch; a running cross-fade holds its own
  // reference until it is done.
  welcomeNavController_ = nullptr;
  Ref<ZKTabBar> bar = tabBar_;
  // The bar is brought back here as well as in the cross-fade, so it also shows when the switch
  // ran without one. A duration of 0 sets the alpha at once.
  if (bar) UIView::animateWithDuration(animated ? kCrossFadeDuration : 0, [bar] { bar->setAlpha(1); });
  NSNotificationCenter::defaultCenter()->postNotificationName(
      LXRootViewControllerWelcomeAndWalkthroughViewControllersDidDismissNotification, selfAs<NSObject>());
}

// A screen presented by the selected stack counts before the stack's own top. The look goes one
// level deep; lx_openViewController climbs further when it needs a presenter.
Ref<UIViewController> LXRootViewController::lx_topViewControlller() const {
  auto selected = selected_.lock();
  if (!selected) return nullptr;
  if (auto presented = selected->presentedViewController()) return presented;
  return selected->topViewController();
}

// --- Opening screens ------------------------------------------------------------------

void LXRootViewController::lx_pushViewController(const Ref<UIViewController>& controller, bool animated,
                                                 std::function<void()> completion) {
  lx_openViewController(controller, LXRouterPresentingTypePush, animated, std::move(completion));
}

void LXRootViewController::lx_presentViewController(const Ref<UIViewController>& controller, bool animated,
                                                    std::function<void()> completion) {
  lx_openViewController(controller, LXRouterPresentingTypeModal, animated, std::move(completion));
}

void LXRootViewController::presentViewController(const Ref<UIViewController>& controller, bool animated,
                                                 std::function<void()> completion) {
  // A plain presentation on the root takes the same road as the others, so it too waits for a
  // cross-fade and gets a referrer.
  lx_presentViewController(controller, animated, std::move(completion));
}

void LXRootViewController::lx_openViewController(const Ref<UIViewController>& controller, uint64_t presentingType,
                                                 bool animated, std::function<void()> completion) {
  if (!controller) return;
  // The type is changed before the open can be queued, so that the replay sees a push and waits
  // for the stack to rest.
  if (presentingType == LXRouterPresentingTypeModal && dynamic_cast<LXLivesInNavigationStack*>(controller.get()))
    presentingType = LXRouterPresentingTypePush;
  if (crossFade_ != 0) {
    deferred_.push_back({crossFade_, controller, presentingType, animated, std::move(completion)});
    return;
  }
  if (presentingType == LXRouterPresentingTypeModal) {
    Ref<UIViewController> presenter = lx_topViewControlller();
    // If the top presents A and A presents B, the presenter ends up as B. The climb stops beneath
    // a popover, so the screen under it presents.
    while (presenter) {
      auto presented = presenter->presentedViewController();
      if (!presented || isPopover(presented)) break;
      presenter = presented;
    }
    // A screen on its way out (an account sheet closing after a sign-in)
    // would take what it presents along, leaving its view on screen with
    // nobody to send it away: it comes once the screen has gone.
    if (presenter && presenter->isBeingDismissed()) {
      Weak<LXRootViewController> weak = selfAs<LXRootViewController>();
      // The retry runs the whole function again, so the presenter is worked out anew, and the open
      // may be queued or held back once more.
      DispatchQueue::main()->after(kPresentRetrySeconds, [weak, controller, presentingType, animated, completion] {
        if (auto self = weak.lock()) self->lx_openViewController(controller, presentingType, animated, completion);
      });
      return;
    }
    // Noted only after the wait above: the first referrer sticks, and an earlier note would name
    // the screen that was leaving.
    mergeReferrer(*controller, presenter);
    // With no presenter the base class is called by name. The root's own presentViewController
    // would lead straight back here without end.
    if (presenter)
      presenter->presentViewController(controller, animated, std::move(completion));
    else
      UIViewController::presentViewController(controller, animated, std::move(completion));
  } else {
    auto selected = selected_.lock();
    auto presented = selected ? selected->presentedViewController() : nullptr;
    // A push would happen unseen beneath a presented screen, so that screen is dismissed first and
    // the push follows in its completion. A popover may stay.
    if (presented && !isPopover(presented)) {
      Ref<UIViewController> top = lx_topViewControlller();
      if (auto* equality = dynamic_cast<LXViewControllerEquality*>(top.get());
          equality && equality->lx_isEqualToViewController(*controller))
        return;
      // The referrer is taken while the presented screen is still on top; after the dismissal the
      // top is another screen.
      mergeReferrer(*controller, top);
      Weak<LXRootViewController> weak = selfAs<LXRootViewController>();
      selected->dismissViewControllerAnimated(animated, [weak, controller, animated, completion] {
        if (auto self = weak.lock()) self->pushAfterPreparing(controller, animated, completion);
      });
    } else {
      pushAfterPreparing(controller, animated, std::move(completion));
    }
  }
  // Opening the reader makes the shelf the tab to restore next time, whichever tab it was opened
  // from. A queued or held-back open returns earlier and gets here when it is made again.
  if (controller->className() == "LXExtendedReaderViewController") rememberKind(LXRootChildViewControllerKindShelf);
}

void LXRootViewController::pushAfterPreparing(const Ref<UIViewController>& controller, bool animated,
                                              std::function<void()> completion) {
  // The top is looked up here again, since a dismissal may have uncovered another screen. If that
  // one equals the new screen, nothing is pushed and the completion is not run.
  Ref<UIViewController> top = lx_topViewControlller();
  if (auto* equality = dynamic_cast<LXViewControllerEquality*>(top.get());
      equality && equality->lx_isEqualToViewController(*controller))
    return;
  mergeReferrer(*controller, top);
  auto selected = selected_.lock();
  if (!selected) return;
  // The push takes no completion of its own. The transaction's block runs once the animations
  // started inside it have ended, so it must be set before the push.
  CATransaction::begin();
  CATransaction::setCompletionBlock(std::move(completion));
  selected->pushViewController(controller, animated);
  CATransaction::commit();
}

// --- Badges ----------------------------------------------------------------------------

void LXRootViewController::badgeNotification(const std::string& name) {
  // The field is read directly, as the accessor would build the stack. A stack that exists but is
  // not listed means that the welcome screen still stands.
  bool tabsShown = userCenterNavController_ && std::find(viewControllers_.begin(), viewControllers_.end(),
                                                         userCenterNavController_) != viewControllers_.end();
  if (!tabsShown || !tabBar_) {
    // One retry at a time per name: a burst of notifications in welcome mode
    // must not start a chain of retries each.
    if (badgeRetries_.count(name)) return;
    Weak<LXRootViewController> weak = selfAs<LXRootViewController>();
    // The common modes let the timer fire while a finger is scrolling, too.
    badgeRetries_[name] = RunLoop::main()->performAfterDelay(
        kBadgeRetryInterval,
        [weak, name] {
          auto self = weak.lock();
          if (!self) return;
          // The entry is removed before the call below; left in place, it would make that call
          // return without planning the next retry.
          self->badgeRetries_.erase(name);
          self->badgeNotification(name);
        },
        {kRunLoopCommonModes});
    return;
  }
  Ref<LXUser> user = LXAppContext::sharedContext()->user();
  if (name == LXUserNumberOfStoreCartItemsDidUpdateNotification) {
    // The cart needs no badge while its screen is open anywhere below the root, so the search
    // stops at the first one found.
    bool cartShown = false;
    zk_enumerateDescendantViewControllers(*this, [&cartShown](UIViewController& controller, bool& stop) {
      if (controller.className() == "LXStoreCartViewController") cartShown = stop = true;
    });
    tabBarItemCart_->setShowsBadge(!cartShown && user && user->showsBadgeForStoreCart());
    // The number is set even when the badge is hidden. Without a user, or before the count has
    // loaded, it is 0.
    uint64_t count = user ? user->numberOfStoreCartItems : LXUser::kNotLoaded;
    tabBarItemCart_->setBadgeNumber(count == LXUser::kNotLoaded ? 0 : count);
    return;
  }
  // Someone already looking at the user centre needs no pointer to it, so the badge goes out
  // whatever the counts are.
  if (selected_.lock() == userCenterNavController_) {
    tabBarItemMine_->setShowsBadge(false);
    return;
  }
  tabBarItemMine_->setShowsBadge(user && (user->showsUnreadBadgeForNotifications() ||
                                          user->showsUnreadBadgeForSubscriptions() ||
                                          user->showsUnreadBadgeForFeedback()));
}

// --- Delegates ---------------------------------------------------------------------------

Ref<UIViewControllerAnimatedTransitioning> LXRootViewController::animationControllerForOperation(
    UINavigationController& navigation, UINavigationControllerOperation operation, UIViewController& from,
    UIViewController& to) {
  // The arriving screen is asked on a push and the leaving one on a pop, so the same screen
  // supplies both directions. Any other operation, or a screen that provides nothing, gives
  // nullptr, which leaves the platform's standard transition.
  UIViewController* asked = nullptr;
  if (operation == UINavigationControllerOperationPush) asked = &to;
  if (operation == UINavigationControllerOperationPop) asked = &from;
  if (auto* provider = dynamic_cast<LXNavigationTransitionProviding*>(asked))
    return provider->lx_navigationControllerAnimationController(navigation, operation, from, to);
  return nullptr;
}

bool LXRootViewController::gestureRecognizerShouldBegin(UIGestureRecognizer& recognizer) {
  auto selected = selected_.lock();
  // The ruling covers only the selected stack's swipe back; any other recognizer may begin.
  if (!selected || &recognizer != selected->interactivePopGestureRecognizer().get()) return true;
  // At the root of a stack there is nothing to pop, so the swipe must not start. Deeper down, the
  // top screen may refuse it.
  if (selected->viewControllers().size() == 1) return false;
  if (auto* provider = dynamic_cast<LXNavigationTransitionProviding*>(selected->topViewController().get()))
    return provider->lx_interactivePopGestureRecognizerShouldBegin();
  return true;
}

// --- Finding the root ----------------------------------------------------------------------

Ref<LXRootViewController> lx_rootViewController(UIViewController& controller) {
  Ref<UIViewController> root;
  // The view is asked for its window only if it is loaded, because reading it would load it. A
  // controller that is not in a window falls back to the key window.
  if (controller.isViewLoaded())
    if (UIWindow* window = controller.view()->window()) root = window->rootViewController();
  if (!root)
    if (auto window = UIApplication::sharedApplication()->keyWindow()) root = window->rootViewController();
  // The result is nullptr when no window was found or its root is of another class, so callers
  // must test it.
  return std::dynamic_pointer_cast<LXRootViewController>(root);
}
