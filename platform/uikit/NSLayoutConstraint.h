#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/NSObject.h"

class UIView;
class UILayoutGuide;

enum NSLayoutAttribute : int64_t {
  NSLayoutAttributeNotAnAttribute = 0,
  NSLayoutAttributeLeft = 1,
  NSLayoutAttributeRight = 2,
  NSLayoutAttributeTop = 3,
  NSLayoutAttributeBottom = 4,
  NSLayoutAttributeLeading = 5,
  NSLayoutAttributeTrailing = 6,
  NSLayoutAttributeWidth = 7,
  NSLayoutAttributeHeight = 8,
  NSLayoutAttributeCenterX = 9,
  NSLayoutAttributeCenterY = 10,
  NSLayoutAttributeLastBaseline = 11,
  NSLayoutAttributeFirstBaseline = 12,
  NSLayoutAttributeLeftMargin = 13,
  NSLayoutAttributeRightMargin = 14,
  NSLayoutAttributeTopMargin = 15,
  NSLayoutAttributeBottomMargin = 16,
  NSLayoutAttributeLeadingMargin = 17,
  NSLayoutAttributeTrailingMargin = 18,
  NSLayoutAttributeCenterXWithinMargins = 19,
  NSLayoutAttributeCenterYWithinMargins = 20,
};

enum NSLayoutRelation : int64_t {
  NSLayoutRelationLessThanOrEqual = -1,
  NSLayoutRelationEqual = 0,
  NSLayoutRelationGreaterThanOrEqual = 1,
};

// Visual-format options: an alignment bit is 1 << the attribute it aligns.
enum NSLayoutFormatOptions : uint64_t {
  NSLayoutFormatAlignAllLeft = 1 << NSLayoutAttributeLeft,
  NSLayoutFormatAlignAllRight = 1 << NSLayoutAttributeRight,
  NSLayoutFormatAlignAllTop = 1 << NSLayoutAttributeTop,
  NSLayoutFormatAlignAllBottom = 1 << NSLayoutAttributeBottom,
  NSLayoutFormatAlignAllLeading = 1 << NSLayoutAttributeLeading,
  NSLayoutFormatAlignAllTrailing = 1 << NSLayoutAttributeTrailing,
  NSLayoutFormatAlignAllCenterX = 1 << NSLayoutAttributeCenterX,
  NSLayoutFormatAlignAllCenterY = 1 << NSLayoutAttributeCenterY,
  NSLayoutFormatAlignAllLastBaseline = 1 << NSLayoutAttributeLastBaseline,
  NSLayoutFormatAlignAllFirstBaseline = 1 << NSLayoutAttributeFirstBaseline,
  NSLayoutFormatAlignmentMask = 0xFFFF,
};

enum UILayoutConstraintAxis : int64_t {
  UILayoutConstraintAxisHorizontal = 0,
  UILayoutConstraintAxisVertical = 1,
};

using UILayoutPriority = double;
inline constexpr UILayoutPriority UILayoutPriorityRequired = 1000;
inline constexpr UILayoutPriority UILayoutPriorityDefaultHigh = 750;
inline constexpr UILayoutPriority UILayoutPriorityDefaultLow = 250;
inline constexpr UILayoutPriority UILayoutPriorityFittingSizeLevel = 50;

// What a constraint can name: a view, a layout guide or nothing. Held weakly,
// so constraints kept by views never keep views alive.
class LayoutItem {
 public:
  LayoutItem() = default;
  LayoutItem(std::nullptr_t) {}  // NOLINT: implicit by design
  template <class V>
    requires std::is_base_of_v<UIView, V>
  LayoutItem(const std::shared_ptr<V>& view) : view_(std::static_pointer_cast<UIView>(view)), set_(view != nullptr) {}  // NOLINT
  LayoutItem(const std::shared_ptr<UILayoutGuide>& guide) : guide_(guide), set_(guide != nullptr) {}  // NOLINT

  Ref<UIView> view() const { return view_.lock(); }
  Ref<UILayoutGuide> guide() const { return guide_.lock(); }
  // Whether an item was given (it may have been deallocated since).
  bool isSet() const { return set_; }
  // The view whose coordinates place the item: the view itself or the guide's owning view.
  Ref<UIView> owningView() const;
  // For lookup only; nullptr once the item is gone.
  const void* identity() const;

 private:
  Weak<UIView> view_;
  Weak<UILayoutGuide> guide_;
  bool set_ = false;
};

// first.attribute relation multiplier * second.attribute + constant, at a
// priority from 1 to 1000 (1000 must hold). Changes of constant, priority and
// activity take effect at the next layout pass.
class NSLayoutConstraint : public NSObject {
 public:
  // nullptr (logged) for an attribute outside 0-20, a relation outside -1..1,
  // attributes of different axes or kinds, a position constrained to a
  // constant, or a multiplier or constant that is not finite.
  static Ref<NSLayoutConstraint> constraintWithItem(LayoutItem first, NSLayoutAttribute firstAttribute,
                                                    NSLayoutRelation relation, LayoutItem second,
                                                    NSLayoutAttribute secondAttribute, double multiplier,
                                                    double constant);
  using Metrics = std::map<std::string, double>;
  using Views = std::map<std::string, LayoutItem>;
  // The constraints of a visual format string (inactive). A malformed format
  // gives none; the reason is logged and, when `error` is given, written there.
  static std::vector<Ref<NSLayoutConstraint>> constraintsWithVisualFormat(const std::string& format, uint64_t options,
                                                                          const Metrics& metrics, const Views& views,
                                                                          std::string* error = nullptr);
  // Installs each constraint on the nearest common ancestor of its items.
  static void activateConstraints(const std::vector<Ref<NSLayoutConstraint>>& constraints);
  static void deactivateConstraints(const std::vector<Ref<NSLayoutConstraint>>& constraints);

  NSLayoutConstraint(LayoutItem first, NSLayoutAttribute firstAttribute, NSLayoutRelation relation, LayoutItem second,
                     NSLayoutAttribute secondAttribute, double multiplier, double constant);

  const LayoutItem& firstItem() const { return first_; }
  NSLayoutAttribute firstAttribute() const { return firstAttribute_; }
  NSLayoutRelation relation() const { return relation_; }
  const LayoutItem& secondItem() const { return second_; }
  NSLayoutAttribute secondAttribute() const { return secondAttribute_; }
  double multiplier() const { return multiplier_; }
  double constant() const { return constant_; }
  // A constant that is not finite is refused and logged.
  void setConstant(double constant);
  UILayoutPriority priority() const { return priority_; }
  // Clamped to 1..1000; NaN is refused and logged.
  void setPriority(UILayoutPriority priority);
  bool isActive() const;
  void setActive(bool active);
  // Free text naming the constraint in logs.
  const std::string& identifier() const { return identifier_; }
  void setIdentifier(std::string identifier) { identifier_ = std::move(identifier); }

  // "<NSLayoutConstraint V.Width == 0.5*W.Width + 8 @750>"-like text for logs.
  std::string description() const;

  // The view that holds the constraint (set by UIView::addConstraint).
  UIView* installedView() const { return installedView_; }
  void setInstalledView(UIView* view) { installedView_ = view; }

 private:
  LayoutItem first_;
  NSLayoutAttribute firstAttribute_;
  NSLayoutRelation relation_;
  LayoutItem second_;
  NSLayoutAttribute secondAttribute_;
  double multiplier_;
  double constant_;
  UILayoutPriority priority_ = UILayoutPriorityRequired;
  std::string identifier_;
  UIView* installedView_ = nullptr;
};

// The attribute's name ("Width"), or "Unknown" outside 0-20.
const char* layoutAttributeName(int64_t attribute);
