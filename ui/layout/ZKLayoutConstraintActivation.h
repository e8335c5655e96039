#pragma once

#include <vector>

#include "platform/uikit/NSLayoutConstraint.h"
#include "platform/uikit/UIView.h"

// A constraint is active while some view holds it, however it got there
// (activation here or a direct addConstraint). Main thread only.
bool zk_isActive(const NSLayoutConstraint& constraint);
// Activating installs the constraint on zk_closestCommonAncestorView (logged
// and left inactive when there is none); deactivating removes it from the view
// that holds it. A constraint already in the requested state is left alone.
void zk_setActive(const Ref<NSLayoutConstraint>& constraint, bool active);
// zk_setActive on each, in order; a constraint that cannot be activated does
// not stop the others.
void zk_activateConstraints(const std::vector<Ref<NSLayoutConstraint>>& constraints);
void zk_deactivateConstraints(const std::vector<Ref<NSLayoutConstraint>>& constraints);
// The view activation installs the constraint on: the closest common ancestor
// of its items' views, found once and kept (weakly) while that view lives.
Ref<UIView> zk_closestCommonAncestorView(NSLayoutConstraint& constraint);
