#pragma once

#include "platform/dispatch/NSTimer.h"
#include "platform/uikit/UIView.h"

enum UIActivityIndicatorViewStyle : int64_t {
  UIActivityIndicatorViewStyleWhiteLarge = 0,
  UIActivityIndicatorViewStyleWhite = 1,
  UIActivityIndicatorViewStyleGray = 2,
};

// The spinner: spokes that turn on the clock while animating; hidden while
// stopped unless told otherwise.
class UIActivityIndicatorView : public UIView {
 public:
  // Seconds per step of the spokes (twelve steps a turn).
  static constexpr double kStepInterval = 1.0 / 12;

  static Ref<UIActivityIndicatorView> create(UIActivityIndicatorViewStyle style = UIActivityIndicatorViewStyleWhite) {
    return std::make_shared<UIActivityIndicatorView>(style);
  }
  explicit UIActivityIndicatorView(UIActivityIndicatorViewStyle style = UIActivityIndicatorViewStyleWhite);
  ~UIActivityIndicatorView() override;

  UIActivityIndicatorViewStyle activityIndicatorViewStyle() const { return style_; }
  void setActivityIndicatorViewStyle(UIActivityIndicatorViewStyle style);
  // The spokes' colour: white, or gray for the gray style, unless set.
  Ref<UIColor> color() const;
  void setColor(Ref<UIColor> color);
  bool hidesWhenStopped() const { return hidesWhenStopped_; }
  void setHidesWhenStopped(bool hides);

  void startAnimating();
  void stopAnimating();
  bool isAnimating() const { return animating_; }
  // Which spoke is brightest now (0...11).
  int phase() const { return phase_; }

  CGSize intrinsicContentSize() const override;
  CGSize sizeThatFits(CGSize) const override { return intrinsicContentSize(); }
  void drawRect(CGRect rect) override;
  std::string className() const override { return "UIActivityIndicatorView"; }

 protected:
  void didMoveToWindow() override;

 private:
  void updateTimer();

  UIActivityIndicatorViewStyle style_;
  Ref<UIColor> color_;
  bool hidesWhenStopped_ = true;
  bool animating_ = false;
  int phase_ = 0;
  Ref<NSTimer> timer_;
};
