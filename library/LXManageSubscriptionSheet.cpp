/*
 * Builds the two surfaces that offer "Mark all as read" and "Manage my subscriptions": a popover
 * with fixed horizontal frames and an action sheet fitted to its container's width. Both make and
 * wire their buttons through the same two helpers and pass touches on to a weakly held delegate.
 * The popover calls the delegate within the touch, whereas the sheet hides first and calls it from
 * the hide's completion. The sheet also hands its first button to the delegate at each show.
 */
#include "library/LXManageSubscriptionSheet.h"

#include "shell/root/LXCurrentLayoutConstants.h"
#include "ui/LXLocalizedString.h"
#include "ui/look/ZKUIInterface.h"

namespace {

Ref<LXPrimaryButton> manageButton(const char* title, const char* image) {
  const LXLayoutConstants& constants = lx_currentLayoutConstants();
  auto button = LXPrimaryButton::create();
  // Both layouts give the button this same length as its height, so half of it makes the ends
  // fully round.
  button->setCornerRadius(constants.buttonLengthLarge() / 2);
  button->setTitle(lx_localizedString(title), UIControlStateNormal);
  button->setImageWithName(std::string(image));
  button->setFontWithSize(constants.textSize());
  return button;
}

template <class Owner>
void connect(const Ref<LXPrimaryButton>& button, const Ref<Owner>& owner, const char* selector,
             void (Owner::*action)()) {
  // The owner holds the button, and the handler goes to the button: a strong capture here would
  // close a cycle between them.
  Weak<Owner> weak = owner;
  button->addTarget(std::static_pointer_cast<UIResponder>(owner), selector, UIControlEventTouchUpInside,
                    [weak, action](UIResponder&, NSObject*, UIEvent*) {
                      if (auto self = weak.lock()) ((*self).*action)();
                    });
}

}  // namespace

void LXManageSubscriptionPopover::viewDidLoad() {
  LXPopoverController::viewDidLoad();
  view()->setBackgroundColor(zk_lightBackgroundColor());
  const LXLayoutConstants& constants = lx_currentLayoutConstants();
  const double L = constants.buttonLengthLarge();
  markAllAsReadButton_ = manageButton("Mark all as read", "ic_checkmark");
  markAllAsReadButton_->setFrame({{kButtonX, constants.defaultContentInset()}, {kButtonWidth, L}});
  manageSubscriptionButton_ = manageButton("Manage my subscriptions", "ic_manage");
  // Stacked from the first button's bottom edge. With an inset of 15 and a length of 44, the first
  // ends at 59 and this one starts at 69.
  manageSubscriptionButton_->setFrame(
      {{kButtonX, CGRectGetMaxY(markAllAsReadButton_->frame()) + kButtonGap}, {kButtonWidth, L}});
  Ref<LXManageSubscriptionPopover> self = selfAs<LXManageSubscriptionPopover>();
  connect(markAllAsReadButton_, self, "lx_markAllAsReadButtonTouched",
          &LXManageSubscriptionPopover::lx_markAllAsReadButtonTouched);
  connect(manageSubscriptionButton_, self, "lx_manageSubscriptionButtonTouched",
          &LXManageSubscriptionPopover::lx_manageSubscriptionButtonTouched);
  view()->addSubview(markAllAsReadButton_);
  view()->addSubview(manageSubscriptionButton_);
}

void LXManageSubscriptionPopover::lx_markAllAsReadButtonTouched() {
  if (auto delegate = delegate_.lock()) delegate->manageSubscriptionActionSheetMarkAllAsReadButtonTouched();
}

void LXManageSubscriptionPopover::lx_manageSubscriptionButtonTouched() {
  if (auto delegate = delegate_.lock()) delegate->manageSubscriptionActionSheetManageSubscriptionButtonTouched();
}

double LXManageSubscriptionActionSheet::sheetHeight() {
  const LXLayoutConstants& constants = lx_currentLayoutConstants();
  // With a button length of 44, a sheet margin of 10 and a gap of 8 this is 132 + 36 = 168.
  return 3 * constants.buttonLengthLarge() + 2 * (constants.actionSheetMargin() + constants.actionSheetButtonsMargin());
}

Ref<LXManageSubscriptionActionSheet> LXManageSubscriptionActionSheet::create(CGRect frame) {
  // The buttons are made after the sheet, since connect() needs a shared pointer to it.
  Ref<LXManageSubscriptionActionSheet> sheet = make<LXManageSubscriptionActionSheet>(frame, sheetHeight());
  sheet->markAllAsReadButton_ = manageButton("Mark all as read", "ic_checkmark");
  sheet->manageSubscriptionButton_ = manageButton("Manage my subscriptions", "ic_manage");
  connect(sheet->markAllAsReadButton_, sheet, "lx_markAllAsReadButtonTouched",
          &LXManageSubscriptionActionSheet::lx_markAllAsReadButtonTouched);
  connect(sheet->manageSubscriptionButton_, sheet, "lx_manageSubscriptionButtonTouched",
          &LXManageSubscriptionActionSheet::lx_manageSubscriptionButtonTouched);
  sheet->containerView()->addSubview(sheet->markAllAsReadButton_);
  sheet->containerView()->addSubview(sheet->manageSubscriptionButton_);
  return sheet;
}

void LXManageSubscriptionActionSheet::show() {
  LXActionSheet::show();
  // Asked at each show, so the delegate has to be set before this call to have a say in the
  // button's state.
  if (auto delegate = delegate_.lock()) delegate->manageSubscriptionActionSheetSetMarkAllAsReadButtonEnable(*markAllAsReadButton_);
}

void LXManageSubscriptionActionSheet::layoutSubviews() {
  LXActionSheet::layoutSubviews();
  // The sheet exists before create() gives it buttons, and a layout pass in between has nothing to
  // place.
  if (!markAllAsReadButton_) return;
  const LXLayoutConstants& constants = lx_currentLayoutConstants();
  const double left = constants.actionSheetButtonMarginLeft();
  const double L = constants.buttonLengthLarge();
  // The same margin on both sides: a container 320 wide with a left margin of 20 leaves 280.
  const double w = containerView()->bounds().size.width - 2 * left;
  markAllAsReadButton_->setFrame({{left, constants.actionSheetMargin()}, {w, L}});
  manageSubscriptionButton_->setFrame(
      {{left, CGRectGetMaxY(markAllAsReadButton_->frame()) + constants.actionSheetButtonsMargin()}, {w, L}});
}

void LXManageSubscriptionActionSheet::lx_markAllAsReadButtonTouched() {
  // The completion captures the delegate alone, so it needs nothing from the sheet by then, and a
  // delegate that has gone is skipped.
  Weak<LXManageSubscriptionDelegate> delegate = delegate_;
  hideWithCompletion([delegate](bool) {
    if (auto strong = delegate.lock()) strong->manageSubscriptionActionSheetMarkAllAsReadButtonTouched();
  });
}

void LXManageSubscriptionActionSheet::lx_manageSubscriptionButtonTouched() {
  Weak<LXManageSubscriptionDelegate> delegate = delegate_;
  hideWithCompletion([delegate](bool) {
    if (auto strong = delegate.lock()) strong->manageSubscriptionActionSheetManageSubscriptionButtonTouched();
  });
}
