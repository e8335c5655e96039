#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/uikit/UIViewController.h"
#include "platform/web/UIWebView.h"
#include "reader/screen/LXReaderPageView.h"
#include "ui/controls/LXReaderActivityIndicatorView.h"
#include "ui/controls/LXScreenErrorView.h"
#include "web/base/LXListPagination.h"
#include "web/base/LXScreenLoadingStates.h"

// One list of the gift lists: a web view of the "gift-list" page, with the
// error view and the activity indicator centred over it, and the list's
// paging record. Lives as long as its screen, on a page only while visible.
class _LXGiftListViewController_WebView : public UIView {
 public:
  static Ref<_LXGiftListViewController_WebView> create(const Weak<UIViewController>& screen);
  _LXGiftListViewController_WebView();

  const Ref<UIWebView>& webView() const { return webView_; }
  const Ref<LXScreenErrorView>& errorView() const { return errorView_; }
  const Ref<LXReaderActivityIndicatorView>& activityIndicatorView() const { return activityIndicatorView_; }
  // Run by the error view's refresh button.
  void setRefreshAction(std::function<void()> action) { refreshAction_ = std::move(action); }
  LXListPagination& pagination() { return pagination_; }
  const LXListPagination& pagination() const { return pagination_; }

  bool showsErrorView() const { return states_->_showsErrorView(); }
  bool showsActivityIndicatorView() const { return states_->_showsActivityIndicatorView(); }
  void setShowsErrorView(bool shows, bool animated = false) { states_->_setShowsErrorView(shows, animated); }
  void setShowsActivityIndicatorView(bool shows, bool animated = false) {
    states_->_setShowsActivityIndicatorView(shows, animated);
  }

  void layoutSubviews() override;
  std::string className() const override { return "_LXGiftListViewController_WebView"; }

 private:
  void build(const Weak<UIViewController>& screen);

  Ref<UIWebView> webView_;
  Ref<LXScreenErrorView> errorView_;
  Ref<LXReaderActivityIndicatorView> activityIndicatorView_;
  std::unique_ptr<LXScreenLoadingStates> states_;
  std::function<void()> refreshAction_;
  LXListPagination pagination_;
};

// The reusable page of the paging view, showing one list while visible.
class _LXGiftListViewController_WebContentView : public LXReaderPageView {
 public:
  static constexpr const char* kClassName = "_LXGiftListViewController_WebContentView";
  explicit _LXGiftListViewController_WebContentView(std::string reuseIdentifier)
      : LXReaderPageView(std::move(reuseIdentifier)) {}

  const Ref<_LXGiftListViewController_WebView>& webView() const { return webView_; }
  void setWebView(const Ref<_LXGiftListViewController_WebView>& webView);

  void prepareForReuse() override;
  void layoutSubviews() override;
  std::string className() const override { return kClassName; }

 private:
  Ref<_LXGiftListViewController_WebView> webView_;
};
