#pragma once

#include "platform/uikit/UIView.h"

class ZKBlurredBackgroundView;
class ZKLayoutGuide;
class ZKSeparatorView;

// The app's own navigation bar: a strip behind the status bar, below it a
// content area holding a left view, a title view and a right view, and an
// optional one-pixel line along the bottom. Light colours show a blurred
// backdrop, dark ones a solid colour. The bar lays out what is inside it; its
// frame, the strip's height and the insets come from its owner. Touches on its
// empty parts reach the views below. Main thread only.
class LXBarView : public UIView {
 protected:
  struct Token {
    explicit Token() = default;
  };

 public:
  static Ref<LXBarView> create(CGRect frame = CGRectZero);
  LXBarView(Token, CGRect frame);

  double statusBarHeight() const { return statusBarHeight_; }
  void setStatusBarHeight(double height);
  // The content area: from the strip's bottom + top, the bar's leading edge
  // + left, its trailing edge − right and its bottom − bottom.
  UIEdgeInsets contentInsets() const { return contentInsets_; }
  void setContentInsets(UIEdgeInsets insets);

  // Side views sit at the content area's edges at the size their bounds have
  // when set. A label title stays centred and keeps 5 points from the side
  // views (narrowing when it must); any other title fills the room between
  // them with 5 points either side. A replaced view leaves the bar.
  const Ref<UIView>& leftView() const { return leftView_; }
  void setLeftView(const Ref<UIView>& view);
  const Ref<UIView>& titleView() const { return titleView_; }
  void setTitleView(const Ref<UIView>& view);
  const Ref<UIView>& rightView() const { return rightView_; }
  void setRightView(const Ref<UIView>& view);

  bool showsBottomLine() const { return showsBottomLine_; }
  void setShowsBottomLine(bool shows);
  Ref<UIColor> statusBarBackgroundColor() const;
  void setStatusBarBackgroundColor(Ref<UIColor> color);
  // The bottom line's colour; without one the line draws nothing.
  Ref<UIColor> bottomLineColor() const;
  void setBottomLineColor(Ref<UIColor> color);

  // nil or clear: transparent; light: the blurred backdrop; dark: solid.
  void setBackgroundColor(Ref<UIColor> color) override;
  // Never the bar itself.
  UIView* hitTest(CGPoint point, UIEvent* event) override;

  const Ref<ZKBlurredBackgroundView>& backgroundView() const { return backgroundView_; }
  const Ref<UIView>& statusBarView() const { return statusBarView_; }
  const Ref<ZKLayoutGuide>& contentGuide() const { return contentGuide_; }
  const Ref<ZKSeparatorView>& bottomLine() const { return bottomLine_; }

  std::string className() const override { return "LXBarView"; }

 private:
  void build();
  // Replaces the title's constraint on one side after a side view changed.
  void updateTitleLeftConstraint();
  void updateTitleRightConstraint();
  void placeSideView(const Ref<UIView>& view, bool left);

  Ref<ZKBlurredBackgroundView> backgroundView_;
  Ref<UIView> statusBarView_;
  Ref<ZKLayoutGuide> contentGuide_;
  Ref<ZKSeparatorView> bottomLine_;
  Ref<UIView> leftView_;
  Ref<UIView> titleView_;
  Ref<UIView> rightView_;
  double statusBarHeight_ = 0;
  UIEdgeInsets contentInsets_{};
  bool showsBottomLine_ = false;
  // Kept to be updated or replaced.
  Ref<NSLayoutConstraint> statusBarHeightConstraint_;
  Ref<NSLayoutConstraint> guideTop_, guideLeading_, guideTrailing_, guideBottom_;
  Ref<NSLayoutConstraint> titleLeft_, titleRight_;
  // Every constraint made for the title, dropped with it.
  std::vector<Ref<NSLayoutConstraint>> titleConstraints_;
};
