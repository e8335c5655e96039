#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "data/LXJSONWorks.h"
#include "platform/foundation/NSUserActivity.h"
#include "platform/uikit/UIGestureRecognizer.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITapGestureRecognizer.h"
#include "platform/uikit/UIViewController.h"
#include "platform/web/UIWebView.h"
#include "platform/web/WKWebView.h"
#include "ui/controllers/ZKViewControllerAdditions.h"
#include "ui/controls/LXReaderActivityIndicatorView.h"
#include "ui/look/ZKThemeStyle.h"
#include "web/base/LXScreenLoadingStates.h"
#include "web/base/LXScreenTitleBar.h"
#include "web/base/LXWebProgressBar.h"
#include "web/base/LXWebViewProgressTracker.h"
#include "web/reader/_LXCompositeWebReaderViewController_Toolbar.h"

// One chapter of a column as the publisher's signed-in web page, under a bar
// with a close button and the chapter's title and over the bottom toolbar
// (cover, open in the reader, share). Made from a column or a publication id
// and a chapter id; the other id is asked for first, then both profiles, and
// the page is requested once, through the sign-in redirect. Before 8.0 the
// page lives in the legacy web view, its progress told by a tracker; both web
// views share one navigation policy and the publisher-only bridge.
class LXCompositeWebReaderViewController : public UIViewController,
                                           public WKNavigationDelegate,
                                           public UIWebViewDelegate,
                                           public LXWebViewProgressTrackerDelegate,
                                           public ZKPresentationHooks,
                                           public ZKKeyboardFollowing,
                                           public UIGestureRecognizerDelegate {
 public:
  static constexpr const char* kClassName = "LXCompositeWebReaderViewController";
  static constexpr uint64_t kNone = ~uint64_t{0};

  static Ref<LXCompositeWebReaderViewController> initWithColumnID(uint64_t columnID, uint64_t chapterID);
  static Ref<LXCompositeWebReaderViewController> initWithPublicationID(uint64_t publicationID, uint64_t chapterID);
  // Registers both initialisers for the routes and the URL opener.
  static void registerScreen();

  uint64_t publicationID() const { return publicationID_; }
  uint64_t columnID() const { return columnID_; }
  uint64_t chapterID() const { return chapterID_; }
  ZKThemeStyle themeStyle() const { return themeStyle_; }
  void setThemeStyle(ZKThemeStyle style);
  UIStatusBarStyle preferredStatusBarStyle() const override {
    return themeStyle_ == ZKThemeStyleDark ? UIStatusBarStyleLightContent : UIStatusBarStyleDefault;
  }
  std::string lx_screenName() const { return "WebReader"; }

  // As for the in-app browser: the publisher's domain and its network's base
  // address, by default the environment's.
  void setPublisherDomain(std::string domain) { domain_ = std::move(domain); }
  void setNetworkBaseURL(std::string base) { network_ = std::move(base); }
  // The chapter's page: "<network>/reader/column/<column>/chapter/<chapter>/".
  std::string chapterPageURL() const;

  // The newer web view, nullptr before 8.0; the legacy one and its tracker
  // before 8.0, else nullptr; and whichever shows the page.
  const Ref<WKWebView>& webView() const { return webView_; }
  const Ref<UIWebView>& uiWebView() const { return uiWebView_; }
  const Ref<LXWebViewProgressTracker>& uiWebViewProgress() const { return uiWebViewProgress_; }
  Ref<WebPageView> pageView() const;
  const Ref<LXWebProgressBar>& progressView() const { return progressView_; }
  const Ref<_LXCompositeWebReaderViewController_Toolbar>& toolbar() const { return toolbar_; }
  const Ref<UILabel>& titleLabel() const { return titleBar_->titleLabel(); }
  const Ref<UIView>& errorView() const { return errorView_; }
  const Ref<LXReaderActivityIndicatorView>& activityIndicatorView() const { return activityIndicatorView_; }
  bool showsErrorView() const;
  bool showsActivityIndicatorView() const;
  // On the screen's view beside the page; it takes touches only inside a
  // minimised toolbar, which this screen never shows, and does nothing.
  const Ref<UITapGestureRecognizer>& tapGestureRecognizer() const { return tapGestureRecognizer_; }
  // How many times the page was requested.
  int pageLoads() const { return pageLoads_; }
  // The hand-off activity, current from a finished load until the screen is dismissed.
  const Ref<NSUserActivity>& userActivity() const { return userActivity_; }
  // The class names of screens opened from the toolbar, oldest first.
  const std::vector<std::string>& openedScreens() const { return opened_; }
  const std::vector<std::string>& refusedCommands() const { return refused_; }

  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;
  std::string className() const override { return kClassName; }

  // Restyled as it comes; the keyboard goes with it, and leaving ends the
  // timed event and the hand-off.
  void zk_willBePresentedAnimated(bool animated) override;
  void zk_willBeDismissedAnimated(bool animated) override;
  void zk_wasDismissedAnimated(bool animated) override;
  // The page's bottom stands on the keyboard's top.
  void zk_keyboardWillChangeToFrame(CGRect frame, const ZKKeyboardAnimateHandler& animate) override;

  bool shouldReceiveTouch(UIGestureRecognizer& recognizer, UITouch& touch) override;

  void didStartProvisionalNavigation(WKWebView& webView) override;
  void decidePolicyForNavigationAction(WKWebView& webView, const WKNavigationAction& action,
                                       std::function<void(WKNavigationActionPolicy)> decisionHandler) override;
  void didFinishNavigation(WKWebView& webView) override;
  void didFailProvisionalNavigation(WKWebView& webView, const Ref<NSError>& error) override;
  void didFailNavigation(WKWebView& webView, const Ref<NSError>& error) override;

  bool shouldStartLoadWithRequest(UIWebView& webView, const NSURLRequest& request,
                                  UIWebViewNavigationType type) override;
  void webViewDidStartLoad(UIWebView& webView) override;
  void webViewDidFinishLoad(UIWebView& webView) override;
  void didFailLoadWithError(UIWebView& webView, const Ref<NSError>& error) override;
  void webViewProgressTrackerDidUpdateProgress(LXWebViewProgressTracker& tracker, double progress) override;

  LXCompositeWebReaderViewController(uint64_t publicationID, uint64_t columnID, uint64_t chapterID);
  ~LXCompositeWebReaderViewController() override;

 private:
  void startLoading(bool animated);
  void loadJSONWorks();
  void loadWebView();
  void setTitle();
  void loadPublicationCover();
  // Loading, page and error cross-fade over 0.3 s when animated.
  void setShowsErrorView(bool shows, bool animated);
  void setShowsActivityIndicatorView(bool shows, bool animated);
  void themeStyleDidChange();
  void open(const Ref<UIViewController>& screen, bool push);
  std::string publisherDomain() const;
  std::string networkBaseURL() const;
  // What both web views do: whether a navigation goes on in the page, and
  // what follows a finished or failed load.
  bool allowsNavigation(const NSURLRequest& request, WKNavigationType type, const std::string& shownURL);
  void pageDidStartLoad();
  void pageDidFinishLoad();
  void pageDidFailLoad(const Ref<NSError>& error);
  void progressDidChange(double progress);
  void makeLegacyWebView();
  // The page's three address builders, for the publisher's pages only.
  static const char* bridgeScript();

  uint64_t publicationID_;
  uint64_t columnID_;
  uint64_t chapterID_;
  ZKThemeStyle themeStyle_ = 0;
  std::string domain_;
  std::string network_;
  Ref<LXJSONWorks> works_;
  Ref<LXJSONWorks> chapter_;
  Ref<WKWebView> webView_;
  Ref<UIWebView> uiWebView_;
  Ref<LXWebViewProgressTracker> uiWebViewProgress_;
  Ref<LXWebProgressBar> progressView_;
  Ref<LXScreenTitleBar> titleBar_;
  Ref<UIButton> cancellationButton_;
  Ref<_LXCompositeWebReaderViewController_Toolbar> toolbar_;
  Ref<UIView> errorView_;
  Ref<LXReaderActivityIndicatorView> activityIndicatorView_;
  std::unique_ptr<LXScreenLoadingStates> states_;
  Ref<UITapGestureRecognizer> tapGestureRecognizer_;
  bool beginningEventSent_ = false;
  bool observing_ = false;
  int pageLoads_ = 0;
  Ref<NSUserActivity> userActivity_;
  // How far the keyboard reaches into the view from its bottom.
  double keyboardOverlap_ = 0;
  std::vector<std::string> opened_;
  std::vector<std::string> refused_;
};
