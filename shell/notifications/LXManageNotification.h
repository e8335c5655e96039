#pragma once

#include "shell/root/LXPopoverController.h"
#include "ui/alerts/LXActionSheet.h"
#include "ui/bars/LXBarViewController.h"
#include "ui/controls/LXPrimaryButton.h"

// The bar of a list screen with a manage button: the go-back button, the
// title in black, the blue "ic_manage" button at the right (returned, its
// action left to the screen) and the bar's insets.
Ref<UIButton> lx_setUpManageBar(LXBarViewController& screen, const std::string& title);

class LXManageNotificationDelegate {
 public:
  virtual ~LXManageNotificationDelegate() = default;
  virtual void markAllAsReadButtonTouched() {}
};

// The tablet's manage popover content: one "Mark all as read" button.
class LXManageNotificationPopover : public LXPopoverController {
 public:
  static Ref<LXManageNotificationPopover> create() { return std::make_shared<LXManageNotificationPopover>(); }

  void setDelegate(Weak<LXManageNotificationDelegate> delegate) { delegate_ = std::move(delegate); }
  const Ref<LXPrimaryButton>& markAllAsReadButton() const { return markAllAsReadButton_; }
  void lx_markAllAsReadButtonTouched();

  void viewDidLoad() override;
  std::string className() const override { return "LXManageNotificationPopover"; }

 private:
  Ref<LXPrimaryButton> markAllAsReadButton_;
  Weak<LXManageNotificationDelegate> delegate_;
};

// The phone's manage sheet: "Mark all as read" above the sheet's Cancel. The
// delegate hears of the button once the sheet has slid away.
class LXManageNotificationActionSheet : public LXActionSheet {
 public:
  static Ref<LXManageNotificationActionSheet> create(CGRect frame);
  LXManageNotificationActionSheet(Token token, CGRect frame) : LXActionSheet(token, frame) {}

  void setDelegate(Weak<LXManageNotificationDelegate> delegate) { delegate_ = std::move(delegate); }
  const Ref<LXPrimaryButton>& markAllAsReadButton() const { return markAllAsReadButton_; }
  void lx_markAllAsReadButtonTouched();

  void layoutSubviews() override;
  std::string className() const override { return "LXManageNotificationActionSheet"; }

 private:
  Ref<LXPrimaryButton> markAllAsReadButton_;
  Weak<LXManageNotificationDelegate> delegate_;
};
