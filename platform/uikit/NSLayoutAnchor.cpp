/*
 * Turns views and layout guides into anchors, and pairs of anchors into constraints. Each getter
 * wraps its owner in a LayoutItem through itemOf() and hands it to LayoutAnchors with the
 * attribute it stands for. constraintTo() later reads the item and attribute back from one or two
 * anchors to make the constraint. Nothing here activates a constraint or computes a position.
 */
#include "platform/uikit/NSLayoutAnchor.h"

#include "platform/uikit/UILayoutGuide.h"
#include "platform/uikit/UIView.h"

// This anchor is the left side of the relation, and `other`, scaled by `multiplier` and shifted by
// `constant`, is the right. With an equal relation, multiplier 1 and constant -16, an `other` at
// 300 puts this anchor at 284.
Ref<NSLayoutConstraint> NSLayoutAnchor::constraintTo(const NSLayoutAnchor* other, NSLayoutRelation relation,
                                                     double multiplier, double constant) const {
  // Without a second anchor the constraint has no second item, so the constant alone is the right
  // side, as for a fixed width of 44.
  if (!other) {
    return NSLayoutConstraint::constraintWithItem(item_, attribute_, relation, nullptr, NSLayoutAttributeNotAnAttribute,
                                                  multiplier, constant);
  }
  return NSLayoutConstraint::constraintWithItem(item_, attribute_, relation, other->item_, other->attribute_, multiplier,
                                                constant);
}

namespace {
// The getters are const, but the item is made from a non-const owner, hence the cast. One template
// serves both views and guides, as selfAs is asked for the owner's own type.
template <class Owner>
LayoutItem itemOf(const Owner& owner) {
  return LayoutItem(const_cast<Owner&>(owner).template selfAs<Owner>());
}
}  // namespace

// The factory called has to match the attribute's kind: x for horizontal positions, y for vertical
// ones, dimension for sizes. Leading and trailing keep their own attributes here and are not
// turned into left or right.
Ref<NSLayoutXAxisAnchor> UIView::leftAnchor() const { return LayoutAnchors::x(itemOf(*this), NSLayoutAttributeLeft); }
Ref<NSLayoutXAxisAnchor> UIView::rightAnchor() const { return LayoutAnchors::x(itemOf(*this), NSLayoutAttributeRight); }
Ref<NSLayoutXAxisAnchor> UIView::leadingAnchor() const { return LayoutAnchors::x(itemOf(*this), NSLayoutAttributeLeading); }
Ref<NSLayoutXAxisAnchor> UIView::trailingAnchor() const {
  return LayoutAnchors::x(itemOf(*this), NSLayoutAttributeTrailing);
}
Ref<NSLayoutXAxisAnchor> UIView::centerXAnchor() const { return LayoutAnchors::x(itemOf(*this), NSLayoutAttributeCenterX); }
Ref<NSLayoutYAxisAnchor> UIView::topAnchor() const { return LayoutAnchors::y(itemOf(*this), NSLayoutAttributeTop); }
Ref<NSLayoutYAxisAnchor> UIView::bottomAnchor() const { return LayoutAnchors::y(itemOf(*this), NSLayoutAttributeBottom); }
Ref<NSLayoutYAxisAnchor> UIView::centerYAnchor() const { return LayoutAnchors::y(itemOf(*this), NSLayoutAttributeCenterY); }
// Baselines are vertical positions, so they come from the y factory and can be related to tops,
// bottoms and vertical centres.
Ref<NSLayoutYAxisAnchor> UIView::firstBaselineAnchor() const {
  return LayoutAnchors::y(itemOf(*this), NSLayoutAttributeFirstBaseline);
}
Ref<NSLayoutYAxisAnchor> UIView::lastBaselineAnchor() const {
  return LayoutAnchors::y(itemOf(*this), NSLayoutAttributeLastBaseline);
}
Ref<NSLayoutDimension> UIView::widthAnchor() const { return LayoutAnchors::dimension(itemOf(*this), NSLayoutAttributeWidth); }
Ref<NSLayoutDimension> UIView::heightAnchor() const {
  return LayoutAnchors::dimension(itemOf(*this), NSLayoutAttributeHeight);
}

// Guides mirror the view getters with the same attributes, apart from the two baselines, so a
// constraint can join a guide to a view.
Ref<NSLayoutXAxisAnchor> UILayoutGuide::leftAnchor() const { return LayoutAnchors::x(itemOf(*this), NSLayoutAttributeLeft); }
Ref<NSLayoutXAxisAnchor> UILayoutGuide::rightAnchor() const {
  return LayoutAnchors::x(itemOf(*this), NSLayoutAttributeRight);
}
Ref<NSLayoutXAxisAnchor> UILayoutGuide::leadingAnchor() const {
  return LayoutAnchors::x(itemOf(*this), NSLayoutAttributeLeading);
}
Ref<NSLayoutXAxisAnchor> UILayoutGuide::trailingAnchor() const {
  return LayoutAnchors::x(itemOf(*this), NSLayoutAttributeTrailing);
}
Ref<NSLayoutXAxisAnchor> UILayoutGuide::centerXAnchor() const {
  return LayoutAnchors::x(itemOf(*this), NSLayoutAttributeCenterX);
}
Ref<NSLayoutYAxisAnchor> UILayoutGuide::topAnchor() const { return LayoutAnchors::y(itemOf(*this), NSLayoutAttributeTop); }
Ref<NSLayoutYAxisAnchor> UILayoutGuide::bottomAnchor() const {
  return LayoutAnchors::y(itemOf(*this), NSLayoutAttributeBottom);
}
Ref<NSLayoutYAxisAnchor> UILayoutGuide::centerYAnchor() const {
  return LayoutAnchors::y(itemOf(*this), NSLayoutAttributeCenterY);
}
// Sizes make sense without a second anchor, unlike edges, which need something to be measured
// from.
Ref<NSLayoutDimension> UILayoutGuide::widthAnchor() const {
  return LayoutAnchors::dimension(itemOf(*this), NSLayoutAttributeWidth);
}
Ref<NSLayoutDimension> UILayoutGuide::heightAnchor() const {
  return LayoutAnchors::dimension(itemOf(*this), NSLayoutAttributeHeight);
}
