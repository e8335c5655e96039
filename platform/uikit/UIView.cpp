/*
 * Implements a view as the owner and delegate of one layer: geometry, opacity and background go to
 * the layer, while the view keeps the subview list, constraints, tint and drawing state. Layout
 * and drawing requests are marked on the layer, which calls back through layoutSublayersOfLayer
 * and drawLayer. Adding, moving or removing a subview changes the subview lists, superview links,
 * cached windows and layer order together, with will-callbacks before the change and did-callbacks
 * after it. Anything that affects constraints marks the root of the tree, because a tree is solved
 * as a whole. The code expects the main thread, and most setters check for it.
 */
#include "platform/uikit/UIView.h"

#include <cxxabi.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <typeinfo>
#include <unordered_set>

#include "platform/foundation/NSLog.h"
#include "platform/uikit/LayoutPass.h"
#include "platform/uikit/UIAppearance.h"
#include "platform/uikit/UIGraphics.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIViewController.h"
#include "platform/uikit/UIWindow.h"
#include "platform/foundation/CompilerWorkarounds.h"

// String concatenations here trip GCC 12's bogus -Wrestrict (GCC bug 105651).
QOR_BEGIN_IGNORING_GCC_BUG_105651

namespace {

// A local static is built on first use, so hooks can be installed during static initialization of
// another source file without depending on initialization order.
UIViewHooks& hooks() {
  static UIViewHooks installed;
  return installed;
}

bool& hooksInstalled() {
  static bool installed = false;
  return installed;
}

// A mode with no case of its own falls to plain resize, which stretches the contents to the bounds
// without keeping their proportions.
const char* gravityFor(UIViewContentMode mode) {
  switch (mode) {
    case UIViewContentModeScaleAspectFit: return kCAGravityResizeAspect;
    case UIViewContentModeScaleAspectFill: return kCAGravityResizeAspectFill;
    case UIViewContentModeCenter: return kCAGravityCenter;
    case UIViewContentModeTop: return kCAGravityTop;
    case UIViewContentModeBottom: return kCAGravityBottom;
    case UIViewContentModeLeft: return kCAGravityLeft;
    case UIViewContentModeRight: return kCAGravityRight;
    case UIViewContentModeTopLeft: return kCAGravityTopLeft;
    case UIViewContentModeTopRight: return kCAGravityTopRight;
    case UIViewContentModeBottomLeft: return kCAGravityBottomLeft;
    case UIViewContentModeBottomRight: return kCAGravityBottomRight;
    default: return kCAGravityResize;
  }
}

// Spreads `delta` over the flexible parts of one axis in proportion to their
// sizes (evenly when they are all zero).
void distribute(double delta, bool flexLead, bool flexSize, bool flexTrail, double lead, double size, double trail,
                double& newLead, double& newSize) {
  // The results start as the old values, so an axis with no flexible part returns unchanged.
  // Example: lead 20, size 60, trail 20 and delta 100, with lead and size flexible. The total is
  // 80, so lead gains 25 and size gains 75, giving 45 and 135. The trailing part is not returned:
  // it is what remains of the new length, here 200 - 45 - 135 = 20.
  newLead = lead;
  newSize = size;
  double total = (flexLead ? lead : 0) + (flexSize ? size : 0) + (flexTrail ? trail : 0);
  int count = int(flexLead) + int(flexSize) + int(flexTrail);
  if (count == 0) return;
  auto share = [&](bool flexible, double part) {
    if (!flexible) return 0.0;
    // The even split also covers a negative total, which arises when a child reached past its
    // parent's edge, and it avoids a division by zero. Three flexible parts of size zero sharing a
    // delta of 30 get 10 each.
    return total > 0 ? delta * part / total : delta / count;
  };
  newLead = lead + share(flexLead, lead);
  // Shrinking can ask for more than the size has: size 50 as the only flexible part with a delta
  // of -80 would give -30, so it stops at 0.
  newSize = std::max(0.0, size + share(flexSize, size));
}

// Set by the base drawRect and read by drawLayer to learn whether a subclass does its own drawing.
// It is per thread, so drawing on one thread cannot disturb the answer on another.
thread_local bool drawRectBaseReached = false;

}  // namespace

Ref<UIView> UIView::create(CGRect frame) { return std::make_shared<UIView>(frame); }

// Uses the given layer, or makes a plain one when it is null, so layer_ is set from here on. The
// closing setNeedsDisplay asks for a first drawing pass, in which drawLayer finds out whether this
// class draws at all.
UIView::UIView(CGRect frame, Ref<CALayer> layer) : layer_(layer ? std::move(layer) : CALayer::layer()) {
  layer_->setOwningDelegate(this);
  layer_->setContentsScale(UIScreen::mainScreen()->scale());
  layer_->setFrame(frame);
  layer_->setNeedsDisplay();
}

// The layer and the constraints can be held elsewhere and outlive the view, so their plain
// pointers back to it are cleared here. Subviews get no move callbacks on this path; they only
// lose their superview link.
UIView::~UIView() {
  LayoutPass::forget(*this);
  layer_->setOwningDelegate(nullptr);
  for (const Ref<NSLayoutConstraint>& c : constraints_) c->setInstalledView(nullptr);
  // As with layers: a subview held last here gives up its own subviews first,
  // so a deep tree goes without a stack frame per level.
  std::vector<Ref<UIView>> orphans = std::move(subviews_);
  if (!orphans.empty()) LayoutPass::noteShapeChange();
  while (!orphans.empty()) {
    Ref<UIView> view = std::move(orphans.back());
    orphans.pop_back();
    view->superview_ = nullptr;
    // A count of one means this local holds the last reference, so the view is about to die and
    // its children are queued instead of being destroyed recursively. A view that something else
    // still holds keeps its own subtree.
    if (view.use_count() == 1) {
      for (Ref<UIView>& child : view->subviews_) orphans.push_back(std::move(child));
      view->subviews_.clear();
    }
  }
}

// The first installation wins: a later call returns false and leaves the installed hooks
// untouched.
bool UIView::installHooks(UIViewHooks installed) {
  if (hooksInstalled()) return false;
  hooksInstalled() = true;
  hooks() = std::move(installed);
  return true;
}

// --- Geometry -----------------------------------------------------------------

void UIView::setFrame(CGRect frame) {
  requireMainThread("UIView::setFrame");
  // The old size is taken before the layer changes, because boundsSizeChanged compares it with the
  // new one and derives the subviews' resizing from the difference.
  CGSize old = bounds().size;
  CGRect standard = CGRectStandardize(frame);
  // A null rect has an infinite origin, so it has to leave here, before the finite check below, to
  // be ignored without a log message.
  if (CGRectIsNull(standard)) return;
  if (!isFiniteRect(standard)) {
    NSLog("UIView::setFrame: refused {{%g, %g}, {%g, %g}}; the frame stays as it was", frame.origin.x, frame.origin.y,
          frame.size.width, frame.size.height);
    return;
  }
  // Starting from the current bounds keeps their origin, so setting a frame does not reset the
  // offset of a view whose content is scrolled.
  CGRect b = bounds();
  b.size = standard.size;
  // Without a transform the frame splits exactly into position and bounds, so each can animate
  // under its own key. With the anchor at 0.5, 0.5, the frame {{10, 20}, {100, 40}} gives position
  // {60, 40}. Under a transform the frame is the box around the transformed bounds, and the layer
  // works the split out itself.
  if (CGAffineTransformIsIdentity(transform())) {
    CGPoint anchor = layer_->anchorPoint();
    CGPoint position{standard.origin.x + anchor.x * standard.size.width, standard.origin.y + anchor.y * standard.size.height};
    animateLayerChange("position", [&] { layer_->setPosition(position); });
    animateLayerChange("bounds", [&] { layer_->setBounds(b); });
  } else {
    layer_->setFrame(standard);
  }
  boundsSizeChanged(old);
}

void UIView::setBounds(CGRect bounds) {
  requireMainThread("UIView::setBounds");
  CGSize old = this->bounds().size;
  animateLayerChange("bounds", [&] { layer_->setBounds(bounds); });
  boundsSizeChanged(old);
}

// Shared tail of setFrame and setBounds, called once the layer already has its new size. A pure
// move or scroll leaves the size equal and stops at the first test, costing no layout, redraw or
// subview resizing.
void UIView::boundsSizeChanged(CGSize oldSize) {
  CGSize size = bounds().size;
  if (size == oldSize) return;
  setNeedsLayout();
  // A frame-placed view sized from outside the solver (a table sizing its
  // cell's content) moves the edges its constrained subviews hang on: the tree
  // solves again when this view lays out, without laying out its root. Views
  // with no constrained subview leave the solve alone, so that frames a
  // layoutSubviews adjusted after the last solve stand.
  if (!LayoutPass::isSolving() && translatesAutoresizingMaskIntoConstraints() &&
      std::any_of(subviews_.begin(), subviews_.end(),
                  [](const Ref<UIView>& child) { return !child->translatesAutoresizingMaskIntoConstraints(); })) {
    UIView* root = this;
    while (root->superview_) root = root->superview_;
    root->constraintsDirty_ = true;
  }
  // Only a view known not to draw is spared. One whose state is still unknown is asked again,
  // since drawLayer has not yet settled the matter.
  if (draws_ != Draws::No) layer_->setNeedsDisplay();
  resizeSubviews(oldSize);
}

// Applies the autoresizing masks after this view's size has changed. Each child's setFrame leads
// back through boundsSizeChanged, so a resize travels down the tree one level at a time.
void UIView::resizeSubviews(CGSize oldSize) {
  if (!autoresizesSubviews_) return;
  CGSize size = bounds().size;
  double dw = size.width - oldSize.width, dh = size.height - oldSize.height;
  for (const Ref<UIView>& child : subviews_) {
    uint64_t m = child->autoresizingMask_;
    if (m == UIViewAutoresizingNone) continue;
    CGRect f = child->frame();
    double x, w, y, h;
    // The trailing margin is measured against the old width, the one the child's frame still fits.
    // When a parent grows from 100 to 150 and a child at x 10 with width 80 has only a flexible
    // width, the child takes all 50, becomes 130 wide and keeps margins of 10 on both sides.
    distribute(dw, m & UIViewAutoresizingFlexibleLeftMargin, m & UIViewAutoresizingFlexibleWidth,
               m & UIViewAutoresizingFlexibleRightMargin, f.origin.x, f.size.width,
               oldSize.width - CGRectGetMaxX(f), x, w);
    distribute(dh, m & UIViewAutoresizingFlexibleTopMargin, m & UIViewAutoresizingFlexibleHeight,
               m & UIViewAutoresizingFlexibleBottomMargin, f.origin.y, f.size.height,
               oldSize.height - CGRectGetMaxY(f), y, h);
    child->setFrame(CGRectMake(x, y, w, h));
  }
}

void UIView::setCenter(CGPoint center) {
  requireMainThread("UIView::setCenter");
  animateLayerChange("position", [&] { layer_->setPosition(center); });
}

void UIView::setTransform(const CGAffineTransform& transform) {
  requireMainThread("UIView::setTransform");
  animateLayerChange("transform", [&] { layer_->setAffineTransform(transform); });
}

void UIView::setLayerTransform(const CATransform3D& transform) {
  requireMainThread("UIView::setLayerTransform");
  animateLayerChange("transform", [&] { layer_->setTransform(transform); });
}

void UIView::setContentScaleFactor(double scale) {
  requireMainThread("UIView::setContentScaleFactor");
  if (scale == layer_->contentsScale()) return;
  layer_->setContentsScale(scale);
  if (draws_ != Draws::No) layer_->setNeedsDisplay();
}

// --- Appearance ---------------------------------------------------------------

void UIView::setAlpha(double alpha) {
  requireMainThread("UIView::setAlpha");
  animateLayerChange("opacity", [&] { layer_->setOpacity(alpha); });
}

void UIView::setHidden(bool hidden) {
  requireMainThread("UIView::setHidden");
  if (hidden == layer_->isHidden()) return;
  layer_->setHidden(hidden);
  // Reached only when the flag really changed, so the superview is not told about repeated calls
  // with the same value.
  if (superview_) superview_->subviewHiddenDidChange(this);
}

// Remembers which properties were set directly on this view. Values written while appearance rules
// are being applied are left out, so a rule's value is not mistaken for a direct choice. Each name
// is stored once.
void UIView::noteAppearancePropertySet(const std::string& property) {
  if (UIAppearanceRules::isApplying() || isAppearancePropertySet(property)) return;
  appearanceSet_.push_back(property);
}

bool UIView::isAppearancePropertySet(const std::string& property) const {
  return std::find(appearanceSet_.begin(), appearanceSet_.end(), property) != appearanceSet_.end();
}

void UIView::setBackgroundColor(Ref<UIColor> color) {
  requireMainThread("UIView::setBackgroundColor");
  noteAppearancePropertySet("backgroundColor");
  backgroundColor_ = std::move(color);
  std::optional<CGColor> value;
  // A null color leaves the optional empty, which reaches the layer as having no background rather
  // than as a particular color.
  if (backgroundColor_) value = backgroundColor_->CGColor();
  animateLayerChange("backgroundColor", [&] { layer_->setBackgroundColor(value); });
}

// Tint is inherited: the nearest view up the chain with its own color decides, and the shared
// default applies when none has one. Nothing is cached, so moving a view changes its tint without
// any update.
Ref<UIColor> UIView::tintColor() const {
  for (const UIView* v = this; v; v = v->superview_) {
    if (v->tintColor_) return v->tintColor_;
  }
  static Ref<UIColor> systemBlue = UIColor::colorWithRed(0, 122.0 / 255, 1, 1);
  return systemBlue;
}

void UIView::setTintColor(Ref<UIColor> color) {
  requireMainThread("UIView::setTintColor");
  noteAppearancePropertySet("tintColor");
  // The comparison is between effective colors, not stored ones. Giving a view the same color it
  // already inherits, or clearing such a color, therefore sends no notification.
  Ref<UIColor> before = tintColor();
  tintColor_ = std::move(color);
  if (!UIColorsEqual(before, tintColor())) notifyTintChanged();
}

void UIView::notifyTintChanged() {
  tintColorDidChange();
  for (const Ref<UIView>& child : subviews_) {
    // A child with its own tint shields its whole subtree, as everything below it inherits from
    // that child or from something nearer.
    if (!child->tintColor_) child->notifyTintChanged();
  }
}

void UIView::setContentMode(UIViewContentMode mode) {
  requireMainThread("UIView::setContentMode");
  contentMode_ = mode;
  layer_->setContentsGravity(gravityFor(mode));
}

// --- The view tree -------------------------------------------------------------

Ref<UIView> UIView::superview() const { return superview_ ? superview_->selfAs<UIView>() : nullptr; }

UIWindow* UIView::window() const {
  // Below the root the window is kept up to date by every move that changes it.
  if (superview_) return window_;
  // A root belongs to a window only by being one, so a detached tree answers null.
  return dynamic_cast<UIWindow*>(const_cast<UIView*>(this));
}

bool UIView::isDescendantOfView(const UIView* view) const {
  for (const UIView* v = this; v; v = v->superview_) {
    if (v == view) return true;
  }
  return false;
}

// Returns true when nothing inside this view is being edited afterwards, which includes the case
// where the first responder was elsewhere from the start. Force skips only the question of whether
// the view can resign; the resignation may still not happen, so the result is read from the state
// after the call.
bool UIView::endEditing(bool force) {
  Ref<UIResponder> first = UIResponder::currentFirstResponder();
  auto* view = dynamic_cast<UIView*>(first.get());
  if (!view || !view->isDescendantOfView(this)) return true;
  if (!force && !view->canResignFirstResponder()) return false;
  view->resignFirstResponder();
  return !view->isFirstResponder();
}

UIView* UIView::viewWithTag(int64_t tag) {
  // This view is tested before its subviews, and each subview's whole branch before the next
  // subview, so with duplicate tags the first in that order is found.
  if (tag_ == tag) return this;
  for (const Ref<UIView>& child : subviews_) {
    if (UIView* found = child->viewWithTag(tag)) return found;
  }
  return nullptr;
}

void UIView::placeLayerOf(size_t index) {
  // The layer goes just below the next subview's layer, so views and their
  // layers keep one order. Callers pass the index they just wrote, so adding
  // to the end of a long row costs no search.
  const Ref<CALayer>& layer = subviews_[index]->layer_;
  for (size_t next = index + 1; next < subviews_.size(); ++next) {
    // A sibling's layer may sit under another layer or under none. Such a sibling cannot serve as
    // a reference point, so the search goes on to the next; with none left, the layer goes on top.
    if (subviews_[next]->layer_->superlayer() == layer_.get()) {
      layer_->insertSublayerBelow(layer, subviews_[next]->layer_.get());
      return;
    }
  }
  layer_->addSublayer(layer);
}

// Both walks go parents first with a stack of their own: a deep tree costs
// no thread stack, and a hook that changes the tree below it is seen.
void UIView::willMoveTreeToWindow(UIWindow* window) {
  std::vector<Ref<UIView>> pending{selfAs<UIView>()};
  while (!pending.empty()) {
    Ref<UIView> view = std::move(pending.back());
    pending.pop_back();
    view->willMoveToWindow(window);
    // Subviews are pushed in reverse so the first is popped first. The references in the list keep
    // views alive even if a callback removes them from the tree.
    pending.insert(pending.end(), view->subviews_.rbegin(), view->subviews_.rend());
  }
}

void UIView::didMoveTreeToWindow() {
  std::vector<Ref<UIView>> pending{selfAs<UIView>()};
  while (!pending.empty()) {
    Ref<UIView> view = std::move(pending.back());
    pending.pop_back();
    // Parents are handled before their children, so the superview's own window is already current
    // when it is read here. A tree root stores null and has window() work out the answer instead.
    view->window_ = view->superview_ ? view->superview_->window() : nullptr;
    view->announceMoveToWindow();
    pending.insert(pending.end(), view->subviews_.rbegin(), view->subviews_.rend());
  }
}

void UIView::announceMoveToWindow() {
  UIWindow* w = window();
  if (w) {
    if (!appearanceApplied_) {
      // Set before the rules and the hook run, so entering this code again from either does not
      // apply them twice. The flag is not cleared on leaving, so a view that returns to a window
      // keeps what it has.
      appearanceApplied_ = true;
      UIAppearanceRules::applyTo(*this);
      if (hooks().willEnterWindow) hooks().willEnterWindow(*this);
    }
    setContentScaleFactor(UIScreen::mainScreen()->scale());
  } else {
    // Leaving the window ends whatever was animating, unfinished.
    layer_->removeAllAnimations();
  }
  didMoveToWindow();
  // A child controller's view put in or taken out of a shown parent's window by
  // hand appears or disappears with it; containers drive their own transitions.
  if (viewController_ && viewController_->parentViewController() && !viewController_->isInAppearanceTransition()) {
    Ref<UIViewController> controller = viewController_->selfAs<UIViewController>();
    UIViewController& parent = *controller->parentViewController();
    // Read after didMoveToWindow, so a transition that callback already carried out is taken into
    // account and not repeated.
    bool shown = controller->isAppeared();
    if (w && !shown && (parent.isAppeared() || parent.isAppearing())) {
      // A parent still appearing (a sheet over it on its way out) ends the
      // child's appearance with its own when it passes it on to the child.
      controller->beginAppearanceTransition(true, false);
      const std::vector<Ref<UIViewController>> followers =
          parent.isAppearing() ? parent.childrenForAppearance() : std::vector<Ref<UIViewController>>{};
      if (std::find(followers.begin(), followers.end(), controller) == followers.end())
        controller->endAppearanceTransition();
    } else if (!w && shown) {
      controller->beginAppearanceTransition(false, false);
      controller->endAppearanceTransition();
    }
  }
}

void UIView::insertSubview(const Ref<UIView>& view, size_t index) {
  // Only a view with subviews can be above this one; a leaf needs no walk up.
  if (!view || view.get() == this || (!view->subviews_.empty() && isDescendantOfView(view.get()))) return;
  // The argument may refer to an element of subviews_ itself, as when bringSubviewToFront passes
  // one. Erasing would then change or destroy what it refers to, so a separate reference is held
  // for the rest of the call.
  Ref<UIView> keep = view;
  UIView* oldSuperview = keep->superview_;
  UIWindow* oldWindow = keep->window();
  UIWindow* newWindow = window();
  if (oldSuperview == this) {
    // A move among siblings: no superview or window change to announce.
    auto it = std::find(subviews_.begin(), subviews_.end(), keep);
    size_t from = size_t(it - subviews_.begin());
    subviews_.erase(it);
    // For a view already here, the index counts the list with the view still in it, so erasing
    // shifts later positions down by one. Moving A in [A, B, C] to index 3 leaves [B, C] and index
    // 2, giving [B, C, A].
    if (index > from) --index;
    index = std::min(index, subviews_.size());
    subviews_.insert(subviews_.begin() + long(index), keep);
    placeLayerOf(index);
    return;
  }
  keep->willMoveToSuperview(this);
  if (oldWindow != newWindow) keep->willMoveTreeToWindow(newWindow);
  if (oldSuperview) {
    oldSuperview->willRemoveSubview(keep.get());
    auto& siblings = oldSuperview->subviews_;
    siblings.erase(std::find(siblings.begin(), siblings.end(), keep));
  }
  // Clamped only now, because the callbacks above may have changed the number of subviews since
  // the caller chose the index.
  index = std::min(index, subviews_.size());
  subviews_.insert(subviews_.begin() + long(index), keep);
  keep->superview_ = this;
  // No longer a root: its solver state belongs to the tree it joined.
  keep->layoutState_.reset();
  LayoutPass::noteTreeChange(*this);
  if (oldSuperview) LayoutPass::noteTreeChange(*oldSuperview);
  placeLayerOf(index);
  // Inherited tint may differ under the new parent. The superview link is already set, so a
  // callback that reads tintColor sees the new value.
  if (!keep->tintColor_) keep->notifyTintChanged();
  if (oldWindow != newWindow) keep->didMoveTreeToWindow();
  // An installed hook receives the view's own callback as a function and takes over running it, so
  // it can act before and after. Without a hook the callback runs directly.
  if (hooks().didMoveToSuperview) hooks().didMoveToSuperview(*keep, [&] { keep->didMoveToSuperview(); });
  else keep->didMoveToSuperview();
  didAddSubview(keep.get());
}

void UIView::addSubview(const Ref<UIView>& view) {
  requireMainThread("UIView::addSubview");
  // A view that is already a subview is moved to the front rather than listed twice.
  insertSubview(view, subviews_.size() + (view && view->superview_ == this ? 1 : 0));
}

void UIView::insertSubviewAtIndex(const Ref<UIView>& view, size_t index) {
  requireMainThread("UIView::insertSubviewAtIndex");
  // An index counts the subviews without the moved view.
  if (view && view->superview_ == this) {
    auto it = std::find(subviews_.begin(), subviews_.end(), view);
    // Translates to the counting insertSubview expects. Moving B in [A, B, C] to index 2 raises it
    // to 3; insertSubview takes the one off again after erasing, and the result is [A, C, B]. An
    // index before the view's present place needs no change.
    if (index >= size_t(it - subviews_.begin())) ++index;
  }
  insertSubview(view, index);
}

void UIView::insertSubviewAboveSubview(const Ref<UIView>& view, const UIView* sibling) {
  requireMainThread("UIView::insertSubviewAboveSubview");
  auto it = std::find_if(subviews_.begin(), subviews_.end(), [&](const Ref<UIView>& v) { return v.get() == sibling; });
  // An unknown sibling does not cancel the insertion: the view goes in front of all the others.
  if (it == subviews_.end()) return addSubview(view);
  insertSubview(view, size_t(it - subviews_.begin()) + 1);
}

void UIView::insertSubviewBelowSubview(const Ref<UIView>& view, const UIView* sibling) {
  requireMainThread("UIView::insertSubviewBelowSubview");
  auto it = std::find_if(subviews_.begin(), subviews_.end(), [&](const Ref<UIView>& v) { return v.get() == sibling; });
  if (it == subviews_.end()) return addSubview(view);
  insertSubview(view, size_t(it - subviews_.begin()));
}

void UIView::bringSubviewToFront(const UIView* view) {
  requireMainThread("UIView::bringSubviewToFront");
  auto it = std::find_if(subviews_.begin(), subviews_.end(), [&](const Ref<UIView>& v) { return v.get() == view; });
  if (it != subviews_.end()) insertSubview(*it, subviews_.size());
}

void UIView::sendSubviewToBack(const UIView* view) {
  requireMainThread("UIView::sendSubviewToBack");
  auto it = std::find_if(subviews_.begin(), subviews_.end(), [&](const Ref<UIView>& v) { return v.get() == view; });
  if (it != subviews_.end()) insertSubview(*it, 0);
}

void UIView::exchangeSubviewAtIndex(size_t a, size_t b) {
  requireMainThread("UIView::exchangeSubviewAtIndex");
  if (a >= subviews_.size() || b >= subviews_.size() || a == b) return;
  // Both views stay in the same superview and window, so no move callbacks run. Both layers must
  // be placed again, since each one's neighbor above may have changed.
  std::swap(subviews_[a], subviews_[b]);
  placeLayerOf(a);
  placeLayerOf(b);
}

void UIView::removeFromSuperview() {
  requireMainThread("UIView::removeFromSuperview");
  if (!superview_) return;
  // The parent's list may hold the last reference, and erasing the entry would then destroy this
  // view in the middle of the call.
  Ref<UIView> keep = selfAs<UIView>();
  UIView* parent = superview_;
  UIWindow* oldWindow = window();
  parent->willRemoveSubview(this);
  willMoveToSuperview(nullptr);
  if (oldWindow) willMoveTreeToWindow(nullptr);
  auto& siblings = parent->subviews_;
  siblings.erase(std::find(siblings.begin(), siblings.end(), keep));
  superview_ = nullptr;
  LayoutPass::noteTreeChange(*parent);
  // The view is now the root of its own tree, and the solve flag is kept on roots, so what it
  // takes along is marked for solving on its own.
  constraintsDirty_ = true;
  layer_->removeFromSuperlayer();
  if (!tintColor_) notifyTintChanged();
  if (oldWindow) didMoveTreeToWindow();
  if (hooks().didMoveToSuperview) hooks().didMoveToSuperview(*this, [&] { didMoveToSuperview(); });
  else didMoveToSuperview();
}

// --- Layout -----------------------------------------------------------------------

void UIView::setNeedsLayout() { requireMainThread("UIView::setNeedsLayout"); layer_->setNeedsLayout(); }

void UIView::layoutIfNeeded() {
  requireMainThread("UIView::layoutIfNeeded");
  // The layout pass goes first so that layoutSubviews, run by the layer's pending layout, finds
  // up-to-date frames.
  LayoutPass::layOutTreeIfNeeded(*this);
  layer_->layoutIfNeeded();
}

void UIView::invalidateIntrinsicContentSize() {
  requireMainThread("UIView::invalidateIntrinsicContentSize");
  // The superview places this view, so it is the one to lay out again.
  if (Ref<UIView> parent = superview()) parent->setNeedsLayout();
  setNeedsLayout();
  setNeedsConstraintSolve();
}

void UIView::layoutSublayersOfLayer(CALayer&) {
  // layoutSubviews and the controller's callbacks may take this view out of its tree, so it holds
  // itself until they have finished.
  Ref<UIView> keep = selfAs<UIView>();
  LayoutPass::layOutTreeIfNeeded(*this);
  if (viewController_) viewController_->viewWillLayoutSubviews();
  layoutSubviews();
  if (viewController_) viewController_->viewDidLayoutSubviews();
}

void UIView::sizeToFit() {
  requireMainThread("UIView::sizeToFit");
  CGSize size = sizeThatFits(bounds().size);
  CGRect f = frame();
  // Only the size is replaced, so the view grows or shrinks from its frame's origin rather than
  // around its center.
  f.size = size;
  setFrame(f);
}

// --- Drawing --------------------------------------------------------------------------

void UIView::setNeedsDisplay() {
  requireMainThread("UIView::setNeedsDisplay");
  // An explicit request gives a view once found not to draw another chance, since drawLayer would
  // otherwise return before calling drawRect.
  if (draws_ == Draws::No) draws_ = Draws::Unknown;
  layer_->setNeedsDisplay();
}

void UIView::drawRect(CGRect) { drawRectBaseReached = true; }

bool UIView::drawLayer(CALayer&, CGContext& context) {
  if (draws_ == Draws::No) return false;
  // The flag is saved and restored because drawRect may cause another view to be drawn on the same
  // thread, which would otherwise overwrite this view's answer.
  bool outer = drawRectBaseReached;
  drawRectBaseReached = false;
  UIGraphicsPushContext(context);
  drawRect(bounds());
  UIGraphicsPopContext();
  bool reached = drawRectBaseReached;
  drawRectBaseReached = outer;
  // Reaching the base drawRect means there is nothing custom to show, and later passes are
  // skipped. An override that calls the base version counts as not drawing too.
  draws_ = reached ? Draws::No : Draws::Yes;
  return !reached;
}

// --- Hit testing and coordinates ---------------------------------------------------------

bool UIView::pointInside(CGPoint point, UIEvent*) const { return CGRectContainsPoint(bounds(), point); }

UIView* UIView::hitTest(CGPoint point, UIEvent* event) {
  if (isHidden() || !userInteractionEnabled_ || alpha() < 0.01) return nullptr;
  // This test comes before the subviews, so a part of a subview that lies outside these bounds
  // cannot be hit.
  if (!pointInside(point, event)) return nullptr;
  // Walks from the last subview, which is frontmost, so where siblings overlap the one on top
  // wins. The view itself answers only when no subview does.
  for (auto it = subviews_.rbegin(); it != subviews_.rend(); ++it) {
    CGPoint local = (*it)->convertPointFromView(point, this);
    if (UIView* hit = (*it)->hitTest(local, event)) return hit;
  }
  return this;
}

CGPoint UIView::convertPointToView(CGPoint point, const UIView* view) const {
  return layer_->convertPointToLayer(point, view ? view->layer_.get() : nullptr);
}
CGPoint UIView::convertPointFromView(CGPoint point, const UIView* view) const {
  return layer_->convertPointFromLayer(point, view ? view->layer_.get() : nullptr);
}
CGRect UIView::convertRectToView(CGRect rect, const UIView* view) const {
  return layer_->convertRectToLayer(rect, view ? view->layer_.get() : nullptr);
}
CGRect UIView::convertRectFromView(CGRect rect, const UIView* view) const {
  return layer_->convertRectFromLayer(rect, view ? view->layer_.get() : nullptr);
}

UIResponder* UIView::nextResponder() const {
  if (viewController_) return viewController_;
  return superview_;
}

std::string UIView::className() const {
  int status = 0;
  // Names the dynamic type, so a subclass shows its own name. The demangled text is allocated with
  // malloc and must be freed here; freeing the null that a failure returns does nothing.
  char* name = abi::__cxa_demangle(typeid(*this).name(), nullptr, nullptr, &status);
  std::string result = status == 0 && name ? name : "UIView";
  std::free(name);
  return result;
}

std::string UIView::description() const {
  std::string text = "<" + className() + " frame=" + NSStringFromCGRect(frame());
  if (!CGAffineTransformIsIdentity(transform())) text += " transform=" + NSStringFromCGAffineTransform(transform());
  if (alpha() < 1) text += " alpha=" + CGFloatDescription(alpha());
  if (isHidden()) text += " hidden";
  if (tag_ != 0) text += " tag=" + std::to_string(tag_);
  return text + ">";
}

std::string UIView::recursiveDescription() const {
  std::string text;
  std::vector<std::pair<const UIView*, int>> pending{{this, 0}};
  while (!pending.empty()) {
    // The pair is copied, not bound by reference, because pop_back destroys the element on the
    // next line.
    auto [view, depth] = pending.back();
    pending.pop_back();
    text += std::string(size_t(depth) * 3, ' ') + view->description() + "\n";
    for (auto it = view->subviews_.rbegin(); it != view->subviews_.rend(); ++it) pending.push_back({it->get(), depth + 1});
  }
  return text;
}

// --- Constraints ---------------------------------------------------------------

void UIView::addConstraint(const Ref<NSLayoutConstraint>& constraint) {
  requireMainThread("UIView::addConstraint");
  if (!constraint) return;
  if (UIView* holder = constraint->installedView()) {
    if (holder == this) return;
    // A constraint is installed in at most one view, so adding it here takes it from its former
    // holder. Adding it again to the same view does nothing.
    holder->removeConstraint(constraint);
  }
  constraints_.push_back(constraint);
  constraint->setInstalledView(this);
  setNeedsConstraintSolve();
}

void UIView::removeConstraint(const Ref<NSLayoutConstraint>& constraint) {
  requireMainThread("UIView::removeConstraint");
  auto it = std::find(constraints_.begin(), constraints_.end(), constraint);
  if (it == constraints_.end()) return;
  constraints_.erase(it);
  constraint->setInstalledView(nullptr);
  setNeedsConstraintSolve();
}

void UIView::addConstraints(const std::vector<Ref<NSLayoutConstraint>>& constraints) {
  requireMainThread("UIView::addConstraints");
  for (const Ref<NSLayoutConstraint>& c : constraints) addConstraint(c);
}

void UIView::removeConstraints(const std::vector<Ref<NSLayoutConstraint>>& constraints) {
  requireMainThread("UIView::removeConstraints");
  // One pass, so removing many constraints stays linear.
  std::unordered_set<const NSLayoutConstraint*> gone;
  for (const Ref<NSLayoutConstraint>& c : constraints) {
    // Skips null entries and constraints held by other views, so a mixed list affects only this
    // view's own.
    if (c && c->installedView() == this) gone.insert(c.get());
  }
  if (gone.empty()) return;
  std::erase_if(constraints_, [&](const Ref<NSLayoutConstraint>& c) {
    if (!gone.count(c.get())) return false;
    c->setInstalledView(nullptr);
    return true;
  });
  setNeedsConstraintSolve();
}

void UIView::setTranslatesAutoresizingMaskIntoConstraints(bool translates) {
  requireMainThread("UIView::setTranslatesAutoresizingMaskIntoConstraints");
  if (translates == translatesAutoresizingMask_) return;
  translatesAutoresizingMask_ = translates;
  setNeedsConstraintSolve();
}

UILayoutPriority UIView::contentHuggingPriorityForAxis(UILayoutConstraintAxis axis) const {
  return hugging_[axis == UILayoutConstraintAxisVertical];
}

// Stores a per-axis priority clamped to 1..1000; false for NaN.
static bool storeAxisPriority(UILayoutPriority (&slots)[2], UILayoutPriority priority, UILayoutConstraintAxis axis) {
  // NaN compares false with everything and would pass through the clamp unchanged. Other values
  // are pulled into range: 0 becomes 1 and 1500 becomes 1000.
  if (std::isnan(priority)) return false;
  slots[axis == UILayoutConstraintAxisVertical] = std::clamp(priority, 1.0, UILayoutPriorityRequired);
  return true;
}

void UIView::setContentHuggingPriority(UILayoutPriority priority, UILayoutConstraintAxis axis) {
  requireMainThread("UIView::setContentHuggingPriority");
  if (storeAxisPriority(hugging_, priority, axis)) setNeedsConstraintSolve();
}

UILayoutPriority UIView::contentCompressionResistancePriorityForAxis(UILayoutConstraintAxis axis) const {
  return compressionResistance_[axis == UILayoutConstraintAxisVertical];
}

void UIView::setContentCompressionResistancePriority(UILayoutPriority priority, UILayoutConstraintAxis axis) {
  requireMainThread("UIView::setContentCompressionResistancePriority");
  if (storeAxisPriority(compressionResistance_, priority, axis)) setNeedsConstraintSolve();
}

void UIView::setNeedsUpdateConstraints() {
  requireMainThread("UIView::setNeedsUpdateConstraints");
  needsUpdateConstraints_ = true;
  setNeedsConstraintSolve();
}

void UIView::updateConstraintsIfNeeded() {
  // Subviews first, without recursion: trees may be deep.
  std::vector<std::pair<UIView*, size_t>> stack{{this, 0}};
  std::vector<Ref<UIView>> keep{selfAs<UIView>()};
  while (!stack.empty()) {
    // Each entry pairs a view with the index of its next unvisited child. These references point
    // into the vector and may dangle after push_back, so the loop continues at once without
    // touching them again.
    auto& [view, next] = stack.back();
    if (next < view->subviews_.size()) {
      UIView* child = view->subviews_[next++].get();
      stack.push_back({child, 0});
      continue;
    }
    if (view->needsUpdateConstraints_) view->updateConstraints();
    stack.pop_back();
  }
}

CGSize UIView::systemLayoutSizeFittingSize(CGSize target) const {
  return systemLayoutSizeFittingSize(target, UILayoutPriorityFittingSizeLevel, UILayoutPriorityFittingSizeLevel);
}

CGSize UIView::systemLayoutSizeFittingSize(CGSize target, UILayoutPriority horizontal, UILayoutPriority vertical) const {
  return LayoutPass::fittingSize(*this, target, horizontal, vertical);
}

void UIView::setLayoutMargins(UIEdgeInsets margins) {
  requireMainThread("UIView::setLayoutMargins");
  if (margins == layoutMargins_) return;
  layoutMargins_ = margins;
  setNeedsConstraintSolve();
}

void UIView::addLayoutGuide(const Ref<UILayoutGuide>& guide) {
  requireMainThread("UIView::addLayoutGuide");
  if (!guide) return;
  Ref<UIView> owner = guide->owningView();
  // A guide without an owner gives null here, which differs from this view, so it goes on to be
  // added. A guide owned elsewhere is first removed there and so has one owner at a time.
  if (owner.get() == this) return;
  if (owner) owner->removeLayoutGuide(guide);
  layoutGuides_.push_back(guide);
  guide->setOwningView(selfAs<UIView>());
  setNeedsConstraintSolve();
}

void UIView::removeLayoutGuide(const Ref<UILayoutGuide>& guide) {
  requireMainThread("UIView::removeLayoutGuide");
  auto it = std::find(layoutGuides_.begin(), layoutGuides_.end(), guide);
  if (it == layoutGuides_.end()) return;
  layoutGuides_.erase(it);
  guide->setOwningView(nullptr);
  setNeedsConstraintSolve();
}

// Dirties the root whichever view changed, since constraints can tie together distant parts of the
// tree. Asking the root for layout is what gets the pass run; boundsSizeChanged sets the same flag
// without that request because the resized view is laying out anyway.
void UIView::setNeedsConstraintSolve() {
  requireMainThread("UIView::setNeedsConstraintSolve");
  UIView* root = this;
  while (root->superview_) root = root->superview_;
  root->constraintsDirty_ = true;
  root->setNeedsLayout();
}

QOR_END_IGNORING_GCC_BUG_105651
