/*
 * Shows the user's own tab as an HTML template in a web view and fills it by calling the page's
 * script functions with JSON. Each finished load sends the link addresses, then the user's
 * details, then asks the server for the "mine" lists; notifications later redraw single parts or
 * reload the page. Scripts are dropped while webViewLoaded_ is false, so a finished load has to
 * send everything again. Taps in the page come back as navigation requests, which are turned into
 * native screens, downloads or opened addresses. The flags listsLoaded_ and listsFailed_ decide
 * between the page and the error view, and feedUnreadStates_ carries the last reply's read marks
 * over to openChapter().
 */
#include "account/mine/LXMineViewController.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <utility>

#include "account/profile/LXAccountProfileViewController.h"
#include "app/LXAPISessionTeleport.h"
#include "app/LXAppContext.h"
#include "app/LXCreditManager.h"
#include "app/LXReplyRows.h"
#include "app/LXUser.h"
#include "foundation/HVKLogger.h"
#include "foundation/ZKKVOController.h"
#include "net/shared/HVKJSONSerialization.h"
#include "platform/foundation/Base64.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSObjectPerform.h"
#include "platform/uikit/NSLayoutAnchor.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIDevice.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIRefreshControl.h"
#include "shell/root/LXPlaceholderViewController.h"
#include "shell/root/LXRefreshControl.h"
#include "shell/root/LXRootViewController.h"
#include "shell/url/LXOpenURL.h"
#include "ui/layout/ZKLayoutConstraintActivation.h"
#include "ui/layout/ZKLayoutGuide.h"
#include "ui/layout/ZKViewLayoutAdditions.h"
#include "ui/look/ZKImageUtilities.h"
#include "ui/look/ZKUIInterface.h"
#include "ui/tabbar/ZKTabBar.h"
#include "ui/tabbar/ZKTabBarPresentation.h"
#include "ui/alerts/LXSimpleProgressHUD.h"
#include "ui/widgets/LXURLUtilities.h"
#include "web/base/LXWebTemplatesManager.h"
#include "web/base/LXWebViewController.h"

namespace {

constexpr unsigned kMineErrorLevel = 3;
constexpr unsigned kMineNoticeLevel = 5;
constexpr unsigned kMineRefusalLevel = 4;
// Scheduling and cancelling find each other by this text, so both must use the same constant.
constexpr const char* kMineUpdateBackgroundSelector = "_updateBackgroundColor";
constexpr const char* kMineRefreshTitleKey = "LXMineViewController.refreshButton.title";
// The lists of a "mine" reply.
constexpr const char* kMineLists[] = {"feed", "library", "agent"};
// The shelves of works, each with what a works must hold to be shown and opened.
constexpr std::pair<const char*, const char*> kMineShelves[] = {{"library", "Bought works"}, {"agent", "Authors' works"}};
constexpr LXReplyField kMineWorksFields[] = {{"id", LXReplyFieldKind::Integer}};

std::string mineLowercased(std::string text) {
  // The unsigned char matters: std::tolower is undefined for a negative char, which a byte above
  // 127 can be. Link schemes, hosts and paths are compared in this form, so "QOR" matches "qor".
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// A count the user model holds, or null while the server has not said.
Value mineCount(uint64_t count) { return count == LXUser::kNotLoaded ? Value() : Value(count); }

// The green anonymous figure as a data URL, made once.
const std::string& anonymousAvatarDataURL() {
  // When the image is missing the URL is just its prefix with no data after it, and that result is
  // kept as well.
  static const std::string url = [] {
    Ref<UIImage> image = zk_tintedImageUsingColor(UIImage::imageNamed("ic_anonymous"), zk_greenColor());
    return "data:image/png;base64," + (image ? base64EncodedString(UIImagePNGRepresentation(image)) : std::string());
  }();
  return url;
}

}  // namespace

// Observers are registered here rather than in viewDidLoad(), so they also run for a tab that was
// never shown. The methods they call must therefore cope with a missing web view and driver. A
// null manager means the shared one.
LXMineViewController::LXMineViewController(Ref<LXWebTemplatesManager> templates)
    : templates_(templates ? std::move(templates) : LXWebTemplatesManager::sharedManager()) {
  observeNotifications();
}

LXMineViewController::~LXMineViewController() {
  NSNotificationCenter::defaultCenter()->removeObserver(this);
  NSObjectCancelPreviousPerformRequests(this, kMineUpdateBackgroundSelector);
}

void LXMineViewController::observeNotifications() {
  auto* center = NSNotificationCenter::defaultCenter().get();
  // Made in the constructor, before any reference to the screen exists; the
  // destructor removes every one of them, so the screen is there when they run.
  auto on = [&](const char* name, std::function<void(LXMineViewController&, const NSNotification&)> reaction) {
    center->addObserver(
        this, [this, reaction](const Ref<NSNotification>& note) { reaction(*this, *note); }, name);
  };
  on(LXAppContextDidChangeAPISessionNotification, [](LXMineViewController& self, const NSNotification& note) {
    auto session = std::dynamic_pointer_cast<LXAPISession>(note.userObject(LXAppContextNewAPISessionUserInfoKey));
    // A note without a session, or with user ID 0, changes nothing here. Otherwise the whole page
    // is loaded again, because its link addresses, among them the one with the author's ID, are
    // sent once per load.
    if (!session || session->userID() == 0) return;
    const Ref<LXAppContext> context = LXAppContext::sharedContext();
    if (Ref<LXUser> user = context->user()) user->updateNumberOfUnreadNotificationsWithContext(context);
    LXCreditManager::defaultManager()->refreshBalance();
    self.reloadWebView();
  });
  on(LXAppContextDidSignInNotification, [](LXMineViewController& self, const NSNotification& note) {
    // Only a sign-in whose migration question was answered "no" changes the
    // page by itself; a migration reloads it when it is done.
    const Value* declined = note.userInfo().find(LXAppContextMigrationDidCancelUserInfoKey);
    if (declined && declined->isBool() && !declined->asBool()) self.reloadWebView();
  });
  on(LXTeleportDidMigrateAccountNotification, [](LXMineViewController& self, const NSNotification&) {
    self.reloadWebView();
  });
  // These change the lists but not the page's addresses, so a new request is enough and the page
  // stays loaded.
  for (const char* name : {"LXTeleportDidPurchase", "LXTeleportDidSubscribe", "LXTeleportDidUnsubscribe"})
    on(name, [](LXMineViewController& self, const NSNotification&) { self.renderListSections(); });
  for (const char* name :
       {LXCreditManagerBalanceDidUpdateNotification, LXUserNumberOfStoreCartItemsDidUpdateNotification})
    on(name, [](LXMineViewController& self, const NSNotification&) { self.renderUserInfo(); });
  // Success and failure share one reaction: updateErrorState() asks the user object whether its
  // profile failed, so the error view goes away again once a profile arrives, unless the lists
  // failed too.
  for (const char* name : {LXUserUpdatedNotification, LXUserProfileDidFailNotification})
    on(name, [](LXMineViewController& self, const NSNotification&) {
      self.renderUserInfo();
      self.updateErrorState();
    });
  for (const char* name : {LXUserNumberOfUnreadNotificationsDidUpdateNotification,
                           LXUserNumberOfUnreadSubscriptionsDidUpdateNotification,
                           LXUserNumberOfUnreadFeedbackDidUpdateNotification})
    on(name, [](LXMineViewController& self, const NSNotification&) {
      self.renderUserInfo();
      self.updateUnreadState();
    });
}

void LXMineViewController::setThemeStyle(ZKThemeStyle style) {
  // The style is stored even before the view exists; themeStyleDidChange() then returns at once,
  // and viewDidLoad() calls it again at its end.
  themeStyle_ = style;
  themeStyleDidChange();
}

// --- The view

void LXMineViewController::viewDidLoad() {
  UIViewController::viewDidLoad();
  zk_setHidesTabBarWhenPresented(*this, false);
  UIView& root = *view();

  // Covers the strip of the top layout guide. The web view is inserted beneath it, so the page
  // scrolls under this nearly opaque strip, which lets touches through.
  topOverlayView_ = UIView::create(CGRectZero);
  topOverlayView_->setUserInteractionEnabled(false);
  topOverlayView_->setTranslatesAutoresizingMaskIntoConstraints(false);
  root.addSubview(topOverlayView_);
  Ref<_ZKLayoutSupport> topGuide = zk_topLayoutGuide(*this);
  zk_activateConstraints({
      zk_topAnchor(*topOverlayView_)->constraintEqualToAnchor(topGuide->topAnchor()),
      zk_bottomAnchor(*topOverlayView_)->constraintEqualToAnchor(topGuide->bottomAnchor()),
      zk_leadingAnchor(*topOverlayView_)->constraintEqualToAnchor(zk_leadingAnchor(root)),
      zk_trailingAnchor(*topOverlayView_)->constraintEqualToAnchor(zk_trailingAnchor(root)),
  });

  webView_ = UIWebView::create(CGRectZero);
  webView_->setDelegate(Weak<UIWebViewDelegate>(weakSelfAs<LXMineViewController>()));
  // The web view is see-through so that the root view's background, switched by
  // updateBackgroundColor(), shows around the page.
  webView_->setOpaque(false);
  webView_->setBackgroundColor(UIColor::clearColor());
  Ref<UIScrollView> scrollView = webView_->scrollView();
  scrollView->setBackgroundColor(UIColor::clearColor());
  // The closures below capture this weak reference: the screen owns the web view and the driver
  // that hold them, and a strong capture would keep the screen alive in a cycle.
  Weak<LXMineViewController> weak = weakSelfAs<LXMineViewController>();
  scrollView->panGestureRecognizer()->addTarget("_handleWebViewScrollViewPanGestureRecognizer:",
                                                [weak](UIGestureRecognizer& pan) {
                                                  auto self = weak.lock();
                                                  if (!self || pan.state() != UIGestureRecognizerStateBegan) return;
                                                  if (Ref<ZKTabBar> bar = zk_tabBar(*self)) bar->setCollapsed(true, true);
                                                });
  webView_->setTranslatesAutoresizingMaskIntoConstraints(false);
  root.insertSubviewBelowSubview(webView_, topOverlayView_.get());

  // A child of the scroll view, so it moves with the page, unlike the strip above, which stays in
  // place. Its frame is set in viewDidLayoutSubviews().
  topOpaqueOverlayView_ = UIView::create(CGRectZero);
  topOpaqueOverlayView_->setUserInteractionEnabled(false);
  scrollView->addSubview(topOpaqueOverlayView_);

  // Kept in a member because zk_keyboardWillChangeToFrame() changes its constant.
  webViewBottomLayoutConstraint_ = zk_bottomAnchor(*webView_)->constraintEqualToAnchor(zk_bottomAnchor(root));
  zk_activateConstraints({
      zk_topAnchor(*webView_)->constraintEqualToAnchor(zk_topAnchor(root)),
      webViewBottomLayoutConstraint_,
      zk_leadingAnchor(*webView_)->constraintEqualToAnchor(zk_leadingAnchor(root)),
      zk_trailingAnchor(*webView_)->constraintEqualToAnchor(zk_trailingAnchor(root)),
  });

  // Both the old and the new offset are needed, as contentOffsetDidChange() looks for a crossing
  // between them. They arrive as text and are parsed back into points; a change that lacks either
  // is ignored.
  zk_observeObject(this, scrollView.get(), "contentOffset", NSKeyValueObservingOptionOld | NSKeyValueObservingOptionNew,
                   ZKKVOBlock([weak](NSObject*, NSObject*, const std::string&, const NSKeyValueChangeRecord& change) {
                     auto self = weak.lock();
                     if (!self || !change.hasOld || !change.hasNew) return;
                     const std::string* oldText = change.oldValue.stringIf();
                     const std::string* newText = change.newValue.stringIf();
                     if (oldText && newText)
                       self->contentOffsetDidChange(CGPointFromString(*oldText).y, CGPointFromString(*newText).y);
                   }));

  // The handler does not end the refresh itself. renderListSections() does so on its ways out,
  // whether the reply is good, unusable or a failure, or no request could be made.
  lx_addPullToRefreshWithActionHandler(*scrollView, [weak] {
    auto self = weak.lock();
    if (!self) return;
    const Ref<LXAppContext> context = LXAppContext::sharedContext();
    if (Ref<LXUser> user = context->user()) {
      user->updateWithContext(context);
      user->updateNumberOfUnreadNotificationsWithContext(context);
    }
    LXCreditManager::defaultManager()->refreshBalance();
    self->renderUserInfo();
    self->renderListSections();
  });

  // The driver's scripts take the same way as the screen's own, so they are dropped too while the
  // page is not loaded.
  driver_ = LXOwnedListPageDriver::create([weak](const std::string& script) {
    if (auto self = weak.lock()) self->renderWebViewSections(script);
  });
  Ref<NSURL> url = templates_->URLForResource("mine", "html");
  // Without a template templateURL_ stays empty, and reloadWebView() then does nothing.
  if (!url) {
    HVKLogger::sharedLogger()->logWithLevel(kMineErrorLevel, "%s: Failed to load web template.", kClassName);
    return;
  }
  // Must be set before loadRequest() below: shouldStartLoadWithRequest() lets the page load
  // because its address equals this one, and hands other addresses to the app.
  templateURL_ = url->absoluteString();
  driver_->setTemplateURL(templateURL_);
  templates_->confineTemplatePages(*webView_);
  // Only a tap in the template's own document may act for the user: a frame
  // inside the page, or a script steering it, gets nothing.
  const std::string own = templateURL_;
  // The template's own address needs no tap, or the loads started here and in reloadWebView()
  // would be refused.
  webView_->setMainFrameTapRequired([own](const std::string& target) { return target != own; },
                                    [](const std::string& target) {
                                      HVKLogger::sharedLogger()->logWithLevel(
                                          kMineRefusalLevel, "%s: A link without a tap in the page was refused: %s",
                                          kClassName, target.c_str());
                                    });
  webView_->loadRequest(NSURLRequest(url));
  themeStyleDidChange();
}

void LXMineViewController::viewWillAppear(bool animated) {
  UIViewController::viewWillAppear(animated);
  // This may run before the page has loaded. A reply that comes too early is not drawn and leaves
  // listsLoaded_ false; webViewDidFinishLoad() then asks again.
  renderListSections();
}

void LXMineViewController::viewDidLayoutSubviews() {
  UIViewController::viewDidLayoutSubviews();
  if (!webView_) return;
  Ref<UIScrollView> scrollView = webView_->scrollView();
  // The lower edge of the top strip, in the view's coordinates. With a strip from 0 to 64 the page
  // gets a top inset of 64, so its first line rests just below the strip.
  const double top = CGRectGetMaxY(topOverlayView_->frame()) - CGRectGetMinY(view()->bounds());
  // Set only on a change, since a new inset can move the scroll position and cause another layout.
  if (scrollView->contentInset().top != top) {
    scrollView->setContentInset({top, 0, 0, 0});
    scrollView->setScrollIndicatorInsets({top, 0, 0, 0});
  }
  // Lies right above the page's content: with a top of 64 it reaches from y = -64 to 0, filling
  // the inset area with the solid top colour.
  topOpaqueOverlayView_->setFrame({0, -top, scrollView->bounds().size.width, top});
}

UIStatusBarStyle LXMineViewController::preferredStatusBarStyle() const {
  return themeStyle_ == ZKThemeStyleDark ? UIStatusBarStyleLightContent : UIStatusBarStyleDefault;
}

void LXMineViewController::zk_willBePresentedAnimated(bool animated) {
  ZKPresentationHooks::zk_willBePresentedAnimated(animated);
  themeStyleDidChange();
}

void LXMineViewController::zk_wasPresentedAnimated(bool animated) {
  ZKPresentationHooks::zk_wasPresentedAnimated(animated);
  // The results come back as notifications, and their observers redraw the user's part of the
  // page. The lists are not asked for here, as viewWillAppear() does that.
  const Ref<LXAppContext> context = LXAppContext::sharedContext();
  if (Ref<LXUser> user = context->user()) {
    user->updateWithContext(context);
    user->updateNumberOfUnreadNotificationsWithContext(context);
  }
  LXCreditManager::defaultManager()->refreshBalance();
}

void LXMineViewController::zk_willBeDismissedAnimated(bool animated) {
  ZKPresentationHooks::zk_willBeDismissedAnimated(animated);
  if (isViewLoaded()) view()->endEditing(true);
}

void LXMineViewController::zk_keyboardWillChangeToFrame(CGRect frame, const ZKKeyboardAnimateHandler& animate) {
  if (!isViewLoaded() || !webViewBottomLayoutConstraint_) return;
  // With the view's bottom at 667 and the keyboard's top at 409 the overlap is 258, and the web
  // view ends 258 points higher. A keyboard below the view gives a negative difference; the limit
  // of 0 keeps the web view from growing past the bottom edge.
  const double overlap = std::max(0.0, CGRectGetMaxY(view()->bounds()) - CGRectGetMinY(frame));
  webViewBottomLayoutConstraint_->setConstant(-overlap);
  Weak<LXMineViewController> weak = weakSelfAs<LXMineViewController>();
  // The constant is already changed, but the frames move only at the next layout. Forcing that
  // layout inside the block lets the web view move along with the keyboard.
  animate(
      [weak] {
        if (auto self = weak.lock()) self->view()->layoutIfNeeded();
      },
      nullptr);
}

void LXMineViewController::lx_scrollToTop() {
  if (!webView_) return;
  Ref<UIScrollView> scrollView = webView_->scrollView();
  // The resting position is minus the inset: with a top inset of 64 it is y = -64, whereas 0 would
  // leave the page's beginning under the top strip.
  const UIEdgeInsets inset = scrollView->contentInset();
  scrollView->setContentOffset({-inset.left, -inset.top}, true);
}

// --- Colours

void LXMineViewController::themeStyleDidChange() {
  if (!isViewLoaded()) return;
  zk_setThemeStyle(*view(), themeStyle_);
  // Runs on a later turn of the run loop, so the colours set further down are in place by then.
  setNeedsBackgroundColorUpdate();
  setNeedsStatusBarAppearanceUpdate();
  // The page has no dark colours: a dark style keeps the last light ones.
  if (themeStyle_ == ZKThemeStyleDark && topBackgroundColor_) return;
  // Also reached by a dark style on the first call, when there are no colours yet. Without them
  // updateBackgroundColor() would do nothing.
  topBackgroundColor_ = zk_whiteColor();
  bottomBackgroundColor_ = UIColor::colorWithRed(228 / 255.0, 236 / 255.0, 238 / 255.0, 1);
  topOverlayView_->setBackgroundColor(topBackgroundColor_->colorWithAlphaComponent(0.95));
  topOpaqueOverlayView_->setBackgroundColor(topBackgroundColor_);
}

void LXMineViewController::setNeedsBackgroundColorUpdate() {
  Weak<LXMineViewController> weak = weakSelfAs<LXMineViewController>();
  // Several requests in one turn lead to one update: the first to run cancels those still waiting
  // under the same selector text.
  NSObjectPerformSelectorAfterDelay(selfAs<NSObject>(), kMineUpdateBackgroundSelector, 0, [weak] {
    if (auto self = weak.lock()) self->updateBackgroundColor();
  });
}

double LXMineViewController::backgroundThreshold() const {
  // The scroll offset at which the page rests at its top. With a strip ending at 64 this is 0 - 64
  // = -64, and a smaller offset means the page is being pulled down.
  return CGRectGetMinY(webView_->superview()->bounds()) - CGRectGetMaxY(topOverlayView_->frame());
}

void LXMineViewController::updateBackgroundColor() {
  NSObjectCancelPreviousPerformRequests(this, kMineUpdateBackgroundSelector);
  if (!webView_ || !topBackgroundColor_) return;
  // While pulled, the gap opens above the page and takes the top colour. Otherwise the background
  // can show below the page's end and takes the bottom one. Exactly at the threshold counts as not
  // pulled.
  const bool pulled = webView_->scrollView()->contentOffset().y < backgroundThreshold();
  view()->setBackgroundColor(pulled ? topBackgroundColor_ : bottomBackgroundColor_);
}

void LXMineViewController::contentOffsetDidChange(double oldY, double newY) {
  const double threshold = backgroundThreshold();
  // Scrolling reports many offsets, but the colour changes only at a crossing. With a threshold of
  // -64, going from -60 to -70 updates it, and going on from -70 to -90 does not.
  if ((oldY < threshold) != (newY < threshold)) updateBackgroundColor();
}

// --- Rendering

bool LXMineViewController::renderWebViewSections(const std::string& script) {
  // False means that the script was dropped, not queued. renderListSectionsWithReply() relies on
  // this answer to know whether the lists really reached the page.
  if (!webViewLoaded_ || !webView_) return false;
  webView_->stringByEvaluatingJavaScriptFromString(script);
  return true;
}

void LXMineViewController::reloadWebView() {
  if (!webView_ || templateURL_.empty()) return;
  // Cleared here already, before webViewDidStartLoad() does it, so that no script is sent to the
  // old page in between.
  webViewLoaded_ = false;
  driver_->setWebViewLoaded(false);
  webView_->loadRequest(NSURLRequest(NSURL::URLWithString(templateURL_)));
}

std::string LXMineViewController::userInfoJSON() {
  Ref<LXUser> user = LXAppContext::sharedContext()->user();
  const bool authorized = user && user->isAuthorized();
  // Null stands for "not known" and differs from 0. The types matter to the page: is_author and
  // the two unread marks go as 0 or 1, is_anonym as a boolean.
  Value::Dictionary info;
  info["name"] = authorized ? Value(user->name()) : Value();
  info["avatar"] = authorized ? Value(user->avatarURL()) : Value(anonymousAvatarDataURL());
  info["is_author"] = Value(uint64_t(authorized && user->agentID != 0 ? 1 : 0));
  info["is_anonym"] = Value(!authorized);
  Value balance;
  // The credit manager's balance comes first, and the user's own credit is the fallback until that
  // one is loaded. The balance depends on there being a user, not on the user being authorized.
  if (user) {
    if (std::optional<uint64_t> loaded = LXCreditManager::defaultManager()->balance()) balance = Value(*loaded);
    else balance = mineCount(user->credit);
  }
  info["balance"] = balance;
  info["coupon"] = user ? mineCount(user->numberOfAvailableCoupons) : Value();
  // Both counts must be known before they are added, because kNotLoaded is itself a number and
  // would spoil the sum. With 2 sent and 3 received the page gets 5; with one of them unknown it
  // gets null.
  const bool gifts = user && user->numberOfSentGifts != LXUser::kNotLoaded &&
                     user->numberOfReceivedGifts != LXUser::kNotLoaded;
  info["gift"] = gifts ? Value(user->numberOfSentGifts + user->numberOfReceivedGifts) : Value();
  info["has_unread"] = Value(uint64_t(user && user->showsUnreadBadgeForNotifications() ? 1 : 0));
  info["has_setting_unread"] = Value(uint64_t(user && user->showsUnreadBadgeForFeedback() ? 1 : 0));
  return hvk_JSONString(Value(std::move(info))).value_or("{}");
}

void LXMineViewController::renderUserInfo() {
  if (!webViewLoaded_) return;
  // The JSON stands inside a single-quoted script string, which an apostrophe in a user's name
  // would end early. That is why it passes through stringAsJSONParameter() first.
  renderWebViewSections("renderUserInfo('" + stringAsJSONParameter(userInfoJSON()) + "');");
  Ref<LXUser> user = LXAppContext::sharedContext()->user();
  // Without a user the cart is shown as 0. A count not loaded yet sends nothing, and the page
  // keeps what it has.
  const uint64_t cart = user ? user->numberOfStoreCartItems : 0;
  if (cart != LXUser::kNotLoaded) {
    const std::string json = hvk_JSONString(Value::dictionary({{"wishlist_count", Value(cart)}})).value_or("{}");
    renderWebViewSections("renderShoppingCartSection('" + stringAsJSONParameter(json) + "');");
  }
  if (user && user->numberOfUnreadSubscriptions != LXUser::kNotLoaded)
    renderWebViewSections("updateFeedUnreadCount(" + std::to_string(user->numberOfUnreadSubscriptions) + ");");
}

void LXMineViewController::updateUnreadState() {
  Ref<LXUser> user = LXAppContext::sharedContext()->user();
  // No user counts as nothing unread, so the script is sent with false and takes down a mark left
  // from before.
  const bool unread = user && user->showsUnreadBadgeForSubscriptions();
  renderWebViewSections(std::string("toggleUnreadState(") + (unread ? "true" : "false") + ");");
}

Value LXMineViewController::mineRequestParameters() {
  const bool pad = UI_USER_INTERFACE_IDIOM() == UIUserInterfaceIdiomPad;
  // These limits serve twice: they go out with the request, and renderListSectionsWithReply() cuts
  // the reply to the same numbers. A phone asks for 2 feed entries and 4 works per shelf, a tablet
  // for 6 of each.
  return Value::dictionary({{"feed_limit", Value(uint64_t(pad ? 6 : 2))},
                            {"library_limit", Value(uint64_t(pad ? 6 : 4))},
                            {"agent_limit", Value(uint64_t(pad ? 6 : 4))}});
}

void LXMineViewController::renderListSections() {
  Ref<LXAPISession> session = LXAppContext::sharedContext()->apiSession();
  // Before the page is made (a purchase while the tab was never shown) there
  // is nothing to render into: its first load asks for the lists itself.
  if (!session || !driver_) {
    endRefreshing();
    return;
  }
  // A reply or failure that arrives after the screen has gone finds nothing to lock and is
  // ignored.
  Weak<LXMineViewController> weak = weakSelfAs<LXMineViewController>();
  session->GET(
      "mine", mineRequestParameters(),
      [weak](const Ref<LXAPITask>&, const Ref<NSHTTPURLResponse>&, const Value& reply) {
        if (auto self = weak.lock()) self->renderListSectionsWithReply(reply);
      },
      [weak](const Ref<LXAPITask>&, const Ref<NSError>&, const Ref<NSHTTPURLResponse>&, const Value&) {
        if (auto self = weak.lock()) self->listSectionsFailed();
      });
}

bool LXMineViewController::isUsableReply(const Value& reply) {
  if (!reply.isDictionary()) return false;
  // A list may be missing or null as long as another one is there, and an empty array counts as a
  // list. So {"feed": [], "library": null} is usable, {} is not, and a list of another type makes
  // the whole reply unusable.
  bool anyList = false;
  for (const char* list : kMineLists) {
    const Value* items = reply.find(list);
    if (!items || items->isNull()) continue;
    if (!items->isArray()) return false;
    anyList = true;
  }
  return anyList;
}

void LXMineViewController::listSectionsFailed() {
  // The screen shows the failure itself; a request that fails as the user
  // signs out is no fault of the app's.
  HVKLogger::sharedLogger()->logWithLevel(kMineNoticeLevel, "%s: The lists failed to load.", kClassName);
  // A pull over lists already shown keeps them, and says the pull failed.
  const bool pulled = webView_ && lx_isRefreshing(*webView_->scrollView());
  if (listsLoaded_ && pulled)
    LXSimpleProgressHUD::showErrorWithStatus(lx_localizedString("Network failure"), ZKThemeStyleLight);
  // Set even when older lists are on the page; updateErrorState() still keeps that page, as it
  // also looks at listsLoaded_. endRefreshing() comes last because the check above must still see
  // the pull going on.
  listsFailed_ = true;
  updateErrorState();
  endRefreshing();
}

void LXMineViewController::makeErrorView() {
  UIView& root = *view();
  Weak<LXMineViewController> weak = weakSelfAs<LXMineViewController>();
  errorView_ = LXScreenErrorView::create(kMineRefreshTitleKey);
  errorView_->refreshButton()->addTarget(selfAs<UIResponder>(), "_didClickRefreshButton:withEvent:",
                                         UIControlEventTouchUpInside, [weak](UIResponder&, NSObject*, UIEvent*) {
                                           auto self = weak.lock();
                                           if (!self || !self->webView_) return;
                                           // Clearing the flag first brings the web view back
                                           // before the pull starts in it. If the user's profile
                                           // failed as well, the error view stays until the user
                                           // object reports otherwise.
                                           self->listsFailed_ = false;
                                           self->updateErrorState();
                                           // A page still loading asks for the lists when it is done.
                                           if (self->webViewLoaded_) lx_triggerPullToRefresh(*self->webView_->scrollView());
                                           else self->reloadWebView();
                                         });
  errorView_->setHidden(true);
  // Its picture and button are placed by constraints: a fitted size of its own would be empty.
  errorView_->setTranslatesAutoresizingMaskIntoConstraints(false);
  root.addSubview(errorView_);
  zk_activateConstraints({
      errorView_->centerXAnchor()->constraintEqualToAnchor(root.centerXAnchor()),
      errorView_->centerYAnchor()->constraintEqualToAnchor(root.centerYAnchor()),
  });
}

void LXMineViewController::updateErrorState() {
  if (!webView_) return;
  // Lists that never came are not empty ones: the page's "Nothing bought yet"
  // stays out of sight. Nor is a user whose profile never came one to ask to
  // sign in.
  const Ref<LXUser> user = LXAppContext::sharedContext()->user();
  // Failed lists hide the page only if it shows none yet, while a failed profile hides it even
  // when its lists are loaded.
  const bool failed = (listsFailed_ && !listsLoaded_) || (user && user->profileLoadFailed());
  // Made at the first failure: a screen whose lists load lays out as it always did.
  if (!errorView_ && !failed) return;
  if (!errorView_) makeErrorView();
  // Exactly one of the two is visible, so they must be switched together.
  errorView_->setHidden(!failed);
  webView_->setHidden(failed);
}

void LXMineViewController::renderListSectionsWithReply(const Value& whole) {
  // From here on the reply is a dictionary with at least one list. The steps build on each other:
  // unreadable works are dropped, long lists cut, the rest drawn, and the read marks and download
  // states taken from what is left.
  if (!isUsableReply(whole)) {
    HVKLogger::sharedLogger()->logWithLevel(kMineErrorLevel, "%s: The \"mine\" reply holds no lists.", kClassName);
    // Marks of a feed the page may no longer match would mark the wrong chapters read.
    feedUnreadStates_.reset();
    return listSectionsFailed();
  }
  // A shelf that came with works none of which can be read is no empty
  // shelf; works that cannot be read are left off the page.
  Value reply = whole;
  for (const auto& [list, what] : kMineShelves) {
    const Value& items = whole[list];
    if (!items.isArray()) continue;
    LXReplyRows rows = lx_checkReplyRows(items, kMineWorksFields, what);
    if (rows.failed()) {
      feedUnreadStates_.reset();
      return listSectionsFailed();
    }
    // Written back only when some works were dropped. The feed is not checked here; its IDs are
    // read one by one further down.
    if (!rows.whole()) reply.set(list, Value(std::move(rows.readable)));
  }
  // The server answers at most what was asked for; a longer list is cut
  // rather than handed whole to the page and the shelf.
  if (reply.isDictionary()) {
    // The very limits that were sent with the request. On a phone a library of 5 works is logged
    // and cut to its first 4, which also keeps the fifth out of the download states below.
    const Value limits = mineRequestParameters();
    for (const auto& [list, limit] : {std::pair{"feed", "feed_limit"}, {"library", "library_limit"},
                                      {"agent", "agent_limit"}}) {
      const Value items = reply[list];
      const uint64_t most = limits[limit].asUInt64();
      if (!items.isArray() || items.count() <= most) continue;
      HVKLogger::sharedLogger()->logWithLevel(kMineErrorLevel, "The \"mine\" reply's %s holds %zu entries; %llu shown.",
                                              list, items.count(), static_cast<unsigned long long>(most));
      Value::Array cut(items.arrayItems().begin(), items.arrayItems().begin() + static_cast<long>(most));
      reply.set(list, Value(std::move(cut)));
    }
  }
  const std::string json = hvk_JSONString(reply).value_or("null");
  // If the page is still loading the flags stay as they are, and the load's end asks for the lists
  // again.
  if (renderWebViewSections("renderListSections('" + stringAsJSONParameter(json) + "');")) {
    listsLoaded_ = true;
    listsFailed_ = false;
    updateErrorState();
  }
  updateUnreadState();
  // An empty optional means "not known", which openChapter() treats as unread. It stays empty when
  // the reply has no feed entries.
  feedUnreadStates_.reset();
  if (reply.isDictionary()) {
    const Value& feed = reply["feed"];
    if (feed.isArray() && feed.count() > 0) {
      std::map<uint64_t, bool> states;
      for (const Value& entry : feed.arrayItems()) {
        const Value& id = entry["id"];
        uint64_t feedID = 0;
        // IDs come either as text or as numbers. Text that cannot be read skips its entry, so that
        // chapter later counts as unread.
        if (id.isString()) {
          std::optional<uint64_t> scanned = LXOwnedListPageDriver::scanWorksID(id);
          if (!scanned) {
            HVKLogger::sharedLogger()->logWithLevel(kMineErrorLevel, "Unrecognized feed id value \"%s\".",
                                                    id.stringIf()->c_str());
            continue;
          }
          feedID = *scanned;
        } else if (id.isNumber() && !id.isBool()) {
          feedID = id.asUInt64();
        }
        const Value& read = entry["has_read"];
        // The value stored is "unread", the opposite of has_read: 1 becomes false, while 0 or a
        // missing field becomes true.
        states[feedID] = !(read.isNumber() && read.asBool());
      }
      feedUnreadStates_ = std::move(states);
    }
    // Every works of both lists once, in one script.
    std::vector<Value> ids;
    std::set<std::string> seen;
    for (const char* key : {"library", "agent"}) {
      const Value& list = reply[key];
      if (!list.isArray()) continue;
      for (const Value& item : list.arrayItems()) {
        const Value& id = item["id"];
        // A works that is in both lists is sent once, at its first place: with 12 and 15 in the
        // library and 15 and 20 among the author's, the batch is 12, 15, 20.
        if (seen.insert(id.description()).second) ids.push_back(id);
      }
    }
    // A reply that comes before the page was made (a sign-in while the tab
    // was never shown) has no page to tell the download states to.
    if (driver_) {
      // Bound again before the states are sent, since the context's shelf manager may have changed
      // since the page was loaded.
      driver_->bindShelfManager(LXAppContext::sharedContext()->shelfManager());
      if (!ids.empty()) driver_->sendStatusBatch(ids);
    }
  }
  endRefreshing();
}

void LXMineViewController::endRefreshing() {
  if (!webView_) return;
  // Called at the end of requests that no pull started, too, hence the check that a refresh is
  // going on.
  if (lx_isRefreshing(*webView_->scrollView()))
    if (Ref<UIRefreshControl> control = lx_refreshControl(*webView_->scrollView())) control->endRefreshing();
}

std::string LXMineViewController::windowVariablesScript() {
  const Ref<LXAppContext> context = LXAppContext::sharedContext();
  const Ref<LXRouter>& router = context->router();
  Ref<LXUser> user = context->user();
  const uint64_t agentID = user ? user->agentID : 0;
  auto route = [&](const char* path, const Value& params, uint64_t presenting = 0) {
    // Without a router the variable is still defined in the page, as an empty string.
    return router ? router->uriWithRoute(path, params, "", presenting) : std::string();
  };
  Value::Dictionary variables;
  variables["setting_uri"] = route("/settings/", Value());
  variables["user_profile_uri"] = "qor://mine_view_controller/user_profile";
  variables["author_uri"] = route("/agent/", Value::dictionary({{"id", Value(agentID)}}));
  variables["shopping_cart_uri"] = "qor://mine_view_controller/store_cart";
  variables["purchased_uri"] = "qor://mine_view_controller/purchased";
  variables["login_uri"] = "qor://mine_view_controller/login";
  variables["account_balance_uri"] = route("/balance/", Value());
  variables["notification_uri"] = "qor://mine_view_controller/notification";
  variables["coupon_list_uri"] = "qor://p/coupon-list";
  variables["gift_list_uri"] = "qor://p/gift-list";
  variables["subscription_uri"] = "qor://mine_view_controller/subscription";
  // The words works_id, chapter_id and feed_id in these addresses stand where numbers belong.
  // openChapter() takes digits only, so a chapter link that still holds the words is handed to
  // openURL() instead.
  variables["works_uri"] = route("/profile/", Value::dictionary({{"worksID", "works_id"}}));
  variables["chapter_reader_uri"] =
      "qor://mine_view_controller/chapter_reader?worksID=works_id&chapterID=chapter_id&feedID=feed_id";
  variables["download_uri"] = "qor://mine_view_controller/download?worksID=works_id";
  std::string script;
  const Value sorted(std::move(variables));
  // Writes one assignment per line, in the form window.login_uri = '...'; and escapes the value
  // because it stands between single quotes.
  for (const auto& [name, value] : sorted.dictionaryItems())
    script += "window." + name + " = '" + stringAsJSONParameter(value.stringIf() ? *value.stringIf() : "") + "';\n";
  return script;
}

void LXMineViewController::webViewDidStartLoad(UIWebView&) {
  // Needed besides reloadWebView() because a load can also start elsewhere, as the first one does
  // in viewDidLoad().
  webViewLoaded_ = false;
  // A fresh page shows none of the lists of the last one.
  listsLoaded_ = false;
  driver_->setWebViewLoaded(false);
}

void LXMineViewController::webViewDidFinishLoad(UIWebView&) {
  // The flag goes first, or renderWebViewSections() would drop the scripts below. The addresses
  // are sent before the sections, so they are defined when the page draws its links.
  webViewLoaded_ = true;
  driver_->setWebViewLoaded(true);
  driver_->bindShelfManager(LXAppContext::sharedContext()->shelfManager());
  renderWebViewSections(windowVariablesScript());
  renderUserInfo();
  renderListSections();
}

// --- Links

std::vector<uint64_t> LXMineViewController::downloadIDs(const std::string& url) {
  std::vector<uint64_t> ids;
  const auto query = lx_dictionaryRepresentationOfURLQuery(url);
  const auto found = query.find("worksID");
  if (found == query.end()) return ids;
  const std::string& list = found->second;
  size_t start = 0;
  // For "12,34" the pieces start at 0 and 3, and the next start, 6, lies past the size of 5 and
  // ends the loop. After a trailing comma the start equals the size, which gives an empty piece.
  // Pieces that cannot be read are skipped and do not count towards the limit.
  while (start <= list.size() && ids.size() < kMaxDownloadIDs) {
    size_t comma = list.find(',', start);
    if (comma == std::string::npos) comma = list.size();
    if (std::optional<uint64_t> id = LXOwnedListPageDriver::scanWorksID(Value(list.substr(start, comma - start))))
      ids.push_back(*id);
    start = comma + 1;
  }
  return ids;
}

bool LXMineViewController::openURL(const std::string& url, UIWebViewNavigationType type) {
  Value::Dictionary options;
  // Web addresses are left alone unless the user tapped a link, so loads the page starts by itself
  // do not open them through the app.
  options[LXOpenURLShouldIgnoreHTTPKey] = type != UIWebViewNavigationType::LinkClicked;
  if (const auto& current = webView_->request(); current && current->URL())
    options[LXOpenURLBaseURLKey] = current->URL()->absoluteString();
  // An opener that has been set replaces the application's way of opening. Either answer tells the
  // caller whether the address was dealt with.
  if (opener_) return opener_(url, Value(std::move(options)));
  return zk_openURL(*UIApplication::sharedApplication(), url, Value(std::move(options)), selfAs<UIViewController>());
}

bool LXMineViewController::shouldStartLoadWithRequest(UIWebView&, const NSURLRequest& request,
                                                      UIWebViewNavigationType type) {
  const Ref<NSURL>& url = request.URL();
  if (!url) return false;
  const std::string address = url->absoluteString();
  // Returning true lets the web view load the address. The comparison is exact, so the template's
  // address with anything added takes the way of the other links.
  if (address == templateURL_) return true;
  // Form submissions, reloads and steps through the history skip the screen's own links and go to
  // openURL(), as does a link to this host without a path.
  const bool examined = type == UIWebViewNavigationType::LinkClicked || type == UIWebViewNavigationType::Other;
  if (examined && mineLowercased(url->scheme()) == "qor" && mineLowercased(url->host()) == kLinkHost &&
      !url->path().empty())
    return handleAppLink(*url, type);
  // Turned round on purpose: an address that was opened elsewhere must not load in the web view as
  // well.
  return !openURL(address, type);
}

bool LXMineViewController::handleAppLink(const NSURL& url, UIWebViewNavigationType type) {
  // Only the path is lowercased for matching. The query is read later from the untouched address,
  // so its key "worksID" keeps its case.
  const std::string path = mineLowercased(url.path());
  Ref<LXRootViewController> root = lx_rootViewController(*this);
  auto push = [&](Ref<UIViewController> screen) {
    // Without a root controller the link does nothing, and the page stays where it is in both
    // cases.
    if (root) root->lx_pushViewController(screen, true, nullptr);
    return false;
  };
  if (path == "/user_profile") return push(std::make_shared<LXAccountProfileViewController>());
  if (path == "/store_cart") return push(lx_makeScreen("LXStoreCartViewController"));
  if (path == "/purchased") return push(lx_makeScreen("LXPurchasedViewController"));
  if (path == "/login") {
    if (root) root->lx_presentViewController(lx_makeScreen("LXSignInOrRegisterPromptViewController"), true);
    return false;
  }
  const Ref<LXAppContext> context = LXAppContext::sharedContext();
  Ref<LXUser> user = context->user();
  const Ref<LXRouter>& router = context->router();
  if (path == "/notification" || path == "/subscription") {
    const bool notification = path == "/notification";
    // The unread mark is cleared before the list opens, and also when there is no router to open
    // it with.
    if (user) {
      if (notification) user->setShowsUnreadBadgeForNotifications(false);
      else user->setShowsUnreadBadgeForSubscriptions(false);
    }
    if (!router) return false;
    const std::string route = notification ? "/notification/" : "/subscription_updates/";
    return !openURL(router->uriWithRoute(route, Value(), "", uint64_t(0)), type);
  }
  if (path == "/chapter_reader") return openChapter(url.absoluteString(), type);
  if (path == "/download") {
    // The driver toggles the list in order; the list is cut first.
    std::string list;
    for (uint64_t id : downloadIDs(url.absoluteString())) list += (list.empty() ? "" : ",") + std::to_string(id);
    // The user's runtime may have come after the page's last load (a sign-in).
    driver_->bindShelfManager(LXAppContext::sharedContext()->shelfManager());
    // The driver gets a link rebuilt from the IDs that could be read, such as one ending in
    // "worksID=12,34", and no link at all if none could.
    if (!list.empty()) driver_->performDownloadAction(std::string("qor://") + kLinkHost + "/download?worksID=" + list);
    return false;
  }
  // A path not known here is offered to the app like a foreign link.
  return !openURL(url.absoluteString(), type);
}

bool LXMineViewController::openChapter(const std::string& url, UIWebViewNavigationType type) {
  const auto query = lx_dictionaryRepresentationOfURLQuery(url);
  auto strict = [&](const char* key) -> std::optional<uint64_t> {
    const auto found = query.find(key);
    if (found == query.end()) return std::nullopt;
    // Strict: the whole text is the number, nothing around it.
    const std::string& text = found->second;
    // The check for empty text is needed because std::all_of is true for an empty range. Texts
    // such as "+12", " 12" or "12a" are refused here before the number is read.
    if (text.empty() || !std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); }))
      return std::nullopt;
    return LXOwnedListPageDriver::scanWorksID(Value(text));
  };
  const std::optional<uint64_t> worksID = strict("worksID");
  const std::optional<uint64_t> chapterID = strict("chapterID");
  const std::optional<uint64_t> feedID = strict("feedID");
  // One missing or malformed ID is enough to pass the link on unchanged, with no mark cleared and
  // nothing reported as read.
  if (!worksID || !chapterID || !feedID) return !openURL(url, type);
  const Ref<LXAppContext> context = LXAppContext::sharedContext();
  if (Ref<LXUser> user = context->user()) user->setShowsUnreadBadgeForSubscriptions(false);
  // Unread is the default, so the report to the server is left out only for an entry the last
  // reply gave as read.
  bool unread = true;
  if (feedUnreadStates_)
    if (auto found = feedUnreadStates_->find(*feedID); found != feedUnreadStates_->end()) unread = found->second;
  if (unread) {
    if (Ref<LXAPISession> session = context->apiSession()) {
      // The pending request should not keep the context alive. Nor does it hold the screen, so the
      // unread count is updated even if the screen has gone by then.
      Weak<LXAppContext> weakContext = context;
      session->PUT(
          "feeds/" + std::to_string(*feedID) + "/read", Value(),
          [weakContext](const Ref<LXAPITask>&, const Ref<NSHTTPURLResponse>&, const Value&) {
            Ref<LXAppContext> context = weakContext.lock();
            if (!context) return;
            if (Ref<LXUser> user = context->user()) user->updateNumberOfUnreadNotificationsWithContext(context);
          },
          [](const Ref<LXAPITask>&, const Ref<NSError>&, const Ref<NSHTTPURLResponse>&, const Value&) {});
    }
    // Sent at once, without waiting for the server's answer, and also when there is no session.
    renderWebViewSections("markFeedAsRead(" + std::to_string(*feedID) + ");");
  }
  // The reader's link is built anew from the two checked numbers; the feed ID served only the read
  // mark and is left out.
  return !openURL("qor://open_composite_web_reader?worksID=" + std::to_string(*worksID) +
                      "&chapterID=" + std::to_string(*chapterID),
                  type);
}
