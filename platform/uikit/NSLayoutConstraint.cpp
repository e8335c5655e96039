/*
 * Checks and builds relations between layout attributes, then moves them in and out of the view
 * tree. constraintWithItem passes its arguments through invalidReason before building anything, so
 * a bad pair gives nullptr and a log line instead of an object. Activation climbs from the first
 * item's view to one that holds both items and hands the constraint to it. From then on
 * installedView_ marks the constraint as active and is where changes of constant or priority ask
 * for a new solve. Items are weak, so the lookups must cope with one that is gone.
 */
#include "platform/uikit/NSLayoutConstraint.h"

#include <cmath>
#include <cstdio>
#include <sstream>
#include <unordered_map>

#include "platform/uikit/UILayoutGuide.h"
#include "platform/uikit/UIView.h"

namespace {

// Two attributes pair only when their kinds match. Width and Height share Size, so an aspect ratio
// such as Width == 2*Height is accepted.
enum class AttributeKind { None, X, Y, Size };

AttributeKind kindOf(NSLayoutAttribute attribute) {
  switch (attribute) {
    case NSLayoutAttributeNotAnAttribute: return AttributeKind::None;
    case NSLayoutAttributeWidth:
    case NSLayoutAttributeHeight: return AttributeKind::Size;
    case NSLayoutAttributeTop:
    case NSLayoutAttributeBottom:
    case NSLayoutAttributeCenterY:
    case NSLayoutAttributeLastBaseline:
    case NSLayoutAttributeFirstBaseline:
    case NSLayoutAttributeTopMargin:
    case NSLayoutAttributeBottomMargin:
    case NSLayoutAttributeCenterYWithinMargins: return AttributeKind::Y;
    // Whatever is not listed above counts as X, even a value outside the enum, so invalidReason
    // must check the range before it calls this. A new vertical attribute has to be listed above
    // or it would pair with horizontal ones.
    default: return AttributeKind::X;
  }
}

// Why the pair cannot make a constraint, or nullptr when it can.
const char* invalidReason(const LayoutItem& first, NSLayoutAttribute a1, NSLayoutRelation relation,
                          const LayoutItem& second, NSLayoutAttribute a2, double multiplier, double constant) {
  if (a1 < 0 || a1 > 20 || a2 < 0 || a2 > 20) return "an attribute outside 0-20";
  if (relation < -1 || relation > 1) return "a relation outside -1..1";
  if (!std::isfinite(multiplier) || !std::isfinite(constant)) return "a multiplier or constant that is not finite";
  if (!first.isSet() || a1 == NSLayoutAttributeNotAnAttribute) return "no first item and attribute";
  // Either gap is enough: a second item without an attribute is treated as a constant as well.
  bool toConstant = !second.isSet() || a2 == NSLayoutAttributeNotAnAttribute;
  if (toConstant) {
    // Width == 20 passes, but Top == 20 does not: a position has to be measured from another
    // position.
    if (kindOf(a1) != AttributeKind::Size) return "a position equal to a constant";
    return nullptr;
  }
  AttributeKind k1 = kindOf(a1), k2 = kindOf(a2);
  // Sizes are sorted out before the axes, so Width with CenterX is reported as a position paired
  // with a size and not as a clash of axes.
  if (k1 == AttributeKind::Size || k2 == AttributeKind::Size) {
    if (k1 != k2) return "a position paired with a size";
    return nullptr;
  }
  if (k1 != k2) return "attributes of different axes";
  return nullptr;
}

// The nearest view holding both items, or nullptr when they share no tree.
Ref<UIView> commonAncestor(const Ref<UIView>& a, const Ref<UIView>& b) {
  // Without a second item the first item's own view is the holder, so Width == 100 on a view is
  // installed on that same view.
  if (!b) return a;
  // The climb starts at `a` itself. A view paired with its own superview is held by the superview,
  // and two siblings by the superview they share. A null `a` skips the loop and gives nullptr.
  for (Ref<UIView> v = a; v; v = v->superview()) {
    if (b.get() == v.get() || b->isDescendantOfView(v.get())) return v;
  }
  return nullptr;
}

}  // namespace

Ref<UIView> LayoutItem::owningView() const {
  if (Ref<UIView> v = view_.lock()) return v;
  if (Ref<UILayoutGuide> g = guide_.lock()) return g->owningView();
  return nullptr;
}

const void* LayoutItem::identity() const {
  if (Ref<UIView> v = view_.lock()) return v.get();
  // The lock ends with this statement, so the pointer tells which guide it was but does not keep
  // it alive.
  return guide_.lock().get();
}

const char* layoutAttributeName(int64_t attribute) {
  // Indexed by the raw enum value, so the order must follow NSLayoutAttribute exactly, and the
  // bound below must grow with the table.
  static const char* const names[] = {"NotAnAttribute", "Left", "Right", "Top", "Bottom", "Leading", "Trailing",
                                      "Width", "Height", "CenterX", "CenterY", "LastBaseline", "FirstBaseline",
                                      "LeftMargin", "RightMargin", "TopMargin", "BottomMargin", "LeadingMargin",
                                      "TrailingMargin", "CenterXWithinMargins", "CenterYWithinMargins"};
  if (attribute < 0 || attribute > 20) return "Unknown";
  return names[attribute];
}

NSLayoutConstraint::NSLayoutConstraint(LayoutItem first, NSLayoutAttribute firstAttribute, NSLayoutRelation relation,
                                       LayoutItem second, NSLayoutAttribute secondAttribute, double multiplier,
                                       double constant)
    : first_(std::move(first)),
      firstAttribute_(firstAttribute),
      relation_(relation),
      second_(std::move(second)),
      secondAttribute_(secondAttribute),
      multiplier_(multiplier),
      constant_(constant) {}

Ref<NSLayoutConstraint> NSLayoutConstraint::constraintWithItem(LayoutItem first, NSLayoutAttribute firstAttribute,
                                                               NSLayoutRelation relation, LayoutItem second,
                                                               NSLayoutAttribute secondAttribute, double multiplier,
                                                               double constant) {
  if (const char* reason =
          invalidReason(first, firstAttribute, relation, second, secondAttribute, multiplier, constant)) {
    std::fprintf(stderr, "NSLayoutConstraint: cannot make a constraint with %s (%s %lld to %s)\n", reason,
                 layoutAttributeName(firstAttribute), static_cast<long long>(relation),
                 layoutAttributeName(secondAttribute));
    return nullptr;
  }
  // invalidReason accepts a leftover attribute when there is no second item. Clearing it keeps the
  // stored pair consistent.
  if (!second.isSet()) secondAttribute = NSLayoutAttributeNotAnAttribute;
  return std::make_shared<NSLayoutConstraint>(std::move(first), firstAttribute, relation, std::move(second),
                                              secondAttribute, multiplier, constant);
}

void NSLayoutConstraint::setConstant(double constant) {
  if (!std::isfinite(constant)) {
    std::fprintf(stderr, "NSLayoutConstraint: refused constant %g for %s\n", constant, description().c_str());
    return;
  }
  if (constant == constant_) return;
  constant_ = constant;
  if (installedView_) installedView_->setNeedsConstraintSolve();
}

void NSLayoutConstraint::setPriority(UILayoutPriority priority) {
  // std::clamp would return NaN unchanged, as its comparisons with NaN are false. Infinities need
  // no such check: they end up at 1 or 1000.
  if (std::isnan(priority)) {
    std::fprintf(stderr, "NSLayoutConstraint: refused priority NaN for %s\n", description().c_str());
    return;
  }
  priority = std::clamp(priority, 1.0, UILayoutPriorityRequired);
  if (priority == priority_) return;
  priority_ = priority;
  if (installedView_) installedView_->setNeedsConstraintSolve();
}

bool NSLayoutConstraint::isActive() const { return installedView_ != nullptr; }

void NSLayoutConstraint::setActive(bool active) {
  if (!active) {
    if (installedView_) installedView_->removeConstraint(selfAs<NSLayoutConstraint>());
    return;
  }
  // Activating twice changes nothing, and the holder found the first time is kept even if the
  // views have moved since.
  if (installedView_) return;
  Ref<UIView> holder = commonAncestor(first_.owningView(), second_.owningView());
  if (!holder) {
    std::fprintf(stderr, "NSLayoutConstraint: cannot activate %s: its items share no view tree\n",
                 description().c_str());
    return;
  }
  holder->addConstraint(selfAs<NSLayoutConstraint>());
}

void NSLayoutConstraint::activateConstraints(const std::vector<Ref<NSLayoutConstraint>>& constraints) {
  for (const Ref<NSLayoutConstraint>& c : constraints) {
    // Null entries are skipped, so a list may hold the nullptr results of refused constraints.
    if (c) c->setActive(true);
  }
}

void NSLayoutConstraint::deactivateConstraints(const std::vector<Ref<NSLayoutConstraint>>& constraints) {
  // Grouped by holder, so each holder removes its share in one pass.
  std::vector<UIView*> holders;
  // The map groups the constraints, while `holders` keeps the order in which views were first met,
  // so removal does not follow hash order.
  std::unordered_map<UIView*, std::vector<Ref<NSLayoutConstraint>>> byHolder;
  for (const Ref<NSLayoutConstraint>& c : constraints) {
    if (!c || !c->installedView_) continue;
    auto [it, added] = byHolder.try_emplace(c->installedView_);
    if (added) holders.push_back(c->installedView_);
    it->second.push_back(c);
  }
  for (UIView* holder : holders) holder->removeConstraints(byHolder[holder]);
}

// A width at most half of another view's width less 8, at priority 750, reads "<NSLayoutConstraint
// UIView.Width <= 0.5*UIView.Width - 8 @750>". A multiplier of 1, a zero offset and the required
// priority are left out. Without a second item the constant is printed even when it is 0.
std::string NSLayoutConstraint::description() const {
  auto itemName = [](const LayoutItem& item) {
    if (Ref<UIView> v = item.view()) return v->className();
    if (item.guide()) return std::string("UILayoutGuide");
    return std::string(item.isSet() ? "(gone)" : "");
  };
  std::ostringstream out;
  out << "<NSLayoutConstraint " << itemName(first_) << "." << layoutAttributeName(firstAttribute_)
      << (relation_ < 0 ? " <= " : relation_ > 0 ? " >= " : " == ");
  if (second_.isSet()) {
    if (multiplier_ != 1) out << multiplier_ << "*";
    out << itemName(second_) << "." << layoutAttributeName(secondAttribute_);
    if (constant_ != 0) out << (constant_ < 0 ? " - " : " + ") << std::abs(constant_);
  } else {
    out << constant_;
  }
  if (priority_ < UILayoutPriorityRequired) out << " @" << priority_;
  if (!identifier_.empty()) out << " '" << identifier_ << "'";
  out << ">";
  return out.str();
}
