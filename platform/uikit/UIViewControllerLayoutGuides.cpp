/*
 * Creates a controller's top and bottom layout guides on first request and pins each to its edge
 * of the root view. The top guide's height follows what covers the top of the window, and
 * updateLayoutGuideLengths recomputes it from the status bar and navigation bar. The bottom guide
 * starts at height 0, and that update leaves it alone.
 */
#include <algorithm>

#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIViewController.h"
#include "platform/uikit/UIWindow.h"

namespace {

// A guide along one edge of `view`, its height held by the returned constraint.
Ref<NSLayoutConstraint> attachGuide(const Ref<UIView>& view, const Ref<UILayoutGuide>& guide, NSLayoutAttribute edge) {
  view->addLayoutGuide(guide);
  auto pin = [&](NSLayoutAttribute attribute) {
    return NSLayoutConstraint::constraintWithItem(guide, attribute, NSLayoutRelationEqual, view, attribute, 1, 0);
  };
  auto length = NSLayoutConstraint::constraintWithItem(guide, NSLayoutAttributeHeight, NSLayoutRelationEqual, nullptr,
                                                       NSLayoutAttributeNotAnAttribute, 1, 0);
  NSLayoutConstraint::activateConstraints({pin(edge), pin(NSLayoutAttributeLeft), pin(NSLayoutAttributeWidth), length});
  return length;
}

}  // namespace

const Ref<UILayoutGuide>& UIViewController::topLayoutGuide() {
  if (!topLayoutGuide_) {
    topLayoutGuide_ = UILayoutGuide::create();
    topLayoutGuide_->setIdentifier("topLayoutGuide");
    topGuideLength_ = attachGuide(view(), topLayoutGuide_, NSLayoutAttributeTop);
    // Must follow the assignment of topGuideLength_, since the update returns early while that is
    // null.
    updateLayoutGuideLengths();
  }
  return topLayoutGuide_;
}

const Ref<UILayoutGuide>& UIViewController::bottomLayoutGuide() {
  if (!bottomLayoutGuide_) {
    bottomLayoutGuide_ = UILayoutGuide::create();
    bottomLayoutGuide_->setIdentifier("bottomLayoutGuide");
    bottomGuideLength_ = attachGuide(view(), bottomLayoutGuide_, NSLayoutAttributeBottom);
  }
  return bottomLayoutGuide_;
}

void UIViewController::updateLayoutGuideLengths() {
  if (!topGuideLength_ || !view_) return;
  UIWindow* window = view_->window();
  double covered = 0;
  if (window) {
    covered = CGRectGetMaxY(UIApplication::sharedApplication()->statusBarFrame());
    UINavigationController* navigation = navigationController();
    if (navigation && !navigation->isNavigationBarHidden()) {
      const Ref<UINavigationBar>& bar = navigation->navigationBar();
      // A bar in another window, or in none, covers nothing here. Both edges are measured from the
      // window's top, so the larger one wins rather than their sum.
      if (bar->window() == window) covered = std::max(covered, CGRectGetMaxY(bar->convertRectToView(bar->bounds(), nullptr)));
    }
  }
  // The visible top: a scrolled root view (a grid, a list) keeps its guides in view.
  double top = window ? view_->convertPointToView(view_->bounds().origin, nullptr).y : 0;
  // With covered 64 and the view's visible top at 20 the guide is 44 high; with the top at 100 the
  // difference of -36 becomes 0. The inner max keeps the upper bound from falling below the lower
  // one, which std::clamp requires.
  topGuideLength_->setConstant(std::clamp(covered - top, 0.0, std::max(0.0, view_->bounds().size.height)));
}
