/*
 * Attaches a refresh control to a scroll view through a side table keyed by that view, so the
 * scroll view class needs no field for it. A pull raises the control's value-changed event, which
 * runs the stored handler; lx_triggerPullToRefresh does the same from code. A content inset hook,
 * installed with the first attachment, shifts the pan while a finger is down.
 */
#include "shell/root/LXRefreshControl.h"

#include <mutex>

#include "platform/uikit/MainThreadGuard.h"
#include "platform/uikit/UIPanGestureRecognizer.h"
#include "ui/ZKSideTable.h"
#include "ui/look/ZKUIInterface.h"

namespace {

ZKSideTable<Ref<UIRefreshControl>>& controls() {
  static ZKSideTable<Ref<UIRefreshControl>> table;
  return table;
}

// When the control takes or gives back its inset while the finger is still
// down, the pan is moved by the same amount (and a half, for the rubber band)
// so that the content keeps following the finger instead of jumping.
void keepDragSteady(UIScrollView& scrollView, UIEdgeInsets newInsets) {
  if (!scrollView.isTracking() || !lx_refreshControl(scrollView)) return;
  double delta = scrollView.contentInset().top - newInsets.top;
  UIPanGestureRecognizer& pan = *scrollView.panGestureRecognizer();
  CGPoint translation = pan.translationInView(&scrollView);
  // With the current top inset at 64 and the new one at 124, delta is -60 and the translation
  // drops by 90.
  translation.y += delta * 1.5;
  pan.setTranslation(translation, &scrollView);
}

void installInsetHook() {
  // The hook serves the whole UIScrollView class, so it is installed once per process however many
  // views get a control.
  static std::once_flag once;
  std::call_once(once, [] { UIScrollView::installContentInsetHook(keepDragSteady); });
}

}  // namespace

Ref<_LXRefreshControl> _LXRefreshControl::create() {
  auto control = std::make_shared<_LXRefreshControl>();
  // The control is its own target; a strong capture in its own handler would keep it alive for
  // good.
  Weak<_LXRefreshControl> weak = control;
  control->addTarget(control, "_didChangeRefreshControlValue:withEvent:", UIControlEventValueChanged,
                     [weak](UIResponder&, NSObject*, UIEvent*) {
                       if (auto self = weak.lock()) self->didChangeRefreshControlValue();
                     });
  return control;
}

_LXRefreshControl::_LXRefreshControl() { setTintColor(zk_lightGrayColor()); }

void _LXRefreshControl::didChangeRefreshControlValue() {
  if (actionHandler_) actionHandler_();
}

void _LXRefreshControl::setHidden(bool hidden) {
  UIRefreshControl::setHidden(hidden);
  // The spinner stays behind the cells and headers.
  if (!hidden) {
    if (Ref<UIView> parent = superview()) parent->sendSubviewToBack(this);
  }
}

void lx_setRefreshControl(UIScrollView& scrollView, Ref<UIRefreshControl> control) {
  controls().with(scrollView, [&](Ref<UIRefreshControl>& entry) { entry = std::move(control); });
}

Ref<UIRefreshControl> lx_refreshControl(const UIScrollView& scrollView) {
  return controls().read(scrollView, Ref<UIRefreshControl>(), [](const Ref<UIRefreshControl>& entry) { return entry; });
}

void lx_addPullToRefreshWithActionHandler(UIScrollView& scrollView, std::function<void()> handler) {
  requireMainThread("lx_addPullToRefreshWithActionHandler");
  installInsetHook();
  // A later call finds the control already attached and just swaps its handler, so repeated calls
  // do not stack up spinners.
  auto control = std::dynamic_pointer_cast<_LXRefreshControl>(lx_refreshControl(scrollView));
  if (!control) {
    control = _LXRefreshControl::create();
    lx_setRefreshControl(scrollView, control);
    scrollView.addSubview(control);
  }
  control->setActionHandler(std::move(handler));
}

bool lx_isRefreshing(const UIScrollView& scrollView) {
  Ref<UIRefreshControl> control = lx_refreshControl(scrollView);
  return control && control->isRefreshing();
}

void lx_triggerPullToRefresh(UIScrollView& scrollView) {
  Ref<UIRefreshControl> control = lx_refreshControl(scrollView);
  if (!control) return;
  // Starting the spinner from code does not send the value-changed event, so the handler is called
  // by hand below. The spinner starts first, so a handler that finishes at once can still stop it.
  control->beginRefreshing();
  auto own = std::dynamic_pointer_cast<_LXRefreshControl>(control);
  if (own && own->actionHandler()) {
    // The handler may replace the control; it runs from a copy.
    std::function<void()> handler = own->actionHandler();
    handler();
  }
}

void lx_fuckUIRefreshControl(UIScrollView& scrollView) {
  Ref<UIRefreshControl> control = lx_refreshControl(scrollView);
  if (!control) return;
  // The handler is read before the control goes. Clearing the table entry is what makes the add
  // call below build a new control; with the entry in place it would find the old one. A control
  // of another class carries no handler over.
  std::function<void()> handler;
  if (auto own = std::dynamic_pointer_cast<_LXRefreshControl>(control)) handler = own->actionHandler();
  control->removeFromSuperview();
  lx_setRefreshControl(scrollView, nullptr);
  lx_addPullToRefreshWithActionHandler(scrollView, std::move(handler));
}
