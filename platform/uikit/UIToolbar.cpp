/*
 * Shows bar button items as subviews and lays them out from left to right. setItems and each
 * item's change handler lead to rebuild, which recreates the view list and requests layout. items_
 * and views_ run in parallel: layoutSubviews pairs them by index, so they must be refilled
 * together.
 */
#include "platform/uikit/UIToolbar.h"

#include <algorithm>
#include <cmath>

#include "platform/uikit/MainThreadGuard.h"
#include "platform/uikit/UIBarAppearance.h"

UIToolbar::UIToolbar(CGRect frame) : UIView(frame) {
  setBackgroundColor(UIBarBackgroundColor(nullptr));
  hairline_ = UIBarAddHairline(*this, true);
}

UIToolbar::~UIToolbar() {
  // Items can outlive the bar, so their handlers are taken off.
  for (const Ref<UIBarButtonItem>& item : items_) item->setChangeHandler(nullptr);
}

void UIToolbar::setBarTintColor(Ref<UIColor> color) {
  barTint_ = std::move(color);
  setBackgroundColor(UIBarBackgroundColor(barTint_));
}

void UIToolbar::setItems(std::vector<Ref<UIBarButtonItem>> items, bool) {
  requireMainThread("UIToolbar::setItems");
  for (const Ref<UIBarButtonItem>& old : items_) old->setChangeHandler(nullptr);
  items_ = std::move(items);
  rebuild();
}

void UIToolbar::rebuild() {
  for (const Ref<UIView>& v : views_) v->removeFromSuperview();
  views_.clear();
  // A weak reference keeps the handler from holding the bar alive through its own items.
  Weak<UIToolbar> weak = weakSelfAs<UIToolbar>();
  for (const Ref<UIBarButtonItem>& item : items_) {
    item->setChangeHandler([weak] {
      if (Ref<UIToolbar> bar = weak.lock()) bar->rebuild();
    });
    Ref<UIView> view = item->view();
    addSubview(view);
    views_.push_back(view);
  }
  setNeedsLayout();
}

void UIToolbar::layoutSubviews() {
  const CGRect b = bounds();
  // In a bar 320 wide, items of 40, flexible and 60 use 16 + 100 = 116, so the flexible space gets
  // 204. The views start at 8, 48 and 252, and the last ends at 312.
  double used = 2 * kEdgeMargin;
  size_t flexible = 0;
  for (size_t i = 0; i < items_.size(); ++i) {
    if (items_[i]->systemItem() == UIBarButtonSystemItemFlexibleSpace) ++flexible;
    else used += views_[i]->frame().size.width;
    if (i + 1 < items_.size() && !items_[i]->isSpace() && !items_[i + 1]->isSpace()) used += kItemSpacing;
  }
  double share = flexible ? std::max(0.0, b.size.width - used) / double(flexible) : 0;
  double x = kEdgeMargin;
  for (size_t i = 0; i < items_.size(); ++i) {
    const Ref<UIView>& v = views_[i];
    // A flexible space takes its share, not its present width, so repeated layouts give the same
    // result.
    double width = items_[i]->systemItem() == UIBarButtonSystemItemFlexibleSpace ? share : v->frame().size.width;
    double height = std::min(v->frame().size.height, b.size.height);
    v->setFrame(CGRectMake(std::round(x), std::round((b.size.height - height) / 2), width, height));
    x += width;
    if (i + 1 < items_.size() && !items_[i]->isSpace() && !items_[i + 1]->isSpace()) x += kItemSpacing;
  }
}
