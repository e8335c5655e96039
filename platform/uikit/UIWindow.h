#pragma once

#include "platform/graphics/CGImage.h"
#include "platform/uikit/UIView.h"

class UIScreen;

inline constexpr double UIWindowLevelNormal = 0;
inline constexpr double UIWindowLevelStatusBar = 1000;
inline constexpr double UIWindowLevelAlert = 2000;

// The root of a view tree on the screen. A window is hidden until made
// visible; the application lists visible windows front to back.
class UIWindow : public UIView {
 public:
  // A window over the main screen's bounds.
  static Ref<UIWindow> create();
  static Ref<UIWindow> create(CGRect frame);
  explicit UIWindow(CGRect frame);
  ~UIWindow() override;

  Ref<UIScreen> screen() const;
  double windowLevel() const { return windowLevel_; }
  void setWindowLevel(double level) { windowLevel_ = level; }
  void setHidden(bool hidden) override;

  // Shows the window and makes it the key window.
  void makeKeyAndVisible();
  void makeKeyWindow();
  bool isKeyWindow() const;

  const Ref<UIViewController>& rootViewController() const { return rootViewController_; }
  // Installs the controller's view filling the window (in place of the old root's).
  void setRootViewController(Ref<UIViewController> controller);

  // Lays out, then draws the window's layer tree at the screen's scale.
  Ref<CGImage> snapshotImage();

  // --- Touches ---
  // Delivers the event's touches: new touches go to the view hit and to the
  // recognizers of it and its superviews; recognizers see each change first.
  virtual void sendEvent(UIEvent* event);

  void layoutSubviews() override;
  UIResponder* nextResponder() const override;
  std::string className() const override { return "UIWindow"; }

 private:
  double windowLevel_ = UIWindowLevelNormal;
  Ref<UIViewController> rootViewController_;
};
