/*
 * Gives each view anchors made on first use and a list of layout guides, both kept in a side table
 * keyed by the view. The anchor accessors all pass through anchorOf, which reuses the kept anchor
 * or makes and stores one. Adding or removing a guide changes two things together, the guide's
 * owner and the view's list, between a will-change and a did-change notice. The ancestor search
 * used to place constraints is here as well.
 */
#include "ui/layout/ZKViewLayoutAdditions.h"

#include <algorithm>
#include <array>
#include <unordered_set>

#include "foundation/HVKLogger.h"
#include "foundation/ZKDeviceModel.h"
#include "foundation/ZKFatal.h"
#include "ui/ZKSideTable.h"
#include "ui/layout/ZKLayoutGuide.h"

namespace {

constexpr const char* kLayoutGuidesKey = "zk_layoutGuides";

// What the kit keeps with a view: its anchors by attribute and its guides.
struct ViewEntry {
  // Indexed by the attribute's raw value, so FirstBaseline is the highest attribute that fits; an
  // accessor for a higher one needs a larger array. The anchors hold their view weakly, so keeping
  // them with the view makes no cycle.
  std::array<Ref<ZKLayoutAnchor>, NSLayoutAttributeFirstBaseline + 1> anchors;
  std::vector<Ref<ZKLayoutGuide>> guides;
};

ZKSideTable<ViewEntry>& viewTable() {
  static auto* table = new ZKSideTable<ViewEntry>;  // never destroyed: views may die during exit
  return *table;
}

template <class A>
const char* className() {
  if constexpr (std::is_same_v<A, ZKLayoutXAxisAnchor>) return "ZKLayoutXAxisAnchor";
  if constexpr (std::is_same_v<A, ZKLayoutYAxisAnchor>) return "ZKLayoutYAxisAnchor";
  return "ZKLayoutDimension";
}

template <class A>
Ref<A> anchorOf(UIView& view, NSLayoutAttribute attribute) {
  Ref<ZKLayoutAnchor> kept = viewTable().with(view, [&](ViewEntry& e) { return e.anchors[attribute]; });
  // The cast relies on each attribute being requested with one anchor class only, as the accessors
  // below do: a Width slot is filled and read as ZKLayoutDimension.
  if (kept) return std::static_pointer_cast<A>(kept);
  Ref<A> anchor = A::initWithItem(view.selfAs<UIView>(), attribute);
  // Null means that class A does not support the attribute, a mistake in an accessor, so the
  // process stops and callers need not test for null.
  if (!anchor) {
    ZKFatal("Failed to create %s with item \"%s\" and attribute \"%s\".", className<A>(),
            view.description().c_str(), ZKLayoutAttributeName(attribute).c_str());
  }
  viewTable().with(view, [&](ViewEntry& e) { e.anchors[attribute] = anchor; });
  return anchor;
}

}  // namespace

Ref<ZKLayoutXAxisAnchor> zk_leftAnchor(UIView& v) { return anchorOf<ZKLayoutXAxisAnchor>(v, NSLayoutAttributeLeft); }
Ref<ZKLayoutXAxisAnchor> zk_rightAnchor(UIView& v) { return anchorOf<ZKLayoutXAxisAnchor>(v, NSLayoutAttributeRight); }
Ref<ZKLayoutXAxisAnchor> zk_leadingAnchor(UIView& v) {
  return anchorOf<ZKLayoutXAxisAnchor>(v, NSLayoutAttributeLeading);
}
Ref<ZKLayoutXAxisAnchor> zk_trailingAnchor(UIView& v) {
  return anchorOf<ZKLayoutXAxisAnchor>(v, NSLayoutAttributeTrailing);
}
Ref<ZKLayoutXAxisAnchor> zk_centerXAnchor(UIView& v) {
  return anchorOf<ZKLayoutXAxisAnchor>(v, NSLayoutAttributeCenterX);
}
Ref<ZKLayoutYAxisAnchor> zk_topAnchor(UIView& v) { return anchorOf<ZKLayoutYAxisAnchor>(v, NSLayoutAttributeTop); }
Ref<ZKLayoutYAxisAnchor> zk_bottomAnchor(UIView& v) {
  return anchorOf<ZKLayoutYAxisAnchor>(v, NSLayoutAttributeBottom);
}
Ref<ZKLayoutYAxisAnchor> zk_centerYAnchor(UIView& v) {
  return anchorOf<ZKLayoutYAxisAnchor>(v, NSLayoutAttributeCenterY);
}
Ref<ZKLayoutYAxisAnchor> zk_lastBaselineAnchor(UIView& v) {
  return anchorOf<ZKLayoutYAxisAnchor>(v, NSLayoutAttributeLastBaseline);
}
Ref<ZKLayoutYAxisAnchor> zk_firstBaselineAnchor(UIView& v) {
  if (!zk_isSystemVersionAtLeast("8.0")) {
    HVKLogger::sharedLogger()->logWithLevel(4,
                                            "The first baseline anchor is not supported prior to iOS 8. Though it "
                                            "will be replaced with the last baseline anchor, please use with caution!");
    // The caller gets the very anchor zk_lastBaselineAnchor returns, so its attribute() reads
    // LastBaseline, not FirstBaseline.
    return zk_lastBaselineAnchor(v);
  }
  return anchorOf<ZKLayoutYAxisAnchor>(v, NSLayoutAttributeFirstBaseline);
}
Ref<ZKLayoutDimension> zk_widthAnchor(UIView& v) { return anchorOf<ZKLayoutDimension>(v, NSLayoutAttributeWidth); }
Ref<ZKLayoutDimension> zk_heightAnchor(UIView& v) { return anchorOf<ZKLayoutDimension>(v, NSLayoutAttributeHeight); }

Ref<UIView> zk_closestCommonAncestorWithView(UIView& view, UIView* other) {
  // With nothing to compare, the view itself is the answer; this is how a constraint to a constant
  // lands on its own item's view.
  if (!other) return view.selfAs<UIView>();
  // One pass over each chain, so deep trees stay linear.
  std::unordered_set<const UIView*> otherChain;
  for (Ref<UIView> v = other->selfAs<UIView>(); v; v = v->superview()) otherChain.insert(v.get());
  // Both chains start at the views themselves, so a view and its own descendant give that view.
  // Walking upwards makes the first match the closest: for a label in a card on a screen and a
  // button on that screen, the card misses and the screen matches. Separate trees give nullptr.
  for (Ref<UIView> v = view.selfAs<UIView>(); v; v = v->superview()) {
    if (otherChain.count(v.get())) return v;
  }
  return nullptr;
}

std::vector<Ref<ZKLayoutGuide>> zk_layoutGuides(const UIView& view) {
  // The caller gets a copy, so it can add or remove guides while looping over the result.
  return viewTable().read(view, std::vector<Ref<ZKLayoutGuide>>{}, [](const ViewEntry& e) { return e.guides; });
}

namespace {

bool holdsGuide(const UIView& view, const ZKLayoutGuide* guide) {
  return viewTable().read(view, false, [&](const ViewEntry& e) {
    // Compares by identity; two guides with the same identifier are still different guides.
    return std::any_of(e.guides.begin(), e.guides.end(), [&](const Ref<ZKLayoutGuide>& g) { return g.get() == guide; });
  });
}

}  // namespace

void zk_addLayoutGuide(UIView& view, const Ref<ZKLayoutGuide>& guide) {
  // Adding a guide the view already lists does nothing and sends no notice, so the list holds no
  // duplicates.
  if (!guide || holdsGuide(view, guide.get())) return;
  // A guide has one owner: the view it leaves must not go on listing it.
  if (Ref<UIView> previous = guide->owningView()) zk_removeLayoutGuide(*previous, guide);
  view.willChangeValueForKey(kLayoutGuidesKey);
  // Owner and list both change before the did-change notice, so an observer told of it finds them
  // in agreement. When a guide moves from one view to another, the old view's pair of notices is
  // finished first.
  guide->setOwningView(view.selfAs<UIView>());
  viewTable().with(view, [&](ViewEntry& e) { e.guides.push_back(guide); });
  view.didChangeValueForKey(kLayoutGuidesKey);
}

void zk_removeLayoutGuide(UIView& view, const Ref<ZKLayoutGuide>& guide) {
  // A guide held by another view is left alone; only the view that lists it can remove it.
  if (!guide || !holdsGuide(view, guide.get())) return;
  // The list may hold the last other Ref to the guide, and the parameter is just a reference; this
  // copy keeps the guide alive until the notices are sent.
  Ref<ZKLayoutGuide> keep = guide;
  view.willChangeValueForKey(kLayoutGuidesKey);
  // Takes the backing view out of the tree, and the constraints that tie it to views outside it go
  // too.
  keep->setOwningView(nullptr);
  viewTable().with(view, [&](ViewEntry& e) { std::erase(e.guides, keep); });
  view.didChangeValueForKey(kLayoutGuidesKey);
}
