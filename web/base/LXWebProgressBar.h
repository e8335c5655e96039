#pragma once

#include <string>

#include "platform/uikit/UIView.h"

// The thin bar on a screen's title bar hairline that follows a page's load:
// it grows to each progress value over 0.27 s (at once for 0) and shows while
// the value is below 1; at 1 it fades out after 0.1 s and goes back to no
// width, unless a new load moved it meanwhile. Kit green, not interactive.
class LXWebProgressBar : public UIView {
 public:
  static constexpr double kHeight = 2;
  static Ref<LXWebProgressBar> create();
  explicit LXWebProgressBar(CGRect frame);

  // The value shown, 0 to 1; 0 again once a finished load faded out.
  double progress() const { return progress_; }
  void setProgress(double progress);
  // Places the bar with its bottom on `bottom`, across `width` × progress.
  void placeOnLine(double bottom, double width);

  std::string className() const override { return "LXWebProgressBar"; }

 private:
  void applyFrame();

  double progress_ = 0;
  double bottom_ = 0;
  double width_ = 0;
};
