#pragma once

#include <string>

#include "account/LXAccountCommonViewController.h"
#include "platform/foundation/NSNotification.h"
#include "platform/uikit/NSLayoutConstraint.h"
#include "platform/web/UIWebView.h"
#include "shell/root/LXScreenCapabilities.h"
#include "web/base/LXWebErrorView.h"

class LXEnvProduction;
class LXReaderActivityIndicatorView;

// The account service's addresses: its host and the publisher's web domain
// from the context's environment (Environment.plist, or QOR_SERVER).
const LXEnvProduction& LXAccountEnvironment();
// "https://" (http only under QOR_SERVER) and the account host, then
// "/app/register?appid=qor".
std::string LXAccountRegisterURLString();

// An account page of the account service in a web view behind the account
// title bar: a spinner while a page loads, an error with a retry when it
// fails, the app's client variables handed to every page, the keyboard
// followed, and a filter on every navigation: the page's login link opens the
// native sign-in, success links from the account host reach the hooks, every
// other link goes to the app's URL opener. The app's "qor" commands count only
// from the main frame's own document on the account host, after the user's
// tap or key there. Main thread only.
class LXAccountCommonWebViewController : public LXAccountCommonViewController,
                                         public UIWebViewDelegate,
                                         public LXWebErrorViewDelegate {
 public:
  // The page's absolute address.
  virtual std::string webViewURLString() const = 0;

  // Both nullptr until the view is loaded.
  const Ref<UIWebView>& webView() const { return _webView; }
  const Ref<LXReaderActivityIndicatorView>& activityIndicatorView() const { return _activityIndicatorView; }
  const Ref<LXWebErrorView>& errorView() const { return errorView_; }
  const Ref<NSLayoutConstraint>& bottomLayoutConstraint() const { return _bottomLayoutConstraint; }

  // The script that gives a page `window.current_app.getClientVariables()`.
  static std::string bridgeScript();
  // The success hooks; empty here.
  virtual void didSignInWithOAuthResponse(const Value& /*oauth*/) {}
  virtual void didSignUpWithOAuthResponse(const Value& /*oauth*/) {}

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void viewDidLayoutSubviews() override;

  bool shouldStartLoadWithRequest(UIWebView& webView, const NSURLRequest& request,
                                  UIWebViewNavigationType type) override;
  void webViewDidStartLoad(UIWebView& webView) override;
  void webViewDidFinishLoad(UIWebView& webView) override;
  void didFailLoadWithError(UIWebView& webView, const Ref<NSError>& error) override;

  bool respondsToRefreshButton() const override { return true; }
  void webErrorViewDidSelectRefreshButton(LXWebErrorView& errorView) override;

  ~LXAccountCommonWebViewController() override;

 protected:
  void themeStyleDidChange() override;

 private:
  void keyboardWillChangeFrame(const NSNotification& notification);
  void loadPage();
  void openNativeSignIn();
  void handleSuccessLink(const NSURL& url);
  // Whether the page on screen may sign the user in: the account host over
  // https (http only when the environment itself is plain http).
  bool pageIsOnAccountHost() const;

  Ref<UIWebView> _webView;
  Ref<LXReaderActivityIndicatorView> _activityIndicatorView;
  Ref<LXWebErrorView> errorView_;
  Ref<NSLayoutConstraint> _bottomLayoutConstraint;
  Ref<NSObject> keyboardObservation_;
};

// Registration: signs in with the tokens the page returns.
class LXSignUpViewController : public LXAccountCommonWebViewController, public LXWelcomeAccountScreen {
 public:
  std::string webViewURLString() const override { return LXAccountRegisterURLString(); }
  void viewDidLoad() override;
  void didSignUpWithOAuthResponse(const Value& oauth) override;
  std::string className() const override { return "LXSignUpViewController"; }
};

// The password reset: the registration page's "#forget" part.
class LXResetPasswordViewController : public LXAccountCommonWebViewController {
 public:
  std::string webViewURLString() const override { return LXAccountRegisterURLString() + "#forget"; }
  void viewDidLoad() override;
  std::string className() const override { return "LXResetPasswordViewController"; }
};

// Whether a success link's result may sign anybody in: "halvik_user_id" a
// positive integer (a JSON integer or a string of digits) and both tokens
// non-empty strings of at most 4 KB.
bool LXAccountOAuthResponseIsValid(const Value& oauth);
