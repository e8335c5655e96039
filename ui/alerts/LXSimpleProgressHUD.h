#pragma once

#include <functional>
#include <string>

#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIWindow.h"
#include "ui/controls/LXReaderActivityIndicatorView.h"
#include "ui/look/ZKThemeStyle.h"

class LXReaderOneShotAlertController;

// The overlay's spinner: white on every theme.
class _LXSimpleProgressHUDActivityIndicatorView : public LXReaderActivityIndicatorView {
 public:
  static Ref<_LXSimpleProgressHUDActivityIndicatorView> create(CGRect frame = CGRectZero) {
    return make<_LXSimpleProgressHUDActivityIndicatorView>(frame);
  }
  using LXReaderActivityIndicatorView::LXReaderActivityIndicatorView;
  std::string className() const override { return "_LXSimpleProgressHUDActivityIndicatorView"; }

 protected:
  void applyAppearanceDefaults() override;
};

// The working overlay: black at 0.5 over the whole window, the spinner in its
// centre. One shared view, reused for the life of the process.
class _LXSimpleProgressHUDView : public UIView, public ZKThemeStyleObserving {
 public:
  static Ref<_LXSimpleProgressHUDView> create(CGRect frame = CGRectZero);
  explicit _LXSimpleProgressHUDView(CGRect frame);

  // Made once, with alpha 0 and the spinner at 0.8 of its size.
  static const Ref<_LXSimpleProgressHUDView>& sharedHUDView();

  const Ref<_LXSimpleProgressHUDActivityIndicatorView>& activityIndicatorView() const { return activityIndicatorView_; }
  // In a window and fully faded in.
  bool isVisible() const;

  // The background stays; the spinner takes style 1 on dark screens.
  void zk_themeStyleDidChange() override;
  std::string className() const override { return "_LXSimpleProgressHUDView"; }

 private:
  Ref<_LXSimpleProgressHUDActivityIndicatorView> activityIndicatorView_;
};

// The app-wide way to say that something is under way, has worked or has
// failed, or that a tap leads on, without a modal alert: a working overlay,
// and success, error and activity bars that own themselves. Texts are the
// callers'. Main thread only.
class LXSimpleProgressHUD {
 public:
  LXSimpleProgressHUD() = delete;

  // The overlay in the style of the calling screen; nothing while it shows.
  static void showWithThemeStyle(ZKThemeStyle style);
  // A bar in the opposite look with "ic_happy" in green or "ic_sad" in red;
  // it leaves by itself. Clears the overlay and every bar first.
  static void showSuccessWithStatus(const std::string& status, ZKThemeStyle style);
  static void showErrorWithStatus(const std::string& status, ZKThemeStyle style);
  // A green bar with the caller's image that runs the block when tapped (the
  // style is not used).
  static void showActivityWithStatus(const std::string& status, ZKThemeStyle style, const Ref<UIImage>& image,
                                     std::function<void()> activityBlock);
  // Fades the overlay out and every one-shot bar.
  static void dismiss();

  // The front window: visible, opaque enough and at the normal level, on the
  // main screen; nullptr when there is none.
  static Ref<UIWindow> frontWindow();
  // Presents the bar in the front window; false when there is none.
  static bool presentOneShotAlertController(const Ref<LXReaderOneShotAlertController>& controller, bool animated,
                                            std::function<void()> completion);

 private:
  static void showSuccessOrErrorWithStatus(const std::string& status, const Ref<UIImage>& image, ZKThemeStyle style);
};
