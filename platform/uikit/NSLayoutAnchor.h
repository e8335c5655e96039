#pragma once

#include "platform/uikit/NSLayoutConstraint.h"

// One attribute of a view or layout guide, for making constraints in code:
// `a->leadingAnchor()->constraintEqualToAnchor(b->trailingAnchor(), 8)`. The
// kinds keep axes apart: an x-axis anchor pairs only with x-axis anchors, a
// y-axis anchor with y-axis ones, a dimension with dimensions (or a constant).
// Every constraint comes back inactive; setActive(true) installs it. Holds its
// item weakly, like the constraints it makes.
class NSLayoutAnchor : public NSObject {
 public:
  NSLayoutAnchor(LayoutItem item, NSLayoutAttribute attribute) : item_(std::move(item)), attribute_(attribute) {}

  const LayoutItem& item() const { return item_; }
  NSLayoutAttribute attribute() const { return attribute_; }

 protected:
  // first.attribute relation multiplier * other.attribute + constant.
  Ref<NSLayoutConstraint> constraintTo(const NSLayoutAnchor* other, NSLayoutRelation relation, double multiplier,
                                       double constant) const;

 private:
  LayoutItem item_;
  NSLayoutAttribute attribute_;
};

// The shared constraint makers, typed by the anchor kind they pair with.
template <class Kind>
class NSLayoutAnchorOf : public NSLayoutAnchor {
 public:
  using NSLayoutAnchor::NSLayoutAnchor;
  Ref<NSLayoutConstraint> constraintEqualToAnchor(const Ref<Kind>& anchor, double constant = 0) const {
    return constraintTo(anchor.get(), NSLayoutRelationEqual, 1, constant);
  }
  Ref<NSLayoutConstraint> constraintGreaterThanOrEqualToAnchor(const Ref<Kind>& anchor, double constant = 0) const {
    return constraintTo(anchor.get(), NSLayoutRelationGreaterThanOrEqual, 1, constant);
  }
  Ref<NSLayoutConstraint> constraintLessThanOrEqualToAnchor(const Ref<Kind>& anchor, double constant = 0) const {
    return constraintTo(anchor.get(), NSLayoutRelationLessThanOrEqual, 1, constant);
  }
};

class NSLayoutXAxisAnchor : public NSLayoutAnchorOf<NSLayoutXAxisAnchor> {
 public:
  using NSLayoutAnchorOf::NSLayoutAnchorOf;
};

class NSLayoutYAxisAnchor : public NSLayoutAnchorOf<NSLayoutYAxisAnchor> {
 public:
  using NSLayoutAnchorOf::NSLayoutAnchorOf;
};

class NSLayoutDimension : public NSLayoutAnchorOf<NSLayoutDimension> {
 public:
  using NSLayoutAnchorOf::NSLayoutAnchorOf;
  using NSLayoutAnchorOf::constraintEqualToAnchor;
  using NSLayoutAnchorOf::constraintGreaterThanOrEqualToAnchor;
  using NSLayoutAnchorOf::constraintLessThanOrEqualToAnchor;
  // The dimension as a multiple of another one, plus a constant.
  Ref<NSLayoutConstraint> constraintEqualToAnchor(const Ref<NSLayoutDimension>& anchor, double multiplier,
                                                  double constant) const {
    return constraintTo(anchor.get(), NSLayoutRelationEqual, multiplier, constant);
  }
  Ref<NSLayoutConstraint> constraintGreaterThanOrEqualToAnchor(const Ref<NSLayoutDimension>& anchor, double multiplier,
                                                               double constant) const {
    return constraintTo(anchor.get(), NSLayoutRelationGreaterThanOrEqual, multiplier, constant);
  }
  Ref<NSLayoutConstraint> constraintLessThanOrEqualToAnchor(const Ref<NSLayoutDimension>& anchor, double multiplier,
                                                            double constant) const {
    return constraintTo(anchor.get(), NSLayoutRelationLessThanOrEqual, multiplier, constant);
  }
  // The dimension fixed or bounded by a constant.
  Ref<NSLayoutConstraint> constraintEqualToConstant(double constant) const {
    return constraintTo(nullptr, NSLayoutRelationEqual, 1, constant);
  }
  Ref<NSLayoutConstraint> constraintGreaterThanOrEqualToConstant(double constant) const {
    return constraintTo(nullptr, NSLayoutRelationGreaterThanOrEqual, 1, constant);
  }
  Ref<NSLayoutConstraint> constraintLessThanOrEqualToConstant(double constant) const {
    return constraintTo(nullptr, NSLayoutRelationLessThanOrEqual, 1, constant);
  }
};

// The anchors of a view or guide, made on demand.
struct LayoutAnchors {
  static Ref<NSLayoutXAxisAnchor> x(const LayoutItem& item, NSLayoutAttribute attribute) {
    return std::make_shared<NSLayoutXAxisAnchor>(item, attribute);
  }
  static Ref<NSLayoutYAxisAnchor> y(const LayoutItem& item, NSLayoutAttribute attribute) {
    return std::make_shared<NSLayoutYAxisAnchor>(item, attribute);
  }
  static Ref<NSLayoutDimension> dimension(const LayoutItem& item, NSLayoutAttribute attribute) {
    return std::make_shared<NSLayoutDimension>(item, attribute);
  }
};
