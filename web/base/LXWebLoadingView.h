#pragma once

#include <cstdint>

#include "platform/uikit/UIView.h"

class LXReaderActivityIndicatorView;

// A plain background with the app's spinner in the middle, over a page that
// is loading. Style 1 is dark, any other light.
class LXWebLoadingView : public UIView {
 public:
  static Ref<LXWebLoadingView> create(CGRect frame = CGRectZero);
  explicit LXWebLoadingView(CGRect frame);

  uint64_t style() const { return style_; }
  void setStyle(uint64_t style);
  const Ref<LXReaderActivityIndicatorView>& activityIndicatorView() const { return activityIndicatorView_; }

  void layoutSubviews() override;
  // The spinner turns only while the view is in a window.
  void willMoveToWindow(UIWindow* newWindow) override;
  std::string className() const override { return "LXWebLoadingView"; }

 private:
  void lx_updateAppearance();

  Ref<LXReaderActivityIndicatorView> activityIndicatorView_;
  uint64_t style_ = 0;
};
