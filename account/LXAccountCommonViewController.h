#pragma once

#include <functional>

#include "platform/uikit/UIAccessibility.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIViewController.h"
#include "ui/LXLocalizedString.h"
#include "ui/alerts/LXAlertBarPlacement.h"
#include "ui/look/ZKThemeStyle.h"

class ZKBlurredBackgroundView;
class ZKSeparatorView;

// The standard left buttons of account screens: a close cross that closes the
// screen, and a back arrow whose screen decides what it does. Blue, tinted by
// the theme they inherit.
class LXAccountCommonButton : public UIButton, public ZKThemeStyleObserving {
 public:
  LXAccountCommonButton(const char* imageName, CGRect frame);
  void zk_themeStyleDidChange() override;

 private:
  const char* imageName_;
};

class LXAccountCommonCancellationButton : public LXAccountCommonButton {
 public:
  explicit LXAccountCommonCancellationButton(CGRect frame = CGRectZero) : LXAccountCommonButton("ic_close", frame) {
    UIAccessibilitySetLabel(*this, lx_localizedString("Close"));
  }
  std::string className() const override { return "LXAccountCommonCancellationButton"; }
};

class LXAccountCommonBackButton : public LXAccountCommonButton {
 public:
  explicit LXAccountCommonBackButton(CGRect frame = CGRectZero) : LXAccountCommonButton("ic_back", frame) {
    UIAccessibilitySetLabel(*this, lx_localizedString("Back"));
  }
  std::string className() const override { return "LXAccountCommonBackButton"; }
};

// The frame of every account screen: a 44-point title bar under the status
// bar with a blurred band behind both, a centred bold title, optional left and
// right buttons of the classes the screen names, a hairline under the bar
// (hidden unless a screen shows it) and a light or dark look. On a tablet the
// screen is a form sheet. Main thread only.
class LXAccountCommonViewController : public UIViewController, public LXAlertBarPlacement {
 public:
  // Makes a button of the screen's left or right class; nullptr for none.
  using ButtonClass = std::function<Ref<UIButton>()>;

  LXAccountCommonViewController();

  // Every view is nullptr until the view is loaded.
  const Ref<ZKBlurredBackgroundView>& titleBarOverlayView() const { return _titleBarOverlayView; }
  const Ref<ZKSeparatorView>& titleBarSeparatorView() const { return _titleBarSeparatorView; }
  const Ref<UIView>& titleBarView() const { return _titleBarView; }
  const Ref<UILabel>& titleLabel() const { return _titleLabel; }
  const Ref<UIButton>& leftButton() const { return _leftButton; }
  const Ref<UIButton>& rightButton() const { return _rightButton; }

  // 0 until set; 2 is dark, every other value light.
  ZKThemeStyle themeStyle() const { return _themeStyle; }
  // Recolours once per change; the same value again does nothing.
  void setThemeStyle(ZKThemeStyle style);

  // The close cross by default.
  virtual ButtonClass leftButtonClass() const;
  // None by default.
  virtual ButtonClass rightButtonClass() const { return nullptr; }

  // A cancellation button on that side closes the screen; others do nothing here.
  virtual void didClickLeftButton(UIButton& button, UIEvent* event);
  virtual void didClickRightButton(UIButton& button, UIEvent* event);

  // Counts every recolouring, so that callers can tell one from two.
  size_t themeChangeCount() const { return themeChangeCount_; }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  UIStatusBarStyle preferredStatusBarStyle() const override;
  Ref<ZKSeparatorView> alertBarTitleBarSeparatorView() override { return _titleBarSeparatorView; }
  std::string className() const override { return "LXAccountCommonViewController"; }

 protected:
  // Applies the theme when the view is loaded; overrides call this first.
  virtual void themeStyleDidChange();
  // The view ends editing and its first responder resigns (the keyboard goes).
  void endEditing();

 private:
  Ref<UIButton> makeButton(const ButtonClass& buttonClass, bool left);

  Ref<ZKBlurredBackgroundView> _titleBarOverlayView;
  Ref<ZKSeparatorView> _titleBarSeparatorView;
  Ref<UIView> _titleBarView;
  Ref<UILabel> _titleLabel;
  Ref<UIButton> _leftButton;
  Ref<UIButton> _rightButton;
  ZKThemeStyle _themeStyle = 0;
  size_t themeChangeCount_ = 0;
};
