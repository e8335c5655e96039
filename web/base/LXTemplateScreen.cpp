/*
 * Hosts an HTML template in a web view under a native title bar and connects the two.
 * startLoading() shows the indicator and runs the first step; loadTemplate() records the
 * template's address and requests it. When the page has finished, the bridge object is installed,
 * the theme applied and templateDidLoad() called, in that order. Every other navigation goes to
 * performAction() or the URL opener and is refused in the web view. The recorded address is the
 * shared key: evaluating scripts, theming the page and handling actions all depend on the web view
 * still showing it.
 */
#include "web/base/LXTemplateScreen.h"

#include <algorithm>
#include <strings.h>

#include "app/LXAppContext.h"
#include "app/LXRouter.h"
#include "foundation/HVKLogger.h"
#include "foundation/ZKStringUtilities.h"
#include "platform/net/NSJSONSerialization.h"
#include "platform/uikit/NSLayoutAnchor.h"
#include "platform/uikit/UINavigationController.h"
#include "shell/app/LXShellNeighbours.h"
#include "shell/root/LXRootViewController.h"
#include "ui/LXLocalizedString.h"
#include "ui/controllers/LXStatusBar.h"
#include "ui/controllers/ZKViewControllerAdditions.h"
#include "ui/look/ZKUIInterface.h"
#include "web/base/LXWebTemplatesManager.h"
#include "web/base/LXWebViewController.h"
#include "web/browser/LXPublisherPageRequest.h"

namespace {

// Without a '#' find() gives npos and substr() returns the whole address.
std::string withoutFragment(const std::string& url) { return url.substr(0, url.find('#')); }

}  // namespace

LXTemplateScreen::LXTemplateScreen(LXTemplateScreenLook look) : look_(std::move(look)) {}

UIStatusBarStyle LXTemplateScreen::preferredStatusBarStyle() const {
  return themeStyle_ == ZKThemeStyleDark ? UIStatusBarStyleLightContent : UIStatusBarStyleDefault;
}

void LXTemplateScreen::setThemeStyle(ZKThemeStyle style) {
  if (style == themeStyle_) return;
  themeStyle_ = style;
  themeStyleDidChange();
}

ZKThemeStyle LXTemplateScreen::hudThemeStyle() const {
  // Any style other than dark counts as light here.
  return themeStyle_ == ZKThemeStyleDark ? ZKThemeStyleDark : ZKThemeStyleLight;
}

Ref<NSURL> LXTemplateScreen::templateURL() const {
  return LXWebTemplatesManager::sharedManager()->URLForResource(look_.templateName, "html");
}

bool LXTemplateScreen::isShowingTemplate() const {
  // An empty address means no template has been requested yet. The comparison ignores fragments,
  // so a jump to an anchor within the page still counts as the template.
  if (!webView_ || loadedTemplate_.empty()) return false;
  const auto& request = webView_->request();
  return request && request->URL() && withoutFragment(request->URL()->absoluteString()) == loadedTemplate_;
}

void LXTemplateScreen::viewDidLoad() {
  UIViewController::viewDidLoad();
  auto root = view();
  // The button handlers are held by views this screen owns; a strong reference in them would keep
  // the screen alive for good.
  Weak<LXTemplateScreen> weak = weakSelfAs<LXTemplateScreen>();

  webView_ = UIWebView::create();
  LXRequireMainFrameTapForCommands(*webView_);
  webView_->setDelegate(Weak<UIWebViewDelegate>(selfAs<LXTemplateScreen>()));
  webView_->setOpaque(false);
  webView_->setBackgroundColor(UIColor::clearColor());
  auto manager = LXWebTemplatesManager::sharedManager();
  manager->confineTemplatePages(*webView_);
  // Only the package's own pages get "qor_app".
  std::string trusted = manager->rootPath();
  while (trusted.size() > 1 && trusted.back() == '/') trusted.pop_back();
  // Trailing slashes are cut by now: "/a/b//" arrives as "/a/b", while a lone "/" stays.
  webView_->setTrustedDirectory(trusted);
  // At the bottom of the stack, so that the page scrolls beneath the blurred title bar.
  root->insertSubviewAtIndex(webView_, 0);

  titleBar_ = LXScreenTitleBar::create();
  titleBar_->titleLabel()->setText(lx_localizedString(look_.titleKey));
  root->addSubview(titleBar_);
  barButton_ = LXScreenImageButton::create(look_.barButton);
  const bool dismisses = look_.barButton == LXScreenButtonRole::Cancellation;
  // Both names lead to the same handler; only the action name registered with the button differs.
  barButton_->addTarget(barButton_, dismisses ? "_didClickCancellationButton:withEvent:" : "_didClickPopButton:withEvent:",
                        UIControlEventTouchUpInside, [weak](UIResponder&, NSObject*, UIEvent*) {
                          if (auto self = weak.lock()) popOrDismiss(*self);
                        });
  titleBar_->setLeftButton(barButton_);

  errorView_ = LXScreenErrorView::create(look_.refreshTitleKey);
  errorView_->refreshButton()->addTarget(errorView_, "_didClickRefreshButton:withEvent:", UIControlEventTouchUpInside,
                                         [weak](UIResponder&, NSObject*, UIEvent*) {
                                           if (auto self = weak.lock()) self->startLoading(true);
                                         });
  // The centre constraints below would otherwise conflict with those UIKit derives from the
  // autoresizing mask.
  errorView_->setTranslatesAutoresizingMaskIntoConstraints(false);
  root->addSubview(errorView_);
  NSLayoutConstraint::activateConstraints({
      errorView_->centerXAnchor()->constraintEqualToAnchor(root->centerXAnchor()),
      errorView_->centerYAnchor()->constraintEqualToAnchor(root->centerYAnchor()),
  });
  activityIndicatorView_ = LXReaderActivityIndicatorView::create();
  root->addSubview(activityIndicatorView_);
  // Comes after the three views it switches. Until then states_ is null, and the getters and
  // setters for error view and indicator check for that.
  states_ = std::make_unique<LXScreenLoadingStates>(selfAs<UIViewController>(), webView_, errorView_,
                                                    activityIndicatorView_);
  // Has to come last, as it uses the title bar and the indicator.
  themeStyleDidChange();
}

void LXTemplateScreen::viewDidLayoutSubviews() {
  UIViewController::viewDidLayoutSubviews();
  const CGRect b = view()->bounds();
  // Goes first because the scroll inset below is read from the separator's new position.
  titleBar_->placeInScreen(b.size.width, statusBarStrip());
  // The constant is zero or negative once the keyboard handler has set it: -300 on a view 800 high
  // leaves the page 500. A keyboard taller than the view leaves 0, not a negative height.
  webView_->setFrame({b.origin.x, b.origin.y, b.size.width, std::max(0.0, b.size.height + webViewBottomConstant_)});
  const double top = CGRectGetMaxY(titleBar_->separatorView()->frame()) - CGRectGetMinY(b);
  if (auto scroll = webView_->scrollView()) {
    // The web view reaches up behind the title bar, so the inset makes the page start below the
    // hairline.
    scroll->setContentInset({top, 0, 0, 0});
    scroll->setScrollIndicatorInsets({top, 0, 0, 0});
  }
  activityIndicatorView_->sizeToFit();
  activityIndicatorView_->setCenter({CGRectGetMidX(b), CGRectGetMidY(b)});
}

double LXTemplateScreen::statusBarStrip() const {
  const UIModalPresentationStyle style = effectivePresentationStyle();
  const bool sheet = style == UIModalPresentationFormSheet || style == UIModalPresentationPageSheet;
  // A form or page sheet does not reach under the status bar, so its title bar starts at the very
  // top.
  return sheet && presentingViewController() ? 0 : lx_statusBarHeight(*this);
}

void LXTemplateScreen::viewWillAppear(bool animated) {
  UIViewController::viewWillAppear(animated);
  // A style set before the view loaded shows from here on.
  themeStyleDidChange();
}

void LXTemplateScreen::zk_willBePresentedAnimated(bool animated) {
  ZKPresentationHooks::zk_willBePresentedAnimated(animated);
  themeStyleDidChange();
}

void LXTemplateScreen::zk_willBeDismissedAnimated(bool animated) {
  ZKPresentationHooks::zk_willBeDismissedAnimated(animated);
  if (isViewLoaded()) view()->endEditing(true);
}

void LXTemplateScreen::zk_keyboardWillChangeToFrame(CGRect frame, const ZKKeyboardAnimateHandler& animate) {
  if (!isViewLoaded()) return;
  // A keyboard whose top is at 500 in a view 800 high gives -300; one at or below the bottom edge
  // gives zero, which restores the full height.
  webViewBottomConstant_ = -std::max(0.0, CGRectGetMaxY(view()->bounds()) - CGRectGetMinY(frame));
  view()->setNeedsLayout();
  Weak<LXTemplateScreen> weak = weakSelfAs<LXTemplateScreen>();
  // Laying out inside the animation moves the page along with the keyboard. Without a handler the
  // new constant takes effect at the next layout pass.
  if (animate)
    animate(
        [weak] {
          if (auto self = weak.lock()) self->view()->layoutIfNeeded();
        },
        nullptr);
}

void LXTemplateScreen::themeStyleDidChange() {
  // The style is already stored, so a change made this early is picked up when viewDidLoad() calls
  // this method.
  if (!isViewLoaded()) return;
  const bool dark = themeStyle_ == ZKThemeStyleDark;
  zk_setThemeStyle(*view(), themeStyle_);
  setNeedsStatusBarAppearanceUpdate();
  view()->setBackgroundColor(dark ? zk_darkBackgroundColor() : zk_lightBackgroundColor());
  titleBar_->applyTheme(dark);
  activityIndicatorView_->setStyle(dark ? 1 : 0);
  applyPageTheme();
}

void LXTemplateScreen::applyPageTheme() {
  // Before the template is in the web view there is no page to restyle; webViewDidFinishLoad()
  // calls this again once it is there.
  if (!look_.pageFollowsTheme || !isShowingTemplate()) return;
  webView_->stringByEvaluatingJavaScriptFromString(
      LXWebTemplatesManager::themeScript(themeStyle_ == ZKThemeStyleDark));
}

bool LXTemplateScreen::showsErrorView() const { return states_ && states_->_showsErrorView(); }
bool LXTemplateScreen::showsActivityIndicatorView() const { return states_ && states_->_showsActivityIndicatorView(); }

void LXTemplateScreen::setShowsErrorView(bool shows, bool animated) {
  if (states_) states_->_setShowsErrorView(shows, animated);
}

void LXTemplateScreen::setShowsActivityIndicatorView(bool shows, bool animated) {
  if (states_) states_->_setShowsActivityIndicatorView(shows, animated);
}

void LXTemplateScreen::startLoading(bool animated) {
  if (!isViewLoaded()) return;
  // Shown before the first step, so that a step failing at once, as loadTemplate() does without a
  // URL, leaves the error view on screen rather than the indicator over it.
  setShowsActivityIndicatorView(true, animated);
  loadFirstStep();
}

void LXTemplateScreen::loadTemplate() {
  Ref<NSURL> url = templateURL();
  if (!url) {
    setShowsErrorView(true, true);
    return;
  }
  // Recorded before the request, because shouldStartLoadWithRequest() lets through only this
  // address and would refuse the template's own load otherwise.
  loadedTemplate_ = withoutFragment(url->absoluteString());
  webView_->loadRequest(NSURLRequest(url));
}

// Builds a call that passes the data as JSON text in a quoted string: function "render", an empty
// array and extra "x" give render('[]', 'x'); and an empty extra drops the second argument. Data
// that cannot be serialised is passed as null.
std::string LXTemplateScreen::pageCall(const std::string& function, const Value& data, const std::string& extra) {
  std::string json = NSJSONSerialization::dataWithJSONObject(data).value_or("null");
  std::string call = function + "('" + stringAsJSONParameter(json) + "'";
  if (!extra.empty()) call += ", '" + extra + "'";
  return call + ");";
}

void LXTemplateScreen::evaluate(const std::string& script) {
  if (!webView_ || !isShowingTemplate()) return;
  webView_->stringByEvaluatingJavaScriptFromString(script);
  // Reading offsetHeight makes the page lay itself out at once, so the script's changes are in the
  // layout before this returns.
  webView_->stringByEvaluatingJavaScriptFromString("document.documentElement.offsetHeight");
}

void LXTemplateScreen::presentThroughRoot(const Ref<UIViewController>& controller) {
  // The root controller is asked first; the screen presents by itself only when there is none.
  if (auto root = lx_rootViewController(*this)) return root->lx_presentViewController(controller, true);
  presentViewController(controller, true);
}

bool LXTemplateScreen::openWithOpener(const std::string& url, bool linkClicked) {
  std::string shown;
  if (webView_ && webView_->request() && webView_->request()->URL()) shown = webView_->request()->URL()->absoluteString();
  Value options = LXWebNavigationOpenerOptions(linkClicked, look_.className, shown);
  // True for navigations that did not come from a tapped link, false for tapped ones.
  options.set("LXOpenURLShouldIgnoreHTTPKey", !linkClicked);
  return LXURLOpener::sharedOpener()->zk_openURL(url, options, selfAs<UIViewController>());
}

// Decides in three steps: the template itself loads, an address of the screen's own scheme and
// host goes to performAction(), and whatever is left, including actions it declines, goes to the
// opener. Only the first step returns true.
bool LXTemplateScreen::shouldStartLoadWithRequest(UIWebView&, const NSURLRequest& request, UIWebViewNavigationType type) {
  const Ref<NSURL>& url = request.URL();
  if (!url) return false;
  const std::string address = url->absoluteString();
  if (!loadedTemplate_.empty() && withoutFragment(address) == loadedTemplate_) return true;
  // Navigations started by a script arrive as Other, so pages can trigger actions without a tap;
  // form submissions, reloads and history moves cannot.
  const bool actionType = type == UIWebViewNavigationType::LinkClicked || type == UIWebViewNavigationType::Other;
  if (actionType && !url->path().empty() && strcasecmp(url->scheme().c_str(), "qor") == 0 &&
      strcasecmp(url->host().c_str(), look_.actionHost.c_str()) == 0 && isShowingTemplate()) {
    std::string path = url->path();
    std::transform(path.begin(), path.end(), path.begin(), [](unsigned char c) { return std::tolower(c); });
    if (performAction(path, address)) return false;
  }
  // Nothing but the template is shown here: what the opener leaves is dropped.
  if (!openWithOpener(address, type == UIWebViewNavigationType::LinkClicked))
    HVKLogger::sharedLogger()->logWithLevel(4, "%s: navigation to %s cancelled", look_.className.c_str(), address.c_str());
  // Refused even when the opener took the address, because it is then shown elsewhere.
  return false;
}

void LXTemplateScreen::webViewDidFinishLoad(UIWebView& web) {
  // The web view can finish something other than the template, and such a page gets neither the
  // bridge nor the theme.
  if (!isShowingTemplate()) return;
  Weak<LXTemplateScreen> weak = weakSelfAs<LXTemplateScreen>();
  std::map<std::string, JSContext::Function> members;
  for (auto& [name, function] : bridgeMembers()) {
    // A member outliving the screen answers nothing.
    members[name] = [weak, function](const std::vector<std::string>& arguments) {
      // The weak check comes first because the function may use the screen it was made by.
      return weak.lock() ? function(arguments) : std::string();
    };
  }
  web.javaScriptContext().setObject("qor_app", std::move(members));
  // Before the first rendering, so the page never shows in the other look.
  applyPageTheme();
  // Runs last, so that scripts sent from here find "qor_app" in place and the theme applied.
  templateDidLoad();
}

void LXTemplateScreen::didFailLoadWithError(UIWebView&, const Ref<NSError>& error) {
  // A navigation the screen cancelled itself ends as -999.
  if (error && error->code() == -999) return;
  // A missing error object counts as a failure too.
  setShowsErrorView(true, true);
}

std::string LXTemplateScreen::bridgeArgument(const std::vector<std::string>& arguments, size_t index) {
  // An argument the page left out reads as an empty string, so callers need not check the count.
  return index < arguments.size() ? arguments[index] : std::string();
}

std::string LXTemplateScreen::worksURI(const std::vector<std::string>& arguments) {
  auto router = LXAppContext::sharedContext()->router();
  // Without a router the page receives an empty string instead of an address.
  if (!router) return std::string();
  return router->uriWithRoute(
      "/profile/", Value::dictionary({{"worksID", bridgeArgument(arguments, 0)}, {"title", bridgeArgument(arguments, 1)}}));
}

std::string LXTemplateScreen::shareFrameURI(const std::string& hostAndAction, const std::string& rectJSON) {
  auto rect = NSJSONSerialization::JSONObjectWithData(Data(rectJSON));
  // Text that is not JSON, or is JSON but not an object, becomes an empty dictionary, so all four
  // numbers below turn out 0.
  const Value object = rect && rect->isDictionary() ? *rect : Value::Dictionary{};
  auto number = [&](const char* key) {
    const Value& value = object[key];
    // A coordinate that is absent or not a number counts as 0.
    return value.isNumber() ? value.asDouble() : 0.0;
  };
  const CGRect frame{number("x"), number("y"), number("width"), number("height")};
  // The rectangle travels as text, so {"x":10,"y":20,"width":30} becomes {{10, 20}, {30, 0}}; its
  // braces and spaces need percent encoding to fit into a query.
  return "qor://" + hostAndAction + "?shareButtonFrame=" + zk_stringByAddingPercentEncoding(NSStringFromCGRect(frame));
}
