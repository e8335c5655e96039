#pragma once

#include <string>
#include <vector>

#include "platform/imageloading/ImageDownloader.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIViewController.h"
#include "platform/web/UIWebView.h"
#include "platform/web/WKWebView.h"
#include "ui/controllers/ZKViewControllerAdditions.h"
#include "ui/look/ZKThemeStyle.h"
#include "web/base/LXScreenTitleBar.h"
#include "web/base/LXWebProgressBar.h"
#include "web/base/LXWebViewProgressTracker.h"

// One web page inside the app under a bar with a back button, the page's
// title and a share button, with a thin progress bar. The publisher's pages
// are asked for through the sign-in redirect with the user's bearer, and only
// they get the page bridge; links that leave the page go to the URL opener.
// Before 8.0 the page lives in the legacy web view, without the bridge, its
// progress told by a tracker; both web views share one navigation policy.
class LXSimpleWebBrowserViewController : public UIViewController,
                                         public WKNavigationDelegate,
                                         public UIWebViewDelegate,
                                         public LXWebViewProgressTrackerDelegate,
                                         public ZKPresentationHooks,
                                         public ZKKeyboardFollowing {
 public:
  static constexpr const char* kClassName = "LXSimpleWebBrowserViewController";
  static Ref<LXSimpleWebBrowserViewController> initWithURL(const std::string& url);

  // Where the publisher lives: its domain (its hosts get the redirect and the
  // bridge) and the base address of its network (the redirect's host). Both
  // default to the environment's ("WebDomain", "NetworkHost").
  void setPublisherDomain(std::string domain) { domain_ = std::move(domain); }
  void setNetworkBaseURL(std::string base) { network_ = std::move(base); }
  std::string publisherDomain() const;
  std::string networkBaseURL() const;

  // The page's address; follows the page as it navigates.
  const std::string& URL() const { return url_; }
  bool isSharable() const;
  void setSharable(bool sharable);
  ZKThemeStyle themeStyle() const { return themeStyle_; }
  void setThemeStyle(ZKThemeStyle style);
  UIStatusBarStyle preferredStatusBarStyle() const override {
    return themeStyle_ == ZKThemeStyleDark ? UIStatusBarStyleLightContent : UIStatusBarStyleDefault;
  }
  std::string lx_screenName() const { return "EmbeddedBrowser"; }

  // The newer web view, nullptr before 8.0; the legacy one and its tracker
  // before 8.0, else nullptr; and whichever shows the page.
  const Ref<WKWebView>& webView() const { return webView_; }
  const Ref<UIWebView>& uiWebView() const { return uiWebView_; }
  const Ref<LXWebViewProgressTracker>& uiWebViewProgress() const { return uiWebViewProgress_; }
  Ref<WebPageView> pageView() const;
  const Ref<UILabel>& titleLabel() const { return titleBar_->titleLabel(); }
  const Ref<UIButton>& shareButton() const { return shareButton_; }
  const Ref<LXWebProgressBar>& progressView() const { return progressView_; }
  // From the page's metas once it loaded: "description", and "image" when it
  // is an http(s) address; the image itself once fetched (nullptr before, or
  // when it failed or was too large).
  const std::string& descriptionForWeChat() const { return description_; }
  const std::string& imageURLForWeChat() const { return imageURL_; }
  const Ref<UIImage>& imageForWeChat() const { return image_; }
  // A page's preview image is refused past this many bytes.
  static constexpr uint64_t kMaximumPreviewImageBytes = 4ull << 20;
  // Rectangles of the share sheets asked for, oldest first.
  const std::vector<CGRect>& shareRequests() const { return shareRequests_; }
  // Addresses of the app's schemes refused: from pages off the publisher's hosts, or not from a main-frame tap.
  const std::vector<std::string>& refusedCommands() const { return refused_; }

  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;
  // Restyled as it comes; the keyboard goes with it.
  void zk_willBePresentedAnimated(bool animated) override;
  void zk_willBeDismissedAnimated(bool animated) override;
  // The page's bottom stands on the keyboard's top.
  void zk_keyboardWillChangeToFrame(CGRect frame, const ZKKeyboardAnimateHandler& animate) override;
  std::string className() const override { return kClassName; }

  void decidePolicyForNavigationAction(WKWebView& webView, const WKNavigationAction& action,
                                       std::function<void(WKNavigationActionPolicy)> decisionHandler) override;
  void didStartProvisionalNavigation(WKWebView& webView) override;
  void didFinishNavigation(WKWebView& webView) override;

  bool shouldStartLoadWithRequest(UIWebView& webView, const NSURLRequest& request,
                                  UIWebViewNavigationType type) override;
  void webViewDidStartLoad(UIWebView& webView) override;
  void webViewDidFinishLoad(UIWebView& webView) override;
  void webViewProgressTrackerDidUpdateProgress(LXWebViewProgressTracker& tracker, double progress) override;

  explicit LXSimpleWebBrowserViewController(std::string url) : url_(std::move(url)) {}
  ~LXSimpleWebBrowserViewController() override;

 private:
  void themeStyleDidChange();
  // The page's share sheet at `from`, a rectangle of `in` (the view when nullptr).
  void share(CGRect from, const UIView* in);
  void progressDidChange(double progress);
  // What both web views do: whether a navigation goes on in the page, when a
  // load starts, and when it finished in `web`.
  bool allowsNavigation(const NSURLRequest& request, WKNavigationType type, const std::string& shownURL);
  void pageDidStartLoad();
  void pageDidFinishLoad(WebPageView& web);
  // The address of the page shown, "" before there is one.
  std::string shownURL() const;
  void makeLegacyWebView();
  void followPage(const UIWebView& web);
  void loadPreviewImage(const Ref<NSURL>& url);
  void cancelPreviewImage();

  // How far the keyboard reaches into the view from its bottom.
  double keyboardOverlap_ = 0;
  std::string url_;
  std::string domain_;
  std::string network_;
  ZKThemeStyle themeStyle_ = 0;
  Ref<WKWebView> webView_;
  Ref<UIWebView> uiWebView_;
  Ref<LXWebViewProgressTracker> uiWebViewProgress_;
  Ref<LXScreenTitleBar> titleBar_;
  Ref<UIButton> popButton_;
  Ref<UIButton> shareButton_;
  Ref<LXWebProgressBar> progressView_;
  std::string description_;
  std::string imageURL_;
  Ref<UIImage> image_;
  Ref<ImageLoadOperation> imageOperation_;
  std::vector<CGRect> shareRequests_;
  std::vector<std::string> refused_;
};
