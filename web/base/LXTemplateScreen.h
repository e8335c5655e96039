#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/uikit/UIViewController.h"
#include "platform/web/UIWebView.h"
#include "ui/controllers/ZKViewControllerAdditions.h"
#include "ui/controls/LXReaderActivityIndicatorView.h"
#include "ui/controls/LXScreenErrorView.h"
#include "ui/look/ZKThemeStyle.h"
#include "web/base/LXScreenImageButton.h"
#include "web/base/LXScreenLoadingStates.h"
#include "web/base/LXScreenTitleBar.h"

// What sets one template screen apart from another.
struct LXTemplateScreenLook {
  std::string className;
  std::string titleKey;
  std::string refreshTitleKey;
  // Close dismisses the screen; back pops it.
  LXScreenButtonRole barButton = LXScreenButtonRole::Pop;
  // The host of the screen's own "qor" actions.
  std::string actionHost;
  // The template it shows, "NAME.html" of the template package.
  std::string templateName;
  // Whether the page itself turns dark with the screen, not only its chrome.
  bool pageFollowsTheme = false;
};

// A native screen over one local template page: a title bar, the page under
// it, an error view with a refresh button and an activity indicator, the
// theme and the keyboard. The page's own "qor://HOST/ACTION" links run the
// screen's actions; every other navigation goes to the URL opener and never
// loads here, so the bridge object "qor_app" only ever serves the template.
// Main thread only.
class LXTemplateScreen : public UIViewController,
                         public UIWebViewDelegate,
                         public ZKPresentationHooks,
                         public ZKKeyboardFollowing {
 public:
  explicit LXTemplateScreen(LXTemplateScreenLook look);

  // 0 until a caller sets it; 2 is dark, anything else light.
  ZKThemeStyle themeStyle() const { return themeStyle_; }
  void setThemeStyle(ZKThemeStyle style);
  UIStatusBarStyle preferredStatusBarStyle() const override;

  // nullptr until the view is loaded.
  const Ref<UIWebView>& webView() const { return webView_; }
  const Ref<LXScreenErrorView>& errorView() const { return errorView_; }
  const Ref<LXReaderActivityIndicatorView>& activityIndicatorView() const { return activityIndicatorView_; }
  const Ref<LXScreenTitleBar>& titleBar() const { return titleBar_; }
  const Ref<LXScreenImageButton>& barButton() const { return barButton_; }
  // The height of the status bar over the title bar: none on a sheet, which
  // stands clear of it.
  double statusBarStrip() const;
  // The web view's bottom edge above the bottom of the view (0 or negative).
  double webViewBottomConstant() const { return webViewBottomConstant_; }
  bool showsErrorView() const;
  bool showsActivityIndicatorView() const;
  // The page of the template that was loaded last.
  bool isShowingTemplate() const;

  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;
  void viewWillAppear(bool animated) override;
  void zk_willBePresentedAnimated(bool animated) override;
  void zk_willBeDismissedAnimated(bool animated) override;
  void zk_keyboardWillChangeToFrame(CGRect frame, const ZKKeyboardAnimateHandler& animate) override;
  std::string className() const override { return look_.className; }

  bool shouldStartLoadWithRequest(UIWebView& webView, const NSURLRequest& request, UIWebViewNavigationType type) override;
  void webViewDidFinishLoad(UIWebView& webView) override;
  void didFailLoadWithError(UIWebView& webView, const Ref<NSError>& error) override;

  // Starts over from the screen's first step, the indicator shown.
  void startLoading(bool animated);

 protected:
  // What a screen adds.
  virtual void loadFirstStep() = 0;
  // An action of the screen's host; false hands the URL to the opener.
  virtual bool performAction(const std::string& path, const std::string& url) = 0;
  virtual std::map<std::string, JSContext::Function> bridgeMembers() = 0;
  // The template has loaded and carries "qor_app".
  virtual void templateDidLoad() = 0;
  virtual void themeStyleDidChange();

  void loadTemplate();
  // Runs a page function, then reads the layout height as the page expects.
  void evaluate(const std::string& script);
  void setShowsErrorView(bool shows, bool animated);
  void setShowsActivityIndicatorView(bool shows, bool animated);
  // "FUNCTION('JSON');" or with the extra argument, the JSON escaped for a quoted argument.
  static std::string pageCall(const std::string& function, const Value& data, const std::string& extra = "");
  // The style of the working overlay and the statuses: 2 dark, else 1 light.
  ZKThemeStyle hudThemeStyle() const;
  // Presents modally through the app's root container, else from the screen itself.
  void presentThroughRoot(const Ref<UIViewController>& controller);
  // Opens the URL through the app's opener as a navigation of this page would.
  bool openWithOpener(const std::string& url, bool linkClicked);
  // Bridge member helpers: the argument at an index ("" past the end); the
  // router's "/profile/" URI of a works id and title; "qor://HOST/ACTION?
  // shareButtonFrame=RECT" of a page rectangle given as JSON {x, y, width, height}.
  static std::string bridgeArgument(const std::vector<std::string>& arguments, size_t index);
  static std::string worksURI(const std::vector<std::string>& arguments);
  static std::string shareFrameURI(const std::string& hostAndAction, const std::string& rectJSON);

 private:
  Ref<NSURL> templateURL() const;
  void applyPageTheme();

  LXTemplateScreenLook look_;
  ZKThemeStyle themeStyle_ = 0;
  Ref<LXScreenTitleBar> titleBar_;
  Ref<LXScreenImageButton> barButton_;
  Ref<UIWebView> webView_;
  Ref<LXScreenErrorView> errorView_;
  Ref<LXReaderActivityIndicatorView> activityIndicatorView_;
  std::unique_ptr<LXScreenLoadingStates> states_;
  double webViewBottomConstant_ = 0;
  std::string loadedTemplate_;
};
