#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/uikit/UIViewController.h"
#include "platform/uikit/UIWindow.h"

// Firm-press previewing of a controller's content: a controller registers a
// delegate and a source view; a firm press in the source view asks the
// delegate for a preview (peek), pressing on commits it (pop), and a preview
// may offer actions. Main thread.

enum UIForceTouchCapability : int64_t {
  UIForceTouchCapabilityUnknown = 0,
  UIForceTouchCapabilityUnavailable = 1,
  UIForceTouchCapabilityAvailable = 2,
};

// The traits of the environment a controller runs in that callers ask about.
struct UITraitCollection {
  UIForceTouchCapability forceTouchCapability = UIForceTouchCapabilityUnavailable;

  // The running device's traits. No device profile presses firmly, so force
  // touch is unavailable unless a test overrides it.
  static UITraitCollection current();
  // Replaces the device's force-touch capability (nullopt: back to the device's).
  static void overrideForceTouchCapability(std::optional<UIForceTouchCapability> capability);
};

class UIViewControllerPreviewing;

// What the previewing asks of the registered controller. Not implemented
// means: no preview, nothing committed.
class UIViewControllerPreviewingDelegate {
 public:
  virtual ~UIViewControllerPreviewingDelegate() = default;
  // The preview for a press at `location` (in the source view), or nullptr.
  virtual Ref<UIViewController> previewingContextViewControllerForLocation(UIViewControllerPreviewing& /*context*/,
                                                                           CGPoint /*location*/) {
    return nullptr;
  }
  // The user pressed on through the preview.
  virtual void previewingContextCommitViewController(UIViewControllerPreviewing& /*context*/,
                                                     const Ref<UIViewController>& /*controller*/) {}
};

enum UIPreviewActionStyle : int64_t {
  UIPreviewActionStyleDefault = 0,
  UIPreviewActionStyleSelected = 1,
  UIPreviewActionStyleDestructive = 2,
};

// One action offered under a preview; the handler gets the action and the
// previewed controller.
class UIPreviewAction : public NSObject {
 public:
  using Handler = std::function<void(UIPreviewAction& action, UIViewController& previewViewController)>;
  static Ref<UIPreviewAction> actionWithTitle(std::string title, UIPreviewActionStyle style, Handler handler);

  const std::string& title() const { return title_; }
  UIPreviewActionStyle style() const { return style_; }
  const Handler& handler() const { return handler_; }

 private:
  std::string title_;
  UIPreviewActionStyle style_ = UIPreviewActionStyleDefault;
  Handler handler_;
};

// A preview controller that offers actions when swiped up.
class UIPreviewActionItemsProvider {
 public:
  virtual ~UIPreviewActionItemsProvider() = default;
  virtual std::vector<Ref<UIPreviewAction>> previewActionItems() = 0;
};

// One registration: the delegate, the source view and, during a peek, the
// rectangle of the source view that lifts (the whole view unless the delegate
// narrows it).
class UIViewControllerPreviewing : public NSObject {
 public:
  Ref<UIViewControllerPreviewingDelegate> delegate() const { return delegate_.lock(); }
  Ref<UIView> sourceView() const { return sourceView_.lock(); }
  Ref<UIViewController> viewController() const { return controller_.lock(); }
  CGRect sourceRect() const { return sourceRect_; }
  void setSourceRect(CGRect rect) { sourceRect_ = rect; }

 private:
  friend Ref<UIViewControllerPreviewing> registerForPreviewingWithDelegate(
      UIViewController& controller, const Ref<UIViewControllerPreviewingDelegate>& delegate,
      const Ref<UIView>& sourceView);
  Weak<UIViewControllerPreviewingDelegate> delegate_;
  Weak<UIView> sourceView_;
  Weak<UIViewController> controller_;
  CGRect sourceRect_ = CGRectZero;
};

// Registers the controller for previewing; the registration lasts as long as
// the controller (or until unregistered). The delegate is held weakly.
Ref<UIViewControllerPreviewing> registerForPreviewingWithDelegate(
    UIViewController& controller, const Ref<UIViewControllerPreviewingDelegate>& delegate,
    const Ref<UIView>& sourceView);
void unregisterForPreviewingWithContext(const Ref<UIViewControllerPreviewing>& context);
// The live registrations of the controller, oldest first.
std::vector<Ref<UIViewControllerPreviewing>> previewingContextsOfController(const UIViewController& controller);

// Plays firm presses for tests and scripts.
class UIPreviewingDriver {
 public:
  // A firm press at a point of the window: the latest registration whose source
  // view is in that window and holds the point is asked for a preview. The
  // preview shown, or nullptr (none offered, force touch unavailable).
  Ref<UIViewController> peek(UIWindow& window, CGPoint pointInWindow);
  // Pressing on: the delegate commits the preview. False without a preview.
  bool pop();
  // Runs the preview's action of that title and ends the preview. False when
  // there is no preview or no such action.
  bool performAction(const std::string& title);
  // The preview's action titles.
  std::vector<std::string> actionTitles() const;
  // The finger lifts without popping.
  void end();

  const Ref<UIViewController>& preview() const { return preview_; }
  const Ref<UIViewControllerPreviewing>& context() const { return context_; }

 private:
  Ref<UIViewControllerPreviewing> context_;
  Ref<UIViewController> preview_;
};
