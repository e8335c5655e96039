/*
 * Builds the search screen and keeps its content above the keyboard. The factory makes the
 * controller and then runs setUp, which stretches one search view over the root view and registers
 * for keyboard frame changes. Each such notification, while the focus belongs to this screen,
 * becomes a new constant on the bottom constraint, laid out with the keyboard's own timing. The
 * search view reports back through weak delegate calls: cancelling pops the screen, and a URL
 * about to load is first offered to the shell.
 */
#include "library/LXPurchasedSearchViewController.h"

#include <algorithm>

#include "platform/foundation/NSNotificationCenter.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIKeyboard.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIWindow.h"
#include "shell/url/LXOpenURL.h"
#include "ui/ZKResponderAdditions.h"
#include "ui/layout/ZKLayoutConstraintActivation.h"
#include "ui/layout/ZKViewLayoutAdditions.h"
#include "ui/look/ZKColorUtilities.h"

// --- The screen -----------------------------------------------------------------------

Ref<LXPurchasedSearchViewController> LXPurchasedSearchViewController::initWithNibName(
    LXPurchasedLibraryRequests requests) {
  // Two steps are needed: setUp hands out references to the object itself, so a shared owner must
  // exist before it runs.
  auto screen = std::make_shared<LXPurchasedSearchViewController>();
  screen->setUp(std::move(requests));
  return screen;
}

LXPurchasedSearchViewController::~LXPurchasedSearchViewController() {
  // The notification centre keeps a block observer until its token is removed. The token is null
  // when setUp never ran.
  if (keyboardObservation_) NSNotificationCenter::defaultCenter()->removeObserver(keyboardObservation_.get());
}

void LXPurchasedSearchViewController::setUp(LXPurchasedLibraryRequests requests) {
  UIView& root = *view();
  root.setBackgroundColor(zk_lightBackgroundColor());
  purchasedSearchView_ = LXPurchasedSearchView::create(CGRectZero, std::move(requests));
  purchasedSearchView_->setTranslatesAutoresizingMaskIntoConstraints(false);
  purchasedSearchView_->setDelegate(Weak<LXPurchasedSearchViewDelegate>(selfAs<LXPurchasedSearchViewController>()));
  root.addSubview(purchasedSearchView_);
  // Kept in a member because the keyboard handler changes its constant; at 0 the search view
  // reaches the root's bottom edge.
  bottomLayoutConstraint_ = zk_bottomAnchor(*purchasedSearchView_)->constraintEqualToAnchor(zk_bottomAnchor(root));
  zk_activateConstraints({
      zk_leadingAnchor(*purchasedSearchView_)->constraintEqualToAnchor(zk_leadingAnchor(root)),
      zk_trailingAnchor(*purchasedSearchView_)->constraintEqualToAnchor(zk_trailingAnchor(root)),
      zk_topAnchor(*purchasedSearchView_)->constraintEqualToAnchor(zk_topAnchor(root)),
      bottomLayoutConstraint_,
  });
  // The block outlives this call inside the notification centre, so it holds the screen weakly and
  // does not keep it alive.
  Weak<LXPurchasedSearchViewController> weak = weakSelfAs<LXPurchasedSearchViewController>();
  keyboardObservation_ = NSNotificationCenter::defaultCenter()->addObserverForName(
      UIKeyboardWillChangeFrameNotification, nullptr, nullptr, [weak](const Ref<NSNotification>& notification) {
        if (auto self = weak.lock()) self->keyboardWillChangeFrame(*notification);
      });
}

void LXPurchasedSearchViewController::keyboardWillChangeFrame(const NSNotification& notification) {
  // Another screen's field moves its own content, not this one.
  Ref<UIResponder> responder = zk_firstResponder();
  if (!responder) return;
  UIView& root = *view();
  auto* responderView = dynamic_cast<UIView*>(responder.get());
  // The focus counts as ours when it is this controller or a view inside the root, the root itself
  // included.
  if (responder.get() != static_cast<UIResponder*>(this) && !(responderView && responderView->isDescendantOfView(&root)))
    return;
  const Value& info = notification.userInfo();
  const std::string* endText = info[UIKeyboardFrameEndUserInfoKey].stringIf();
  CGRect frame = endText ? CGRectFromString(*endText) : CGRectZero;
  // Keyboard frames come in screen coordinates. Taking off the window's origin gives window
  // coordinates, which is what converting from a null view expects.
  if (UIWindow* window = root.window())
    frame = CGRectOffset(frame, -window->frame().origin.x, -window->frame().origin.y);
  frame = root.convertRectFromView(frame, nullptr);
  const double overlap = CGRectGetMaxY(root.bounds()) - CGRectGetMinY(frame);
  // A root 568 high with the keyboard's top at 352 gives an overlap of 216 and a constant of -216.
  // A keyboard top at 600 gives -32, which is clamped to 0 so that the view never grows past the
  // root.
  bottomLayoutConstraint_->setConstant(-std::max(overlap, 0.0));
  UIView::beginAnimations(std::nullopt, nullptr);
  UIView::setAnimationDuration(info[UIKeyboardAnimationDurationUserInfoKey].asDouble());
  UIView::setAnimationCurve(UIViewAnimationCurve(info[UIKeyboardAnimationCurveUserInfoKey].asInt64()));
  // The constant alone moves nothing; laying out inside the animation block is what makes the new
  // frames animate.
  root.layoutIfNeeded();
  UIView::commitAnimations();
}

void LXPurchasedSearchViewController::purchasedSearchViewDidClickToolbarCancellationButton(LXPurchasedSearchView&,
                                                                                         UIButton&) {
  // Outside a navigation stack there is nothing to pop and the tap does nothing.
  if (auto* navigation = navigationController()) navigation->popViewControllerAnimated(true);
}

bool LXPurchasedSearchViewController::purchasedSearchViewShouldStartLoadURL(LXPurchasedSearchView&,
                                                                           const std::string& url,
                                                                           UIWebViewNavigationType) {
  // The answer is inverted: true from the prompt stops the page from loading the URL, false lets
  // the load go on.
  return !zk_promptAndOpenURL(*UIApplication::sharedApplication(), url, selfAs<UIViewController>());
}

Ref<UIViewControllerAnimatedTransitioning> LXPurchasedSearchViewController::lx_navigationControllerAnimationController(
    UINavigationController&, UINavigationControllerOperation operation, UIViewController&, UIViewController&) {
  return lx_purchasedPageTransitioning<_LXPurchasedSearchViewController_AnimatedTransitioning>(operation);
}
