/*
 * Runs the profile screen of one works: a web page with native read and share buttons floating
 * over it. setParams makes the manager; once the web view has built its content, the template is
 * loaded, the works is fetched and the reply is passed to the page as script, followed by the
 * widgets. The page calls back through action addresses, which are matched by path to methods that
 * report their outcome by script again. Notifications about the shelf, downloads, reviews, cart
 * and account are moved to the main queue and end in a script or a reload. Closures that outlive a
 * call mostly hold the screen weakly.
 */
#include "web/profile/LXWorksProfileViewController.h"

#include "app/LXAPISessionTeleport.h"
#include "app/LXAppContext.h"
#include "app/LXScreenTracking.h"
#include "app/LXUser.h"
#include "data/LXDownloadManager.h"
#include "data/LXDownloadOperation.h"
#include "data/LXLocalShelfItem.h"
#include "data/LXLocalShelfManager.h"
#include "data/LXWeixinWorks.h"
#include "data/LXWorks.h"
#include "foundation/ZKDeviceModel.h"
#include "foundation/ZKKVOController.h"
#include "foundation/ZKStringUtilities.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/net/NSJSONSerialization.h"
#include "platform/net/NSURL.h"
#include "platform/sqlite/DBDatabase.h"
#include "platform/uikit/UIAlertController.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIScreen.h"
#include "shell/root/LXRootViewController.h"
#include "ui/LXLocalizedString.h"
#include "ui/alerts/LXSimpleProgressHUD.h"
#include "ui/bars/LXBarView.h"
#include "ui/look/ZKUIInterface.h"
#include "ui/tabbar/ZKTabBarPresentation.h"
#include "ui/share/LXShareSheet.h"
#include "web/base/LXNumberValue.h"
#include "web/profile/LXWorksProfileActivityItemSource.h"
#include "web/profile/LXWorksProfileNeighbours.h"
#include "web/profile/LXWorksProfilePage.h"
#include "web/router/LXRoutePlaceholderViewController.h"
#include "web/router/LXRouteScreens.h"

namespace {

// Layout of the floating buttons.
constexpr double kProfileButtonHeight = 37;
// Slightly more than half the button height of 37 (18.5), which makes the ends fully round.
constexpr double kButtonCornerRadius = 19;
constexpr double kReadButtonGap = 6;  // below the page's header
// Measured from the right edge to the button's left edge: with a width of 37, 13 points stay free
// on its right.
constexpr double kShareButtonFromRight = 50;
constexpr double kShareButtonWidth = 37;
// At rest on the pad the read button spans the frame the profile is shown in,
// 13 points in from each side (274 wide in a 300-point sheet).
constexpr double kPadReadButtonInset = 13;
// The read button docks between the bar's left item and the share button.
constexpr double kDockedReadButtonGap = 6;
constexpr double kDockedReadButtonRightMargin = 62;
constexpr uint64_t kDockingTransformType = 1;  // both edges move in

constexpr ZKThemeStyle kHUDStyle = 1;

// A value that cannot be written as JSON becomes "null", which the page can still parse.
std::string jsonText(const Value& value) { return NSJSONSerialization::dataWithJSONObject(value).value_or("null"); }

bool isPad() { return DeviceProfile::current().isPad(); }

// Looked up at each use instead of being stored, because the context can change its session while
// the screen is open.
Ref<LXLocalShelfManager> currentShelfManager() { return LXAppContext::sharedContext()->shelfManager(); }

Ref<LXAPISession> currentSession() { return LXAppContext::sharedContext()->apiSession(); }

// The user's cart as the user's profile last told it: its count and update time.
std::pair<uint64_t, Value> currentCart() {
  Ref<LXUser> user = LXAppContext::sharedContext()->user();
  Ref<LXAPISession> session = currentSession();
  // Without a user or a session the pair still has definite values, so two such snapshots compare
  // as equal and cause no reload.
  return {user ? user->numberOfStoreCartItems : LXUser::kNotLoaded,
          session ? session->sessionObjectForKey("lastUpdateTimeForStoreCart").value_or(Value()) : Value()};
}

}  // namespace

Ref<LXWorksProfileViewController> LXWorksProfileViewController::create() {
  auto screen = std::make_shared<LXWorksProfileViewController>();
  // Observing needs weak references to the screen, and those exist only once a shared pointer owns
  // it, so this cannot be done in the constructor.
  screen->startObserving();
  return screen;
}

LXWorksProfileViewController::LXWorksProfileViewController() {
  // Pushed or presented, the profile keeps the menu button the other screens
  // show, so the store's tabs stay in reach.
  zk_setHidesTabBarWhenPresented(*this, false);
}

LXWorksProfileViewController::~LXWorksProfileViewController() {
  // Handlers already queued on the main queue hold weak references and find nothing after this, so
  // they do no harm.
  NSNotificationCenter::defaultCenter()->removeObserver(this);
  zk_cancelObservingAllObjects(this);
}

void LXWorksProfileViewController::startObserving() {
  // Both create() and loadView come here. Without the flag, a second pass would register the
  // handlers again and each post would be handled twice.
  if (observing_) return;
  observing_ = true;
  setLeftItem(LXBarViewControllerLeftItemDismiss);
  Weak<LXWorksProfileViewController> weak = selfAs<LXWorksProfileViewController>();
  // Posts may come from any thread; the page is touched on main only, later.
  auto onMain = [weak](std::function<void(LXWorksProfileViewController&, const Ref<NSNotification>&)> handler) {
    // The closure keeps the notification itself, so its user info can still be read when the main
    // queue gets to it after the post has returned.
    return [weak, handler](const Ref<NSNotification>& note) {
      DispatchQueue::main()->async([weak, handler, note] {
        if (auto self = weak.lock()) handler(*self, note);
      });
    };
  };
  auto center = NSNotificationCenter::defaultCenter();
  center->addObserver(this, onMain([](auto& self, const auto& note) {
                        // Flushes of other works are ignored; the id is compared on the main
                        // queue, when the handler runs.
                        if (note->userInfo()["worksID"].asUInt64() == self.worksID()) self.didFlushWorks();
                      }),
                      LXTeleportDidFlushWorksProfile);
  center->addObserver(this, onMain([](auto& self, const auto&) { self.reload(); }),
                      LXTeleportDidMigrateAccountNotification);
  center->addObserver(this, onMain([](auto& self, const auto& note) {
                        // The cast gives null for a missing entry or one of another type, and such
                        // a post is skipped. The start of a download carries its progress in the
                        // user info, the end carries it as the posting object.
                        auto progress = std::dynamic_pointer_cast<NSProgress>(note->userObject(LXDownloadProgressUserInfoKey));
                        if (progress) self.updateDownloadingProgress(progress);
                      }),
                      LXDownloadProgressDidBecomeActiveNotification);
  center->addObserver(this, onMain([](auto& self, const auto& note) {
                        auto progress = std::dynamic_pointer_cast<NSProgress>(note->object());
                        if (progress) self.stopObservingProgress(progress);
                      }),
                      LXDownloadProgressWillResignActiveNotification);
  // A new session can bring another shelf manager, so the shelf observers have to move over to it.
  center->addObserver(this, onMain([](auto& self, const auto&) { self.attachShelfManager(); }),
                      LXAppContextDidChangeAPISessionNotification);
  // A review written or deleted here or on the review screens changes the
  // section and its count as well.
  for (const char* name : {LXTeleportDidAddReviewComment, LXTeleportDidAddVoteNotification,
                           LXTeleportDidRemoveVoteNotification, LXTeleportDidAddReview, LXTeleportDidRemoveReview}) {
    center->addObserver(this, onMain([](auto& self, const auto&) { self.reloadReviews(); }), name);
  }
  // The cart changed elsewhere (the cart screen, another profile): the page
  // learns whether this works is in it from a fresh profile.
  center->addObserver(this, onMain([](auto& self, const auto&) { self.cartDidChange(); }),
                      LXUserNumberOfStoreCartItemsDidUpdateNotification);
  // The starting point for cartDidChange: without it, the first announcement would count as a
  // change even if the cart were the same.
  cartSeen_ = currentCart();
  attachShelfManager();
}

void LXWorksProfileViewController::attachShelfManager() {
  auto shelf = currentShelfManager();
  auto previous = shelfManager_.lock();
  // The same living manager keeps its observers. If the old one is gone or there is none now, the
  // code goes on to clear what was registered.
  if (shelf == previous && shelf) return;
  auto center = NSNotificationCenter::defaultCenter();
  // Shelf handlers are registered under their own observer object, so this removes them and leaves
  // those registered under `this` in place.
  center->removeObserver(&shelfObserver_);
  shelfManager_ = shelf;
  if (!shelf) return;
  Weak<LXWorksProfileViewController> weak = selfAs<LXWorksProfileViewController>();
  // The ids are read from the rows on the posting thread, and only these plain values cross to the
  // main queue. A post without rows gives an empty list, which later produces no script.
  auto changed = [weak](const Ref<NSNotification>& note) {
    std::vector<Value> ids;
    auto rows = std::dynamic_pointer_cast<DBRowSet>(note->userObject(LXLocalShelfManagerItemsSetUserInfoKey));
    if (rows)
      for (const auto& item : rows->rowsAs<LXLocalShelfItem>()) ids.push_back(lx_numberValue(item->publicationID()));
    DispatchQueue::main()->async([weak, ids] {
      if (auto self = weak.lock()) self->updateStatesForPublicationsWithIDs(ids);
    });
  };
  for (const char* name : {LXLocalShelfManagerDidAddItemsNotification, LXLocalShelfManagerDidRemoveItemsNotification,
                           LXLocalShelfManagerDidUpdateItemsNotification}) {
    // Tied to this manager, so posts of any other shelf are not heard.
    center->addObserver(&shelfObserver_, changed, name, shelf.get());
  }
}

void LXWorksProfileViewController::setParams(const Ref<LXRouteQueryDictionary>& params) {
  uint64_t worksID = 0, columnID = 0;
  auto scan = [&](const char* key, uint64_t* out) {
    // Route values may be numbers or strings of digits. Any other kind, like a missing key or
    // missing params, leaves the id at 0.
    const Value& value = params ? params->objectForKey(key) : nullValue();
    if (value.isNumber()) *out = value.asUInt64();
    else if (const std::string* text = value.stringIf()) zk_scanUnsignedIntegerValue(*text, out);
  };
  scan("worksID", &worksID);
  scan("columnID", &columnID);
  // The works id wins when both are given. With a column alone, worksID() stays 0 until the
  // manager has looked it up, so code that compares or sends the id must expect 0.
  if (worksID != 0) {
    manager_ = LXWorksProfileManager::initWithWorksID(worksID);
    lx_updateTrackingInfo(*this, Value::dictionary({{"works", lx_numberValue(worksID)}}));
  } else {
    manager_ = LXWorksProfileManager::initWithColumnID(columnID);
    lx_updateTrackingInfo(*this, Value::dictionary({{"column", lx_numberValue(columnID)}}));
  }
}

bool LXWorksProfileViewController::lx_isEqualToViewController(const UIViewController& other) const {
  auto profile = dynamic_cast<const LXWorksProfileViewController*>(&other);
  // Two screens count as equal by works id alone, whatever title or state they show; a controller
  // of another class is not equal.
  return profile && profile->worksID() == worksID();
}

void LXWorksProfileViewController::loadView() {
  LXWebViewController::loadView();
  startObserving();
  readButton_ = LXIconButton::create();
  readButton_->layer()->setCornerRadius(kButtonCornerRadius);
  readButton_->setIconMode(LXIconButtonIconModeCentered);
  readButton_->setIconInsets(UIEdgeInsets{0, 0, 0, 10});
  readButton_->setTitleFont(UIFont::systemFontOfSize(15));
  readButton_->setTitle(lx_localizedString("Read"), UIControlStateNormal);
  readButton_->setTitleColor(zk_whiteColor(), UIControlStateNormal);
  readButton_->setBackgroundColor(zk_greenColor());
  recommendButton_ = LXIconButton::create();
  recommendButton_->layer()->setCornerRadius(kButtonCornerRadius);
  recommendButton_->setIconMode(LXIconButtonIconModeCentered);
  // One pixel of the screen: at a scale of 2 this is 0.5 points.
  recommendButton_->layer()->setBorderWidth(1.0 / UIScreen::mainScreen()->scale());
  recommendButton_->layer()->setBorderColor(zk_lightGrayColor()->CGColor());
  recommendButton_->setBackgroundColor(zk_whiteColor()->colorWithAlphaComponent(0.95));
  recommendButton_->setTitle(lx_localizedString("Share"), UIControlStateNormal);
  recommendButton_->setTitleColor(zk_blueColor(), UIControlStateNormal);
  recommendButton_->setTitleFont(UIFont::systemFontOfSize(12));
  Weak<LXWorksProfileViewController> weak = selfAs<LXWorksProfileViewController>();
  // The screen owns the button, so a strong reference in its action would keep both alive.
  readButton_->addTarget(readButton_, "lx_read", UIControlEventTouchUpInside, [weak](UIResponder&, NSObject*, UIEvent*) {
    if (auto self = weak.lock()) self->read();
  });
  recommendButton_->addTarget(recommendButton_, "lx_recommend", UIControlEventTouchUpInside,
                              [weak](UIResponder&, NSObject*, UIEvent*) {
                                if (auto self = weak.lock()) self->recommend();
                              });
  // The buttons stay hidden until the page is about to show and, for the read button, its header
  // height is known.
  readButton_->setHidden(true);
  recommendButton_->setHidden(true);
  view()->addSubview(readButton_);
  view()->addSubview(recommendButton_);
}

void LXWorksProfileViewController::viewDidLayoutSubviews() {
  LXWebViewController::viewDidLayoutSubviews();
  layoutButtons();
}

void LXWorksProfileViewController::layoutButtons() {
  // Layout can come before loadView has made the buttons.
  if (!readButton_) return;
  // The bar's left item is converted to the screen's coordinates, because both buttons align with
  // it; without an item the zero rectangle is used.
  CGRect left = leftItemView() ? leftItemView()->convertRectToView(leftItemView()->bounds(), view().get()) : CGRectZero;
  // Both kinds of device keep the share button at the right of the frame the
  // profile is shown in, a sheet or the whole screen.
  double width = view()->bounds().size.width;
  recommendButton_->setFrame({width - kShareButtonFromRight, left.origin.y, kShareButtonWidth, kProfileButtonHeight});
  // A negative value means the header has not been measured. The share button has its frame by
  // now, but the read button has no place to go yet.
  if (readButtonY_ < 0) return;
  configureToolbarController();
}

void LXWorksProfileViewController::configureToolbarController() {
  Ref<UIScrollView> scrollView = webView() ? webView()->scrollView() : nullptr;
  if (!scrollView) return;
  CGRect left = leftItemView() ? leftItemView()->convertRectToView(leftItemView()->bounds(), view().get()) : CGRectZero;
  const CGRect bounds = view()->bounds();
  // Both devices dock it in the bar once the header scrolls away, so that it
  // never rests over the page's text.
  const double side = isPad() ? kPadReadButtonInset : barInsets().left;
  // The docked frame. In a view 320 wide whose left item ends at 50, it starts at 56 and is 320 -
  // 62 - 50 = 208 wide, so it ends at 264, 6 points before the share button at 270.
  const CGRect top{CGRectGetMaxX(left) + kDockedReadButtonGap, CGRectGetMinY(left),
                   bounds.size.width - kDockedReadButtonRightMargin - CGRectGetMaxX(left), kProfileButtonHeight};
  // The resting frame gives the side and width, 13 points in on the pad and the bar's inset
  // elsewhere. The header's height is not part of it and is handed over with setInitialY.
  const CGRect bottom{side, CGRectGetMaxY(bounds), bounds.size.width - 2 * side, kProfileButtonHeight};
  // The frames follow the bar and the width, so each layout makes the
  // controller anew; the header's place carries over.
  toolbarController_ = std::make_shared<LXScrollableToolbarController>(scrollView, readButton_, top, bottom,
                                                                        CGRectGetMaxY(left) + kDockedReadButtonGap);
  toolbarController_->setTransformBlock(LXScrollableToolbarController::transformBlockWithType(kDockingTransformType));
  // The insets pad the page itself, so the header's height is already the
  // button's place on screen while the page rests, not one below the insets.
  toolbarController_->setInitialY(readButtonY_);
  // Comes last, so the frame is computed with the transform and the starting height already set.
  toolbarController_->updateToolbarFrame();
}

void LXWorksProfileViewController::viewWillAppear(bool animated) {
  LXWebViewController::viewWillAppear(animated);
  // NSUserActivity exists from this system version on; before it, userActivity_ stays null and the
  // later uses check for that.
  if (!zk_isSystemVersionAtLeast("8.0")) return;
  // The view can be about to appear twice without disappearing, as when a swipe back is cancelled,
  // so an earlier activity is ended before a new one replaces it.
  if (userActivity_) userActivity_->invalidate();
  userActivity_ = NSUserActivity::create(NSBundle::mainBundle()->bundleIdentifier() + ".activity-browsing-profile");
  userActivity_->setUserInfo(Value::dictionary({{"publicationID", lx_numberValue(worksID())}}));
  userActivity_->setWebpageURL(LXWorks::storeWebURLWithPath("/ebook/" + std::to_string(worksID()) + "/"));
  // Back on a profile already loaded, the activity names the works at once.
  if (!publicationTitle_.empty()) userActivity_->setTitle(publicationTitle_);
  // Made current after its user info, address and any known title are filled in, so it is not
  // offered half empty.
  userActivity_->becomeCurrent();
}

void LXWorksProfileViewController::viewDidDisappear(bool animated) {
  LXWebViewController::viewDidDisappear(animated);
  if (!userActivity_) return;
  userActivity_->invalidate();
  userActivity_ = nullptr;
}

void LXWorksProfileViewController::updateAppearance() {
  LXWebViewController::updateAppearance();
  bar()->setBackgroundColor(UIColor::clearColor());
  // On the phone the page scrolls under the status bar once it is in; the
  // strip keeps the time readable over it.
  const bool loading = !webView() || webView()->isLoading();
  // While the page loads, or on the pad, the strip is clear. lx_webViewDidFinishLoad calls this
  // method again, and that is when the phone gets its white strip.
  bar()->setStatusBarBackgroundColor(isPad() || loading ? UIColor::clearColor()
                                                        : zk_whiteColor()->colorWithAlphaComponent(0.95));
  if (webView()) webView()->setBackgroundColor(zk_whiteColor());
}

void LXWorksProfileViewController::evaluate(const std::string& script) {
  // Recorded even when there is no web view to run the script, so the list shows what was asked
  // for, not what was carried out.
  evaluatedScripts_.push_back(script);
  if (webView()) webView()->eval(script);
}

void LXWorksProfileViewController::lx_webViewDidReloadContentViews(LXWebView& web) {
  LXWebViewController::lx_webViewDidReloadContentViews(web);
  // The spinner must outlast the template, which is empty until the works arrives. loadMetaData
  // dismisses it, or the error view takes over.
  web.setDismissLoadingViewAutomatically(false);
  web.defaultErrorView()->setDelegate(Weak<LXWebErrorViewDelegate>(selfAs<LXWorksProfileViewController>()));
  // Only the template pages get "qor_app"; the directory is taken as written.
  if (auto inner = web.uiWebView()) {
    std::string root = templateRootPath();
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    // The loop above strips trailing slashes, so "/a/b//" becomes "/a/b", while a lone "/" is
    // kept. The directory is set before the template loads, so it already applies to that page.
    inner->setTrustedDirectory(root);
  }
  web.loadTemplateWithResource("profile");
  // This callback runs each time the content is built, so a page rebuilt after its resources were
  // released gets its works again.
  reload();
}

void LXWorksProfileViewController::reload() {
  // Cart, account and flush events can arrive before the view or the manager exists.
  if (!webView() || !manager_) return;
  // The spinner takes the place of an error the page showed before.
  webView()->dismissErrorView();
  webView()->showLoadingView();
  // Both buttons come back through lx_webViewWillShowContentView; after a failed load they remain
  // hidden.
  readButton_->setHidden(true);
  recommendButton_->setHidden(true);
  Weak<LXWorksProfileViewController> weak = selfAs<LXWorksProfileViewController>();
  manager_->loadWorksMetaWithCompletion([weak](const Value& reply) {
    auto self = weak.lock();
    // The view can have gone while the request was under way, and the steps below use it without
    // checking.
    if (!self || !self->webView()) return;
    // Null is the manager's sign for a failure; the widgets are then not requested.
    if (reply.isNull()) {
      self->webView()->showErrorView();
      return;
    }
    // The order matters: the first call draws the sections that the widgets fill, and the agent
    // request uses the agent id of the works just loaded.
    self->loadMetaData(reply);
    self->loadWorksWidgets();
  });
}

void LXWorksProfileViewController::loadMetaData(const Value& reply) {
  // Both values are cleared first, so a reply without a model or without "toc" does not leave the
  // title or chapters of an earlier load behind.
  publicationTitle_.clear();
  tableOfContents_ = Value();
  if (manager_->works()) publicationTitle_ = manager_->works()->title;
  if (userActivity_) {
    userActivity_->setTitle(publicationTitle_);
    userActivity_->setNeedsSave(true);
  }
  if (const Value* toc = reply.find("toc")) tableOfContents_ = *toc;
  // The bridge object is set before the page script runs, so the page can already call it while
  // drawing its sections.
  if (JSContext* context = webView()->javaScriptContext()) context->setObject("qor_app", LXWorksProfileBridgeFunctions());
  evaluate(LXWorksProfilePageScript(*router(), worksID(), publicationTitle_, jsonText(reply)));
  // The download state follows renderSections, because the page has nothing to mark before its
  // sections are drawn.
  updateStatesForPublicationsWithIDs({lx_numberValue(worksID())});
  webView()->dismissLoadingView();
}

void LXWorksProfileViewController::loadWorksWidgets() {
  Weak<LXWorksProfileViewController> weak = selfAs<LXWorksProfileViewController>();
  auto render = [weak](const char* function) {
    return [weak, function](const Value& reply) {
      // The JSON is placed inside a single-quoted script literal and must be escaped, or a quote
      // in a review would end the literal early. The function name is a pointer to a string
      // literal, so it stays valid until the reply comes.
      if (auto self = weak.lock())
        self->evaluate(std::string(function) + "('" + stringAsJSONParameter(jsonText(reply)) + "')");
    };
  };
  // The four replies may come in any order, and one that fails leaves its section undrawn without
  // touching the others.
  manager_->loadReviewsWithCompletion(render("renderReviewSection"));
  manager_->loadAgentInfoWithCompletion(render("renderAuthorSection"));
  manager_->loadSimilarWorksWithCompletion(render("renderFavSection"));
  manager_->loadTagsWithCompletion(render("renderTagSection"));
}

void LXWorksProfileViewController::reloadReviews() {
  if (!manager_) return;
  Weak<LXWorksProfileViewController> weak = selfAs<LXWorksProfileViewController>();
  // This shares the request counter with the first review load. If both are under way, only the
  // later one reaches the page, so a new review is not painted over by the older list.
  manager_->loadReviewsWithCompletion([weak](const Value& reply) {
    if (auto self = weak.lock()) self->evaluate("renderReviewSection('" + stringAsJSONParameter(jsonText(reply)) + "');");
  });
}

void LXWorksProfileViewController::didFlushWorks() {
  // Without a web view there is nothing outdated on show, and the page will load when it is built.
  if (!webView()) return;
  // Either way the page loads again when its inner view is built again. A
  // phone's profile on screen keeps its page: the action that flushed it has
  // told the page already.
  if (isPad()) webView()->lx_forcedRefresh();
  else webView()->releaseResources();
}

void LXWorksProfileViewController::lx_webViewDidFinishLoad(LXWebView&) { updateAppearance(); }

void LXWorksProfileViewController::lx_webViewWillReleaseResources(LXWebView&) {
  // The controller was made for the scroll view of the content now being released, so it must go
  // with it.
  toolbarController_ = nullptr;
  // Back to "not measured": layouts before the next page is shown then leave the read button alone
  // instead of using the old header height.
  readButtonY_ = -1;
  readButton_->setHidden(true);
  recommendButton_->setHidden(true);
}

void LXWorksProfileViewController::lx_webViewWillShowContentView(LXWebView& web, double duration) {
  if (web.isShowingErrorView()) return;
  auto works = manager_ ? manager_->works() : nullptr;
  // With isOnPre set, the share button appears alone and the header is not measured. read()
  // refuses such a works as well, which covers the page's own read link.
  if (works && works->isOnPre) {
    recommendButton_->setHidden(false);
    return;
  }
  Weak<LXWorksProfileViewController> weak = selfAs<LXWorksProfileViewController>();
  // The answer comes later through a callback, so the screen is checked again before the buttons
  // are touched.
  web.eval("getHeaderHeight()", [weak, duration](const std::optional<std::string>& result) {
    auto self = weak.lock();
    if (!self) return;
    // No result, or one that is not a number, counts as 0. A header of "180" puts the button at
    // 186, a missing one at 6.
    double height = 0;
    if (result) height = std::atof(result->c_str());
    self->showReadButtonWithHeaderHeight(height + kReadButtonGap);
    // Made transparent after being placed and before the animation starts, so the buttons fade in
    // at their final position.
    self->readButton_->setAlpha(0);
    self->recommendButton_->setAlpha(0);
    // The screen is held strongly here, which lasts just as long as the animation needs it.
    UIView::animateWithDuration(duration, [self] {
      self->readButton_->setAlpha(1);
      self->recommendButton_->setAlpha(1);
    });
  });
}

void LXWorksProfileViewController::lx_webViewScrollViewWillBeginDragging(LXWebView&, UIScrollView&) {
  if (Ref<ZKTabBar> bar = zk_tabBar(*this)) bar->setCollapsed(true, true);
}

void LXWorksProfileViewController::lx_webViewScrollViewDidScroll(LXWebView& web, UIScrollView& scrollView) {
  // The docking follows the scroll position, so the frame is updated on each scroll event, on both
  // kinds of device.
  if (toolbarController_) toolbarController_->updateToolbarFrame();
  if (isPad()) return;
  // Past the page's top the light background shows below its sections.
  web.setBackgroundColor(scrollView.contentOffset().y > 0 ? zk_lightBackgroundColor() : zk_whiteColor());
}

void LXWorksProfileViewController::lx_webViewScrollViewDidEndDragging(LXWebView&, UIScrollView&, bool willDecelerate) {
  // If the page is still gliding, settling waits for lx_webViewScrollViewDidEndDecelerating; doing
  // it here would move the button while the scroll goes on.
  if (toolbarController_ && !willDecelerate) toolbarController_->stabilizeToolbarFrame();
}

void LXWorksProfileViewController::lx_webViewScrollViewDidEndDecelerating(LXWebView&, UIScrollView&) {
  if (toolbarController_) toolbarController_->stabilizeToolbarFrame();
}

void LXWorksProfileViewController::showReadButtonWithHeaderHeight(double y) {
  // The page may have started loading again since its header was asked for. That height would be
  // stale, so the buttons stay hidden.
  if (!webView() || webView()->isLoading()) return;
  readButtonY_ = y;
  readButton_->setHidden(false);
  recommendButton_->setHidden(false);
  // With readButtonY_ no longer negative, this call gets past the early return and builds the
  // toolbar controller.
  layoutButtons();
}

// --- Download state

void LXWorksProfileViewController::updateStatesForPublicationsWithIDs(const std::vector<Value>& ids) {
  // The status calls are gathered into one script and run once at the end.
  std::string script;
  auto shelf = shelfManager_.lock();
  for (const Value& value : ids) {
    auto id = LXWorksProfilePublicationID(value);
    // Shelf posts name any works, so others are skipped. The test for 0 matters for a column not
    // yet resolved, whose own id is 0 and would match.
    if (!id || *id != worksID() || *id == 0) continue;
    auto item = shelf ? shelf->itemWithPublicationID(*id) : nullptr;
    // Stays empty when the works is not on the shelf or there is no shelf, which the page is told
    // as "download".
    std::optional<uint64_t> state;
    if (item) state = item->state();
    script += "changeDownloadStatus('" + LXWorksProfileDownloadStatusWord(state) + "');";
    auto downloads = LXAppContext::sharedContext()->downloadManager();
    if (auto progress = downloads ? downloads->downloadingProgressWithWorksID(*id) : nullptr) {
      Weak<LXWorksProfileViewController> weak = selfAs<LXWorksProfileViewController>();
      // Queued so that it runs after the status script below: the page first switches to its
      // downloading state and then receives the percentage.
      DispatchQueue::main()->async([weak, progress] {
        if (auto self = weak.lock()) self->updateDownloadingProgress(progress);
      });
    }
  }
  if (!script.empty()) evaluate(script);
}

void LXWorksProfileViewController::updateDownloadingProgress(const Ref<NSProgress>& progress) {
  if (!progress) return;
  // A progress can be announced more than once, but insert succeeds only the first time, so it
  // gets a single observer.
  if (observedProgresses_.insert(progress).second) {
    Weak<LXWorksProfileViewController> weak = selfAs<LXWorksProfileViewController>();
    Weak<NSProgress> weakProgress = progress;
    // Progress changes on the download's threads; the page hears of them on main, later.
    zk_observeObject(this, progress.get(), std::vector<std::string>{"indeterminate", "fractionCompleted"},
                     NSKeyValueObservingOptionNew,
                     ZKKVOBlock([weak, weakProgress](NSObject*, NSObject*, const std::string&, const NSKeyValueChangeRecord&) {
                       DispatchQueue::main()->async([weak, weakProgress] {
                         auto self = weak.lock();
                         // A change may still be queued when observing stops. Checking that the
                         // progress is still in the set drops such late reports.
                         auto progress = weakProgress.lock();
                         if (self && progress && self->observedProgresses_.count(progress))
                           self->reportProgress(*progress);
                       });
                     }));
  }
  // Reported at once as well, so a page opened in the middle of a download shows the present value
  // without waiting for the next change.
  reportProgress(*progress);
}

void LXWorksProfileViewController::reportProgress(const NSProgress& progress) {
  Value info = progress.userInfo();
  const Value& owner = info[LXDownloadProgressWorksIDUserInfoKey];
  // Downloads of other works are observed too, since their notifications are not filtered; their
  // reports end here.
  if (!owner.isNumber() || owner.asUInt64() != worksID()) return;
  uint64_t percent = LXWorksProfileProgressPercent(progress.isIndeterminate(), progress.fractionCompleted());
  // A progress at a fraction of 0.5 sends "updateDownloadProgress(50);".
  evaluate("updateDownloadProgress(" + std::to_string(percent) + ");");
}

void LXWorksProfileViewController::stopObservingProgress(const Ref<NSProgress>& progress) {
  // Nothing was erased if this progress was not being observed, and then there is no observer to
  // cancel.
  if (!observedProgresses_.erase(progress)) return;
  zk_cancelObservingObject(this, progress.get());
}

// --- Actions

void LXWorksProfileViewController::handleWebViewActionWithURL(const Ref<NSURL>& url) {
  // The keys are the paths that LXWorksProfilePageScript puts into the page's addresses. A path
  // without an entry is ignored, so a new action needs both places.
  static const std::map<std::string, void (LXWorksProfileViewController::*)()> kActions = {
      {"/subscribe", &LXWorksProfileViewController::subscribe},
      {"/unsubscribe", &LXWorksProfileViewController::unsubscribe},
      {"/read", &LXWorksProfileViewController::read},
      {"/purchase", &LXWorksProfileViewController::purchase},
      {"/note", &LXWorksProfileViewController::notes},
      {"/download", &LXWorksProfileViewController::download},
      {"/chapter_list", &LXWorksProfileViewController::chapterList},
      {"/add_reminder", &LXWorksProfileViewController::addReminder},
      {"/remove_reminder", &LXWorksProfileViewController::removeReminder},
      {"/add_to_cart", &LXWorksProfileViewController::addToCart},
      {"/remove_from_cart", &LXWorksProfileViewController::removeFromCart},
  };
  if (!url) return;
  auto found = kActions.find(url->path());
  if (found != kActions.end()) (this->*found->second)();
}

bool LXWorksProfileViewController::promptAndOpenURL(const Ref<NSURL>& url) {
  // A gift is bought with an account: the page's gift entry offers the
  // sign-in first and opens the gift note after it.
  if (!url || url->scheme() != "qor" || url->host() != "modal" || url->path() != "/gift-note")
    return LXWebViewController::promptAndOpenURL(url);
  Weak<LXWorksProfileViewController> weak = selfAs<LXWorksProfileViewController>();
  LXSignInOffer::shared()->detectUserType(*this, lx_localizedString("Give as a Gift"), [weak, url] {
    // The base class's version is named on purpose: a plain call would come back to this override
    // and offer the sign-in again.
    if (auto self = weak.lock()) self->LXWebViewController::promptAndOpenURL(url);
  });
  // The address counts as handled now, although the gift note opens later, once the sign-in offer
  // runs the action.
  return true;
}

void LXWorksProfileViewController::present(const Ref<UIViewController>& controller) {
  if (!controller) return;
  // Recorded before either way of presenting, so the list holds the class names in the order asked
  // for.
  presented_.push_back(lx_routeScreenClassName(*controller));
  // The root controller presents when there is one; otherwise the screen does it itself.
  if (auto root = lx_rootViewController(*this)) {
    root->lx_presentViewController(controller, true);
    return;
  }
  presentViewController(controller, true);
}

void LXWorksProfileViewController::alert(const std::string& title, const std::string& message,
                                         const std::string& confirm, std::function<void()> confirmed,
                                         const std::string& cancel, std::function<void()> cancelled) {
  // Both callbacks are called without a test, so callers must pass a function for each button, an
  // empty one if there is nothing to do.
  auto alert = UIAlertController::alertControllerWithTitle(title, message, UIAlertControllerStyleAlert);
  alert->addAction(UIAlertAction::actionWithTitle(confirm, UIAlertActionStyleDefault,
                                                  [confirmed](UIAlertAction&) { confirmed(); }));
  alert->addAction(UIAlertAction::actionWithTitle(cancel, UIAlertActionStyleCancel,
                                                  [cancelled](UIAlertAction&) { cancelled(); }));
  presentViewController(alert, true);
}

void LXWorksProfileViewController::hudSuccess(const std::string& status) {
  hudMessages_.push_back("success: " + status);
  LXSimpleProgressHUD::showSuccessWithStatus(status, kHUDStyle);
}

void LXWorksProfileViewController::hudError(const std::string& status) {
  hudMessages_.push_back("error: " + status);
  LXSimpleProgressHUD::showErrorWithStatus(status, kHUDStyle);
}

void LXWorksProfileViewController::read() {
  auto works = manager_ ? manager_->works() : nullptr;
  if (works && works->isOnPre) return;
  // A route that gives no screen ends quietly, because present() ignores null.
  present(router()->match("/reader/", Value::dictionary({{"worksID", lx_numberValue(worksID())}})));
}

void LXWorksProfileViewController::notes() {
  auto downloads = LXAppContext::sharedContext()->downloadManager();
  // Tested before the shelf state, so a download in progress gives its own message instead of the
  // offer to download.
  if (downloads && downloads->isDownloadingWorksWithID(worksID())) {
    hudError(lx_localizedString("Note list is not available during downloading"));
    return;
  }
  auto shelf = shelfManager_.lock();
  auto item = shelf ? shelf->itemWithPublicationID(worksID()) : nullptr;
  if (item && item->state() == LXLocalShelfItemStateDownloaded) {
    Ref<UIViewController> screen = router()->match("/notes/", Value::dictionary({{"worksID", lx_numberValue(worksID())}}));
    // The route may give a screen that is not an LXNotesScreen, and then there is no handler to
    // set and the screen is simply presented.
    if (auto* notes = dynamic_cast<LXNotesScreen*>(screen.get())) notes->setDidSelectExternalLocation(readerOpener());
    present(screen);
    return;
  }
  Weak<LXWorksProfileViewController> weak = selfAs<LXWorksProfileViewController>();
  alert(lx_localizedString("Need download"), lx_localizedString("Download now?"), lx_localizedString("Download now"),
        [weak] {
          auto self = weak.lock();
          // The shelf is looked up again when the button is tapped, since it may have been
          // replaced or released while the alert was open.
          auto shelf = self ? self->shelfManager_.lock() : nullptr;
          if (!shelf) return;
          self->addToShelf(*shelf);
          self->hudSuccess(lx_localizedString("Download Started"));
        },
        lx_localizedString("Cancel"), [] {});
}

// A note chosen in the notes screen closes it and opens the reader there.
LXNotesScreen::ExternalLocationHandler LXWorksProfileViewController::readerOpener() {
  Weak<LXWorksProfileViewController> weak = selfAs<LXWorksProfileViewController>();
  // Copied when the notes open, so the reader is asked for the works those notes belong to.
  const uint64_t works = worksID();
  return [weak, works](const LXReaderExternalLocation& location, const Value& annotation) {
    auto self = weak.lock();
    if (!self) return;
    Ref<UIViewController> reader = self->router()->match("/reader/", LXNotesReaderRouteParams(works, location, annotation));
    // The reader is made before anything is closed: if there is none, the notes stay on screen.
    if (!reader) return;
    Ref<UIViewController> presenter = lx_rootViewController(*self);
    if (!presenter) presenter = self;
    // Presenting waits for the dismissal to finish, because UIKit does not present from a
    // controller that is still closing another.
    presenter->dismissViewControllerAnimated(true, [weak, reader] {
      if (auto self = weak.lock()) self->present(reader);
    });
  };
}

void LXWorksProfileViewController::purchase() {
  auto works = manager_ ? manager_->works() : nullptr;
  if (!works || !works->currentPrice()) {
    // A profile without a price is stale: fetch it again.
    hudError(lx_localizedString("Network failure"));
    // The cached profile has to go before reload(), or the same reply without a price would answer
    // again.
    if (auto session = currentSession()) Teleport::flushWorksProfileCacheWithID(session, worksID());
    reload();
    return;
  }
  Weak<LXWorksProfileViewController> weak = selfAs<LXWorksProfileViewController>();
  // The sheet keeps a weak reference, so a purchase that ends after this screen has gone changes
  // nothing here.
  present(LXPurchaseSheetMaker::shared()->purchaseSheet(worksID(), [weak] {
    if (auto self = weak.lock()) self->purchaseViewControllerDidFinish();
  }));
}

std::pair<Teleport::Success, Teleport::Failure> LXWorksProfileViewController::answers(std::string done,
                                                                                      std::string doneScript,
                                                                                      std::string failed,
                                                                                      std::string failScript) {
  // The two closures copy their texts and scripts and hold the screen weakly. Whichever runs shows
  // a message and then tells the page, and neither does anything once the screen is gone.
  Weak<LXWorksProfileViewController> weak = selfAs<LXWorksProfileViewController>();
  Teleport::Success success = [weak, done, doneScript](const Ref<LXAPITask>&, const Ref<NSHTTPURLResponse>&,
                                                       const Value&) {
    if (auto self = weak.lock()) {
      self->hudSuccess(done);
      self->evaluate(doneScript);
    }
  };
  Teleport::Failure failure = [weak, failed, failScript](const Ref<LXAPITask>&, const Ref<NSError>&,
                                                         const Ref<NSHTTPURLResponse>&, const Value&) {
    if (auto self = weak.lock()) {
      self->hudError(failed);
      self->evaluate(failScript);
    }
  };
  return {success, failure};
}

void LXWorksProfileViewController::subscribe() {
  Weak<LXWorksProfileViewController> weak = selfAs<LXWorksProfileViewController>();
  LXSignInOffer::shared()->detectUserType(*this, lx_localizedString("Subscribe"), [weak] {
    auto self = weak.lock();
    // Read inside the action, because signing in can replace the session.
    auto session = currentSession();
    if (!self) return;
    auto [ok, no] = self->answers(lx_localizedString("Subscribe successfully"), "subscribeDone()", lx_localizedString("Failed to subscribe"), "subscribeFail()");
    // Without a session the failure closure is called directly, so the page still receives
    // "subscribeFail()" and is not left waiting.
    if (!session) return no(nullptr, nullptr, nullptr, Value());
    Teleport::subscribeWorksWithID(session, self->worksID(), ok, no);
  });
}

void LXWorksProfileViewController::unsubscribe() {
  Weak<LXWorksProfileViewController> weak = selfAs<LXWorksProfileViewController>();
  alert(lx_localizedString("Cancel subscription?"), lx_localizedString("You will not receive notificaton any further"), lx_localizedString("Unsubscribe"),
        [weak] {
          auto self = weak.lock();
          auto session = currentSession();
          if (!self) return;
          // Both directions use the same page functions: a successful unsubscribe also runs
          // "subscribeDone()", and the page must know which change it had asked for.
          auto [ok, no] =
              self->answers(lx_localizedString("Unsubscribe successfully"), "subscribeDone()", lx_localizedString("Failed to unsubscribe"), "subscribeFail()");
          if (!session) return no(nullptr, nullptr, nullptr, Value());
          Teleport::unsubscribeWorksWithID(session, self->worksID(), ok, no);
        },
        lx_localizedString("Keep subscription"),
        [weak] {
          // Backing out sends the failure script, since the page has already asked for the change
          // and needs an end to it; no message is shown.
          if (auto self = weak.lock()) self->evaluate("subscribeFail()");
        });
}

void LXWorksProfileViewController::addReminder() {
  Weak<LXWorksProfileViewController> weak = selfAs<LXWorksProfileViewController>();
  LXSignInOffer::shared()->detectUserType(*this, lx_localizedString("Add Reminder"), [weak] {
    auto self = weak.lock();
    auto session = currentSession();
    if (!self) return;
    // Same pattern as subscribe(), with the reminder's own pair of page functions.
    auto [ok, no] =
        self->answers(lx_localizedString("Add reminder successfully."), "reminderDone();", lx_localizedString("Failed to add reminder."), "reminderFail();");
    if (!session) return no(nullptr, nullptr, nullptr, Value());
    Teleport::addReminderForWorksWithID(session, self->worksID(), ok, no);
  });
}

void LXWorksProfileViewController::removeReminder() {
  Weak<LXWorksProfileViewController> weak = selfAs<LXWorksProfileViewController>();
  alert(lx_localizedString("Do you want to remove reminder?"),
        lx_localizedString("Your will not receive notification once this publication has been made available."), lx_localizedString("Remove Reminder"),
        [weak] {
          auto self = weak.lock();
          auto session = currentSession();
          if (!self) return;
          // As with subscriptions, removing ends in the same "reminderDone();" as adding.
          auto [ok, no] = self->answers(lx_localizedString("Remove reminder successfully."), "reminderDone();",
                                        lx_localizedString("Failed to remove reminder."), "reminderFail();");
          if (!session) return no(nullptr, nullptr, nullptr, Value());
          Teleport::removeReminderForWorksWithID(session, self->worksID(), ok, no);
        },
        lx_localizedString("Keep Reminder"),
        [weak] {
          // Keeping the reminder counts as a failed removal for the page, so it can go back to its
          // earlier state.
          if (auto self = weak.lock()) self->evaluate("reminderFail();");
        });
}

void LXWorksProfileViewController::cartAnswered(const std::optional<std::string>& error, const std::string& done) {
  // On an error the cached profile is left alone, because the cart did not change.
  if (error) {
    hudError(*error);
    evaluate("addingCartFail();");
    return;
  }
  // The cached profile still says where the works was: the next visit asks anew.
  if (auto session = currentSession()) Teleport::flushWorksProfileCacheWithID(session, worksID());
  hudSuccess(done);
  evaluate("addingCartDone();");
}

void LXWorksProfileViewController::cartDidChange() {
  // Reloading asks for the user's profile again, which announces the cart
  // again: only a cart that really changed reloads the page.
  std::pair<uint64_t, Value> cart = currentCart();
  // The count and the update time are compared together, so swapping one item for another, with
  // the count still 2, is seen as a change when the time differs.
  const bool changed = !cartSeen_ || *cartSeen_ != cart;
  // Stored before the reload. The announcement that the reload causes then finds an equal cart and
  // stops, where it would otherwise reload without end.
  cartSeen_ = std::move(cart);
  if (!changed) return;
  // Before a first works reply there is no page to correct; the new cart has been noted all the
  // same.
  if (!manager_ || !manager_->works()) return;
  // Flushed first, so the reload asks the server instead of getting the cached profile with the
  // old cart state.
  if (auto session = currentSession()) Teleport::flushWorksProfileCacheWithID(session, worksID());
  reload();
}

void LXWorksProfileViewController::addToCart() {
  Weak<LXWorksProfileViewController> weak = selfAs<LXWorksProfileViewController>();
  LXSignInOffer::shared()->detectUserType(*this, lx_localizedString("LXWorksProfileViewController.action.addToCart"), [weak] {
    auto self = weak.lock();
    if (!self) return;
    // The waiting indicator is shown before the request; cartAnswered then shows a success or an
    // error message in its turn.
    LXSimpleProgressHUD::showWithThemeStyle(kHUDStyle);
    LXStoreCartManager::shared()->addCartItemWithPublicationID(
        self->worksID(), [weak](const std::optional<std::string>& error) {
          if (auto self = weak.lock()) self->cartAnswered(error, lx_localizedString("LXWorksProfileViewController.status.didAddToCart"));
        });
  });
}

void LXWorksProfileViewController::removeFromCart() {
  Weak<LXWorksProfileViewController> weak = selfAs<LXWorksProfileViewController>();
  alert(lx_localizedString("LXWorksProfileViewController.alert.removeFromCart.title"), "",
        lx_localizedString("LXWorksProfileViewController.alert.removeFromCart.removalButtonTitle"),
        [weak] {
          auto self = weak.lock();
          if (!self) return;
          LXStoreCartManager::shared()->removeCartItemWithPublicationID(
              self->worksID(), [weak](const std::optional<std::string>& error) {
                // The answer arrives on the main queue, possibly after the screen has closed, so
                // the weak reference is locked a second time.
                if (auto self = weak.lock())
                  self->cartAnswered(error, lx_localizedString("LXWorksProfileViewController.status.didRemoveFromCart"));
              });
        },
        lx_localizedString("LXWorksProfileViewController.alert.removeFromCart.cancellationButtonTitle"),
        [weak] {
          // The page treats a cancelled removal like a failed one, through the same script that
          // cartAnswered sends on an error.
          if (auto self = weak.lock()) self->evaluate("addingCartFail();");
        });
}

// The shelf learns a book's title and cover from its manifest; until then it
// has what this page was told, so a download failing first still shows them.
void LXWorksProfileViewController::addToShelf(LXLocalShelfManager& shelf) {
  Ref<LXLocalShelfItem> item = shelf.addItemWithPublicationID(worksID());
  const Ref<LXJSONWorks> works = manager_ ? manager_->works() : nullptr;
  // A title already on the item is kept, and the cover is then left alone too. Without a works or
  // a title there is nothing to add.
  if (!item || !works || works->title.empty() || item->title()) return;
  item->setTitle(works->title);
  // An address that cannot be parsed is skipped, while the title is still saved.
  if (!item->coverURL() && works->coverURL)
    if (Ref<NSURL> cover = NSURL::URLWithString(*works->coverURL)) item->setCoverURL(cover->absoluteString());
  shelf.updateItem(item);
}

void LXWorksProfileViewController::download() {
  auto shelf = shelfManager_.lock();
  // The id is 0 while a column is unresolved, and no shelf item may be made for it.
  if (!shelf || worksID() == 0) return;
  auto item = shelf->itemWithPublicationID(worksID());
  if (!item) {
    addToShelf(*shelf);
    return;
  }
  // The one button works as a switch: waiting or running downloads pause, paused or failed ones
  // queue again, and other states, such as a finished download, are left unchanged.
  switch (item->state()) {
    case LXLocalShelfItemStatePending:
    case LXLocalShelfItemStateDownloading: item->setState(LXLocalShelfItemStatePaused); break;
    case LXLocalShelfItemStatePaused:
    case LXLocalShelfItemStateError: item->setState(LXLocalShelfItemStatePending); break;
    default: return;
  }
  // The page hears of the new state through the shelf's notification.
  shelf->updateItem(item);
}

void LXWorksProfileViewController::chapterList() {
  static constexpr const char* kClass = "LXChapterListViewController";
  static constexpr const char* kInitializer =
      "initWithPublicationID:publicationAdditionalIdentities:publicationTitle:tableOfContents:";
  auto works = manager_ ? manager_->works() : nullptr;
  // The keys are the names in the initialiser string, by which the values are identified. Without
  // a loaded works the identities are 0, and the chapters may be null if the reply had no "toc".
  Value arguments = Value::dictionary({{"publicationID", lx_numberValue(worksID())},
                                       {"publicationAdditionalIdentities", lx_numberValue(works ? works->identities : 0)},
                                       {"publicationTitle", publicationTitle_},
                                       {"tableOfContents", tableOfContents_}});
  // If nothing is registered for this class and initialiser, a placeholder receives the same
  // arguments, so the button still opens a screen.
  auto screen = LXRouteScreens::make(kClass, kInitializer, arguments);
  if (!screen) screen = std::make_shared<LXRoutePlaceholderViewController>(kClass, kInitializer, arguments);
  present(screen);
}

void LXWorksProfileViewController::recommend() {
  auto works = manager_ ? manager_->works() : nullptr;
  // The share button is made in loadView, so its frame below can be read only once the view is
  // loaded.
  if (!works || !isViewLoaded()) return;
  // The item gets its own copy of the works' details, so a reload while the sheet is open does not
  // change what is shared.
  auto item = std::make_shared<LXWorksProfileActivityItemSource>(
      LXWorksShare{works->ID, works->title, lx_weixinWorks(*works)}, works->abstract);
  Weak<LXWorksProfileViewController> weak = weakSelfAs<LXWorksProfileViewController>();
  // The button's frame and the view it lies in tell the sheet where it was asked for. The sheet
  // comes back through the closure, so it is presented and recorded like the other screens.
  LXShowShareSheet(item, kHUDStyle, recommendButton_->frame(), view(), *this, [weak](const Ref<UIViewController>& sheet) {
    if (auto self = weak.lock()) self->present(sheet);
  });
}
