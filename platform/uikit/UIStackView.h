#pragma once

#include <vector>

#include "platform/uikit/UIView.h"

enum UIStackViewDistribution : int64_t {
  UIStackViewDistributionFill = 0,
  UIStackViewDistributionFillEqually = 1,
  UIStackViewDistributionFillProportionally = 2,
  UIStackViewDistributionEqualSpacing = 3,
  UIStackViewDistributionEqualCentering = 4,
};

enum UIStackViewAlignment : int64_t {
  UIStackViewAlignmentFill = 0,
  UIStackViewAlignmentLeading = 1,
  UIStackViewAlignmentTop = UIStackViewAlignmentLeading,
  UIStackViewAlignmentCenter = 3,
  UIStackViewAlignmentTrailing = 4,
  UIStackViewAlignmentBottom = UIStackViewAlignmentTrailing,
};

// Lays its arranged subviews out in a row or a column from their intrinsic
// sizes (sizeThatFits for views without one); hidden ones take no room.
// Under Fill the extra length goes to (or is taken from) the last view.
class UIStackView : public UIView {
 public:
  static Ref<UIStackView> create(std::vector<Ref<UIView>> arranged = {});
  explicit UIStackView(CGRect frame = CGRectZero);

  const std::vector<Ref<UIView>>& arrangedSubviews() const { return arranged_; }
  // Also adds the view as a subview when it is not one.
  void addArrangedSubview(const Ref<UIView>& view);
  void insertArrangedSubview(const Ref<UIView>& view, size_t index);
  // Stops arranging the view; it stays a subview.
  void removeArrangedSubview(const UIView* view);

  UILayoutConstraintAxis axis() const { return axis_; }
  void setAxis(UILayoutConstraintAxis axis);
  UIStackViewDistribution distribution() const { return distribution_; }
  void setDistribution(UIStackViewDistribution distribution);
  UIStackViewAlignment alignment() const { return alignment_; }
  void setAlignment(UIStackViewAlignment alignment);
  double spacing() const { return spacing_; }
  void setSpacing(double spacing);
  // Measured from the layout margins instead of the bounds.
  bool isLayoutMarginsRelativeArrangement() const { return marginsRelative_; }
  void setLayoutMarginsRelativeArrangement(bool relative);

  CGSize intrinsicContentSize() const override;
  CGSize sizeThatFits(CGSize) const override { return intrinsicContentSize(); }
  void layoutSubviews() override;
  void willRemoveSubview(UIView* subview) override;
  void subviewHiddenDidChange(UIView* subview) override;
  std::string className() const override { return "UIStackView"; }

 private:
  std::vector<UIView*> shownViews() const;
  static CGSize naturalSize(const UIView& view);
  void changed();

  std::vector<Ref<UIView>> arranged_;
  UILayoutConstraintAxis axis_ = UILayoutConstraintAxisHorizontal;
  UIStackViewDistribution distribution_ = UIStackViewDistributionFill;
  UIStackViewAlignment alignment_ = UIStackViewAlignmentFill;
  double spacing_ = 0;
  bool marginsRelative_ = false;
};
