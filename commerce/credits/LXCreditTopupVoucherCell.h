/*
 * Declares a table cell that shows one store product with a price button, and the delegate that
 * hears of a tap on it. A table makes the cell with create(), then gives it a delegate, a theme
 * and a product; a later theme change restyles the product already set.
 */
#pragma once

#include <cstdint>
#include <memory>

#include "platform/uikit/StoreKit.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITableViewCell.h"
#include "ui/controls/LXDefaultButton.h"
#include "ui/controls/ZKSeparatorView.h"

class LXCreditTopupVoucherCell;

class LXCreditTopupVoucherCellDelegate {
 public:
  virtual ~LXCreditTopupVoucherCellDelegate() = default;
  // Called with the product the cell holds at the tap, which is not null.
  virtual void creditTopupVoucherCellDidInitiatePurchasingProduct(LXCreditTopupVoucherCell& cell,
                                                                  const Ref<SKProduct>& product) = 0;
};

// One voucher of the top-up list, 50 points high: the coin and the title at
// the left, the price button (80 wide) at the right, a hairline below.
class LXCreditTopupVoucherCell : public UITableViewCell {
 public:
  static constexpr const char* kReuseIdentifier = "CreditTopupVoucherCell";
  static Ref<LXCreditTopupVoucherCell> create();
  LXCreditTopupVoucherCell();

  // Null until setProduct() is called, and after it is called with null.
  const Ref<SKProduct>& product() const { return product_; }
  void setProduct(const Ref<SKProduct>& product);
  // 0 light, 1 dark; restyles only on a change.
  uint64_t themeStyle() const { return themeStyle_; }
  void setThemeStyle(uint64_t style);
  // Held weakly: the cell does not keep its delegate alive, and taps do nothing once it is gone.
  void setDelegate(std::weak_ptr<LXCreditTopupVoucherCellDelegate> delegate) { delegate_ = std::move(delegate); }

  const Ref<UILabel>& titleLabel() const { return titleLabel_; }
  const Ref<LXDefaultButton>& purchaseButton() const { return purchaseButton_; }

  void layoutSubviews() override;
  void setHighlighted(bool highlighted, bool animated) override;
  std::string className() const override { return "LXCreditTopupVoucherCell"; }

 private:
  void setUp();
  void themeStyleDidChange();
  void purchaseButtonAction();

  Ref<SKProduct> product_;
  uint64_t themeStyle_ = 0;
  std::weak_ptr<LXCreditTopupVoucherCellDelegate> delegate_;
  Ref<UILabel> titleLabel_;
  Ref<LXDefaultButton> purchaseButton_;
  Ref<ZKSeparatorView> bottomSeparatorView_;
};
