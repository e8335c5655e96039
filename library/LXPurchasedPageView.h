#pragma once

#include <optional>
#include <string>

#include "library/LXOwnedListPageDriver.h"
#include "library/LXPurchasedPublicationsLoadingSession.h"
#include "library/LXPurchasedToolbar.h"
#include "platform/uikit/UIView.h"
#include "platform/web/UIWebView.h"
#include "ui/bars/ZKBlurredBackgroundView.h"
#include "ui/controls/LXReaderActivityIndicatorView.h"
#include "ui/controls/ZKSeparatorView.h"

class LXWebTemplatesManager;

// What the purchased screen's pushed views (search and batch download) share:
// the "owned-list" page under the purchased toolbar, which the push gives the
// purchased screen's status and mode, an indicator centred in the whole view
// while a first page is awaited, and one loading session at a time whose
// replies alone reach the page (a replaced session is never heard again).
// Main thread only.
class LXPurchasedPageView : public UIView,
                            public UIWebViewDelegate,
                            public LXPurchasedPublicationsLoadingSessionDelegate {
 public:
  static constexpr double kInfiniteScrollingDistance = 60;
  static constexpr double kFadeDuration = 0.3;

  ~LXPurchasedPageView() override;

  const Ref<UIWebView>& webView() const { return webView_; }
  const Ref<LXPurchasedToolbar>& toolbar() const { return toolbar_; }
  const Ref<LXOwnedListPageDriver>& pageDriver() const { return driver_; }
  const Ref<LXReaderActivityIndicatorView>& activityIndicatorView() const { return activityIndicatorView_; }

  // A session exists and its first page has answered.
  bool isLoaded() const { return session_ && session_->isReady(); }
  const Ref<LXPurchasedPublicationsLoadingSession>& loadingSession() const { return session_; }
  bool isWebViewLoaded() const { return driver_->isWebViewLoaded(); }
  bool isLoadingMoreTriggered() const { return loadingMoreTriggered_; }

  void layoutSubviews() override;
  Ref<NSObject> objectValueForKey(const std::string& key) const override {
    return key == "toolbar" ? Ref<NSObject>(toolbar_) : UIView::objectValueForKey(key);
  }

  // --- UIWebViewDelegate
  bool shouldStartLoadWithRequest(UIWebView& webView, const NSURLRequest& request,
                                  UIWebViewNavigationType type) override;
  void webViewDidFinishLoad(UIWebView& webView) override;
  void didFailLoadWithError(UIWebView& webView, const Ref<NSError>& error) override;
  // --- LXPurchasedPublicationsLoadingSessionDelegate
  void purchasedPublicationsLoadingSessionDidLoadMorePublications(LXPurchasedPublicationsLoadingSession* session,
                                                                  const Value::Array& page) override;
  void purchasedPublicationsLoadingSessionDidFinishLoadingPublications(LXPurchasedPublicationsLoadingSession* session,
                                                                       const Value::Array& page) override;
  void purchasedPublicationsLoadingSessionDidFailToLoadPublications(LXPurchasedPublicationsLoadingSession* session,
                                                                    const Ref<NSError>& error) override;

  void observeValueForKeyPath(const std::string& keyPath, NSObject* object, const NSKeyValueChangeRecord& change,
                              void* context) override;

 protected:
  LXPurchasedPageView(CGRect frame, LXPurchasedLibraryRequests requests);
  // Builds the subviews and starts loading the page; `templates` is the
  // shared manager when none.
  void buildPage(Ref<LXWebTemplatesManager> templates);

  // Web view hidden and indicator running, or the reverse, over 0.3 s.
  void fadeToLoading();
  void fadeToShown();
  // Replaces the session by one for the pattern and asks its first page.
  void startSession(const std::optional<std::string>& pattern);
  void dropSession() {
    session_.reset();
    loadingMoreTriggered_ = false;
  }

  // --- What the views add
  virtual void didClickToolbarCancellationButton(UIButton& button) = 0;
  // A page of the current session arrived (before it is rendered).
  virtual void sessionDidReceivePage(bool /*firstPage*/) {}
  // Scripts after the view mode and before the list, once per page load.
  virtual void pageDidLoad() {}
  // The page's download action, after the driver acted on the shelf.
  virtual void didPerformDownloadAction(const LXOwnedListPageDriver::DownloadOutcome& /*outcome*/) {}
  // A link the user followed; true loads it in the page.
  virtual bool shouldOpenURL(const std::string& /*url*/, UIWebViewNavigationType /*type*/) { return true; }

 private:
  void loadTemplate();
  void didReceivePage(LXPurchasedPublicationsLoadingSession* session, const Value::Array& page);

  LXPurchasedLibraryRequests requests_;
  Ref<LXWebTemplatesManager> templates_;
  Ref<UIWebView> webView_;
  Ref<LXPurchasedToolbar> toolbar_;
  Ref<ZKBlurredBackgroundView> toolbarOverlayView_;
  Ref<ZKSeparatorView> toolbarBottomSeparatorView_;
  Ref<LXReaderActivityIndicatorView> activityIndicatorView_;
  Ref<LXOwnedListPageDriver> driver_;
  Ref<LXPurchasedPublicationsLoadingSession> session_;
  bool loadingMoreTriggered_ = false;
};

// Centred in `bounds`, offsets rounded half away from zero.
CGRect lx_centredRect(CGRect bounds, CGSize size);
