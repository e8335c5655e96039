/*
 * Shows one child page and slides a second one in beside it, either under the user's finger or by
 * animation from setViewControllers. Both routes put the incoming page in pending_, set turning_
 * and direction_, and finish in endTurn, which swaps or discards the page and clears that state. A
 * drag runs from handlePan through beginTurn to settle; if no page is available it only stretches
 * the current one and no turn starts. Appearance calls are made by hand and must stay paired:
 * whatever begins with a turn is ended or reversed in endTurn.
 */
#include "platform/uikit/UIPageViewController.h"

#include <algorithm>
#include <cstdio>

#include "platform/dispatch/DispatchQueue.h"
#include "platform/uikit/MainThreadGuard.h"
#include "platform/uikit/UIScreen.h"

namespace {

void warnPageMisuse(const char* message) { std::fprintf(stderr, "UIPageViewController: %s\n", message); }

// Posts the completion to the main queue, so it does not run inside the caller's own
// setViewControllers call. An empty completion is dropped.
void later(std::function<void(bool)> completion, bool finished) {
  if (completion) DispatchQueue::main()->async([completion = std::move(completion), finished] { completion(finished); });
}

// A drag with no page on its side moves the page this share of the finger's way.
constexpr double kStretch = 1.0 / 3;

}  // namespace

Ref<UIPageViewController> UIPageViewController::create(UIPageViewControllerTransitionStyle style,
                                                       UIPageViewControllerNavigationOrientation orientation,
                                                       double interPageSpacing) {
  return std::make_shared<UIPageViewController>(style, orientation, interPageSpacing);
}

UIPageViewController::UIPageViewController(UIPageViewControllerTransitionStyle style,
                                           UIPageViewControllerNavigationOrientation orientation, double interPageSpacing)
    : style_(style), orientation_(orientation), spacing_(std::max(0.0, interPageSpacing)) {}

const std::vector<Ref<UIGestureRecognizer>>& UIPageViewController::gestureRecognizers() {
  if (!pan_) {
    pan_ = std::make_shared<UIPanGestureRecognizer>();
    pan_->setMaximumNumberOfTouches(1);
    // This controller owns the recognizer, so a strong reference in its target would keep both
    // alive forever.
    Weak<UIPageViewController> weak = weakSelfAs<UIPageViewController>();
    pan_->addTarget("turn", [weak](UIGestureRecognizer& g) {
      if (Ref<UIPageViewController> self = weak.lock()) self->handlePan(static_cast<UIPanGestureRecognizer&>(g));
    });
    recognizers_ = {pan_};
  }
  return recognizers_;
}

void UIPageViewController::loadView() {
  Ref<UIView> root = UIView::create(UIScreen::mainScreen()->bounds());
  // Without clipping, the waiting page would show outside the container while it lies beside the
  // current one.
  root->setClipsToBounds(true);
  setView(root);
  for (const Ref<UIGestureRecognizer>& g : gestureRecognizers()) root->addGestureRecognizer(g);
  // Pages set before the view loaded were only recorded as children; their view goes in here.
  if (!pages_.empty()) {
    root->insertSubviewAtIndex(pages_.front()->view(), 0);
    placePages(0);
  }
}

void UIPageViewController::viewDidLayoutSubviews() {
  // During a turn the frames belong to the drag or the animation, and a layout pass must not snap
  // them back to rest.
  if (!turning_) placePages(0);
}

// The pending page is left out because its appearance calls are made by the turn itself.
std::vector<Ref<UIViewController>> UIPageViewController::childrenForAppearance() const { return pages_; }

double UIPageViewController::pageStride() {
  CGSize size = isViewLoaded() ? view()->bounds().size : CGSizeZero;
  // Distance between neighbouring pages: a width of 320 with a spacing of 20 gives 340.
  return (orientation_ == UIPageViewControllerNavigationOrientationHorizontal ? size.width : size.height) + spacing_;
}

void UIPageViewController::placePages(double offset) {
  if (!isViewLoaded()) return;
  CGRect bounds = view()->bounds();
  bool horizontal = orientation_ == UIPageViewControllerNavigationOrientationHorizontal;
  auto at = [&](double along) { return horizontal ? CGRectOffset(bounds, along, 0) : CGRectOffset(bounds, 0, along); };
  if (!pages_.empty()) pages_.front()->view()->setFrame(at(offset));
  if (pending_) {
    // The pending page keeps one stride from the current one. Going forward with a stride of 340,
    // offset 0 puts it at 340 and offset -340 brings it to 0, filling the view.
    double side = direction_ == UIPageViewControllerNavigationDirectionForward ? pageStride() : -pageStride();
    pending_->view()->setFrame(at(offset + side));
  }
}

// Needs a shown page, which handlePan checks before calling. Either sets up pending_ and turning_,
// or sets stretching_ and leaves the children alone.
void UIPageViewController::beginTurn(UIPageViewControllerNavigationDirection direction) {
  Ref<UIViewController> current = pages_.front();
  Ref<UIPageViewControllerDataSource> source = dataSource_.lock();
  Ref<UIViewController> next;
  if (source) {
    next = direction == UIPageViewControllerNavigationDirectionForward ? source->viewControllerAfterViewController(*this, *current)
                                                                       : source->viewControllerBeforeViewController(*this, *current);
  }
  // A page that is already shown or has a parent cannot be taken as a new child, so it is treated
  // like a missing one.
  if (!next || next == current || next->parentViewController()) {
    stretching_ = true;
    return;
  }
  turning_ = true;
  direction_ = direction;
  pending_ = next;
  addChildViewController(next);
  if (Ref<UIPageViewControllerDelegate> delegate = delegate_.lock()) delegate->willTransitionToViewControllers(*this, {next});
  // Begun before the view enters the window, which would otherwise make it appear at once.
  if (isAppeared()) {
    current->beginAppearanceTransition(false, true);
    next->beginAppearanceTransition(true, true);
  }
  view()->insertSubviewAtIndex(next->view(), 0);
  placePages(0);
}

void UIPageViewController::handlePan(UIPanGestureRecognizer& pan) {
  requireMainThread("UIPageViewController::handlePan");
  bool horizontal = orientation_ == UIPageViewControllerNavigationOrientationHorizontal;
  CGPoint t = pan.translationInView(view().get());
  double along = horizontal ? t.x : t.y;
  switch (pan.state()) {
    case UIGestureRecognizerStateBegan:
      // A drag that starts during a turn leaves dragging_ false, so its later changes and its end
      // are ignored too.
      if (pages_.empty() || turning_) return;
      dragging_ = true;
      stretching_ = false;
      // A finger moving left or up pulls in the following page. The direction is fixed here for
      // the whole drag.
      beginTurn(along < 0 ? UIPageViewControllerNavigationDirectionForward : UIPageViewControllerNavigationDirectionReverse);
      // Falls through so the page at once takes up the distance the finger has already covered.
      [[fallthrough]];
    case UIGestureRecognizerStateChanged: {
      if (!dragging_) return;
      if (stretching_) return placePages(along * kStretch);
      double stride = pageStride();
      bool forward = direction_ == UIPageViewControllerNavigationDirectionForward;
      // The offset stops at rest on one side and at a full stride on the other. Dragging back past
      // the start would otherwise open a gap where no page was loaded.
      placePages(forward ? std::clamp(along, -stride, 0.0) : std::clamp(along, 0.0, stride));
      return;
    }
    case UIGestureRecognizerStateEnded:
    case UIGestureRecognizerStateCancelled: {
      if (!dragging_) return;
      dragging_ = false;
      if (stretching_) {
        stretching_ = false;
        // A stretch has no pending page, so it skips settle and endTurn, and the delegate hears
        // nothing.
        UIView::animateWithDuration(transitionDuration_, [self = selfAs<UIPageViewController>()] { self->placePages(0); });
        return;
      }
      bool forward = direction_ == UIPageViewControllerNavigationDirectionForward;
      CGPoint v = pan.velocityInView(view().get());
      double speed = (horizontal ? v.x : v.y) * (forward ? -1 : 1);  // towards the new page
      // The lower bound of 1 avoids dividing by zero when the view has no size and there is no
      // spacing.
      double progress = std::abs(along) / std::max(1.0, pageStride());
      // With a stride of 340 going forward, a release at -200 with no speed completes (progress
      // 0.59), and so does one at -100 flung at -400 points per second. At -200 but flung back at
      // +350 the speed is -350, so the page returns. A cancelled drag falls back whatever its
      // progress.
      bool complete = pan.state() == UIGestureRecognizerStateEnded &&
                      (speed > kFlingSpeed || (progress > 0.5 && speed >= -kFlingSpeed)) &&
                      (forward ? along < 0 : along > 0);
      settle(complete);
      return;
    }
    default:
      return;
  }
}

void UIPageViewController::settle(bool complete) {
  Ref<UIPageViewController> self = selfAs<UIPageViewController>();
  bool forward = direction_ == UIPageViewControllerNavigationDirectionForward;
  double target = complete ? (forward ? -pageStride() : pageStride()) : 0;
  UIView::animateWithDuration(
      transitionDuration_, 0, UIViewAnimationOptionCurveEaseOut, [self, target] { self->placePages(target); },
      [self, complete](bool finished) {
        // Copied first, because endTurn replaces pages_ when the turn completes.
        std::vector<Ref<UIViewController>> previous = self->pages_;
        // Ends the turn before telling the delegate, so turning_ is already false and the delegate
        // may set new pages from its callback.
        self->endTurn(finished, complete);
        if (Ref<UIPageViewControllerDelegate> delegate = self->delegate_.lock()) {
          delegate->didFinishAnimating(*self, finished, previous, complete);
        }
      });
}

// Needs pending_ to be set. Whether the animation finished is ignored, since the final placePages
// puts the page at rest either way.
void UIPageViewController::endTurn(bool, bool completed) {
  Ref<UIViewController> old = pages_.front();
  Ref<UIViewController> next = std::move(pending_);
  pending_ = nullptr;
  // Read before the hierarchy changes. It is false when the container was not on screen as the
  // turn began; no transition was started then, so none may be ended.
  bool appearing = next->isInAppearanceTransition();
  if (completed) {
    old->view()->removeFromSuperview();
    old->willMoveToParentViewController(nullptr);
    old->removeFromParentViewController();
    pages_ = {next};
    next->didMoveToParentViewController(this);
    if (appearing) {
      old->endAppearanceTransition();
      next->endAppearanceTransition();
    }
  } else {
    next->view()->removeFromSuperview();
    next->willMoveToParentViewController(nullptr);
    next->removeFromParentViewController();
    if (appearing) {
      // On a fallback both transitions are turned round: the new page had begun to appear and the
      // old one to disappear, so each gets the opposite pair.
      next->beginAppearanceTransition(false, true);
      next->endAppearanceTransition();
      old->beginAppearanceTransition(true, true);
      old->endAppearanceTransition();
    }
  }
  turning_ = false;
  // After a completed turn the new page is pages_.front(), and offset 0 is where the slide left
  // it, so nothing jumps.
  placePages(0);
}

void UIPageViewController::setViewControllers(const std::vector<Ref<UIViewController>>& controllers,
                                              UIPageViewControllerNavigationDirection direction, bool animated,
                                              std::function<void(bool)> completion) {
  requireMainThread("UIPageViewController::setViewControllers");
  if (turning_) {
    warnPageMisuse("cannot set the pages while a turn is under way");
    return later(std::move(completion), false);
  }
  if (controllers.empty() || !controllers.front()) {
    warnPageMisuse("setViewControllers needs a page");
    return later(std::move(completion), false);
  }
  Ref<UIViewController> next = controllers.front();
  Ref<UIViewController> old = pages_.empty() ? nullptr : pages_.front();
  // Setting the page already shown counts as success and touches neither children nor appearance.
  if (next == old) return later(std::move(completion), true);
  if (next->parentViewController()) {
    warnPageMisuse("cannot show a page that is shown elsewhere");
    return later(std::move(completion), false);
  }
  // Swaps at once when there is no old page to slide away, no animation is wanted or no view
  // exists to animate in.
  if (!old || !animated || !isViewLoaded()) {
    // Kept in a local so the begin calls above the swap and the end calls below it go by the same
    // answer.
    bool appeared = isAppeared();
    if (appeared && old) old->beginAppearanceTransition(false, false);
    if (appeared) next->beginAppearanceTransition(true, false);
    if (old) {
      if (old->isViewLoaded()) old->view()->removeFromSuperview();
      old->willMoveToParentViewController(nullptr);
      old->removeFromParentViewController();
    }
    addChildViewController(next);
    pages_ = {next};
    if (isViewLoaded()) {
      view()->insertSubviewAtIndex(next->view(), 0);
      placePages(0);
    }
    next->didMoveToParentViewController(this);
    if (appeared && old) old->endAppearanceTransition();
    if (appeared) next->endAppearanceTransition();
    return later(std::move(completion), true);
  }
  // From here a new drag or another setViewControllers call is turned away until endTurn clears
  // the flag.
  turning_ = true;
  direction_ = direction;
  pending_ = next;
  addChildViewController(next);
  if (isAppeared()) {
    old->beginAppearanceTransition(false, true);
    next->beginAppearanceTransition(true, true);
  }
  view()->insertSubviewAtIndex(next->view(), 0);
  // Puts the new page at its starting place outside the animation, so the slide begins there.
  placePages(0);
  Ref<UIPageViewController> self = selfAs<UIPageViewController>();
  double target = direction == UIPageViewControllerNavigationDirectionForward ? -pageStride() : pageStride();
  UIView::animateWithDuration(
      transitionDuration_, 0, UIViewAnimationOptionCurveEaseInOut, [self, target] { self->placePages(target); },
      [self, completion = std::move(completion)](bool finished) {
        // Passes true even if the animation was cut short: the requested page is shown regardless,
        // and only the completion learns of the interruption.
        self->endTurn(finished, true);
        if (completion) completion(finished);
      });
}
