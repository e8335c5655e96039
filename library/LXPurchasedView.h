#pragma once

#include <cstdint>
#include <string>

#include "data/LXLocalShelfManager.h"
#include "library/LXOwnedListPageDriver.h"
#include "library/LXPurchasedPublicationsLoadingSession.h"
#include "library/LXPurchasedToolbar.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIView.h"
#include "platform/web/UIWebView.h"
#include "ui/bars/ZKBlurredBackgroundView.h"
#include "ui/controls/LXPrimaryButton.h"
#include "ui/controls/ZKSeparatorView.h"

class LXPurchasedView;
class LXScreenErrorView;
class LXWebErrorView;
class LXWebTemplatesManager;

// The user defaults key of the remembered view mode (a number).
inline constexpr const char* LXPurchasedViewPersistentViewMode = "LXPurchasedViewPersistentViewMode";

// Every method is optional.
class LXPurchasedViewDelegate {
 public:
  virtual ~LXPurchasedViewDelegate() = default;
  virtual void purchasedViewDidClickBackButton(LXPurchasedView&, UIButton&) {}
  virtual void purchasedViewDidClickOpenStoreButton(LXPurchasedView&, UIButton&) {}
  virtual void purchasedViewDidClickModificationButton(LXPurchasedView&, UIButton&) {}
  virtual bool purchasedViewSearchBarShouldBeginEditing(LXPurchasedView&, UISearchBar&) { return true; }
  // A link the user followed in the page; it is never loaded in the page.
  virtual void purchasedViewShouldOpenURL(LXPurchasedView&, const std::string& /*url*/,
                                          UIWebViewNavigationType /*type*/) {}
};

// The purchased works in the "owned-list" page under the purchased toolbar:
// pages of works from a loading session, each work's download state and
// progress, download taps turned into shelf changes, the remembered view
// mode, pull to refresh and infinite scrolling, an empty-library hint with a
// button to the store, and an error with a retry when the list fails to come.
// Main thread only.
class LXPurchasedView : public UIView,
                        public UIWebViewDelegate,
                        public UISearchBarDelegate,
                        public LXPurchasedPublicationsLoadingSessionDelegate {
 public:
  static constexpr double kInfiniteScrollingDistance = 60;
  static constexpr double kEmptyBlockGap = 25;
  static constexpr double kOpenStoreButtonWidth = 260;
  static constexpr double kFadeDuration = 0.3;
  static constexpr double kSearchTopMargin = 15;

  // `templates`: where "owned-list" comes from (the shared manager when none).
  static Ref<LXPurchasedView> create(CGRect frame = CGRectZero,
                                     LXPurchasedLibraryRequests requests = LXPurchasedLibraryRequests::appContext(),
                                     Ref<LXWebTemplatesManager> templates = nullptr);
  LXPurchasedView(CGRect frame, LXPurchasedLibraryRequests requests);
  ~LXPurchasedView() override;

  const Ref<UIWebView>& webView() const { return webView_; }
  const Ref<LXPurchasedToolbar>& toolbar() const { return toolbar_; }
  const Ref<LXOwnedListPageDriver>& pageDriver() const { return driver_; }
  const Ref<UILabel>& emptyHintLabel() const { return emptyHintLabel_; }
  const Ref<LXPrimaryButton>& openStoreButton() const { return openStoreButton_; }
  // Stands in for the list when its first page failed; its button reloads.
  const Ref<LXScreenErrorView>& errorView() const { return errorView_; }
  Weak<LXPurchasedViewDelegate> delegate() const { return delegate_; }
  void setDelegate(Weak<LXPurchasedViewDelegate> delegate) { delegate_ = std::move(delegate); }

  // A session exists and knows its total.
  bool isLoaded() const { return session_ && session_->isReady(); }
  // Reloads from the first page.
  void reloadData();
  // Forgets the list (another account's works must not stay on screen).
  void clearData();
  // The current session (tests and the screen).
  const Ref<LXPurchasedPublicationsLoadingSession>& loadingSession() const { return session_; }
  bool isWebViewLoaded() const { return driver_->isWebViewLoaded(); }
  bool isLoadingMoreTriggered() const { return loadingMoreTriggered_; }
  // Shows the view mode (0 covers, 1 list) and remembers it.
  void setMode(uint64_t mode, bool animated, bool forced);

  void layoutSubviews() override;
  // "toolbar", for key paths through the screen.
  Ref<NSObject> objectValueForKey(const std::string& key) const override {
    return key == "toolbar" ? Ref<NSObject>(toolbar_) : UIView::objectValueForKey(key);
  }
  std::string className() const override { return "LXPurchasedView"; }

  // --- UIWebViewDelegate
  bool shouldStartLoadWithRequest(UIWebView& webView, const NSURLRequest& request,
                                  UIWebViewNavigationType type) override;
  void webViewDidFinishLoad(UIWebView& webView) override;
  void didFailLoadWithError(UIWebView& webView, const Ref<NSError>& error) override;
  // --- UISearchBarDelegate
  bool searchBarShouldBeginEditing(UISearchBar& searchBar) override;
  void searchBarTextDidBeginEditing(UISearchBar& searchBar) override;
  // --- LXPurchasedPublicationsLoadingSessionDelegate
  void purchasedPublicationsLoadingSessionDidLoadMorePublications(LXPurchasedPublicationsLoadingSession* session,
                                                                  const Value::Array& page) override;
  void purchasedPublicationsLoadingSessionDidFinishLoadingPublications(LXPurchasedPublicationsLoadingSession* session,
                                                                       const Value::Array& page) override;
  void purchasedPublicationsLoadingSessionDidFailToLoadPublications(LXPurchasedPublicationsLoadingSession* session,
                                                                    const Ref<NSError>& error) override;

  void observeValueForKeyPath(const std::string& keyPath, NSObject* object, const NSKeyValueChangeRecord& change,
                              void* context) override;

 private:
  void buildSubviews();
  void loadTemplate();
  void refresh();
  void loadMore();
  void didReceivePage(LXPurchasedPublicationsLoadingSession* session, const Value::Array& page);
  void setEmptyHintVisible(bool visible);
  bool isEmptyHintVisible() const { return emptyHintLabel_->alpha() > 0; }

  LXPurchasedLibraryRequests requests_;
  Ref<LXWebTemplatesManager> templates_;
  Weak<LXPurchasedViewDelegate> delegate_;
  Ref<UIWebView> webView_;
  Ref<LXPurchasedToolbar> toolbar_;
  Ref<ZKBlurredBackgroundView> toolbarOverlayView_;
  Ref<ZKSeparatorView> toolbarBottomSeparatorView_;
  Ref<UILabel> emptyHintLabel_;
  Ref<LXPrimaryButton> openStoreButton_;
  Ref<LXScreenErrorView> errorView_;
  Ref<LXWebErrorView> templateErrorView_;
  Ref<LXOwnedListPageDriver> driver_;
  Ref<LXPurchasedPublicationsLoadingSession> session_;
  std::string templateURL_;
  bool loadingMoreTriggered_ = false;
  // Works the page shows: a failed refresh over them keeps them, not the error.
  uint64_t shownWorks_ = 0;
};
