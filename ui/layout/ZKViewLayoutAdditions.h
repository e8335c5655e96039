#pragma once

#include <vector>

#include "platform/uikit/UIView.h"
#include "ui/layout/ZKLayoutAnchor.h"

class ZKLayoutGuide;

// A view's kit anchors, one object per view and attribute, made on first use
// and kept until the view goes.
Ref<ZKLayoutXAxisAnchor> zk_leftAnchor(UIView& view);
Ref<ZKLayoutXAxisAnchor> zk_rightAnchor(UIView& view);
Ref<ZKLayoutXAxisAnchor> zk_leadingAnchor(UIView& view);
Ref<ZKLayoutXAxisAnchor> zk_trailingAnchor(UIView& view);
Ref<ZKLayoutXAxisAnchor> zk_centerXAnchor(UIView& view);
Ref<ZKLayoutYAxisAnchor> zk_topAnchor(UIView& view);
Ref<ZKLayoutYAxisAnchor> zk_bottomAnchor(UIView& view);
Ref<ZKLayoutYAxisAnchor> zk_centerYAnchor(UIView& view);
Ref<ZKLayoutYAxisAnchor> zk_lastBaselineAnchor(UIView& view);
// Before system 8.0 the last-baseline anchor, with a warning on every call.
Ref<ZKLayoutYAxisAnchor> zk_firstBaselineAnchor(UIView& view);
Ref<ZKLayoutDimension> zk_widthAnchor(UIView& view);
Ref<ZKLayoutDimension> zk_heightAnchor(UIView& view);

// The nearest view that is `view` or above it and also `other` or above it;
// `view` itself when `other` is nullptr; nullptr when they share no tree.
Ref<UIView> zk_closestCommonAncestorWithView(UIView& view, UIView* other);

// The kit guides added to the view, in no fixed order. Adding and removing
// announce "zk_layoutGuides" to the view's observers.
std::vector<Ref<ZKLayoutGuide>> zk_layoutGuides(const UIView& view);
// Makes the view the guide's owner (its backing view becomes the view's top
// subview). A guide that belonged to another view leaves that view's guides.
void zk_addLayoutGuide(UIView& view, const Ref<ZKLayoutGuide>& guide);
// Frees the guide when the view holds it; otherwise nothing.
void zk_removeLayoutGuide(UIView& view, const Ref<ZKLayoutGuide>& guide);
