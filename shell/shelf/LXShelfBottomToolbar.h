#pragma once

#include <cstdint>

#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITapGestureRecognizer.h"
#include "ui/controls/LXPrimaryButton.h"
#include "ui/controls/ZKSelectionIndicatorView.h"
#include "ui/controls/ZKSeparatorView.h"

class LXShelfBottomToolbar;

// Not implemented means: the tap is ignored.
class LXShelfBottomToolbarDelegate {
 public:
  virtual ~LXShelfBottomToolbarDelegate() = default;
  virtual void shelfBottomToolbarDidClickDeletionButton(LXShelfBottomToolbar& /*toolbar*/, UIButton& /*button*/) {}
  // The select-all indicator or its caption was tapped.
  virtual void shelfBottomToolbarDidToggleSelection(LXShelfBottomToolbar& /*toolbar*/) {}
};

// The shelf's editing bar at the bottom edge: a select-all indicator with its
// caption, the number of selected books and a red delete button. It holds
// only the two numbers. Main thread.
class LXShelfBottomToolbar : public UIView, public UIGestureRecognizerDelegate {
 public:
  static constexpr double kHeight = 44;
  // Small tap targets grow to at least this on each side.
  static constexpr double kMinimumHitLength = 44;

  static Ref<LXShelfBottomToolbar> create(CGRect frame = CGRectZero);
  explicit LXShelfBottomToolbar(CGRect frame);

  LXShelfBottomToolbarDelegate* delegate() const { return delegate_.lock().get(); }
  void setDelegate(const Ref<LXShelfBottomToolbarDelegate>& delegate) { delegate_ = delegate; }
  uint64_t numberOfSelectedItems() const { return numberOfSelectedItems_; }
  void setNumberOfSelectedItems(uint64_t count);
  uint64_t numberOfItems() const { return numberOfItems_; }
  void setNumberOfItems(uint64_t count);
  // How often the shown state was brought up to date (each real change of a number).
  uint64_t stateUpdateCount() const { return stateUpdates_; }

  const Ref<ZKSelectionIndicatorView>& selectionIndicator() const { return selectionIndicator_; }
  const Ref<UILabel>& selectionIndicatorLabel() const { return selectionIndicatorLabel_; }
  const Ref<UILabel>& summaryLabel() const { return summaryLabel_; }
  const Ref<LXPrimaryButton>& deletionButton() const { return deletionButton_; }
  const Ref<UITapGestureRecognizer>& tapGestureRecognizer() const { return tapGestureRecognizer_; }

  // The rectangle grown to at least 44 by 44: each short side gains half the
  // shortfall, rounded up, at both ends.
  static CGRect hitRectForFrame(CGRect frame);

  CGSize intrinsicContentSize() const override { return {UIViewNoIntrinsicMetric, kHeight}; }
  void layoutSubviews() override;
  bool shouldReceiveTouch(UIGestureRecognizer& recognizer, UITouch& touch) override;
  std::string className() const override { return "LXShelfBottomToolbar"; }

 private:
  // Subviews need the toolbar owned by its Ref.
  void buildSubviews();
  void updateState();

  Ref<UITapGestureRecognizer> tapGestureRecognizer_;
  Ref<ZKSeparatorView> separatorView_;
  Ref<ZKSelectionIndicatorView> selectionIndicator_;
  Ref<UILabel> selectionIndicatorLabel_;
  Ref<LXPrimaryButton> deletionButton_;
  Ref<UILabel> summaryLabel_;
  Weak<LXShelfBottomToolbarDelegate> delegate_;
  uint64_t numberOfSelectedItems_ = 0;
  uint64_t numberOfItems_ = 0;
  uint64_t stateUpdates_ = 0;
};
