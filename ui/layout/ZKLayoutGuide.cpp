/*
 * Builds layout guides out of hidden views, so that the layout engine treats a guide like any
 * other view. A guide owns its backing view and moves it in and out of the owning view, while the
 * backing view points back weakly, which avoids a cycle. Anchors, frame and change notices all
 * come from that view. The last part mirrors a controller's top and bottom platform guides with
 * such guides and keeps one of each per controller.
 */
#include "ui/layout/ZKLayoutGuide.h"

#include "foundation/HVKLogger.h"
#include "foundation/ZKFatal.h"
#include "platform/uikit/CATransformLayer.h"
#include "platform/uikit/UIViewController.h"
#include "ui/ZKDescriptionText.h"
#include "ui/ZKSideTable.h"
#include "ui/layout/ZKViewLayoutAdditions.h"
#include "platform/foundation/CompilerWorkarounds.h"

// String concatenations here trip GCC 12's bogus -Wrestrict (GCC bug 105651).
QOR_BEGIN_IGNORING_GCC_BUG_105651

// --- ZKLayoutGuide -------------------------------------------------------------

void ZKLayoutGuide::attachUnderlyingView() {
  // Called by make after make_shared: the backing view wants a Ref to the guide, and inside the
  // constructor there is none yet to give.
  underlyingView_ = _ZKLayoutGuideView::initWithLayoutGuide(selfAs<ZKLayoutGuide>());
}

ZKLayoutGuide::~ZKLayoutGuide() {
  // The owner's subview list also holds the backing view, which would stay in the tree after the
  // guide is gone.
  if (Ref<UIView> owner = owningView_.lock()) underlyingView_->removeFromSuperview();
}

void ZKLayoutGuide::setOwningView(const Ref<UIView>& view) {
  Ref<UIView> current = owningView_.lock();
  // Also covers null to null. Setting the same owner again leaves the backing view at its place
  // among the subviews.
  if (current == view) return;
  // Moves the backing view only; the views' lists of guides are kept by zk_addLayoutGuide and
  // zk_removeLayoutGuide, which call this.
  if (current) underlyingView_->removeFromSuperview();
  owningView_ = view;
  if (view) view->addSubview(underlyingView_);
}

CGRect ZKLayoutGuide::layoutFrame() const {
  if (!owningView_.lock()) {
    HVKLogger::sharedLogger()->logWithLevel(3, "Attempted to access the layout frame while the owning view is nil.");
    return CGRectZero;
  }
  return underlyingView_->frame();
}

// These anchors belong to the backing view and are kept with it, so asking twice gives the same
// object, and a constraint made from one has an ordinary view as its item.
Ref<ZKLayoutXAxisAnchor> ZKLayoutGuide::leftAnchor() const { return zk_leftAnchor(*underlyingView_); }
Ref<ZKLayoutXAxisAnchor> ZKLayoutGuide::rightAnchor() const { return zk_rightAnchor(*underlyingView_); }
Ref<ZKLayoutXAxisAnchor> ZKLayoutGuide::leadingAnchor() const { return zk_leadingAnchor(*underlyingView_); }
Ref<ZKLayoutXAxisAnchor> ZKLayoutGuide::trailingAnchor() const { return zk_trailingAnchor(*underlyingView_); }
Ref<ZKLayoutXAxisAnchor> ZKLayoutGuide::centerXAnchor() const { return zk_centerXAnchor(*underlyingView_); }
Ref<ZKLayoutYAxisAnchor> ZKLayoutGuide::topAnchor() const { return zk_topAnchor(*underlyingView_); }
Ref<ZKLayoutYAxisAnchor> ZKLayoutGuide::bottomAnchor() const { return zk_bottomAnchor(*underlyingView_); }
Ref<ZKLayoutYAxisAnchor> ZKLayoutGuide::centerYAnchor() const { return zk_centerYAnchor(*underlyingView_); }
Ref<ZKLayoutDimension> ZKLayoutGuide::widthAnchor() const { return zk_widthAnchor(*underlyingView_); }
Ref<ZKLayoutDimension> ZKLayoutGuide::heightAnchor() const { return zk_heightAnchor(*underlyingView_); }

std::string ZKLayoutGuide::description() const {
  Ref<UIView> owner = owningView_.lock();
  // Reads the frame directly, since layoutFrame would log an error for a guide without an owner.
  std::string frame = owner ? NSStringFromCGRect(underlyingView_->frame()) : "<N/A>";
  std::string ownerText = owner ? zk_shortDescription(owner->className(), owner.get()) : "nil";
  return "<" + className() + ": " + zk_addressText(this) + "; layoutFrame = " + frame + "; owningView = " + ownerText +
         "; identifier = " + identifier_.value_or("nil") + ">";
}

Ref<NSObject> ZKLayoutGuide::objectValueForKey(const std::string& key) const {
  // Lets the key path "_underlyingView.frame", named below, be resolved from the guide.
  if (key == "_underlyingView") return underlyingView_;
  return NSObject::objectValueForKey(key);
}

std::vector<std::string> ZKLayoutGuide::keyPathsForValuesAffectingValueForKey(const std::string& key) const {
  // Links the two notices: layout calls setFrame on the backing view, which announces "frame", and
  // observers of the guide's "layoutFrame" are told through this path.
  if (key == "layoutFrame") return {"_underlyingView.frame"};
  return NSObject::keyPathsForValuesAffectingValueForKey(key);
}

// --- _ZKLayoutGuideView ----------------------------------------------------------

Ref<_ZKLayoutGuideView> _ZKLayoutGuideView::initWithLayoutGuide(const Ref<ZKLayoutGuide>& guide) {
  return std::make_shared<_ZKLayoutGuideView>(guide);
}

_ZKLayoutGuideView::_ZKLayoutGuideView(const Ref<ZKLayoutGuide>& guide)
    : UIView(CGRectZero, CATransformLayer::layer()), layoutGuide_(guide) {
  setHidden(true);
  // Otherwise the view's zero frame would become constraints of its own and fight those made to
  // the guide.
  setTranslatesAutoresizingMaskIntoConstraints(false);
}

void _ZKLayoutGuideView::setFrame(CGRect frame) {
  // Announced so that observers of the guide's "layoutFrame" hear of layout.
  changeValueForKey("frame", [&] { UIView::setFrame(frame); });
}

void _ZKLayoutGuideView::didAddSubview(UIView* subview) {
  ZKFatal("_ZKLayoutGuideView::addSubview: a layout guide's backing view takes no subviews (%s).",
          subview ? subview->className().c_str() : "nil");
}

// --- Layout support ---------------------------------------------------------------

namespace {

struct SupportGuides {
  Ref<_ZKLayoutSupport> top;
  Ref<_ZKLayoutSupport> bottom;
};

ZKSideTable<SupportGuides>& supportTable() {
  static auto* table = new ZKSideTable<SupportGuides>;  // never destroyed: controllers may die during exit
  return *table;
}

// Returns a reference so that the same helper serves for reading a slot and for filling it.
Ref<_ZKLayoutSupport>& slot(SupportGuides& guides, bool top) { return top ? guides.top : guides.bottom; }

Ref<_ZKLayoutSupport> supportGuide(UIViewController& controller, bool top) {
  const Ref<UILayoutGuide>& platformGuide = top ? controller.topLayoutGuide() : controller.bottomLayoutGuide();
  // The lambda returns a copy of the Ref, null until the guide for this edge has been made.
  if (Ref<_ZKLayoutSupport> kept = supportTable().with(controller, [&](SupportGuides& g) { return slot(g, top); })) {
    return kept;
  }
  Ref<_ZKLayoutSupport> guide = _ZKLayoutSupport::create();
  UIView& view = *controller.view();
  // Must come before the constraints: the backing view has to be inside the controller's view when
  // that view takes a constraint on it.
  zk_addLayoutGuide(view, guide);
  // Top and bottom are both pinned, so the height follows the platform guide: one reaching from 0
  // to 64 gives length() 64 after layout. Nothing fixes the horizontal position or width.
  view.addConstraint(guide->topAnchor()->constraintEqualToAnchor(
      ZKLayoutYAxisAnchor::initWithItem(platformGuide, NSLayoutAttributeTop)));
  view.addConstraint(guide->bottomAnchor()->constraintEqualToAnchor(
      ZKLayoutYAxisAnchor::initWithItem(platformGuide, NSLayoutAttributeBottom)));
  // Stored last, once the guide is in place and constrained, so later calls return a finished one.
  supportTable().with(controller, [&](SupportGuides& g) { slot(g, top) = guide; });
  return guide;
}

}  // namespace

Ref<_ZKLayoutSupport> zk_topLayoutGuide(UIViewController& controller) { return supportGuide(controller, true); }
Ref<_ZKLayoutSupport> zk_bottomLayoutGuide(UIViewController& controller) { return supportGuide(controller, false); }

QOR_END_IGNORING_GCC_BUG_105651
