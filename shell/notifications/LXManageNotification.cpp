/*
 * Supplies the controls for managing a list: a bar with a manage button, and two containers for
 * "Mark all as read", a popover and an action sheet. Both containers take their button from one
 * helper and report its tap to a weakly held delegate. The popover reports at once and leaves its
 * dismissal to the delegate, while the sheet hides itself first and reports from the completion.
 */
#include "shell/notifications/LXManageNotification.h"

#include "platform/uikit/UIAccessibility.h"
#include "platform/uikit/UILabel.h"
#include "shell/root/LXCurrentLayoutConstants.h"
#include "ui/LXLocalizedString.h"
#include "ui/look/ZKUIInterface.h"

namespace {

// The margin and the width add up to the popover width used by the notification list: 20 + 260 +
// 20 = 300, which centres the button.
constexpr double kPopoverButtonX = 20;
constexpr double kPopoverButtonWidth = 260;
constexpr double kPopoverFontSize = 16;
constexpr double kSheetButtonTop = 15;

Ref<LXPrimaryButton> markAllButton(double fontSize) {
  const double length = lx_currentLayoutConstants().buttonLengthLarge();
  auto button = LXPrimaryButton::create();
  // Half the height that both containers give the button, so its ends are fully round. A container
  // using another height has to change the radius too.
  button->setCornerRadius(length / 2);
  button->setTitle(lx_localizedString("Mark all as read"), UIControlStateNormal);
  button->setImageWithName(std::string("ic_checkmark"));
  button->setFontWithSize(fontSize);
  return button;
}

}  // namespace

Ref<UIButton> lx_setUpManageBar(LXBarViewController& screen, const std::string& title) {
  screen.setLeftItem(LXBarViewControllerLeftItemPlainGoBack);
  screen.setBarTitle(title);
  // The title view is looked up after the title is set, and the colour is skipped if that view is
  // not a label.
  if (auto label = std::dynamic_pointer_cast<UILabel>(screen.barTitleView())) label->setTextColor(zk_blackColor());
  const double length = lx_currentLayoutConstants().buttonLengthLarge();
  Ref<UIButton> button = UIButton::buttonWithType(UIButtonTypeCustom);
  // A template image takes its colour from the tint set below, not from its own pixels.
  if (Ref<UIImage> image = UIImage::imageNamed("ic_manage"))
    button->setImage(image->imageWithRenderingMode(UIImageRenderingModeAlwaysTemplate), UIControlStateNormal);
  button->setTintColor(zk_blueColor());
  button->setContentHorizontalAlignment(UIControlContentHorizontalAlignmentRight);
  button->setFrame({{0, 0}, {length, length}});
  // The button shows only an image, so this label is what a screen reader can speak.
  UIAccessibilitySetLabel(*button, "Manage");
  screen.setRightItemView(button);
  screen.setBarInsets({0, 13, 0, 8});
  return button;
}

void LXManageNotificationPopover::viewDidLoad() {
  LXPopoverController::viewDidLoad();
  view()->setBackgroundColor(zk_lightBackgroundColor());
  const LXLayoutConstants& constants = lx_currentLayoutConstants();
  markAllAsReadButton_ = markAllButton(kPopoverFontSize);
  markAllAsReadButton_->setFrame(
      {{kPopoverButtonX, constants.defaultContentInset()}, {kPopoverButtonWidth, constants.buttonLengthLarge()}});
  // The controller owns the button and the button owns its action, so a strong capture would keep
  // both alive for good.
  Weak<LXManageNotificationPopover> weak = weakSelfAs<LXManageNotificationPopover>();
  markAllAsReadButton_->addTarget(selfAs<UIResponder>(), "lx_markAllAsReadButtonTouched", UIControlEventTouchUpInside,
                                  [weak](UIResponder&, NSObject*, UIEvent*) {
                                    if (auto self = weak.lock()) self->lx_markAllAsReadButtonTouched();
                                  });
  view()->addSubview(markAllAsReadButton_);
}

void LXManageNotificationPopover::lx_markAllAsReadButtonTouched() {
  if (auto delegate = delegate_.lock()) delegate->markAllAsReadButtonTouched();
}

Ref<LXManageNotificationActionSheet> LXManageNotificationActionSheet::create(CGRect frame) {
  const LXLayoutConstants& constants = lx_currentLayoutConstants();
  // Room for two rows, each a button and a margin, with a gap between them. With a button of 44, a
  // margin of 15 and a gap of 10 that makes 2 * (44 + 15) + 10 = 128.
  const double height =
      2 * (constants.buttonLengthLarge() + constants.actionSheetMargin()) + constants.actionSheetButtonsMargin();
  Ref<LXManageNotificationActionSheet> sheet = make<LXManageNotificationActionSheet>(frame, height);
  sheet->markAllAsReadButton_ = markAllButton(constants.textSize());
  Weak<LXManageNotificationActionSheet> weak = sheet;
  sheet->markAllAsReadButton_->addTarget(sheet, "lx_markAllAsReadButtonTouched", UIControlEventTouchUpInside,
                                         [weak](UIResponder&, NSObject*, UIEvent*) {
                                           if (auto self = weak.lock()) self->lx_markAllAsReadButtonTouched();
                                         });
  sheet->containerView()->addSubview(sheet->markAllAsReadButton_);
  return sheet;
}

void LXManageNotificationActionSheet::layoutSubviews() {
  LXActionSheet::layoutSubviews();
  // The button is made only after the sheet has been constructed, so a layout pass without it has
  // to be tolerated.
  if (!markAllAsReadButton_) return;
  const LXLayoutConstants& constants = lx_currentLayoutConstants();
  const double margin = constants.actionSheetButtonMarginLeft();
  // The width left after equal margins: a container of 320 with margins of 20 gives a button of
  // 280.
  const double width = containerView()->bounds().size.width;
  markAllAsReadButton_->setFrame({{margin, kSheetButtonTop}, {width - 2 * margin, constants.buttonLengthLarge()}});
}

void LXManageNotificationActionSheet::lx_markAllAsReadButtonTouched() {
  // The completion holds the delegate weakly, so a screen that goes away while the sheet is
  // sliding is neither kept alive nor called.
  Weak<LXManageNotificationDelegate> delegate = delegate_;
  hideWithCompletion([delegate](bool) {
    if (auto strong = delegate.lock()) strong->markAllAsReadButtonTouched();
  });
}
