/*
 * Stacks a picture over a refresh button and lets that content decide the view's size. Creation
 * builds both parts and their constraints, and the intrinsic size repeats the same vertical sum
 * for an owner's layout. A theme change swaps the picture and has the size measured again. The gap
 * comes from the shared button metrics, in the constraints and in the size alike.
 */
#include "ui/controls/LXScreenErrorView.h"

#include <algorithm>

#include "platform/uikit/NSLayoutAnchor.h"
#include "platform/uikit/NSLayoutConstraint.h"
#include "ui/controls/LXScreenButtonMetrics.h"

namespace {

constexpr const char* kDayPicture = "ic_mullo_scratch_wifi_day";
constexpr const char* kNightPicture = "ic_mullo_scratch_wifi_night";

}  // namespace

// Make views through here: the constructor alone leaves the picture and the button null, and both
// the size and the theme code dereference them.
Ref<LXScreenErrorView> LXScreenErrorView::create(const std::string& refreshTitleKey, CGRect frame) {
  auto view = std::make_shared<LXScreenErrorView>(frame);
  view->buildContent(refreshTitleKey);
  return view;
}

LXScreenErrorView::LXScreenErrorView(CGRect frame) : UIView(frame) {}

void LXScreenErrorView::buildContent(const std::string& refreshTitleKey) {
  mulloImageView_ = UIImageView::create(UIImage::imageNamed(kDayPicture));
  refreshButton_ = LXScreenRefreshButton::create(refreshTitleKey);
  for (const Ref<UIView>& part : {Ref<UIView>(mulloImageView_), Ref<UIView>(refreshButton_)}) {
    part->setTranslatesAutoresizingMaskIntoConstraints(false);
    addSubview(part);
  }
  for (UILayoutConstraintAxis axis : {UILayoutConstraintAxisHorizontal, UILayoutConstraintAxisVertical}) {
    // At required priority in both directions, the picture is neither stretched nor squeezed when
    // the owner gives the view another size.
    mulloImageView_->setContentHuggingPriority(UILayoutPriorityRequired, axis);
    mulloImageView_->setContentCompressionResistancePriority(UILayoutPriorityRequired, axis);
  }
  // The view holds its content just below required: until its owner sizes it
  // (it starts empty), the content keeps its own size and stands out.
  std::vector<Ref<NSLayoutConstraint>> constraints, holding;
  for (const Ref<UIView>& part : {Ref<UIView>(mulloImageView_), Ref<UIView>(refreshButton_)}) {
    // Inequalities, not equalities, let the narrower part stay centred at its own width while the
    // wider one sets the least width of the view.
    holding.push_back(part->leadingAnchor()->constraintGreaterThanOrEqualToAnchor(leadingAnchor()));
    holding.push_back(part->trailingAnchor()->constraintLessThanOrEqualToAnchor(trailingAnchor()));
    constraints.push_back(part->centerXAnchor()->constraintEqualToAnchor(centerXAnchor()));
  }
  constraints.push_back(mulloImageView_->topAnchor()->constraintEqualToAnchor(topAnchor()));
  constraints.push_back(refreshButton_->topAnchor()->constraintEqualToAnchor(
      mulloImageView_->bottomAnchor(), LXScreenButtonMetrics::current().errorViewGap));
  // Closes the vertical chain: top, picture, gap, button, bottom. Without it nothing would tie the
  // view's height to its content.
  holding.push_back(bottomAnchor()->constraintEqualToAnchor(refreshButton_->bottomAnchor()));
  for (const Ref<NSLayoutConstraint>& constraint : holding) {
    // Lowered before activation, since UIKit does not let an active constraint move from required
    // to optional.
    constraint->setPriority(UILayoutPriorityRequired - 1);
    constraints.push_back(constraint);
  }
  NSLayoutConstraint::activateConstraints(constraints);
}

// For example, a picture of 200 by 150 on a small phone gives a width of max(200, 260) = 260 and a
// height of 150 + 37 + 37 = 224.
CGSize LXScreenErrorView::intrinsicContentSize() const {
  const CGSize picture = mulloImageView_->intrinsicContentSize();
  const CGSize button = refreshButton_->intrinsicContentSize();
  return {std::max(picture.width, button.width),
          picture.height + LXScreenButtonMetrics::current().errorViewGap + button.height};
}

void LXScreenErrorView::zk_themeStyleDidChange() {
  ZKThemeStyleObserving::zk_themeStyleDidChange();
  mulloImageView_->setImage(UIImage::imageNamed(zk_themeStyle(*this) == ZKThemeStyleDark ? kNightPicture : kDayPicture));
  mulloImageView_->sizeToFit();
  // The two pictures need not be equally large, so the cached intrinsic size may no longer hold.
  invalidateIntrinsicContentSize();
}
