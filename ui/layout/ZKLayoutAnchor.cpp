/*
 * Makes anchors and turns pairs of them, or one dimension and a constant, into layout constraints.
 * Creation runs through make, which asks the anchor class whether it supports the attribute and
 * lets acceptAttribute log or stop when it does not. The constraint factories differ just in
 * relation, multiplier and constant, and all end in ZKLayoutAnchor_CreateConstraint, where the
 * weakly held items are checked. Nothing here installs a constraint on a view; that is left to the
 * caller.
 */
#include "ui/layout/ZKLayoutAnchor.h"


#include "foundation/HVKLogger.h"
#include "foundation/ZKFatal.h"
#include "platform/uikit/UIView.h"
#include "ui/ZKDescriptionText.h"
#include "platform/foundation/CompilerWorkarounds.h"

// String concatenations here trip GCC 12's bogus -Wrestrict (GCC bug 105651).
QOR_BEGIN_IGNORING_GCC_BUG_105651

std::string ZKLayoutAttributeName(int64_t attribute) {
  // The range check comes first, so the lookup below sees values from 0 to 20 alone.
  if (attribute < 0 || attribute > 20) ZKFatal("Unrecognized NSLayoutAttribute value %ld.", static_cast<long>(attribute));
  return layoutAttributeName(attribute);
}

bool ZKLayoutAnchor::acceptAttribute(bool supported, int64_t attribute) {
  if (supported) return true;
  // Looking up the name also tests the range: Width asked of an x-axis anchor is logged and
  // refused, while 21 stops the process here, before anything is logged.
  std::string name = ZKLayoutAttributeName(attribute);
  HVKLogger::sharedLogger()->logWithLevel(3, "Unsupported attribute \"%s\".", name.c_str());
  return false;
}

Ref<ZKLayoutAnchor> ZKLayoutAnchor::initWithItem(LayoutItem item, int64_t attribute) {
  // The base class supports no attribute, so this call ends in a logged nullptr or a stop; usable
  // anchors come from the subclasses' own initWithItem.
  return make<ZKLayoutAnchor>(std::move(item), attribute);
}

bool ZKLayoutXAxisAnchor::isAttributeSupported(int64_t attribute) {
  switch (attribute) {
    case NSLayoutAttributeLeft:
    case NSLayoutAttributeRight:
    case NSLayoutAttributeLeading:
    case NSLayoutAttributeTrailing:
    case NSLayoutAttributeCenterX: return true;
    // The base answers false, which closes the list: a vertical attribute or a dimension is
    // refused here.
    default: return ZKLayoutAnchor::isAttributeSupported(attribute);
  }
}

bool ZKLayoutYAxisAnchor::isAttributeSupported(int64_t attribute) {
  switch (attribute) {
    case NSLayoutAttributeTop:
    case NSLayoutAttributeBottom:
    case NSLayoutAttributeCenterY:
    case NSLayoutAttributeLastBaseline:
    case NSLayoutAttributeFirstBaseline: return true;
    default: return ZKLayoutAnchor::isAttributeSupported(attribute);
  }
}

bool ZKLayoutDimension::isAttributeSupported(int64_t attribute) {
  switch (attribute) {
    case NSLayoutAttributeWidth:
    case NSLayoutAttributeHeight: return true;
    default: return ZKLayoutAnchor::isAttributeSupported(attribute);
  }
}

Ref<NSObject> ZKLayoutAnchor::item() const {
  // A live view wins; otherwise the guide is returned, which is null when the item is neither or
  // is gone.
  if (Ref<UIView> view = item_.view()) return view;
  return item_.guide();
}

std::string ZKLayoutAnchor::description() const {
  // Stays "nil" when the item is gone, so an anchor that outlived its view can still be described.
  std::string itemText = "nil";
  if (Ref<UIView> view = item_.view()) {
    itemText = zk_shortDescription(view->className(), view.get());
  } else if (Ref<UILayoutGuide> guide = item_.guide()) {
    itemText = zk_shortDescription("UILayoutGuide", guide.get());
  }
  return "<" + className() + ": " + zk_addressText(this) + "; item = " + itemText +
         "; attribute = " + ZKLayoutAttributeName(attribute_) + ">";
}

Ref<NSLayoutConstraint> ZKLayoutAnchor::ZKLayoutAnchor_CreateConstraint(const ZKLayoutAnchor* first,
                                                                        const ZKLayoutAnchor* second,
                                                                        bool requiresSecond, NSLayoutRelation relation,
                                                                        double multiplier, double constant) {
  // Both items are held strongly until the function returns, so neither can go away between the
  // checks and the making of the constraint.
  Ref<NSObject> item1 = first->item();
  Ref<NSObject> item2 = second ? second->item() : nullptr;
  if (!item1) ZKFatal("%s: \"item1\" has been deallocated.", __PRETTY_FUNCTION__);
  // A null anchor passed to an anchor form also ends here, since it leaves item2 null. The
  // constant forms pass requiresSecond as false and skip the check.
  if (requiresSecond && !item2) ZKFatal("%s: \"item2\" has been deallocated.", __PRETTY_FUNCTION__);
  LayoutItem secondItem = second ? second->layoutItem() : LayoutItem();
  // A constant form hands over an empty item and no attribute. With its multiplier of 0, a width
  // set to 44 reads: width = 0 * nothing + 44.
  NSLayoutAttribute secondAttribute = second ? second->attribute() : NSLayoutAttributeNotAnAttribute;
  return NSLayoutConstraint::constraintWithItem(first->layoutItem(), first->attribute(), relation, secondItem,
                                                secondAttribute, multiplier, constant);
}

Ref<NSLayoutConstraint> ZKLayoutAnchor::constraintEqualToAnchor(const Ref<ZKLayoutAnchor>& anchor,
                                                                double constant) const {
  // The constant is added to the other anchor's side: a leading anchor made equal to a trailing
  // anchor at 100 with constant 8 lands at 108.
  return ZKLayoutAnchor_CreateConstraint(this, anchor.get(), true, NSLayoutRelationEqual, 1, constant);
}

Ref<NSLayoutConstraint> ZKLayoutAnchor::constraintGreaterThanOrEqualToAnchor(const Ref<ZKLayoutAnchor>& anchor,
                                                                             double constant) const {
  return ZKLayoutAnchor_CreateConstraint(this, anchor.get(), true, NSLayoutRelationGreaterThanOrEqual, 1, constant);
}

Ref<NSLayoutConstraint> ZKLayoutAnchor::constraintLessThanOrEqualToAnchor(const Ref<ZKLayoutAnchor>& anchor,
                                                                          double constant) const {
  // The sign of the constant matters: trailing at most the container's trailing with constant -8
  // keeps a gap of at least 8 where trailing is the right edge; a constant of 8 would allow an
  // overhang.
  return ZKLayoutAnchor_CreateConstraint(this, anchor.get(), true, NSLayoutRelationLessThanOrEqual, 1, constant);
}

Ref<NSLayoutConstraint> ZKLayoutDimension::constraintEqualToConstant(double constant) const {
  return ZKLayoutAnchor_CreateConstraint(this, nullptr, false, NSLayoutRelationEqual, 0, constant);
}

Ref<NSLayoutConstraint> ZKLayoutDimension::constraintGreaterThanOrEqualToConstant(double constant) const {
  return ZKLayoutAnchor_CreateConstraint(this, nullptr, false, NSLayoutRelationGreaterThanOrEqual, 0, constant);
}

Ref<NSLayoutConstraint> ZKLayoutDimension::constraintLessThanOrEqualToConstant(double constant) const {
  return ZKLayoutAnchor_CreateConstraint(this, nullptr, false, NSLayoutRelationLessThanOrEqual, 0, constant);
}

Ref<NSLayoutConstraint> ZKLayoutDimension::constraintEqualToAnchorWithMultiplier(const Ref<ZKLayoutAnchor>& anchor,
                                                                                 double multiplier,
                                                                                 double constant) const {
  // The multiplier applies before the constant is added: a width tied to a height of 100 with
  // multiplier 0.5 and constant 8 is 0.5 * 100 + 8 = 58.
  return ZKLayoutAnchor_CreateConstraint(this, anchor.get(), true, NSLayoutRelationEqual, multiplier, constant);
}

Ref<NSLayoutConstraint> ZKLayoutDimension::constraintGreaterThanOrEqualToAnchorWithMultiplier(
    const Ref<ZKLayoutAnchor>& anchor, double multiplier, double constant) const {
  return ZKLayoutAnchor_CreateConstraint(this, anchor.get(), true, NSLayoutRelationGreaterThanOrEqual, multiplier,
                                         constant);
}

Ref<NSLayoutConstraint> ZKLayoutDimension::constraintLessThanOrEqualToAnchorWithMultiplier(
    const Ref<ZKLayoutAnchor>& anchor, double multiplier, double constant) const {
  // The bound is scaled the same way: with multiplier 0.5 and constant 0, a height of 100 lets
  // this dimension grow to 50 at most.
  return ZKLayoutAnchor_CreateConstraint(this, anchor.get(), true, NSLayoutRelationLessThanOrEqual, multiplier,
                                         constant);
}

QOR_END_IGNORING_GCC_BUG_105651
