/*
 * Keeps a controller's view, its parent and presentation links and its appearance state in step
 * while views are shown, covered, swapped or dismissed. Presenting, dismissing and swapping
 * children each fill a UIViewControllerTransition with closures and end in run(), which sends the
 * will-calls, places the views, starts the animation and leaves the tidying and the did-calls to
 * the context's completion handler. Appearance is a four-state machine: a begin call opens a
 * change, an end call closes it, and both pass on to the children whose views lie in this view.
 * Owning references run from parent to child and from presenter to presented; the links back are a
 * raw pointer and a weak reference, so they must be cleared or locked.
 */
#include "platform/uikit/UIViewController.h"

#include <cxxabi.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <typeindex>
#include <typeinfo>

#include "platform/dispatch/DispatchQueue.h"
#include "platform/uikit/MFMailComposeViewController.h"
#include "platform/uikit/MainThreadGuard.h"
#include "platform/uikit/SFSafariViewController.h"
#include "platform/uikit/UIActivityViewController.h"
#include "platform/uikit/UIAlertController.h"
#include "platform/uikit/UIImagePickerController.h"
#include "platform/uikit/UIPageViewController.h"
#include "platform/uikit/UITabBarController.h"
#include "platform/uikit/UIDevice.h"
#include "platform/uikit/UIViewControllerSignInAlert.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIPresentationController.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIWindow.h"

namespace {

// A function-local static is built on first use, so hooks can be installed or read even while
// other statics are still being initialised.
UIViewControllerHooks& controllerHooks() {
  static UIViewControllerHooks installed;
  return installed;
}

// Kept apart from the hooks because any of them may be empty, so a set full of empty hooks would
// look like none installed.
bool& controllerHooksInstalled() {
  static bool installed = false;
  return installed;
}

// Callers return right after the warning, so the refused request changes nothing and its
// completion is not called.
void warnControllerMisuse(const char* message) { std::fprintf(stderr, "UIViewController: %s\n", message); }

// The size of a sheet on a tablet when the controller asks for none.
constexpr CGSize kFormSheetSize{540, 620};

// The controller that a presentation from `controller` is made by: the top of
// its chain of parents.
UIViewController* presentationRoot(UIViewController* controller) {
  while (controller->parentViewController()) controller = controller->parentViewController();
  return controller;
}

// True when the presenter's view leaves the screen, which gives the presenter disappearance calls
// and lets the presented controller decide the status bar. A custom presentation controller's
// shouldRemovePresentersView replaces this answer for the appearance calls, though not for the
// status bar.
bool covers(UIModalPresentationStyle style) {
  return style == UIModalPresentationFullScreen || style == UIModalPresentationCurrentContext;
}

// With a hook set, the platform's step runs only if the hook calls `original`. The closures passed
// here capture by reference, so a hook must call it before returning and must not store it.
void runHook(const UIViewControllerHooks::Appearance& hook, UIViewController& controller, bool animated,
             const std::function<void()>& original) {
  if (hook) hook(controller, animated, original);
  else original();
}

}  // namespace

// typeid(*this) gives the object's most derived class, so subclasses need no override: an object
// of class a::b::Foo answers "Foo".
std::string UIViewController::className() const {
  int status = 0;
  char* demangled = abi::__cxa_demangle(typeid(*this).name(), nullptr, nullptr, &status);
  std::string name = status == 0 && demangled ? demangled : "UIViewController";
  // __cxa_demangle allocates its result with malloc, so it is released with free, which also
  // accepts the null of a failed call.
  std::free(demangled);
  // Namespaces (an anonymous one in tests) are not part of the name.
  if (size_t colon = name.rfind("::"); colon != std::string::npos) name.erase(0, colon + 2);
  return name;
}

Ref<NSBundle> UIViewController::classBundle() const {
  // The platform's own controllers, used as they are, come from no bundle of
  // the app; a class derived from any of them is the app's own.
  const std::type_index type(typeid(*this));
  static const std::type_index platformClasses[] = {
      typeid(UIViewController),        typeid(UINavigationController), typeid(UITabBarController),
      typeid(UIPageViewController),    typeid(UIAlertController),      typeid(UIActivityViewController),
      typeid(UIImagePickerController), typeid(SFSafariViewController), typeid(MFMailComposeViewController),
  };
  // The comparison is of exact types, so a subclass of UINavigationController matches nothing here
  // and falls through to the main bundle.
  for (const std::type_index& platform : platformClasses)
    if (type == platform) return nullptr;
  return NSBundle::mainBundle();
}

UIViewController::~UIViewController() {
  // The view may outlive its controller through other references, so its back pointer is cleared,
  // unless the view has since been given to another controller.
  if (view_ && view_->viewController() == this) view_->setViewController(nullptr);
  // Children may live on too, and parent_ is a raw pointer that would otherwise dangle.
  for (const Ref<UIViewController>& child : children_) child->parent_ = nullptr;
}

bool UIViewController::installHooks(UIViewControllerHooks installed) {
  if (controllerHooksInstalled()) return false;
  controllerHooksInstalled() = true;
  controllerHooks() = std::move(installed);
  return true;
}

// --- The view ------------------------------------------------------------------

const Ref<UIView>& UIViewController::view() {
  if (!view_) {
    // view_ is still null here, so an override of loadView that calls view() before setView would
    // enter loadView again without end.
    loadView();
    // Covers an override of loadView that set no view, so that viewDidLoad and the callers find
    // one.
    if (!view_) setView(UIView::create(UIScreen::mainScreen()->bounds()));
    // Runs once view_ is set, so an override can call view() without loading again.
    viewDidLoad();
  }
  return view_;
}

// Once a view is set, view() finds it and calls neither loadView nor viewDidLoad. The old view's
// back pointer is cleared only while it still names this controller.
void UIViewController::setView(Ref<UIView> view) {
  if (view_ && view_->viewController() == this) view_->setViewController(nullptr);
  view_ = std::move(view);
  if (view_) view_->setViewController(this);
}

void UIViewController::loadView() { setView(UIView::create(UIScreen::mainScreen()->bounds())); }

// Events go on to the superview of the controller's view. Reading view_ directly keeps the
// question from loading the view; an unloaded or detached view ends the chain.
UIResponder* UIViewController::nextResponder() const {
  if (view_ && view_->superview()) return view_->superview().get();
  return nullptr;
}

// --- Appearance --------------------------------------------------------------------

std::vector<Ref<UIViewController>> UIViewController::childrenForAppearance() const {
  std::vector<Ref<UIViewController>> shown;
  // The result is a copy holding references, so callers can loop over it while appearance
  // overrides add or remove children. The loaded check comes first, so no child's view gets loaded
  // just by asking.
  for (const Ref<UIViewController>& child : children_) {
    if (view_ && child->isViewLoaded() && child->view_->isDescendantOfView(view_.get())) shown.push_back(child);
  }
  return shown;
}

void UIViewController::beginAppearanceTransition(bool appearing, bool animated) {
  // Hooks and overrides may drop the last outside reference, so the controller holds itself until
  // the call is done.
  Ref<UIViewController> keep = selfAs<UIViewController>();
  if (appearing) {
    // Only a repeat in the same direction is ignored. A controller that is Disappearing may turn
    // back to Appearing, which is how a cancelled transition is undone.
    if (appearance_ == Appearance::Appeared || appearance_ == Appearance::Appearing) return;
    // A screen is told it will appear only once its view has loaded: what
    // viewDidLoad settles (whether the menu button stays, say) is read then.
    view();
    // The state changes before the hook runs, so overrides see isAppearing() as true and a nested
    // call in the same direction returns at once.
    appearance_ = Appearance::Appearing;
    // Remembered for endAppearanceTransition, which has no flag of its own and must report the
    // same value.
    lastAppearanceAnimated_ = animated;
    runHook(controllerHooks().viewWillAppear, *this, animated, [&] { viewWillAppear(animated); });
  } else {
    if (appearance_ == Appearance::Disappeared || appearance_ == Appearance::Disappearing) return;
    appearance_ = Appearance::Disappearing;
    lastAppearanceAnimated_ = animated;
    runHook(controllerHooks().viewWillDisappear, *this, animated, [&] {
      viewWillDisappear(animated);
      // Part of the wrapped step, so an installed hook surrounds this call as well as the
      // override.
      UIViewControllerRunSignInAlertWillDisappear(*this, animated);
    });
  }
  // Children follow after their parent, and the list is taken only now, so a child whose view was
  // added in viewWillAppear is included.
  for (const Ref<UIViewController>& child : childrenForAppearance()) child->beginAppearanceTransition(appearing, animated);
}

void UIViewController::endAppearanceTransition() {
  Ref<UIViewController> keep = selfAs<UIViewController>();
  bool animated = lastAppearanceAnimated_;
  if (appearance_ == Appearance::Appearing) {
    appearance_ = Appearance::Appeared;
    runHook(controllerHooks().viewDidAppear, *this, animated, [&] {
      viewDidAppear(animated);
      UIViewControllerRunSignInAlertDidAppear(*this, animated);
    });
  } else if (appearance_ == Appearance::Disappearing) {
    appearance_ = Appearance::Disappeared;
    runHook(controllerHooks().viewDidDisappear, *this, animated, [&] { viewDidDisappear(animated); });
  } else {
    // An end without an open begin changes nothing and is not passed on to the children.
    return;
  }
  for (const Ref<UIViewController>& child : childrenForAppearance()) child->endAppearanceTransition();
}

// --- Children ------------------------------------------------------------------------

void UIViewController::addChildViewController(const Ref<UIViewController>& child) {
  requireMainThread("UIViewController::addChildViewController");
  if (!child || child.get() == this || child->parent_ == this) return;
  // The walk starts at this controller and climbs to the root. A cycle would make every walk along
  // parent_, such as presentationRoot, run forever.
  for (UIViewController* a = this; a; a = a->parent_) {
    if (a == child.get()) return;  // an ancestor cannot become a child
  }
  // A child has one parent at most, so it leaves the old one first with the full pair of calls:
  // the will-call here, the did-call from removeFromParentViewController.
  if (child->parent_) {
    child->willMoveToParentViewController(nullptr);
    child->removeFromParentViewController();
  }
  child->willMoveToParentViewController(this);
  children_.push_back(child);
  child->parent_ = this;
}

void UIViewController::removeFromParentViewController() {
  requireMainThread("UIViewController::removeFromParentViewController");
  if (!parent_) return;
  // The parent's list may hold the last reference, and erasing it would destroy this controller
  // before the lines below run.
  Ref<UIViewController> keep = selfAs<UIViewController>();
  auto& siblings = parent_->children_;
  // Relies on the rule that a set parent_ means being listed in that parent's children_; erasing
  // at end() would be undefined behaviour.
  siblings.erase(std::find(siblings.begin(), siblings.end(), keep));
  parent_ = nullptr;
  didMoveToParentViewController(nullptr);
}

void UIViewController::transitionFromViewController(const Ref<UIViewController>& from, const Ref<UIViewController>& to,
                                                    double duration, uint64_t options,
                                                    const std::function<void()>& animations,
                                                    std::function<void(bool)> completion) {
  requireMainThread("UIViewController::transitionFromViewController");
  // Only `from` needs a loaded view, since it marks the place to fill; the view of `to` is loaded
  // when it is inserted.
  if (!from || !to || from->parent_ != this || to->parent_ != this || !from->isViewLoaded()) {
    warnControllerMisuse("transitionFromViewController needs two children of the receiver");
    return;
  }
  Ref<UIView> container = from->view_->superview();
  if (!container) return;
  UIViewControllerTransition t;
  t.container = container;
  t.from = from;
  t.to = to;
  // Until this controller has fully appeared, the swap sends the two children no calls; they
  // follow the container's own change through childrenForAppearance.
  if (isAppeared()) {
    t.going = {from};
    t.coming = {to};
  }
  t.goingDidFirst = true;
  t.animated = true;
  // Shared because one closure writes the animation's result and another reads it later. It starts
  // true, which is what the completion gets if the animation reports nothing.
  auto finished = std::make_shared<bool>(true);
  t.prepare = [from, to, container](UIViewControllerContextTransitioning& context) {
    container->insertSubviewAboveSubview(to->view(), from->view().get());
    context.setViews(from->view(), to->view());
  };
  t.defaultAnimation = [duration, options, animations, finished](UIViewControllerContextTransitioning& context) {
    UIViewControllerTransition::animateAndComplete(context, duration, options, animations,
                                                   [finished](bool done) { *finished = done; });
  };
  t.finish = [from](bool didComplete) {
    if (didComplete) from->view()->removeFromSuperview();
  };
  if (completion) t.completion = [completion = std::move(completion), finished] { completion(*finished); };
  t.run();
}

// --- Presentation ------------------------------------------------------------------

UIModalPresentationStyle UIViewController::effectivePresentationStyle() const {
  bool sheet = presentationStyle_ == UIModalPresentationFormSheet || presentationStyle_ == UIModalPresentationPageSheet;
  // Every idiom other than the pad counts as a phone. A form sheet there becomes full screen, so
  // covers() turns true and the presenter disappears; on a pad it stays a sheet and the presenter
  // stays put.
  bool phone = UIDevice::currentDevice()->userInterfaceIdiom() != UIUserInterfaceIdiomPad;
  if ((sheet || presentationStyle_ == UIModalPresentationPopover) && phone) return UIModalPresentationFullScreen;
  return presentationStyle_;
}

Ref<UIViewController> UIViewController::presentingViewController() const { return presenting_.lock(); }

Ref<UIViewController> UIViewController::presentedViewController() const {
  // The controller's own presentation comes first. Otherwise the outermost parent answers, because
  // presentViewController records every presentation there.
  if (presented_) return presented_;
  const UIViewController* root = this;
  while (root->parent_) root = root->parent_;
  return root->presented_;
}

UINavigationController* UIViewController::navigationController() const {
  // Starts at the parent, so a navigation controller does not find itself, and the nearest one
  // wins when they are nested.
  for (UIViewController* p = parent_; p; p = p->parent_) {
    if (auto* nav = dynamic_cast<UINavigationController*>(p)) return nav;
  }
  return nullptr;
}

void UIViewController::presentViewController(const Ref<UIViewController>& controller, bool animated,
                                             std::function<void()> completion) {
  requireMainThread("UIViewController::presentViewController");
  UIViewController* presenter = presentationRoot(this);
  // Refuses null, the presenter itself, a child of some container and a controller already
  // presented, since each would give one view two places.
  if (!controller || controller.get() == presenter || controller->parent_ || controller->presenting_.lock()) {
    warnControllerMisuse("cannot present a controller that is already shown");
    return;
  }
  if (presenter->presented_) {
    warnControllerMisuse("cannot present while already presenting");
    return;
  }
  // Looks at view_ without loading it: an unloaded view cannot be in a window.
  UIWindow* window = presenter->isViewLoaded() ? presenter->view_->window() : nullptr;
  if (!window) {
    warnControllerMisuse("cannot present from a controller whose view is not in a window");
    return;
  }
  Ref<UIViewController> presenterRef = presenter->selfAs<UIViewController>();
  // The window itself is the container, so the presented view covers the whole window and not just
  // the area of the child that asked.
  Ref<UIView> container = window->selfAs<UIView>();
  UIModalPresentationStyle style = controller->effectivePresentationStyle();
  // Both links and the flag are set before the presentation controller and the delegate are asked,
  // so those can already see the presentation. The finish step undoes the links on cancellation.
  presenter->presented_ = controller;
  controller->presenting_ = presenterRef;
  controller->beingPresented_ = true;
  Ref<UIPresentationController> custom = controller->presentationControllerForPresentation(presenter, this);
  controller->presentationController_ = custom;
  if (custom) custom->setContainerView(container);

  UIViewControllerTransition t;
  t.container = container;
  t.from = presenterRef;
  t.to = controller;
  t.coming = {controller};
  bool removesPresenter = custom ? custom->shouldRemovePresentersView() : covers(style);
  // Without this entry a sheet's presenter stays Appeared and gets no calls at all.
  if (removesPresenter) t.going = {presenterRef};
  t.animated = animated;
  if (Ref<UIViewControllerTransitioningDelegate> delegate = controller->transitioningDelegate()) {
    t.animator = delegate->animationControllerForPresentedController(*controller, *presenterRef, *this);
    // Interaction is asked for only with an animator; the default slide is never interactive.
    if (t.animator) t.interaction = delegate->interactionControllerForPresentation(*t.animator);
  }
  CGRect bounds = container->bounds();
  CGRect final = bounds;
  // `style` is the effective one, so phones do not get here. In a 768 by 1024 container the
  // default form sheet lands at x (768 - 540) / 2 = 114 and y (1024 - 620) / 2 = 202; rounding
  // keeps the origin on whole points.
  if (style == UIModalPresentationFormSheet || style == UIModalPresentationPageSheet) {
    CGSize size = controller->preferredContentSize_;
    if (size.width <= 0 || size.height <= 0) size = kFormSheetSize;
    // A page sheet ignores the preferred size: in a 1024 by 768 container it is 768 by 768 at x
    // 128.
    if (style == UIModalPresentationPageSheet) size = {std::min(768.0, bounds.size.width), bounds.size.height};
    final = CGRectMake(std::round((bounds.size.width - size.width) / 2), std::round((bounds.size.height - size.height) / 2),
                       size.width, size.height);
  }
  if (custom) final = custom->frameOfPresentedViewInContainerView();
  // Moves the top edge to the container's bottom edge: with y 202 and height 1024 the offset is
  // 822, so the view starts at y 1024.
  CGRect offscreen = CGRectOffset(final, 0, bounds.size.height - final.origin.y);
  bool sheet = style == UIModalPresentationFormSheet || style == UIModalPresentationPageSheet;
  const bool dissolves = controller->transitionStyle_ == UIModalTransitionStyleCrossDissolve;
  bool slides = animated && !t.animator && !dissolves;
  // Runs after the will-calls, and holds copies because the transition's closures outlast this
  // function. The dimming view is added before the controller's view and so lies beneath it.
  t.prepare = [=](UIViewControllerContextTransitioning& context) {
    if (sheet) {
      Ref<UIView> dimming = UIView::create(bounds);
      dimming->setBackgroundColor(UIColor::colorWithWhite(0, 0.4));
      dimming->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
      container->addSubview(dimming);
      controller->dimmingView_ = dimming;
    }
    if (custom) custom->presentationTransitionWillBegin();
    const Ref<UIView>& view = controller->view();
    view->setFrame(slides ? offscreen : final);
    // A dissolving view starts transparent at its final place, and the default animation brings it
    // to alpha 1. An animator is left to set its own start.
    if (dissolves && animated && !t.animator) view->setAlpha(0);
    container->addSubview(view);
    // A null first view tells the animator that the presenter stays where it is.
    context.setViews(removesPresenter ? presenterRef->view() : nullptr, view);
    context.setFrames(presenterRef->view()->frame(), presenterRef->view()->frame(), slides ? offscreen : final, final);
  };
  t.defaultAnimation = [controller, final](UIViewControllerContextTransitioning& context) {
    UIViewControllerTransition::animateAndComplete(context, kTransitionDuration, UIViewAnimationOptionCurveEaseOut, [&] {
      controller->view()->setFrame(final);
      controller->view()->setAlpha(1);
    });
  };
  t.finish = [controller, presenterRef, custom](bool didComplete) {
    if (custom) custom->presentationTransitionDidEnd(didComplete);
    // Reset on both outcomes, so a fade that was cut short leaves no transparent view for the next
    // presentation.
    controller->view()->setAlpha(1);
    if (!didComplete) {
      controller->presentationController_ = nullptr;
      controller->view()->removeFromSuperview();
      if (controller->dimmingView_) controller->dimmingView_->removeFromSuperview();
      controller->dimmingView_ = nullptr;
      // Clearing both links lets the presenter present again and the controller be presented
      // again; while either is set, presentViewController refuses.
      presenterRef->presented_ = nullptr;
      controller->presenting_.reset();
    }
  };
  t.after = [controller, presenterRef](bool) {
    // Must come before the status bar update, which passes over a controller that is still being
    // presented.
    controller->beingPresented_ = false;
    presenterRef->setNeedsStatusBarAppearanceUpdate();
  };
  t.completion = std::move(completion);
  t.run();
}

void UIViewController::dismissViewControllerAnimated(bool animated, std::function<void()> completion) {
  requireMainThread("UIViewController::dismissViewControllerAnimated");
  Ref<UIViewController> keep = selfAs<UIViewController>();
  // Holds a reference by value, so a dismiss hook may also call it after this function has
  // returned.
  auto original = [keep](bool animatedFlag, std::function<void()> done) {
    UIViewController* root = presentationRoot(keep.get());
    // With A presenting B and B presenting C, a call on A removes B and C, a call on B removes
    // only C, and a call on C has nothing above it and so asks B, which removes C.
    if (root->presented_) return root->dismissPresented(animatedFlag, std::move(done));
    if (Ref<UIViewController> presenter = root->presenting_.lock()) return presenter->dismissPresented(animatedFlag, std::move(done));
    if (done) DispatchQueue::main()->async(std::move(done));
  };
  if (controllerHooks().dismiss) controllerHooks().dismiss(*this, animated, std::move(completion), original);
  else original(animated, std::move(completion));
}

void UIViewController::dismissPresented(bool animated, std::function<void()> completion) {
  Ref<UIViewController> presenter = selfAs<UIViewController>();
  std::vector<Ref<UIViewController>> chain;  // bottom to top
  // For A presenting B and B presenting C, a call on A builds [B, C]: bottom is B, top is C. Only
  // the top one is animated.
  for (Ref<UIViewController> c = presented_; c; c = c->presented_) chain.push_back(c);
  if (chain.empty()) return;
  Ref<UIViewController> top = chain.back();
  Ref<UIViewController> bottom = chain.front();
  top->beingDismissed_ = true;

  UIViewControllerTransition t;
  t.container = top->view()->superview();
  if (!t.container) t.container = bottom->view()->superview();
  t.from = top;
  t.to = presenter;
  // Reversed to tell the front-most first. A controller already covered by the one above has
  // Disappeared, so its begin and end calls are ignored and it hears nothing twice.
  t.going.assign(chain.rbegin(), chain.rend());
  auto removedPresenter = [](const Ref<UIViewController>& c) {
    return c->presentationController_ ? c->presentationController_->shouldRemovePresentersView()
                                      : covers(c->effectivePresentationStyle());
  };
  // The bottom controller decides, because it is the one that covered the presenter or left it
  // visible.
  if (removedPresenter(bottom)) t.coming = {presenter};
  Ref<UIPresentationController> custom = top->presentationController_;
  t.animated = animated;
  if (Ref<UIViewControllerTransitioningDelegate> delegate = top->transitioningDelegate()) {
    t.animator = delegate->animationControllerForDismissedController(*top);
    if (t.animator) t.interaction = delegate->interactionControllerForDismissal(*t.animator);
  }
  CGRect bounds = t.container ? t.container->bounds() : CGRectZero;
  // Kept so that a cancelled dismissal can put the view back where it stood.
  CGRect start = top->view()->frame();
  // A dissolving controller fades where it stands.
  const bool dissolves = top->transitionStyle_ == UIModalTransitionStyleCrossDissolve;
  CGRect offscreen = dissolves ? start : CGRectOffset(start, 0, bounds.size.height - start.origin.y);
  t.prepare = [=](UIViewControllerContextTransitioning& context) {
    // The controllers between the presenter and the top one leave at once, unseen.
    for (size_t i = 0; i + 1 < chain.size(); ++i) {
      chain[i]->view()->setHidden(true);
      if (chain[i]->dimmingView_) chain[i]->dimmingView_->setHidden(true);
    }
    if (custom) custom->dismissalTransitionWillBegin();
    context.setViews(top->view(), removedPresenter(bottom) ? presenter->view() : nullptr);
    context.setFrames(start, offscreen, presenter->view()->frame(), presenter->view()->frame());
  };
  t.defaultAnimation = [top, offscreen, dissolves](UIViewControllerContextTransitioning& context) {
    UIViewControllerTransition::animateAndComplete(context, kTransitionDuration, UIViewAnimationOptionCurveEaseIn, [&] {
      top->view()->setFrame(offscreen);
      if (dissolves) top->view()->setAlpha(0);
    });
  };
  const bool presenterReturns = removedPresenter(bottom);
  t.finish = [chain, top, bottom, presenter, start, custom, presenterReturns](bool didComplete) {
    if (custom) custom->dismissalTransitionDidEnd(didComplete);
    if (!didComplete) {
      // Undoes what the prepare step hid; the presentation links were not touched yet, so the
      // chain stays presented.
      for (const Ref<UIViewController>& c : chain) {
        c->view()->setHidden(false);
        if (c->dimmingView_) c->dimmingView_->setHidden(false);
      }
      top->view()->setFrame(start);
      top->view()->setAlpha(1);
      return;
    }
    // The bottom controller's animator took the presenter's view out when it
    // came; the top one's, which ran now, knew nothing of it.
    Ref<UIView> below = bottom->view()->superview();
    // Must come before the loop below, because it needs the bottom view still in the tree as the
    // one to insert beneath.
    if (presenterReturns && below && !presenter->view()->superview())
      below->insertSubviewBelowSubview(presenter->view(), bottom->view().get());
    // The captured chain holds a reference to each controller, so clearing presented_ on the way
    // destroys none of them in mid-loop. Hidden and alpha are reset so that each can be shown
    // again.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
      const Ref<UIViewController>& c = *it;
      c->view()->removeFromSuperview();
      c->view()->setHidden(false);
      c->view()->setAlpha(1);
      if (c->dimmingView_) c->dimmingView_->removeFromSuperview();
      c->dimmingView_ = nullptr;
      c->presented_ = nullptr;
      c->presenting_.reset();
      c->presentationController_ = nullptr;
    }
    presenter->presented_ = nullptr;
  };
  t.after = [top, presenter](bool) {
    top->beingDismissed_ = false;
    presenter->setNeedsStatusBarAppearanceUpdate();
  };
  t.completion = std::move(completion);
  t.run();
}

// --- Status bar --------------------------------------------------------------------

void UIViewController::setNeedsStatusBarAppearanceUpdate() {
  // The answer is worked out from the key window's root, whichever controller was asked to update.
  Ref<UIWindow> window = UIApplication::sharedApplication()->keyWindow();
  UIViewController* decider = window ? window->rootViewController().get() : nullptr;
  if (!decider) return;
  for (;;) {
    // Climbs through finished covering presentations first and child choices second. While a
    // controller is still arriving, or stands as a sheet on a tablet, the one below keeps the
    // decision.
    if (decider->presented_ && covers(decider->presented_->effectivePresentationStyle()) &&
        !decider->presented_->beingPresented_) {
      decider = decider->presented_.get();
    } else if (UIViewController* child = decider->childViewControllerForStatusBarStyle()) {
      decider = child;
    } else {
      break;
    }
  }
  UIApplication::sharedApplication()->setStatusBarStyle(decider->preferredStatusBarStyle());
  UIApplication::sharedApplication()->setStatusBarHidden(decider->prefersStatusBarHidden());
}

// --- Transitions --------------------------------------------------------------------

void UIViewControllerTransition::animateAndComplete(UIViewControllerContextTransitioning& context, double duration,
                                                    uint64_t options, const std::function<void()>& animations,
                                                    std::function<void(bool)> finished) {
  Ref<UIViewControllerContextTransitioning> keep = context.selfAs<UIViewControllerContextTransitioning>();
  UIView::animateWithDuration(duration, 0, options, animations, [keep, finished = std::move(finished)](bool done) {
    // Reported before the context completes, because completing leads to the transition's
    // completion, which may read this flag.
    if (finished) finished(done);
    // Success depends on whether the transition was cancelled, not on `done`: a view animation
    // that was cut short still completes it.
    keep->completeTransition(!keep->transitionWasCancelled());
  });
}

void UIViewControllerTransition::run() {
  // Callers build the transition on the stack and the animation may end after they return, so its
  // contents move to shared storage that the handler keeps alive. The original is left moved-from
  // and cannot be run again.
  auto t = std::make_shared<UIViewControllerTransition>(std::move(*this));
  for (const Ref<UIViewController>& g : t->going) g->beginAppearanceTransition(false, t->animated);
  for (const Ref<UIViewController>& c : t->coming) c->beginAppearanceTransition(true, t->animated);
  auto context = std::make_shared<UIViewControllerContextTransitioning>(t->container, t->from, t->to, t->animated,
                                                                        t->interaction != nullptr);
  // Comes after the will-calls, which load the coming views, and before the animation, which needs
  // views and frames in place.
  if (t->prepare) t->prepare(*context);
  // The order matters: the view tree is tidied first, then the did-calls are sent, then the flags
  // are settled, and the caller's completion comes last. That completion runs after a cancellation
  // as well.
  context->setCompletionHandler([t](bool didComplete) {
    if (t->finish) t->finish(didComplete);
    if (didComplete) {
      // A child swap sets goingDidFirst, so the old child's did-disappear precedes the new one's
      // did-appear; a presentation leaves it false and the presented controller's did-appear comes
      // first.
      auto& first = t->goingDidFirst ? t->going : t->coming;
      auto& second = t->goingDidFirst ? t->coming : t->going;
      for (const Ref<UIViewController>& c : first) c->endAppearanceTransition();
      for (const Ref<UIViewController>& c : second) c->endAppearanceTransition();
    } else {
      // Cancelled: the coming controllers go away again, the going ones return.
      for (const Ref<UIViewController>& c : t->coming) c->beginAppearanceTransition(false, t->animated);
      // These controllers were still Appearing, so they get will-disappear and did-disappear
      // without ever having had did-appear.
      for (const Ref<UIViewController>& c : t->coming) c->endAppearanceTransition();
      for (const Ref<UIViewController>& g : t->going) g->beginAppearanceTransition(true, t->animated);
      for (const Ref<UIViewController>& g : t->going) g->endAppearanceTransition();
    }
    if (t->after) t->after(didComplete);
    if (t->animator) t->animator->animationEnded(didComplete);
    if (t->completion) t->completion();
  });
  // An animator is used even when `animated` is false; the flag matters only for the default
  // animation.
  if (t->animator) {
    context->setAnimations([animator = t->animator](UIViewControllerContextTransitioning& c) { animator->animateTransition(c); },
                           t->animator->transitionDuration(*context));
  } else if ((t->animated || t->interaction) && t->defaultAnimation) {
    context->setAnimations(t->defaultAnimation, UIViewController::kTransitionDuration);
  } else {
    // With nothing to animate, the same path is used with an animation that completes at once, so
    // the handler still does the tidying and sends the did-calls.
    context->setAnimations([](UIViewControllerContextTransitioning& c) { c.completeTransition(true); }, 0);
  }
  // The interaction object takes over starting the context, so startAnimations is not called here
  // in that case.
  if (t->interaction) t->interaction->startInteractiveTransition(*context);
  else context->startAnimations();
}
