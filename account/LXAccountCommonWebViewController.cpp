/*
 * Runs an account page in a web view and turns certain of its links into native actions.
 * viewDidLoad builds the views and starts the address a subclass supplies; from then on the web
 * view's delegate calls drive the spinner, the error view and the script that hands the page its
 * variables. Each navigation passes through shouldStartLoadWithRequest, which opens the native
 * sign-in, hands success links to handleSuccessLink, refuses the link or offers it to the app's
 * URL opener. Checked results reach the virtual success hooks, where the sign-up screen logs the
 * user in.
 */
#include "account/LXAccountCommonWebViewController.h"

#include <algorithm>
#include <cctype>

#include "account/LXSignInViewController.h"
#include "app/LXAppContext.h"
#include "app/LXEnvProduction.h"
#include "app/LXNeighbours.h"
#include "app/LXUser.h"
#include "foundation/HVKLogger.h"
#include "foundation/ZKDeviceModel.h"
#include "net/shared/HVKJSONSerialization.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIKeyboard.h"
#include "platform/uikit/UIWindow.h"
#include "shell/root/LXRootViewController.h"
#include "shell/url/LXOpenURL.h"
#include "ui/LXLocalizedString.h"
#include "ui/controls/LXReaderActivityIndicatorView.h"
#include "ui/controls/ZKSeparatorView.h"
#include "ui/layout/ZKLayoutConstraintActivation.h"
#include "ui/layout/ZKViewLayoutAdditions.h"
#include "ui/widgets/LXURLUtilities.h"
#include "web/base/LXWebViewController.h"
#include "platform/foundation/CompilerWorkarounds.h"

// String concatenations here trip GCC 12's bogus -Wrestrict (GCC bug 105651).
QOR_BEGIN_IGNORING_GCC_BUG_105651

namespace {

// bridgeScript writes this host into the links it gives the page, and shouldStartLoadWithRequest
// compares it with a lowercased host, so it must stay lower case.
constexpr const char* kAccountBridgeHost = "account_common_web_view_controller";
// Tokens are a few hundred bytes; anything near this is not a token.
constexpr size_t kAccountTokenLimit = 4096;

std::string accountLowercased(std::string text) {
  // The unsigned char parameter matters: tolower is undefined for the negative values a plain char
  // can hold in non-ASCII text.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// The host with its port, as the environment spells the account host.
std::string accountAuthority(const NSURL& url) {
  // The port takes part only when the URL spells one, so "host:8443" and "host" are different
  // authorities, while "HOST" and "host" are the same.
  std::string authority = accountLowercased(url.host());
  if (url.port()) authority += ":" + std::to_string(*url.port());
  return authority;
}

// A value that is not a string yields a null pointer and fails. A token of exactly 4096 bytes
// passes and one of 4097 does not.
bool accountTokenIsValid(const Value& token) {
  const std::string* text = token.stringIf();
  return text && !text->empty() && text->size() <= kAccountTokenLimit;
}

// The positive user id of a result, 0 when it has none.
uint64_t accountUserID(const Value& value) {
  if (value.isInt()) return value.asInt64() > 0 ? uint64_t(value.asInt64()) : 0;
  if (value.isUInt()) return value.asUInt64();
  const std::string* text = value.stringIf();
  // Nineteen digits are the most that always fit: 9999999999999999999 is below the 64-bit limit of
  // 18446744073709551615, so stoull cannot overflow and throw. The leading zero rule turns away
  // "0" as well as "007".
  if (!text || text->empty() || text->size() > 19 || (*text)[0] == '0') return 0;
  // stoull alone would accept "+5" or " 5" and read "12a" as 12, so every character has to be a
  // digit first.
  if (!std::all_of(text->begin(), text->end(), [](unsigned char c) { return c >= '0' && c <= '9'; })) return 0;
  return std::stoull(*text);
}

}  // namespace

// Prefers the running context's environment and falls back to the shared production one when the
// context holds another kind.
const LXEnvProduction& LXAccountEnvironment() {
  if (auto env = std::dynamic_pointer_cast<LXEnvProduction>(LXAppContext::sharedContext()->env())) return *env;
  return *LXEnvProduction::sharedEnv();
}

// The password reset screen appends "#forget" to this string, so it must not end in a fragment of
// its own.
std::string LXAccountRegisterURLString() { return LXAccountEnvironment().accountBaseURL() + "/app/register?appid=qor"; }

bool LXAccountOAuthResponseIsValid(const Value& oauth) {
  // The dictionary test comes first so that the keys are looked up only in a dictionary. A user id
  // of "42" with two non-empty tokens passes; "042", -1 or an empty refresh token fails the whole
  // result.
  return oauth.isDictionary() && accountUserID(oauth["halvik_user_id"]) > 0 &&
         accountTokenIsValid(oauth["access_token"]) && accountTokenIsValid(oauth["refresh_token"]);
}

std::string LXAccountCommonWebViewController::bridgeScript() {
  Value::Dictionary uri;
  // Each address ends in an open query parameter for the page to append its value to. The links
  // come back through shouldStartLoadWithRequest, so their hosts and paths must match the ones
  // tested there and in handleSuccessLink.
  uri["openPage"] = "qor://open_url?url=";
  uri["loginSuccess"] = std::string("qor://") + kAccountBridgeHost + "/login_success?oauth=";
  uri["registerSuccess"] = std::string("qor://") + kAccountBridgeHost + "/register_success?oauth=";
  Value::Dictionary variables;
  variables["apiKey"] = LXAppContext::sharedContext()->env()->APIClientID();
  variables["weixinInstalled"] = LXWeixinShareManager::sharedManager()->isWeixinInstalled();
  variables["weiboInstalled"] = LXWeiboShareManager::sharedManager()->isWeiboAppInstalled();
  variables["uri"] = Value(std::move(uri));
  // The JSON ends up inside a single-quoted JavaScript string that the page parses, so it is
  // escaped once more below; a bare quote in a value would otherwise end the string. If
  // serialization fails, the page gets an empty object.
  const std::string json = hvk_JSONString(Value(std::move(variables))).value_or("{}");
  return "window.current_app = {  getClientVariables: function() {    return JSON.parse('" +
         stringAsJSONParameter(json) + "');  }};";
}

LXAccountCommonWebViewController::~LXAccountCommonWebViewController() {
  // Covers a screen destroyed without viewWillDisappear, which normally removes the observer.
  if (keyboardObservation_) NSNotificationCenter::defaultCenter()->removeObserver(keyboardObservation_.get());
}

void LXAccountCommonWebViewController::viewDidLoad() {
  LXAccountCommonViewController::viewDidLoad();
  UIView& root = *view();

  _webView = UIWebView::create(CGRectZero);
  _webView->setDelegate(Weak<UIWebViewDelegate>(weakSelfAs<LXAccountCommonWebViewController>()));
  // The app's commands sign the user in or open pages for them: a frame
  // inside the page (another host's) must not reach them, nor a script that
  // runs without the user, so only a tap the page's own document saw leads there.
  _webView->setMainFrameTapRequired(
      [](const std::string& target) {
        Ref<NSURL> url = NSURL::URLWithString(target);
        // A target that cannot be parsed is treated like a command and needs the tap too.
        return !url || accountLowercased(url->scheme()) == "qor";
      },
      [](const std::string&) {
        HVKLogger::sharedLogger()->logWithLevel(4, "An account page's command that no tap in the page asked for was refused.");
      });
  // The web view is transparent so that the root's themed background shows through, also while the
  // page is faded out.
  _webView->setOpaque(false);
  _webView->setBackgroundColor(UIColor::clearColor());
  _webView->scrollView()->setBackgroundColor(UIColor::clearColor());
  _webView->scrollView()->setBounces(false);
  _webView->setTranslatesAutoresizingMaskIntoConstraints(false);
  // Index 0 puts the page behind the blurred band and the bar made by the base class, so it
  // scrolls beneath them.
  root.insertSubviewAtIndex(_webView, 0);

  _activityIndicatorView = LXReaderActivityIndicatorView::create();
  _activityIndicatorView->setTranslatesAutoresizingMaskIntoConstraints(false);
  root.addSubview(_activityIndicatorView);

  // A failed load says so and offers a retry, instead of spinning for ever.
  errorView_ = LXWebErrorView::create();
  errorView_->setTranslatesAutoresizingMaskIntoConstraints(false);
  errorView_->setDelegate(Weak<LXWebErrorViewDelegate>(weakSelfAs<LXAccountCommonWebViewController>()));
  errorView_->setHidden(true);
  // Above the page but still below the title bar, so the close button stays within reach when a
  // load has failed.
  root.insertSubviewAboveSubview(errorView_, _webView.get());

  // Kept in a field because keyboardWillChangeFrame moves the page's bottom edge through its
  // constant. The spinner and the error view are tied to the web view and follow it.
  _bottomLayoutConstraint = zk_bottomAnchor(*_webView)->constraintEqualToAnchor(zk_bottomAnchor(root));
  zk_activateConstraints({
      zk_topAnchor(*_webView)->constraintEqualToAnchor(zk_topAnchor(root)),
      _bottomLayoutConstraint,
      zk_leadingAnchor(*_webView)->constraintEqualToAnchor(zk_leadingAnchor(root)),
      zk_trailingAnchor(*_webView)->constraintEqualToAnchor(zk_trailingAnchor(root)),
      zk_centerXAnchor(*_activityIndicatorView)->constraintEqualToAnchor(zk_centerXAnchor(*_webView)),
      zk_centerYAnchor(*_activityIndicatorView)->constraintEqualToAnchor(zk_centerYAnchor(*_webView)),
      zk_topAnchor(*errorView_)->constraintEqualToAnchor(zk_bottomAnchor(*titleBarSeparatorView())),
      zk_bottomAnchor(*errorView_)->constraintEqualToAnchor(zk_bottomAnchor(*_webView)),
      zk_leadingAnchor(*errorView_)->constraintEqualToAnchor(zk_leadingAnchor(root)),
      zk_trailingAnchor(*errorView_)->constraintEqualToAnchor(zk_trailingAnchor(root)),
  });
  // Last, because the delegate calls of a load use the spinner and the error view without checking
  // them for null.
  loadPage();
}

// Asks for the address anew on each call, so a retry goes back to the screen's first page, not to
// the later page that may have failed.
void LXAccountCommonWebViewController::loadPage() {
  const std::string address = webViewURLString();
  Ref<NSURL> url = NSURL::URLWithString(address);
  if (!url) {
    HVKLogger::sharedLogger()->logWithLevel(3, "The account page's address \"%s\" is not a URL.", address.c_str());
    return;
  }
  _webView->loadRequest(NSURLRequest(url));
}

void LXAccountCommonWebViewController::viewWillAppear(bool animated) {
  // The check keeps a second appearance without a disappearance from registering twice. The block
  // holds the controller weakly, so the notification center does not keep the screen alive.
  if (!keyboardObservation_) {
    Weak<LXAccountCommonWebViewController> weak = weakSelfAs<LXAccountCommonWebViewController>();
    keyboardObservation_ = NSNotificationCenter::defaultCenter()->addObserverForName(
        UIKeyboardWillChangeFrameNotification, nullptr, nullptr, [weak](const Ref<NSNotification>& notification) {
          if (auto self = weak.lock()) self->keyboardWillChangeFrame(*notification);
        });
  }
  LXAccountCommonViewController::viewWillAppear(animated);
}

void LXAccountCommonWebViewController::viewWillDisappear(bool animated) {
  LXAccountCommonViewController::viewWillDisappear(animated);
  // A hidden screen must not follow a keyboard raised elsewhere. Clearing the field lets the next
  // viewWillAppear register again.
  if (keyboardObservation_) {
    NSNotificationCenter::defaultCenter()->removeObserver(keyboardObservation_.get());
    keyboardObservation_ = nullptr;
  }
}

// The web view reaches up under the bar, so the inset moves the start of the page below it. With a
// status bar of 20, a bar of 44 and a separator of 1 the inset is 65. It is worked out at each
// layout because those frames can change.
void LXAccountCommonWebViewController::viewDidLayoutSubviews() {
  LXAccountCommonViewController::viewDidLayoutSubviews();
  if (!_webView) return;
  const double top = CGRectGetMaxY(titleBarSeparatorView()->frame()) - CGRectGetMinY(view()->bounds());
  _webView->scrollView()->setContentInset({top, 0, 0, 0});
  _webView->scrollView()->setScrollIndicatorInsets({top, 0, 0, 0});
}

void LXAccountCommonWebViewController::keyboardWillChangeFrame(const NSNotification& notification) {
  if (!isViewLoaded()) return;
  UIView& root = *view();
  const Value& info = notification.userInfo();
  const std::string* endText = info[UIKeyboardFrameEndUserInfoKey].stringIf();
  CGRect frame = endText ? CGRectFromString(*endText) : CGRectZero;
  // The notification gives the frame in screen coordinates. Taking off the window's origin makes
  // them window coordinates, which is what the conversion from a null view below expects.
  if (UIWindow* window = root.window())
    frame = CGRectOffset(frame, -window->frame().origin.x, -window->frame().origin.y);
  frame = root.convertRectFromView(frame, nullptr);
  // For a root 568 points high and a keyboard whose top is at 352, the overlap is 216 and the
  // constant becomes -216. A keyboard entirely below the view would give a negative number, which
  // is held at 0 so that the page never grows past the root.
  const double overlap = std::max(0.0, CGRectGetMaxY(root.bounds()) - CGRectGetMinY(frame));
  _bottomLayoutConstraint->setConstant(-overlap);
  UIView::beginAnimations(std::nullopt, nullptr);
  UIView::setAnimationDuration(info[UIKeyboardAnimationDurationUserInfoKey].asDouble());
  UIView::setAnimationCurve(UIViewAnimationCurve(info[UIKeyboardAnimationCurveUserInfoKey].asInt64()));
  // Setting the constant only marks the layout as outdated; laying out inside the animation block
  // makes the frames move with the keyboard's own duration and curve.
  root.layoutIfNeeded();
  UIView::commitAnimations();
}

void LXAccountCommonWebViewController::themeStyleDidChange() {
  LXAccountCommonViewController::themeStyleDidChange();
  // The base class can call this before the web view is made, and the spinner and error view exist
  // only after it.
  if (!isViewLoaded() || !_webView) return;
  const bool dark = themeStyle() == ZKThemeStyleDark;
  _activityIndicatorView->setStyle(dark ? 1 : 0);
  errorView_->setStyle(dark ? 1 : 0);
  // A page still loading is left alone, since its document may be about to be replaced;
  // webViewDidFinishLoad calls this method again. The script only adds or removes one class, so
  // running it twice does no harm.
  if (_webView->isLoading()) return;
  _webView->stringByEvaluatingJavaScriptFromString(dark ? "document.documentElement.classList.add('theme-dark');"
                                                        : "document.documentElement.classList.remove('theme-dark');");
}

void LXAccountCommonWebViewController::webViewDidStartLoad(UIWebView& webView) {
  errorView_->setHidden(true);
  _activityIndicatorView->setAlpha(0);
  _activityIndicatorView->startAnimating();
  // The animations capture the two views, not the controller, so they can run to their end even if
  // the screen is released meanwhile.
  Ref<UIWebView> web = _webView;
  Ref<LXReaderActivityIndicatorView> indicator = _activityIndicatorView;
  UIView::animateWithDuration(0.3, [web, indicator] {
    indicator->setAlpha(1);
    web->setAlpha(0);
  });
  webView.stringByEvaluatingJavaScriptFromString(bridgeScript());
}

void LXAccountCommonWebViewController::webViewDidFinishLoad(UIWebView& webView) {
  // The document that asked at the start was the one going: the new page
  // gets the variables again.
  webView.stringByEvaluatingJavaScriptFromString(bridgeScript());
  // Gives the new document its theme class. It recolours the whole screen as well, so each
  // finished load also raises themeChangeCount.
  themeStyleDidChange();
  Ref<UIWebView> web = _webView;
  Ref<LXReaderActivityIndicatorView> indicator = _activityIndicatorView;
  UIView::animateWithDuration(
      0.3,
      [web, indicator] {
        indicator->setAlpha(0);
        web->setAlpha(1);
      },
      [indicator](bool finished) {
        // A fade that was cut short leaves the spinner running, as a newer load may be using it.
        // After a full fade the alpha goes back to 1 on the stopped spinner.
        if (!finished) return;
        indicator->stopAnimating();
        indicator->setAlpha(1);
      });
}

void LXAccountCommonWebViewController::didFailLoadWithError(UIWebView&, const Ref<NSError>& error) {
  // A load given up for another (a link, a form) is no failure.
  if (error && error->code() == -999) return;
  // The page itself stays faded out from webViewDidStartLoad until a later load finishes and fades
  // it in again.
  _activityIndicatorView->stopAnimating();
  _activityIndicatorView->setAlpha(1);
  errorView_->setHidden(false);
}

void LXAccountCommonWebViewController::webErrorViewDidSelectRefreshButton(LXWebErrorView&) {
  errorView_->setHidden(true);
  loadPage();
}

// Judges the page now in the web view, not the link it wants to follow. With no page loaded yet
// the answer is false. Scheme, host and port must all agree: under an https environment, the same
// host over http does not count, nor does a subdomain.
bool LXAccountCommonWebViewController::pageIsOnAccountHost() const {
  const auto& request = _webView->request();
  Ref<NSURL> page = request ? request->URL() : nullptr;
  if (!page) return false;
  Ref<NSURL> account = NSURL::URLWithString(LXAccountEnvironment().accountBaseURL() + "/");
  return account && accountLowercased(page->scheme()) == account->scheme() &&
         accountAuthority(*page) == accountAuthority(*account);
}

void LXAccountCommonWebViewController::openNativeSignIn() {
  // The root controller and the style are fetched before the dismissal, because the completion
  // block does not hold this screen and must not rely on it. Without a root the screen just
  // closes.
  Ref<LXRootViewController> root = lx_rootViewController(*this);
  const ZKThemeStyle style = themeStyle();
  dismissViewControllerAnimated(true, [root, style] {
    if (!root) return;
    auto signIn = std::make_shared<LXSignInViewController>();
    signIn->setThemeStyle(style);
    root->lx_presentViewController(signIn, true);
  });
}

// Expects its caller to have checked already that the page is on the account host; it looks only
// at the link itself. Anything it does not recognise is dropped without reaching a hook.
void LXAccountCommonWebViewController::handleSuccessLink(const NSURL& url) {
  std::string path = url.path();
  if (path.empty() || path == "/") return;
  // "/Login_Success" becomes "login_success" here. The path is known to be non-empty at this
  // point, so reading its first character is valid.
  if (path[0] == '/') path.erase(0, 1);
  path = accountLowercased(path);
  const bool signIn = path == "login_success";
  if (!signIn && path != "register_success") return;
  const auto query = lx_dictionaryRepresentationOfURLQuery(url.absoluteString());
  const auto oauth = query.find("oauth");
  if (oauth == query.end() || oauth->second.empty()) return;
  std::optional<Value> response = hvk_objectFromJSONString(oauth->second);
  if (!response || !response->isDictionary()) return;
  if (!LXAccountOAuthResponseIsValid(*response)) {
    HVKLogger::sharedLogger()->logWithLevel(4, "A sign-in link without a user id and tokens was dropped.");
    return;
  }
  Value result = *response;
  // The id may have arrived as text, so it is rewritten as a number: "42" becomes 42 and the hooks
  // see one form only. The check above ensures it is not 0.
  result.set("halvik_user_id", Value(accountUserID((*response)["halvik_user_id"])));
  if (signIn)
    didSignInWithOAuthResponse(result);
  else
    didSignUpWithOAuthResponse(result);
}

// The order of the tests matters: the login page is caught first, then every command from a page
// off the account host is dropped, and only then are success links read. Returning false keeps the
// web view from loading the link.
bool LXAccountCommonWebViewController::shouldStartLoadWithRequest(UIWebView& webView, const NSURLRequest& request,
                                                                  UIWebViewNavigationType type) {
  const Ref<NSURL>& url = request.URL();
  if (!url) return false;
  const std::string scheme = accountLowercased(url->scheme());
  const bool web = scheme == "http" || scheme == "https";

  Ref<NSURL> account = NSURL::URLWithString(LXAccountEnvironment().accountBaseURL() + "/");
  // The path is compared without the query, so "/app/login?x=1" opens the native sign-in too. This
  // test does not ask which page the link came from.
  if (web && account && accountAuthority(*url) == accountAuthority(*account) && url->path() == "/app/login") {
    openNativeSignIn();
    return false;
  }
  // Commands count only from the account host's own page.
  if (scheme == "qor" && !pageIsOnAccountHost()) {
    HVKLogger::sharedLogger()->logWithLevel(4, "A command from a page off the account host was dropped.");
    return false;
  }
  if (scheme == "qor" && accountLowercased(url->host()) == kAccountBridgeHost) {
    handleSuccessLink(*url);
    return false;
  }
  // The pages may send the user to a page, never run another command.
  if (!web && !(scheme == "qor" && accountLowercased(url->host()) == "open_url")) {
    if (scheme != "about" && scheme != "data")
      HVKLogger::sharedLogger()->logWithLevel(4, "An account page's link of scheme \"%s\" was refused.",
                                              scheme.c_str());
    // An "about" page may load when the document asks for it but not from a clicked link. "data"
    // is refused without a log entry, and other schemes are refused with one.
    return scheme == "about" && type != UIWebViewNavigationType::LinkClicked;
  }
  Value::Dictionary options;
  options[LXOpenURLShouldPromptKey] = false;
  // True for everything but a clicked link, which includes the request loadPage makes and the
  // redirects and forms that follow it.
  options[LXOpenURLShouldIgnoreHTTPKey] = type != UIWebViewNavigationType::LinkClicked;
  // The address of the current page goes along as the base; the first load has no page yet and
  // sends none.
  if (const auto& current = webView.request(); current && current->URL())
    options[LXOpenURLBaseURLKey] = current->URL()->absoluteString();
  const bool handled = zk_openURL(*UIApplication::sharedApplication(), url->absoluteString(), Value(std::move(options)),
                                  selfAs<UIViewController>());
  // What the opener has handled must not load here as well; what it declines loads in this web
  // view.
  return !handled;
}

void LXSignUpViewController::viewDidLoad() {
  // The base call comes first because it creates the title label used on the next line.
  LXAccountCommonWebViewController::viewDidLoad();
  titleLabel()->setText(lx_localizedString("sign-up-view-controller.title-label.text"));
}

// Reached through a "register_success" link whose id and tokens handleSuccessLink has already
// checked. The keyboard is put away before the login starts.
void LXSignUpViewController::didSignUpWithOAuthResponse(const Value& oauth) {
  LXAccountCommonWebViewController::didSignUpWithOAuthResponse(oauth);
  endEditing();
  LXUser::loginWithContext(LXAppContext::sharedContext(), oauth);
}

// This screen differs from registration in its address and title only; it overrides neither
// success hook, so a success link has no effect in it.
void LXResetPasswordViewController::viewDidLoad() {
  LXAccountCommonWebViewController::viewDidLoad();
  titleLabel()->setText(lx_localizedString("reset-password-view-controller.title-label.text"));
}

// Closes the region opened after the includes, so it has to stay below the last function.
QOR_END_IGNORING_GCC_BUG_105651
