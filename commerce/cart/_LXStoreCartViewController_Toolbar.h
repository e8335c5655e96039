#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "platform/foundation/NSDecimalNumber.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIGestureRecognizer.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITapGestureRecognizer.h"
#include "platform/uikit/UIView.h"
#include "ui/controls/ZKSelectionIndicatorView.h"
#include "ui/controls/ZKSeparatorView.h"
#include "ui/look/ZKThemeStyle.h"

// The cart's checkout button: green, white title, grey while disabled.
class _LXStoreCartViewController_Toolbar_ConfirmationButton : public UIButton, public ZKThemeStyleObserving {
 public:
  static Ref<_LXStoreCartViewController_Toolbar_ConfirmationButton> create();
  explicit _LXStoreCartViewController_Toolbar_ConfirmationButton(CGRect frame);
  void zk_themeStyleDidChange() override;
  std::string className() const override { return "_LXStoreCartViewController_Toolbar_ConfirmationButton"; }
};

// The bar under the cart: the select-all mark and its label, the count and
// the amount due after the coin, and the checkout button. Everything shown
// follows from the three values and the look.
class _LXStoreCartViewController_Toolbar : public UIView,
                                           public ZKThemeStyleObserving,
                                           public UIGestureRecognizerDelegate {
 public:
  static Ref<_LXStoreCartViewController_Toolbar> create();
  explicit _LXStoreCartViewController_Toolbar(CGRect frame);

  const Ref<_LXStoreCartViewController_Toolbar_ConfirmationButton>& confirmationButton() const { return confirmationButton_; }
  const Ref<ZKSelectionIndicatorView>& selectionIndicatorView() const { return selectionIndicatorView_; }
  const Ref<UILabel>& selectionIndicatorLabel() const { return selectionIndicatorLabel_; }
  const Ref<UILabel>& numberOfSelectedItemsLabel() const { return numberOfSelectedItemsLabel_; }
  const Ref<UILabel>& amountDueLabel() const { return amountDueLabel_; }
  const Ref<UITapGestureRecognizer>& selectionIndicatorTapGestureRecognizer() const { return tap_; }

  // Called with the selection indicator, and no event, on a tap on the mark or its label.
  void setSelectionIndicatorAction(std::function<void(ZKSelectionIndicatorView& sender)> action) {
    selectionIndicatorAction_ = std::move(action);
  }

  uint64_t numberOfSelectedItems() const { return numberOfSelectedItems_; }
  void setNumberOfSelectedItems(uint64_t count);
  uint64_t numberOfItems() const { return numberOfItems_; }
  void setNumberOfItems(uint64_t count);
  const std::optional<NSDecimalNumber>& amountDue() const { return amountDue_; }
  void setAmountDue(const std::optional<NSDecimalNumber>& amount);
  // How often the texts were rebuilt (equal values rebuild nothing).
  uint64_t numberOfUpdates() const { return numberOfUpdates_; }

  // The mark and its label, grown to 44 points where smaller.
  CGRect selectionHitArea() const;
  // Whether a tap at the point (in the bar) reaches the select-all action.
  bool acceptsSelectionTapAtPoint(CGPoint point) const;

  CGSize intrinsicContentSize() const override;
  void layoutSubviews() override;
  void zk_themeStyleDidChange() override;
  bool shouldReceiveTouch(UIGestureRecognizer& recognizer, UITouch& touch) override;
  std::string className() const override { return "_LXStoreCartViewController_Toolbar"; }

 private:
  void setUp();
  void stateDidChange();

  Ref<ZKSeparatorView> topSeparatorView_;
  Ref<ZKSelectionIndicatorView> selectionIndicatorView_;
  Ref<UILabel> selectionIndicatorLabel_;
  Ref<UITapGestureRecognizer> tap_;
  Ref<UILabel> numberOfSelectedItemsLabel_;
  Ref<UILabel> amountDueLabel_;
  Ref<_LXStoreCartViewController_Toolbar_ConfirmationButton> confirmationButton_;
  std::function<void(ZKSelectionIndicatorView&)> selectionIndicatorAction_;

  uint64_t numberOfSelectedItems_ = 0;
  uint64_t numberOfItems_ = 0;
  std::optional<NSDecimalNumber> amountDue_;
  uint64_t numberOfUpdates_ = 0;
};
