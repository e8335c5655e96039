#pragma once

#include <optional>

#include "platform/foundation/NSDecimalNumber.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIView.h"
#include "ui/controls/ZKSeparatorView.h"
#include "ui/look/ZKThemeStyle.h"
#include "ui/controls/ZKTrailingImageButton.h"

// Pays the bill; its title says whether the bill is free of charge.
class _LXPurchaseViewController_Toolbar_ConfirmationButton : public UIButton, public ZKThemeStyleObserving {
 public:
  static Ref<_LXPurchaseViewController_Toolbar_ConfirmationButton> create();
  explicit _LXPurchaseViewController_Toolbar_ConfirmationButton(CGRect frame);

  bool isFreeOfCharge() const { return freeOfCharge_; }
  void setFreeOfCharge(bool freeOfCharge);

  void zk_themeStyleDidChange() override;
  std::string className() const override { return "_LXPurchaseViewController_Toolbar_ConfirmationButton"; }

 private:
  void freeOfChargeDidChange();

  bool freeOfCharge_ = false;
};

// Opens the top-up screen; its arrow follows the title.
class _LXPurchaseViewController_Toolbar_TopupButton : public ZKTrailingImageButton, public ZKThemeStyleObserving {
 public:
  static Ref<_LXPurchaseViewController_Toolbar_TopupButton> create();
  explicit _LXPurchaseViewController_Toolbar_TopupButton(CGRect frame);

  void zk_themeStyleDidChange() override;
  std::string className() const override { return "_LXPurchaseViewController_Toolbar_TopupButton"; }
};

// The bar under the purchase sheet's page: the amount due after the coin, and
// either the green confirmation button or, when the balance falls short, the
// red top-up button across the bar. Everything shown follows from the three
// amounts (credit units, nullopt while unknown) and the look.
class _LXPurchaseViewController_Toolbar : public UIView, public ZKThemeStyleObserving {
 public:
  static Ref<_LXPurchaseViewController_Toolbar> create();
  explicit _LXPurchaseViewController_Toolbar(CGRect frame);

  const Ref<_LXPurchaseViewController_Toolbar_ConfirmationButton>& confirmationButton() const { return confirmationButton_; }
  const Ref<_LXPurchaseViewController_Toolbar_TopupButton>& topupButton() const { return topupButton_; }
  const Ref<UILabel>& amountDueLabel() const { return amountDueLabel_; }
  const Ref<UILabel>& amountDuePrefixLabel() const { return amountDuePrefixLabel_; }

  const std::optional<NSDecimalNumber>& amountDue() const { return amountDue_; }
  void setAmountDue(const std::optional<NSDecimalNumber>& amount);
  const std::optional<NSDecimalNumber>& amountWaived() const { return amountWaived_; }
  void setAmountWaived(const std::optional<NSDecimalNumber>& amount);
  const std::optional<NSDecimalNumber>& balance() const { return balance_; }
  void setBalance(const std::optional<NSDecimalNumber>& amount);

  CGSize intrinsicContentSize() const override;
  void zk_themeStyleDidChange() override;
  std::string className() const override { return "_LXPurchaseViewController_Toolbar"; }

  // How often the amount text was rebuilt (an equal amount rebuilds nothing).
  uint64_t numberOfUpdates() const { return numberOfUpdates_; }

 private:
  void setUp();
  // Sets `stored` and redraws unless the value is the same.
  void setAmount(std::optional<NSDecimalNumber>& stored, const std::optional<NSDecimalNumber>& amount);
  void updateAmountDueAndBalance();

  Ref<ZKSeparatorView> topSeparatorView_;
  Ref<UILabel> amountDuePrefixLabel_;
  Ref<UILabel> amountDueLabel_;
  Ref<_LXPurchaseViewController_Toolbar_ConfirmationButton> confirmationButton_;
  Ref<_LXPurchaseViewController_Toolbar_TopupButton> topupButton_;

  std::optional<NSDecimalNumber> amountDue_;
  std::optional<NSDecimalNumber> amountWaived_;
  std::optional<NSDecimalNumber> balance_;
  uint64_t numberOfUpdates_ = 0;
};
