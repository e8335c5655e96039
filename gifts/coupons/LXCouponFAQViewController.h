#pragma once

#include <string>

#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIViewController.h"
#include "platform/web/UIWebView.h"
#include "ui/look/ZKThemeStyle.h"
#include "web/base/LXScreenTitleBar.h"

// The modal page of questions and answers about coupons: the local template
// "coupon-faq" under a title bar with a close button; a form sheet on a
// tablet. It fetches nothing. Its main frame stays on the template files: a
// tapped web link goes to the app's URL opener, every other navigation is
// refused. Main thread only.
class LXCouponFAQViewController : public UIViewController, public UIWebViewDelegate {
 public:
  static constexpr const char* kClassName = "LXCouponFAQViewController";
  static Ref<LXCouponFAQViewController> initWithNibName();
  LXCouponFAQViewController();

  ZKThemeStyle themeStyle() const { return themeStyle_; }
  // Recolours once the view is loaded, only on a change.
  void setThemeStyle(ZKThemeStyle style);
  UIStatusBarStyle preferredStatusBarStyle() const override {
    return themeStyle_ == ZKThemeStyleDark ? UIStatusBarStyleLightContent : UIStatusBarStyleDefault;
  }

  // nullptr until the view is loaded.
  const Ref<UIWebView>& webView() const { return webView_; }
  const Ref<LXScreenTitleBar>& titleBar() const { return titleBar_; }
  const Ref<UIButton>& cancellationButton() const { return cancellationButton_; }

  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  std::string className() const override { return kClassName; }

  bool shouldStartLoadWithRequest(UIWebView& webView, const NSURLRequest& request, UIWebViewNavigationType type) override;

 private:
  void themeStyleDidChange();

  ZKThemeStyle themeStyle_ = 0;
  Ref<LXScreenTitleBar> titleBar_;
  Ref<UIButton> cancellationButton_;
  Ref<UIWebView> webView_;
};
