/*
 * Hosts the purchased view and turns its delegate calls into navigation: back, the store, and the
 * search and edit screens, which are made by class name. Setup builds the view and registers for
 * notifications at once, so a reload can be asked for before the screen's own view is loaded.
 * Notifications go through scheduleReload, while viewWillAppear reloads directly when nothing is
 * loaded yet. The last function registers the screen factories, and a name must be registered
 * before it can be pushed.
 */
#include "library/LXPurchasedViewController.h"

#include "app/LXAPISessionTeleport.h"
#include "app/LXAppContext.h"
#include "app/LXNeighbours.h"
#include "foundation/HVKLogger.h"
#include "library/LXManageSubscriptionViewController.h"
#include "library/LXPurchasedEditViewController.h"
#include "library/LXPurchasedSearchViewController.h"
#include "library/LXSubscriptionUpdateViewController.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSObjectPerform.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIViewControllerSignInAlert.h"
#include "shell/root/LXRootViewController.h"
#include "shell/url/LXOpenURL.h"
#include "ui/controllers/ZKViewControllerAdditions.h"
#include "ui/look/ZKColorUtilities.h"
#include "ui/tabbar/ZKTabBar.h"
#include "ui/tabbar/ZKTabBarPresentation.h"

namespace {

// Names the pending reload in both the scheduling and the cancelling calls. They must match, or a
// new request would no longer replace the one before it.
constexpr const char* kPurchasedReloadSelector = "reloadData";

// Changes after which the list may differ, each always reloading.
constexpr const char* kPurchasedReloadNotifications[] = {
    LXTeleportDidMigrateAccountNotification, LXTeleportDidPurchase,  LXTeleportDidAddReview,
    LXTeleportDidRemoveReview,               LXTeleportDidSubscribe, LXTeleportDidUnsubscribe,
};

}  // namespace

// setUp stays out of the constructor because it takes strong and weak references to the screen,
// which need the shared pointer that make_shared sets up.
Ref<LXPurchasedViewController> LXPurchasedViewController::initWithNibName(LXPurchasedLibraryRequests requests) {
  auto screen = std::make_shared<LXPurchasedViewController>();
  screen->setUp(std::move(requests));
  return screen;
}

LXPurchasedViewController::~LXPurchasedViewController() {
  NSNotificationCenter::defaultCenter()->removeObserver(this);
  // The default constructor leaves purchasedView_ null until setUp, hence the check.
  if (purchasedView_) NSObjectCancelPreviousPerformRequests(purchasedView_.get(), kPurchasedReloadSelector);
}

void LXPurchasedViewController::setUp(LXPurchasedLibraryRequests requests) {
  zk_setHidesTabBarWhenPresented(*this, false);
  purchasedView_ = LXPurchasedView::create(CGRectZero, std::move(requests));
  // The screen owns the view, so the view refers back weakly; two strong references would keep
  // both alive.
  purchasedView_->setDelegate(Weak<LXPurchasedViewDelegate>(selfAs<LXPurchasedViewController>()));
  observeChanges();
}

void LXPurchasedViewController::viewDidLoad() {
  UIViewController::viewDidLoad();
  lx_setRequiresSignInAlert(*this, true);
  view()->setBackgroundColor(zk_lightBackgroundColor());
  view()->addSubview(purchasedView_);
  Weak<LXPurchasedViewController> weak = weakSelfAs<LXPurchasedViewController>();
  // A strong capture would tie the screen's life to a recognizer inside its own view. The state
  // check collapses the tab bar once per drag, at its start, and not at each movement.
  purchasedView_->webView()->scrollView()->panGestureRecognizer()->addTarget(
      selfAs<NSObject>(), "_didPanScrollView:", [weak](UIGestureRecognizer& pan) {
        auto self = weak.lock();
        if (!self || pan.state() != UIGestureRecognizerStateBegan) return;
        if (auto tabBar = zk_tabBar(*self)) tabBar->setCollapsed(true, true);
      });
}

void LXPurchasedViewController::observeChanges() {
  auto* center = NSNotificationCenter::defaultCenter().get();
  Weak<LXPurchasedViewController> weak = weakSelfAs<LXPurchasedViewController>();
  center->addObserver(
      this,
      [weak](const Ref<NSNotification>& note) {
        auto self = weak.lock();
        if (!self) return;
        // Another account's works must not stay on screen, whoever comes next.
        self->purchasedView_->clearData();
        // The list is already cleared here; a reload follows only for a session with a non-zero
        // userID. A missing object or one of another type casts to null and leaves the view
        // cleared.
        auto session = std::dynamic_pointer_cast<LXAPISession>(note->userObject(LXAppContextNewAPISessionUserInfoKey));
        if (session && session->userID() != 0) self->scheduleReload();
      },
      LXAppContextDidChangeAPISessionNotification);
  center->addObserver(
      this,
      [weak](const Ref<NSNotification>& note) {
        auto self = weak.lock();
        const Value* cancelled = note->userInfo().find(LXAppContextMigrationDidCancelUserInfoKey);
        // The flag must be present, numeric and false: 0 reloads, while 1 or a missing key does
        // nothing.
        if (self && cancelled && cancelled->isNumber() && !cancelled->asBool()) self->scheduleReload();
      },
      LXAppContextDidSignInNotification);
  for (const char* name : kPurchasedReloadNotifications)
    center->addObserver(
        this,
        [weak](const Ref<NSNotification>&) {
          if (auto self = weak.lock()) self->scheduleReload();
        },
        name);
}

void LXPurchasedViewController::scheduleReload() {
  // Three notifications in one turn schedule three times, but each cancels the request before it,
  // so reloadData runs once.
  NSObjectCancelPreviousPerformRequests(purchasedView_.get(), kPurchasedReloadSelector);
  Weak<LXPurchasedView> view = purchasedView_;
  NSObjectPerformSelectorAfterDelay(purchasedView_, kPurchasedReloadSelector, 0, [view] {
    if (auto purchased = view.lock()) purchased->reloadData();
  });
}

void LXPurchasedViewController::viewWillLayoutSubviews() {
  purchasedView_->setFrame(view()->bounds());
  UIViewController::viewWillLayoutSubviews();
}

void LXPurchasedViewController::viewWillAppear(bool animated) {
  UIViewController::viewWillAppear(animated);
  // Loads at the first appearance, and again at later ones while no session knows its total. A
  // ready list is kept, so coming back from a pushed screen fetches nothing here.
  if (!purchasedView_->isLoaded()) purchasedView_->reloadData();
}

Ref<NSObject> LXPurchasedViewController::objectValueForKey(const std::string& key) const {
  if (key == "purchasedView") return purchasedView_;
  return UIViewController::objectValueForKey(key);
}

void LXPurchasedViewController::pushNeighbour(const char* className) {
  auto screen = LXNeighbours::make<UIViewController>(className);
  if (!screen) {
    HVKLogger::sharedLogger()->logWithLevel(3, "%s: %s is not built into this app", kClassName, className);
    return;
  }
  // Without a root controller the new screen is dropped and nothing is pushed.
  if (auto root = lx_rootViewController(*this)) root->lx_pushViewController(screen);
}

// --- LXPurchasedViewDelegate

void LXPurchasedViewController::purchasedViewDidClickBackButton(LXPurchasedView&, UIButton&) { popOrDismiss(*this); }

void LXPurchasedViewController::purchasedViewDidClickOpenStoreButton(LXPurchasedView&, UIButton&) {
  if (auto root = lx_rootViewController(*this)) root->openStore();
}

void LXPurchasedViewController::purchasedViewDidClickModificationButton(LXPurchasedView&, UIButton&) {
  pushNeighbour(kEditClassName);
}

bool LXPurchasedViewController::purchasedViewSearchBarShouldBeginEditing(LXPurchasedView&, UISearchBar&) {
  pushNeighbour(kSearchClassName);
  // Refusing the edit keeps the keyboard away from this bar, since the pushed search screen takes
  // over.
  return false;
}

void LXPurchasedViewController::purchasedViewShouldOpenURL(LXPurchasedView&, const std::string& url,
                                                           UIWebViewNavigationType) {
  // Whatever the opener leaves is not loaded in the page either.
  zk_promptAndOpenURL(*UIApplication::sharedApplication(), url, selfAs<UIViewController>());
}

void LXLibraryRegisterNeighbours() {
  // The lambda supplies the default requests argument: initWithNibName takes a parameter, so its
  // address would not fit a factory called with none.
  LXNeighbours::registerClass(LXPurchasedViewController::kClassName,
                              [] { return LXPurchasedViewController::initWithNibName(); });
  LXNeighbours::registerClass(LXManageSubscriptionViewController::kClassName,
                              [] { return LXManageSubscriptionViewController::initWithNibName(); });
  LXNeighbours::registerClass(LXSubscriptionUpdateViewController::kClassName,
                              [] { return LXSubscriptionUpdateViewController::initWithNibName(); });
  LXNeighbours::registerClass(LXPurchasedSearchViewController::kClassName,
                              [] { return LXPurchasedSearchViewController::initWithNibName(); });
  LXNeighbours::registerClass(LXPurchasedEditViewController::kClassName,
                              [] { return LXPurchasedEditViewController::initWithNibName(); });
}
