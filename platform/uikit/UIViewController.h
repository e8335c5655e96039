#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/foundation/NSBundle.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIResponder.h"
#include "platform/uikit/UIView.h"
#include "platform/uikit/UIViewControllerTransitioning.h"

class UINavigationController;
class UINavigationItem;
class UIPopoverPresentationController;
class UIPresentationController;
class UITabBarController;
class UITabBarItem;
class UIViewController;

enum UIModalPresentationStyle : int {
  UIModalPresentationFullScreen = 0,
  UIModalPresentationPageSheet = 1,
  UIModalPresentationFormSheet = 2,
  UIModalPresentationCurrentContext = 3,
  UIModalPresentationCustom = 4,
  UIModalPresentationOverFullScreen = 5,
  // Beside a source view on a tablet; full screen on a phone.
  UIModalPresentationPopover = 7,
};

// How a presented controller comes and goes: sliding up from the bottom, or
// fading in and out where it will stand.
enum UIModalTransitionStyle : int {
  UIModalTransitionStyleCoverVertical = 0,
  UIModalTransitionStyleCrossDissolve = 2,
};

// The kit's replacements for method exchanges on controllers, installed once
// at start-up. Each wraps the platform's own step, which it must call once.
struct UIViewControllerHooks {
  using Appearance = std::function<void(UIViewController& controller, bool animated, const std::function<void()>& original)>;
  Appearance viewWillAppear;
  Appearance viewDidAppear;
  Appearance viewWillDisappear;
  Appearance viewDidDisappear;
  // Around every dismissViewControllerAnimated; `original` takes the animated
  // flag and the completion to pass on.
  std::function<void(UIViewController& controller, bool animated, std::function<void()> completion,
                     const std::function<void(bool, std::function<void()>)>& original)>
      dismiss;
};

// Manages one view: made on first use, told of appearance and layout, shown
// by presenting it over another controller, by a container (children, a
// navigation stack) or as a window's root. Main thread only.
//
// Appearance calls come in this order. Push and pop: the old controller's
// will-disappear, the new one's will-appear, the old one's did-disappear, the
// new one's did-appear. A full-screen presentation: the presenter's
// will-disappear, the presented controller's will-appear and did-appear, the
// presenter's did-disappear; form sheets (on a tablet) and custom styles leave
// the presenter alone. Dismissals mirror presentations. The caller's
// completion comes last, never inside the call that started the transition;
// default animated transitions take 0.3 s on the clock. A controller's view
// is loaded before its first will-appear.
class UIViewController : public UIResponder {
 public:
  static constexpr double kTransitionDuration = 0.3;

  UIViewController() = default;
  ~UIViewController() override;

  // Installs the hooks; only the first call counts. Returns whether it did.
  static bool installHooks(UIViewControllerHooks hooks);

  // --- The view ---------------------------------------------------------------
  // The view, loaded on first use (loadView, then viewDidLoad).
  const Ref<UIView>& view();
  bool isViewLoaded() const { return view_ != nullptr; }
  void loadViewIfNeeded() { view(); }
  void setView(Ref<UIView> view);
  // Makes the view; the base makes a plain view of the screen's size.
  virtual void loadView();
  virtual void viewDidLoad() {}

  // --- Appearance and layout ------------------------------------------------------
  // Overrides call the base version.
  virtual void viewWillAppear(bool /*animated*/) {}
  virtual void viewDidAppear(bool /*animated*/) {}
  virtual void viewWillDisappear(bool /*animated*/) {}
  virtual void viewDidDisappear(bool /*animated*/) {}
  virtual void viewWillLayoutSubviews() {}
  virtual void viewDidLayoutSubviews() {}
  bool isBeingPresented() const { return beingPresented_; }
  bool isBeingDismissed() const { return beingDismissed_; }
  bool isMovingToParentViewController() const { return movingToParent_; }
  bool isMovingFromParentViewController() const { return movingFromParent_; }
  // Whether the controller's view has appeared and not yet begun to disappear.
  bool isAppeared() const { return appearance_ == Appearance::Appeared; }
  // Whether the controller has begun to appear and not yet appeared.
  bool isAppearing() const { return appearance_ == Appearance::Appearing; }
  // Whether an appearance change has begun and not yet ended.
  bool isInAppearanceTransition() const {
    return appearance_ == Appearance::Appearing || appearance_ == Appearance::Disappearing;
  }

  // --- Children ------------------------------------------------------------------
  UIViewController* parentViewController() const { return parent_; }
  const std::vector<Ref<UIViewController>>& childViewControllers() const { return children_; }
  // Calls child->willMoveToParentViewController(this); the caller adds the view
  // and calls didMoveToParentViewController.
  void addChildViewController(const Ref<UIViewController>& child);
  // The caller has called willMoveToParentViewController(nullptr); this calls
  // didMoveToParentViewController(nullptr).
  void removeFromParentViewController();
  virtual void willMoveToParentViewController(UIViewController* /*parent*/) {}
  virtual void didMoveToParentViewController(UIViewController* /*parent*/) {}
  // Swaps the views of two children: `to`'s view takes `from`'s place, the
  // animations run over `duration`, then `from`'s view leaves.
  void transitionFromViewController(const Ref<UIViewController>& from, const Ref<UIViewController>& to,
                                    double duration, uint64_t options, const std::function<void()>& animations,
                                    std::function<void(bool)> completion);
  // The children that follow this controller's appearance: those whose views
  // lie in its view.
  virtual std::vector<Ref<UIViewController>> childrenForAppearance() const;

  // --- Presentation --------------------------------------------------------------
  UIModalPresentationStyle modalPresentationStyle() const { return presentationStyle_; }
  void setModalPresentationStyle(UIModalPresentationStyle style) { presentationStyle_ = style; }
  UIModalTransitionStyle modalTransitionStyle() const { return transitionStyle_; }
  void setModalTransitionStyle(UIModalTransitionStyle style) { transitionStyle_ = style; }
  // The style as shown on this device: a form or page sheet covers a phone's screen.
  UIModalPresentationStyle effectivePresentationStyle() const;
  CGSize preferredContentSize() const { return preferredContentSize_; }
  void setPreferredContentSize(CGSize size) { preferredContentSize_ = size; }
  Ref<UIViewControllerTransitioningDelegate> transitioningDelegate() const { return transitioningDelegate_.lock(); }
  void setTransitioningDelegate(const Ref<UIViewControllerTransitioningDelegate>& d) { transitioningDelegate_ = d; }
  // The same, and the controller keeps the delegate alive for as long as it
  // lives or until the next call (nullptr lets it go).
  void setRetainedTransitioningDelegate(const Ref<UIViewControllerTransitioningDelegate>& d) {
    retainedTransitioningDelegate_ = d;
    transitioningDelegate_ = d;
  }

  // Shows `controller` over this one in this controller's window. Refused
  // (logged, completion not called) while this controller presents another or
  // has no window.
  void presentViewController(const Ref<UIViewController>& controller, bool animated,
                             std::function<void()> completion = nullptr);
  // From a presenter: dismisses what it presents and everything above it.
  // From a presented controller: asks its presenter. With nothing presented
  // the completion runs at the next turn.
  void dismissViewControllerAnimated(bool animated, std::function<void()> completion = nullptr);
  // What this controller presents; a child answers for its outermost
  // container, which makes the presentations of its children.
  Ref<UIViewController> presentedViewController() const;
  Ref<UIViewController> presentingViewController() const;
  UINavigationController* navigationController() const;
  // The object laying out a custom presentation of this controller while it
  // is presented that way (nullptr otherwise).
  const Ref<UIPresentationController>& presentationController() const { return presentationController_; }
  // Made at each presentation: for the custom style the transitioning
  // delegate's answer; subclasses that always present their own way override.
  virtual Ref<UIPresentationController> presentationControllerForPresentation(UIViewController* presenting,
                                                                             UIViewController* source);
  // Where a popover points: made on first use while the style is popover, else nullptr.
  virtual Ref<UIPopoverPresentationController> popoverPresentationController();

  // --- Status bar -----------------------------------------------------------------
  virtual UIStatusBarStyle preferredStatusBarStyle() const { return UIStatusBarStyleDefault; }
  virtual bool prefersStatusBarHidden() const { return false; }
  // The child that decides the status bar instead of this controller, or nullptr.
  virtual UIViewController* childViewControllerForStatusBarStyle() const { return nullptr; }
  // Asks the controller now deciding the status bar and applies its wishes.
  void setNeedsStatusBarAppearanceUpdate();

  // The class's own name without namespaces ("LXShelfViewController").
  virtual std::string className() const;
  // The bundle that holds the class: nullptr for the platform's own
  // controllers; every class the app derives answers the main bundle.
  virtual Ref<NSBundle> classBundle() const;

  const std::string& title() const { return title_; }
  // Also the title of the navigation and tab bar items.
  void setTitle(std::string title);

  // --- Bars ------------------------------------------------------------------------
  // What a navigation bar shows while this controller is on top; made on first use.
  const Ref<UINavigationItem>& navigationItem();
  // This controller's tab in a tab bar controller; made on first use.
  const Ref<UITabBarItem>& tabBarItem();
  void setTabBarItem(Ref<UITabBarItem> item);
  UITabBarController* tabBarController() const;

  UIResponder* nextResponder() const override;

  // --- For containers of the kit ---------------------------------------------------
  // Starts and ends one appearance change, with the hooks and forwarding to
  // childrenForAppearance; calls that would not change the state are ignored.
  void beginAppearanceTransition(bool appearing, bool animated);
  void endAppearanceTransition();
  void setMovingToParent(bool moving) { movingToParent_ = moving; }
  void setMovingFromParent(bool moving) { movingFromParent_ = moving; }

  // --- Layout guides ---
  // Guides spanning the view's width: the top one as high as the part of the
  // view under the status and navigation bars, the bottom one as high as the
  // part over bottom bars (there are none yet: 0). Made on first use.
  const Ref<UILayoutGuide>& topLayoutGuide();
  const Ref<UILayoutGuide>& bottomLayoutGuide();
  // Brings the guides' lengths up to where the bars are; each solve calls it.
  void updateLayoutGuideLengths();

 private:
  enum class Appearance { Disappeared, Appearing, Appeared, Disappearing };
  void dismissPresented(bool animated, std::function<void()> completion);

  Ref<UIView> view_;
  std::string title_;
  Ref<UINavigationItem> navigationItem_;
  Ref<UITabBarItem> tabBarItem_;
  Ref<UIPresentationController> presentationController_;
  Ref<UIPopoverPresentationController> popoverPresentationController_;
  Appearance appearance_ = Appearance::Disappeared;
  bool lastAppearanceAnimated_ = false;
  bool beingPresented_ = false;
  bool beingDismissed_ = false;
  bool movingToParent_ = false;
  bool movingFromParent_ = false;
  UIViewController* parent_ = nullptr;
  std::vector<Ref<UIViewController>> children_;
  UIModalPresentationStyle presentationStyle_ = UIModalPresentationFullScreen;
  UIModalTransitionStyle transitionStyle_ = UIModalTransitionStyleCoverVertical;
  CGSize preferredContentSize_ = CGSizeZero;
  Weak<UIViewControllerTransitioningDelegate> transitioningDelegate_;
  Ref<UIViewControllerTransitioningDelegate> retainedTransitioningDelegate_;
  Ref<UIViewController> presented_;
  Weak<UIViewController> presenting_;
  // The dimming view behind a sheet this controller presents.
  Ref<UIView> dimmingView_;
  // --- Layout guides ---
  Ref<UILayoutGuide> topLayoutGuide_, bottomLayoutGuide_;
  Ref<NSLayoutConstraint> topGuideLength_, bottomGuideLength_;
};

// Declares, in the public part of a controller class of the app, that the
// class lives in the app's main bundle; subclasses inherit it.
// One transition between controllers: appearance calls in the documented
// order, the views moved by an animator (or the default slide), cleanup, then
// the completion. Used by presentation, navigation and child swaps.
struct UIViewControllerTransition {
  Ref<UIView> container;
  Ref<UIViewController> from;
  Ref<UIViewController> to;
  std::vector<Ref<UIViewController>> going;   // told they disappear, front-most first
  std::vector<Ref<UIViewController>> coming;  // told they appear
  bool goingDidFirst = false;                 // push order instead of presentation order
  bool animated = false;
  Ref<UIViewControllerAnimatedTransitioning> animator;
  Ref<UIViewControllerInteractiveTransitioning> interaction;
  // Puts the views in place before the animation and sets the context's frames.
  std::function<void(UIViewControllerContextTransitioning&)> prepare;
  // The default animation when there is no animator; it must complete the context.
  std::function<void(UIViewControllerContextTransitioning&)> defaultAnimation;
  // Tidies the view tree once it has ended, before the last appearance calls.
  std::function<void(bool didComplete)> finish;
  // Settles the controllers' state after the last appearance calls.
  std::function<void(bool didComplete)> after;
  std::function<void()> completion;

  void run();
  // For default animations: runs `animations` as a view animation and then
  // completes the context, after handing the animation's finished flag to
  // `finished` when given.
  static void animateAndComplete(UIViewControllerContextTransitioning& context, double duration, uint64_t options,
                                 const std::function<void()>& animations, std::function<void(bool)> finished = nullptr);
};
