#pragma once

#include <cstdint>
#include <functional>

#include "platform/dispatch/NSTimer.h"
#include "platform/uikit/UIViewController.h"
#include "platform/uikit/UIWindow.h"
#include "ui/alerts/LXReaderAlertView.h"

class LXReaderAlertController;

// Told of taps on the bar and of the bar leaving by its dismiss button or its
// timer (not of a dismissal the owner asked for). Both optional.
class LXReaderAlertControllerDelegate {
 public:
  virtual ~LXReaderAlertControllerDelegate() = default;
  virtual void readerAlertControllerDidClick(LXReaderAlertController& /*controller*/) {}
  virtual void readerAlertControllerDidDismiss(LXReaderAlertController& /*controller*/) {}
};

using LXReaderAlertControllerStyle = uint64_t;
enum : LXReaderAlertControllerStyle {
  LXReaderAlertControllerStyleDark = 0,
  LXReaderAlertControllerStyleLight = 1,
  LXReaderAlertControllerStyleGreen = 2,
};

// Owns one alert bar, drops it in with a spring under the top bar of a screen
// (or of whatever screen is in front in a window), fades it out when asked, by
// its dismiss button or after a delay, and tells its delegate. Presenting and
// dismissing always animate: the `animated` flags are accepted and ignored.
// Main thread only.
class LXReaderAlertController : public NSObject, public LXReaderAlertViewDelegate {
 protected:
  struct Token {
    explicit Token() = default;
  };

 public:
  using Completion = std::function<void()>;

  static Ref<LXReaderAlertController> create() { return make<LXReaderAlertController>(); }
  explicit LXReaderAlertController(Token) {}
  ~LXReaderAlertController() override;

  const Ref<LXReaderAlertView>& alertView() const { return alertView_; }

  // 0 dark, 1 light, 2 green (the view's styles run the other way); another
  // value stops the process.
  LXReaderAlertControllerStyle style() const;
  void setStyle(LXReaderAlertControllerStyle style);
  bool showsDismissButton() const;
  void setShowsDismissButton(bool shows);
  bool isClickable() const;
  void setClickable(bool clickable);
  Ref<UIImage> image() const { return alertView_->image(); }
  void setImage(Ref<UIImage> image) { alertView_->setImage(std::move(image)); }
  std::string title() const { return alertView_->title(); }
  void setTitle(const std::string& title) { alertView_->setTitle(title); }
  NSTextAlignment titleTextAlignment() const { return alertView_->titleTextAlignment(); }
  void setTitleTextAlignment(NSTextAlignment alignment) { alertView_->setTitleTextAlignment(alignment); }
  bool isHighlighted() const { return alertView_->isHighlighted(); }
  // While the bar has a superview.
  bool isVisible() const { return alertView_->superview() != nullptr; }

  Ref<LXReaderAlertControllerDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const Ref<LXReaderAlertControllerDelegate>& delegate) { delegate_ = delegate; }

  // A timer scheduled at the end of each presentation while enabled.
  bool isAutomaticDismissalTimerEnabled() const { return automaticDismissalTimerEnabled_; }
  void setAutomaticDismissalTimerEnabled(bool enabled);
  double automaticDismissalTimerDuration() const { return automaticDismissalTimerDuration_; }
  // A running timer keeps its old duration (with a warning).
  void setAutomaticDismissalTimerDuration(double seconds);
  const Ref<NSTimer>& automaticDismissalTimer() const { return automaticDismissalTimer_; }

  // Only the height places the bar: 10 points below the offset and the
  // controller's top layout guide.
  CGSize offset() const { return offset_; }
  // Moves a visible bar at once by the change.
  void setOffset(CGSize offset);

  // The bar at the top of the controller's view, 13 points in from each side.
  virtual void presentInViewController(const Ref<UIViewController>& controller, CGSize offset, bool animated,
                                       Completion completion);
  // In the screen in front of the window (the key window when nullptr), under
  // its own bar. false (logged) when there is no window or it has no root
  // controller: nothing is presented.
  bool presentInWindow(const Ref<UIWindow>& window, CGSize offset, bool animated, Completion completion);
  // Fades the bar out and removes it; nothing, and no completion, when it is
  // not visible or the fade is interrupted.
  virtual void dismissAnimated(bool animated, Completion completion);

  // LXReaderAlertViewDelegate
  void readerAlertViewDidClickDismissButton(LXReaderAlertView& view) override;
  void readerAlertViewDidClick(LXReaderAlertView& view) override;

 protected:
  template <class C>
  static Ref<C> make() {
    Ref<C> controller = std::make_shared<C>(Token{});
    static_cast<LXReaderAlertController&>(*controller).setUp();
    return controller;
  }
  // The bar's class; subclasses may give another.
  virtual Ref<LXReaderAlertView> makeAlertView() const { return LXReaderAlertView::create(); }
  // Runs once the controller is owned, before it is handed out; overrides call the base first.
  virtual void setUp();
  // Dismisses and then tells the delegate (the dismiss button and the timer).
  void dismissAndInform();

 private:
  void scheduleAutomaticDismissalTimer();

  Ref<LXReaderAlertView> alertView_;
  Ref<NSTimer> automaticDismissalTimer_;
  bool automaticDismissalTimerEnabled_ = false;
  double automaticDismissalTimerDuration_ = 1.5;
  Weak<LXReaderAlertControllerDelegate> delegate_;
  CGSize offset_{};
};
