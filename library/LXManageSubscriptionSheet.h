#pragma once

#include "shell/root/LXPopoverController.h"
#include "ui/alerts/LXActionSheet.h"
#include "ui/controls/LXPrimaryButton.h"

// What the update feed hears from its manage sheet or popover.
class LXManageSubscriptionDelegate {
 public:
  virtual ~LXManageSubscriptionDelegate() = default;
  virtual void manageSubscriptionActionSheetMarkAllAsReadButtonTouched() {}
  virtual void manageSubscriptionActionSheetManageSubscriptionButtonTouched() {}
  // The sheet's "Mark all as read" as it shows: the delegate sets whether it is enabled.
  virtual void manageSubscriptionActionSheetSetMarkAllAsReadButtonEnable(LXPrimaryButton& button) { (void)button; }
};

// The tablet's manage popover content: "Mark all as read" over "Manage my
// subscriptions". The buttons call the delegate at once; the feed dismisses
// the popover. "Mark all as read" is always enabled here.
class LXManageSubscriptionPopover : public LXPopoverController {
 public:
  static constexpr double kButtonX = 20;
  static constexpr double kButtonWidth = 260;
  static constexpr double kButtonGap = 10;
  static Ref<LXManageSubscriptionPopover> create() { return std::make_shared<LXManageSubscriptionPopover>(); }

  void setDelegate(Weak<LXManageSubscriptionDelegate> delegate) { delegate_ = std::move(delegate); }
  // nullptr until the view loads.
  const Ref<LXPrimaryButton>& markAllAsReadButton() const { return markAllAsReadButton_; }
  const Ref<LXPrimaryButton>& manageSubscriptionButton() const { return manageSubscriptionButton_; }
  void lx_markAllAsReadButtonTouched();
  void lx_manageSubscriptionButtonTouched();

  void viewDidLoad() override;
  std::string className() const override { return "LXManageSubscriptionPopover"; }

 private:
  Ref<LXPrimaryButton> markAllAsReadButton_;
  Ref<LXPrimaryButton> manageSubscriptionButton_;
  Weak<LXManageSubscriptionDelegate> delegate_;
};

// The phone's manage sheet: the same two buttons above the sheet's Cancel.
// The delegate hears of a button once the sheet has slid away.
class LXManageSubscriptionActionSheet : public LXActionSheet {
 public:
  static Ref<LXManageSubscriptionActionSheet> create(CGRect frame);
  LXManageSubscriptionActionSheet(Token token, CGRect frame) : LXActionSheet(token, frame) {}
  // Room for two buttons and Cancel.
  static double sheetHeight();

  void setDelegate(Weak<LXManageSubscriptionDelegate> delegate) { delegate_ = std::move(delegate); }
  const Ref<LXPrimaryButton>& markAllAsReadButton() const { return markAllAsReadButton_; }
  const Ref<LXPrimaryButton>& manageSubscriptionButton() const { return manageSubscriptionButton_; }
  // Slides the sheet up and lets the delegate enable "Mark all as read".
  void show();
  void lx_markAllAsReadButtonTouched();
  void lx_manageSubscriptionButtonTouched();

  void layoutSubviews() override;
  std::string className() const override { return "LXManageSubscriptionActionSheet"; }

 private:
  Ref<LXPrimaryButton> markAllAsReadButton_;
  Ref<LXPrimaryButton> manageSubscriptionButton_;
  Weak<LXManageSubscriptionDelegate> delegate_;
};
