/*
 * Installs constraints on the view that must hold them and takes them off again. No active flag is
 * stored: the view holding a constraint is the state, so constraints added directly to a view
 * count too. Activation finds the closest common ancestor of the items' views and remembers it
 * weakly with the constraint.
 */
#include "ui/layout/ZKLayoutConstraintActivation.h"

#include "foundation/HVKLogger.h"
#include "foundation/ZKDeviceModel.h"
#include "foundation/ZKWeakObject.h"
#include "ui/layout/ZKViewLayoutAdditions.h"

namespace {

// Its address is the key; the value is not used.
const char kClosestCommonAncestorViewKey = 0;

// The view that places an item: a view itself; a platform guide's owning view
// only where the platform has guides of its own.
Ref<UIView> viewOfItem(const LayoutItem& item) {
  if (Ref<UIView> view = item.view()) return view;
  if (Ref<UILayoutGuide> guide = item.guide()) {
    // On older systems a platform guide gives no view, so zk_setActive logs and leaves such a
    // constraint inactive.
    if (zk_isSystemVersionAtLeast("9.0")) return guide->owningView();
  }
  return nullptr;
}

}  // namespace

bool zk_isActive(const NSLayoutConstraint& constraint) { return constraint.installedView() != nullptr; }

Ref<UIView> zk_closestCommonAncestorView(NSLayoutConstraint& constraint) {
  if (Ref<NSObject> kept = ZKWeakAssociatedObject(&constraint, &kClosestCommonAncestorViewKey)) {
    // The cast holds because this function alone stores under the key, and it stores a UIView.
    return std::static_pointer_cast<UIView>(kept);
  }
  Ref<UIView> first = viewOfItem(constraint.firstItem());
  if (!first) return nullptr;
  Ref<UIView> second;
  if (constraint.secondItem().isSet()) {
    second = viewOfItem(constraint.secondItem());
    // A second item that is set but has no view ends the search; going on would place the
    // constraint by its first item alone.
    if (!second) return nullptr;
  }
  Ref<UIView> ancestor = zk_closestCommonAncestorWithView(*first, second.get());
  // Failures are not kept, so a constraint tried before its views share a tree can be tried again
  // later.
  if (ancestor) ZKSetWeakAssociatedObject(&constraint, &kClosestCommonAncestorViewKey, ancestor);
  return ancestor;
}

void zk_setActive(const Ref<NSLayoutConstraint>& constraint, bool active) {
  if (!constraint || active == zk_isActive(*constraint)) return;
  if (!active) {
    // installedView is not null here: the test above let through a constraint that is active.
    constraint->installedView()->removeConstraint(constraint);
    return;
  }
  Ref<UIView> ancestor = zk_closestCommonAncestorView(*constraint);
  if (!ancestor) {
    HVKLogger::sharedLogger()->logWithLevel(
        3, "Failed find the closest common ancestor for constraint \"%s\" in order to activate it.",
        constraint->description().c_str());
    return;
  }
  ancestor->addConstraint(constraint);
}

void zk_activateConstraints(const std::vector<Ref<NSLayoutConstraint>>& constraints) {
  for (const Ref<NSLayoutConstraint>& c : constraints) zk_setActive(c, true);
}

void zk_deactivateConstraints(const std::vector<Ref<NSLayoutConstraint>>& constraints) {
  // The platform groups them by holder, so removing many stays linear.
  NSLayoutConstraint::deactivateConstraints(constraints);
}
