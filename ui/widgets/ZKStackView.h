#pragma once

#include <vector>

#include "platform/uikit/UIView.h"

class ZKStackView;

// What a stack arranges along one direction; kept with the view and told
// nothing by it.
class _ZKStackViewLayoutArrangement : public NSObject {
 public:
  explicit _ZKStackViewLayoutArrangement(const Ref<ZKStackView>& stackView) : stackView_(stackView) {}

  Ref<ZKStackView> stackView() const { return stackView_.lock(); }
  uint64_t axis() const { return axis_; }
  void setAxis(uint64_t axis) { axis_ = axis; }
  bool isLayoutMarginsRelativeArrangement() const { return layoutMarginsRelativeArrangement_; }
  void setLayoutMarginsRelativeArrangement(bool relative) { layoutMarginsRelativeArrangement_ = relative; }

 private:
  bool layoutMarginsRelativeArrangement_ = false;
  Weak<ZKStackView> stackView_;
  uint64_t axis_ = 0;
};

// Along the axis.
class _ZKStackViewDistributedLayoutArrangement : public _ZKStackViewLayoutArrangement {
 public:
  using _ZKStackViewLayoutArrangement::_ZKStackViewLayoutArrangement;

  bool isBaselineRelativeArrangement() const { return baselineRelativeArrangement_; }
  void setBaselineRelativeArrangement(bool relative) { baselineRelativeArrangement_ = relative; }
  uint64_t distribution() const { return distribution_; }
  void setDistribution(uint64_t distribution) { distribution_ = distribution; }
  double spacing() const { return spacing_; }
  void setSpacing(double spacing) { spacing_ = spacing; }

 private:
  bool baselineRelativeArrangement_ = false;
  uint64_t distribution_ = 0;
  double spacing_ = 0;
};

// Across the axis.
class _ZKStackViewAlignedLayoutArrangement : public _ZKStackViewLayoutArrangement {
 public:
  using _ZKStackViewLayoutArrangement::_ZKStackViewLayoutArrangement;

  uint64_t alignment() const { return alignment_; }
  void setAlignment(uint64_t alignment) { alignment_ = alignment; }

 private:
  uint64_t alignment_ = 0;
};

// The settings of a stack of arranged views, and nothing more: no view of the
// app arranges anything with it, so arranging calls are accepted and ignored
// and the settings are only stored.
class ZKStackView : public UIView {
 public:
  static Ref<ZKStackView> create(CGRect frame = CGRectZero);
  // Hands each view to addArrangedSubview in order.
  static Ref<ZKStackView> initWithArrangedSubviews(const std::vector<Ref<UIView>>& views);
  explicit ZKStackView(CGRect frame) : UIView(frame) {}

  // These change nothing: neither arrangedSubviews nor the subviews.
  void addArrangedSubview(const Ref<UIView>& view);
  void removeArrangedSubview(const Ref<UIView>& view);
  void insertArrangedSubview(const Ref<UIView>& view, uint64_t index);

  // Empty (never set) for every stack view.
  const std::vector<Ref<UIView>>& arrangedSubviews() const { return arrangedSubviews_; }
  uint64_t axis() const { return axis_; }
  void setAxis(uint64_t axis) { axis_ = axis; }
  uint64_t distribution() const { return distribution_; }
  void setDistribution(uint64_t distribution) { distribution_ = distribution; }
  uint64_t alignment() const { return alignment_; }
  void setAlignment(uint64_t alignment) { alignment_ = alignment; }
  double spacing() const { return spacing_; }
  void setSpacing(double spacing) { spacing_ = spacing; }
  bool isBaselineRelativeArrangement() const { return baselineRelativeArrangement_; }
  void setBaselineRelativeArrangement(bool relative) { baselineRelativeArrangement_ = relative; }
  bool isLayoutMarginsRelativeArrangement() const { return layoutMarginsRelativeArrangement_; }
  void setLayoutMarginsRelativeArrangement(bool relative) { layoutMarginsRelativeArrangement_ = relative; }

  const Ref<_ZKStackViewDistributedLayoutArrangement>& distributedLayoutArrangement() const {
    return distributedLayoutArrangement_;
  }
  const Ref<_ZKStackViewAlignedLayoutArrangement>& alignedLayoutArrangement() const {
    return alignedLayoutArrangement_;
  }
  std::string className() const override { return "ZKStackView"; }

 private:
  Ref<_ZKStackViewDistributedLayoutArrangement> distributedLayoutArrangement_;
  Ref<_ZKStackViewAlignedLayoutArrangement> alignedLayoutArrangement_;
  bool baselineRelativeArrangement_ = false;
  bool layoutMarginsRelativeArrangement_ = false;
  std::vector<Ref<UIView>> arrangedSubviews_;
  uint64_t axis_ = 0;
  uint64_t distribution_ = 0;
  uint64_t alignment_ = 0;
  double spacing_ = 0;
};
