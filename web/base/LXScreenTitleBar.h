#pragma once

#include <string>

#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"
#include "ui/bars/ZKBlurredBackgroundView.h"
#include "ui/controls/ZKSeparatorView.h"

// The title bar of the chapter list, the in-app browser and the web reader: a
// blurred backdrop under the status bar and the 44-point bar, a hairline below
// it, the title centred and a button at either end (either may be none). The
// owner gives it the screen's width and the status bar's height.
class LXScreenTitleBar : public UIView {
 public:
  static constexpr double kBarHeight = 44;
  static Ref<LXScreenTitleBar> create();
  explicit LXScreenTitleBar(CGRect frame);

  const Ref<UILabel>& titleLabel() const { return titleLabel_; }
  const Ref<ZKBlurredBackgroundView>& overlayView() const { return overlayView_; }
  const Ref<ZKSeparatorView>& separatorView() const { return separatorView_; }
  void setLeftButton(const Ref<UIButton>& button);
  void setRightButton(const Ref<UIButton>& button);

  // Places the bar at the top of a screen of that width; its height ends at the hairline.
  void placeInScreen(double width, double statusBarHeight);
  // The look of theme style 2 (dark) or any other (light).
  void applyTheme(bool dark);

  void layoutSubviews() override;
  std::string className() const override { return "LXScreenTitleBar"; }

 private:
  double statusBarHeight_ = 0;
  Ref<ZKBlurredBackgroundView> overlayView_;
  Ref<ZKSeparatorView> separatorView_;
  Ref<UILabel> titleLabel_;
  Ref<UIButton> leftButton_;
  Ref<UIButton> rightButton_;
};
