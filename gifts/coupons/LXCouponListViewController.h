#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "gifts/LXListPagination.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/Value.h"
#include "platform/net/NSURLResponse.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIViewController.h"
#include "platform/web/UIWebView.h"
#include "ui/controls/LXReaderActivityIndicatorView.h"
#include "ui/controls/LXScreenErrorView.h"
#include "ui/look/ZKThemeStyle.h"
#include "web/base/LXScreenLoadingStates.h"
#include "web/base/LXScreenTitleBar.h"

// 0 the available coupons, 1 the ones that can no longer be used.
using LXCouponListKind = uint64_t;
inline constexpr LXCouponListKind LXCouponListKindAvailable = 0;
inline constexpr LXCouponListKind LXCouponListKindInvalid = 1;

// The signed-in user's coupons of one kind on the template "coupon-list",
// page by page from "purchases/coupon", under a title bar with a back button.
// The page's header links to redeeming a code (the redeem screen, after an
// anonymous user was offered to sign in), the expired coupons and the
// questions. Reloads when the user's profile refreshes and after a
// redemption. Main thread only.
class LXCouponListViewController : public UIViewController, public UIWebViewDelegate {
 public:
  static constexpr const char* kClassName = "LXCouponListViewController";
  static constexpr const char* kActionHost = "coupon_list_view_controller";
  static Ref<LXCouponListViewController> initWithCouponListKind(LXCouponListKind kind);
  explicit LXCouponListViewController(LXCouponListKind kind);
  ~LXCouponListViewController() override;

  LXCouponListKind couponListKind() const { return kind_; }
  ZKThemeStyle themeStyle() const { return themeStyle_; }
  void setThemeStyle(ZKThemeStyle style);
  UIStatusBarStyle preferredStatusBarStyle() const override {
    return themeStyle_ == ZKThemeStyleDark ? UIStatusBarStyleLightContent : UIStatusBarStyleDefault;
  }
  const LXListPagination& pagination() const { return pagination_; }
  // The header object "renderSections" gets, from the current user's counts.
  Value sectionsObject() const;

  // nullptr until the view is loaded.
  const Ref<UIWebView>& webView() const { return webView_; }
  const Ref<LXScreenTitleBar>& titleBar() const { return titleBar_; }
  const Ref<UIButton>& popButton() const { return popButton_; }
  const Ref<LXScreenErrorView>& errorView() const { return errorView_; }
  const Ref<LXReaderActivityIndicatorView>& activityIndicatorView() const { return activityIndicatorView_; }
  bool showsErrorView() const { return loadingStates_ && loadingStates_->_showsErrorView(); }
  bool showsActivityIndicatorView() const { return loadingStates_ && loadingStates_->_showsActivityIndicatorView(); }

  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;
  void viewWillAppear(bool animated) override;
  std::string className() const override { return kClassName; }

  bool shouldStartLoadWithRequest(UIWebView& webView, const NSURLRequest& request, UIWebViewNavigationType type) override;
  void webViewDidFinishLoad(UIWebView& webView) override;
  void didFailLoadWithError(UIWebView& webView, const Ref<NSError>& error) override;

  // Begins again at 0 and replaces the list.
  void _reloadData();
  // The next page, appended.
  void _loadMoreData();
  void _startLoadingAnimated(bool animated);

 private:
  void themeStyleDidChange();
  Ref<NSURL> templateURL() const;
  // Whether the page on screen is the template itself.
  bool showsTemplate() const;
  void redeem();
  void renderList(const Value& reply, bool append);
  // Reads "X-Count" into `total` when it is readable.
  void readTotal(const Ref<NSHTTPURLResponse>& response);
  void reloadDidSucceed(const Value& reply, const Ref<NSHTTPURLResponse>& response);
  void reloadDidFail();
  void setShowsInfiniteScrolling(bool shows);

  LXCouponListKind kind_;
  ZKThemeStyle themeStyle_ = 0;
  LXListPagination pagination_;
  // Whether the list shown holds a coupon: a failed reload over none shows the error, not "No coupons yet".
  bool listHoldsCoupons_ = false;
  Ref<LXScreenTitleBar> titleBar_;
  Ref<UIButton> popButton_;
  Ref<UIWebView> webView_;
  Ref<LXScreenErrorView> errorView_;
  Ref<LXReaderActivityIndicatorView> activityIndicatorView_;
  std::unique_ptr<LXScreenLoadingStates> loadingStates_;
};
