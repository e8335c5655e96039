#pragma once

#include <cstdint>
#include <string>

#include "platform/foundation/NSObject.h"
#include "platform/uikit/NSLayoutConstraint.h"

// One layout attribute of one item (a view, a guide's backing view or a
// controller's layout-support guide), making constraints to another anchor or,
// for a dimension, to a constant. Every constraint comes back inactive at
// priority 1000; the kinds of the two anchors are not compared, the platform's
// constraint factory alone judges the pairing. The item is held weakly: once it
// is gone every factory that uses the anchor stops the process.
class ZKLayoutAnchor : public NSObject {
 protected:
  struct Token {
    explicit Token() = default;
  };

 public:
  ZKLayoutAnchor(Token, LayoutItem item, NSLayoutAttribute attribute) : item_(std::move(item)), attribute_(attribute) {}

  // The base accepts no attribute.
  static bool isAttributeSupported(int64_t) { return false; }
  // nullptr (logged) for a known attribute the class does not accept; an
  // attribute outside 0-20 stops the process.
  static Ref<ZKLayoutAnchor> initWithItem(LayoutItem item, int64_t attribute);

  // The view or layout guide, nullptr once it is gone.
  Ref<NSObject> item() const;
  const LayoutItem& layoutItem() const { return item_; }
  NSLayoutAttribute attribute() const { return attribute_; }
  // "<ZKLayoutXAxisAnchor: 0x…; item = <UIView: 0x…>; attribute = Leading>"
  virtual std::string className() const { return "ZKLayoutAnchor"; }
  std::string description() const;

  Ref<NSLayoutConstraint> constraintEqualToAnchor(const Ref<ZKLayoutAnchor>& anchor, double constant = 0) const;
  Ref<NSLayoutConstraint> constraintGreaterThanOrEqualToAnchor(const Ref<ZKLayoutAnchor>& anchor,
                                                               double constant = 0) const;
  Ref<NSLayoutConstraint> constraintLessThanOrEqualToAnchor(const Ref<ZKLayoutAnchor>& anchor,
                                                            double constant = 0) const;

 protected:
  // The one maker behind every factory; `requiresSecond` is false only for
  // the constant forms, which pass no second anchor.
  static Ref<NSLayoutConstraint> ZKLayoutAnchor_CreateConstraint(const ZKLayoutAnchor* first,
                                                                 const ZKLayoutAnchor* second, bool requiresSecond,
                                                                 NSLayoutRelation relation, double multiplier,
                                                                 double constant);
  // Whether `attribute` may be made, logging or stopping as initWithItem says.
  static bool acceptAttribute(bool supported, int64_t attribute);

  template <class A>
  static Ref<A> make(LayoutItem item, int64_t attribute) {
    if (!acceptAttribute(A::isAttributeSupported(attribute), attribute)) return nullptr;
    return std::make_shared<A>(Token{}, std::move(item), static_cast<NSLayoutAttribute>(attribute));
  }

 private:
  LayoutItem item_;
  NSLayoutAttribute attribute_;
};

// Left, Right, Leading, Trailing, CenterX.
class ZKLayoutXAxisAnchor : public ZKLayoutAnchor {
 public:
  using ZKLayoutAnchor::ZKLayoutAnchor;
  static bool isAttributeSupported(int64_t attribute);
  static Ref<ZKLayoutXAxisAnchor> initWithItem(LayoutItem item, int64_t attribute) {
    return make<ZKLayoutXAxisAnchor>(std::move(item), attribute);
  }
  std::string className() const override { return "ZKLayoutXAxisAnchor"; }
};

// Top, Bottom, CenterY, LastBaseline, FirstBaseline.
class ZKLayoutYAxisAnchor : public ZKLayoutAnchor {
 public:
  using ZKLayoutAnchor::ZKLayoutAnchor;
  static bool isAttributeSupported(int64_t attribute);
  static Ref<ZKLayoutYAxisAnchor> initWithItem(LayoutItem item, int64_t attribute) {
    return make<ZKLayoutYAxisAnchor>(std::move(item), attribute);
  }
  std::string className() const override { return "ZKLayoutYAxisAnchor"; }
};

// Width, Height; adds the constant and multiplier forms. A constraint to a
// constant has no second item and multiplier 0.
class ZKLayoutDimension : public ZKLayoutAnchor {
 public:
  using ZKLayoutAnchor::ZKLayoutAnchor;
  static bool isAttributeSupported(int64_t attribute);
  static Ref<ZKLayoutDimension> initWithItem(LayoutItem item, int64_t attribute) {
    return make<ZKLayoutDimension>(std::move(item), attribute);
  }
  std::string className() const override { return "ZKLayoutDimension"; }

  Ref<NSLayoutConstraint> constraintEqualToConstant(double constant) const;
  Ref<NSLayoutConstraint> constraintGreaterThanOrEqualToConstant(double constant) const;
  Ref<NSLayoutConstraint> constraintLessThanOrEqualToConstant(double constant) const;
  // The multiplier forms have names of their own: as overloads of the
  // constant forms a call with one number would be ambiguous.
  Ref<NSLayoutConstraint> constraintEqualToAnchorWithMultiplier(const Ref<ZKLayoutAnchor>& anchor, double multiplier,
                                                                double constant = 0) const;
  Ref<NSLayoutConstraint> constraintGreaterThanOrEqualToAnchorWithMultiplier(const Ref<ZKLayoutAnchor>& anchor,
                                                                             double multiplier,
                                                                             double constant = 0) const;
  Ref<NSLayoutConstraint> constraintLessThanOrEqualToAnchorWithMultiplier(const Ref<ZKLayoutAnchor>& anchor,
                                                                          double multiplier,
                                                                          double constant = 0) const;
};

// The attribute's name ("Width"); an attribute outside 0-20 stops the process.
std::string ZKLayoutAttributeName(int64_t attribute);
