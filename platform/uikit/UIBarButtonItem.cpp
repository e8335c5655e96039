/*
 * Turns an item's title, image, system kind or custom view into a view that a bar can place, and
 * brings the tap back to the item's action. The view is built on the first call of view() and
 * cached. Setters that alter its content go through didChange(), which drops the cached view and
 * then calls the change handler, so that the next view() builds a new one. Enabled state and tint
 * are pushed onto the existing view instead. Pictures for system items are drawn in code and used
 * as template images.
 */
#include "platform/uikit/UIBarButtonItem.h"

#include <cmath>

#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIGraphics.h"

namespace {

constexpr double kGlyphSide = 22;
constexpr double kTitleFontSize = 17;

// Null means the item is not a text item; UIBarButtonSystemItemImage() relies on that to decide
// whether there is something to draw.
const char* systemTitle(UIBarButtonSystemItem item) {
  switch (item) {
    case UIBarButtonSystemItemDone: return "Done";
    case UIBarButtonSystemItemCancel: return "Cancel";
    case UIBarButtonSystemItemEdit: return "Edit";
    case UIBarButtonSystemItemSave: return "Save";
    case UIBarButtonSystemItemUndo: return "Undo";
    case UIBarButtonSystemItemRedo: return "Redo";
    default: return nullptr;
  }
}

// Fills a triangle from y = 4 to 18, centred on the square's middle at 11. The tip is at x1 when
// pointing right and at x0 otherwise: (1, 11, false) puts the tip at x = 1 and the upright side at
// x = 11.
void triangle(CGContext& c, double x0, double x1, bool right) {
  c.beginPath();
  c.moveToPoint(right ? x0 : x1, 4);
  c.addLineToPoint(right ? x1 : x0, 11);
  c.addLineToPoint(right ? x0 : x1, 18);
  c.closePath();
  c.fillPath();
}

// Line drawings on a 22-point square, black on clear; shown as templates.
void drawGlyph(CGContext& c, UIBarButtonSystemItem item) {
  c.setFillColor({0, 0, 0, 1});
  c.setStrokeColor({0, 0, 0, 1});
  c.setLineWidth(1.8);
  c.setLineCap(kCGLineCapRound);
  c.setLineJoin(kCGLineJoinRound);
  switch (item) {
    case UIBarButtonSystemItemAdd:
      c.fillRect(CGRectMake(10, 2, 2, 18));
      c.fillRect(CGRectMake(2, 10, 18, 2));
      break;
    case UIBarButtonSystemItemStop:
      c.beginPath();
      c.moveToPoint(4, 4); c.addLineToPoint(18, 18);
      c.moveToPoint(18, 4); c.addLineToPoint(4, 18);
      c.strokePath();
      break;
    case UIBarButtonSystemItemAction:
      c.beginPath();
      c.moveToPoint(8, 8); c.addLineToPoint(4, 8); c.addLineToPoint(4, 20); c.addLineToPoint(18, 20);
      c.addLineToPoint(18, 8); c.addLineToPoint(14, 8);
      c.moveToPoint(11, 14); c.addLineToPoint(11, 2);
      c.moveToPoint(7, 6); c.addLineToPoint(11, 2); c.addLineToPoint(15, 6);
      c.strokePath();
      break;
    case UIBarButtonSystemItemSearch:
      c.strokeEllipseInRect(CGRectMake(3, 3, 11, 11));
      c.beginPath();
      c.moveToPoint(12.5, 12.5); c.addLineToPoint(19, 19);
      c.strokePath();
      break;
    case UIBarButtonSystemItemCompose:
      c.beginPath();
      c.moveToPoint(10, 4); c.addLineToPoint(3, 4); c.addLineToPoint(3, 19); c.addLineToPoint(18, 19); c.addLineToPoint(18, 12);
      c.moveToPoint(8, 14); c.addLineToPoint(9, 10.5); c.addLineToPoint(17, 2.5); c.addLineToPoint(19.5, 5);
      c.addLineToPoint(11.5, 13); c.closePath();
      c.strokePath();
      break;
    case UIBarButtonSystemItemReply:
      c.beginPath();
      c.moveToPoint(9, 5); c.addLineToPoint(3, 11); c.addLineToPoint(9, 17);
      c.moveToPoint(3, 11); c.addLineToPoint(13, 11);
      c.addCurveToPoint(17, 11, 19, 13, 19, 18);
      c.strokePath();
      break;
    case UIBarButtonSystemItemRefresh:
      c.beginPath();
      for (int i = 0; i <= 24; ++i) {
        // The arc is 24 short segments of 11.25 degrees, from -60 to 210 degrees. The quarter turn
        // left open lies at small y, where the arrowhead is filled in below.
        double a = -M_PI / 3 + i * (3 * M_PI / 2) / 24;
        double x = 11 + 7.5 * std::cos(a), y = 12 + 7.5 * std::sin(a);
        if (i == 0) c.moveToPoint(x, y);
        else c.addLineToPoint(x, y);
      }
      c.strokePath();
      c.beginPath();
      c.moveToPoint(11, 1.5); c.addLineToPoint(15.5, 4.5); c.addLineToPoint(11, 7.5); c.closePath();
      c.fillPath();
      break;
    case UIBarButtonSystemItemTrash:
      c.beginPath();
      c.moveToPoint(3, 5); c.addLineToPoint(19, 5);
      c.moveToPoint(8, 5); c.addLineToPoint(8, 2.5); c.addLineToPoint(14, 2.5); c.addLineToPoint(14, 5);
      c.moveToPoint(5, 5); c.addLineToPoint(6, 20); c.addLineToPoint(16, 20); c.addLineToPoint(17, 5);
      c.moveToPoint(9, 9); c.addLineToPoint(9, 16);
      c.moveToPoint(13, 9); c.addLineToPoint(13, 16);
      c.strokePath();
      break;
    case UIBarButtonSystemItemCamera:
      c.beginPath();
      c.moveToPoint(2, 7); c.addLineToPoint(7, 7); c.addLineToPoint(8.5, 4.5); c.addLineToPoint(13.5, 4.5);
      c.addLineToPoint(15, 7); c.addLineToPoint(20, 7); c.addLineToPoint(20, 18); c.addLineToPoint(2, 18); c.closePath();
      c.strokePath();
      c.strokeEllipseInRect(CGRectMake(7.5, 8.5, 7, 7));
      break;
    case UIBarButtonSystemItemBookmarks:
    case UIBarButtonSystemItemOrganize:
      c.beginPath();
      c.moveToPoint(5, 2.5); c.addLineToPoint(17, 2.5); c.addLineToPoint(17, 19.5);
      c.addLineToPoint(11, 14.5); c.addLineToPoint(5, 19.5); c.closePath();
      c.strokePath();
      break;
    case UIBarButtonSystemItemPlay:
      triangle(c, 5, 18, true);
      break;
    case UIBarButtonSystemItemPause:
      c.fillRect(CGRectMake(5, 4, 4, 14));
      c.fillRect(CGRectMake(13, 4, 4, 14));
      break;
    case UIBarButtonSystemItemRewind:
      triangle(c, 1, 11, false);
      triangle(c, 10, 20, false);
      break;
    case UIBarButtonSystemItemFastForward:
      triangle(c, 2, 12, true);
      triangle(c, 11, 21, true);
      break;
    default:
      break;
  }
}

}  // namespace

// Text items and spaces return null before a context is opened; view() then falls through to the
// title or the empty space.
Ref<UIImage> UIBarButtonSystemItemImage(UIBarButtonSystemItem item) {
  if (systemTitle(item) || item == UIBarButtonSystemItemFlexibleSpace || item == UIBarButtonSystemItemFixedSpace) {
    return nullptr;
  }
  // Not opaque, so undrawn parts stay clear, which a template needs because only its alpha counts.
  // Scale 0 takes the screen's own scale. The image has to be fetched before the context is ended,
  // and each begin needs its end.
  UIGraphicsBeginImageContextWithOptions({kGlyphSide, kGlyphSide}, false, 0);
  drawGlyph(*UIGraphicsGetCurrentContext(), item);
  Ref<UIImage> image = UIGraphicsGetImageFromCurrentImageContext();
  UIGraphicsEndImageContext();
  return image ? image->imageWithRenderingMode(UIImageRenderingModeAlwaysTemplate) : nullptr;
}

// The factories write the fields directly rather than through the setters: a new item has no
// cached view to drop and no handler to call.
Ref<UIBarButtonItem> UIBarButtonItem::itemWithTitle(const std::string& title, UIBarButtonItemStyle style, Action action) {
  auto item = std::make_shared<UIBarButtonItem>();
  item->title_ = title;
  item->style_ = style;
  item->action_ = std::move(action);
  return item;
}

Ref<UIBarButtonItem> UIBarButtonItem::itemWithImage(const Ref<UIImage>& image, UIBarButtonItemStyle style, Action action) {
  auto item = std::make_shared<UIBarButtonItem>();
  item->image_ = image;
  item->style_ = style;
  item->action_ = std::move(action);
  return item;
}

// Text items end up with a title and no image, drawn items with an image and an empty title, and
// spaces with neither. view() depends on this, as it prefers the image whenever there is one. Done
// and Save get the bold title through their style.
Ref<UIBarButtonItem> UIBarButtonItem::itemWithBarButtonSystemItem(UIBarButtonSystemItem system, Action action) {
  auto item = std::make_shared<UIBarButtonItem>();
  item->systemItem_ = system;
  if (const char* title = systemTitle(system)) item->title_ = title;
  item->image_ = UIBarButtonSystemItemImage(system);
  if (system == UIBarButtonSystemItemDone || system == UIBarButtonSystemItemSave) item->style_ = UIBarButtonItemStyleDone;
  item->action_ = std::move(action);
  return item;
}

Ref<UIBarButtonItem> UIBarButtonItem::itemWithCustomView(const Ref<UIView>& view) {
  auto item = std::make_shared<UIBarButtonItem>();
  item->customView_ = view;
  return item;
}

bool UIBarButtonItem::isSpace() const {
  return systemItem_ == UIBarButtonSystemItemFlexibleSpace || systemItem_ == UIBarButtonSystemItemFixedSpace;
}

void UIBarButtonItem::setTitle(std::string title) {
  title_ = std::move(title);
  didChange();
}
void UIBarButtonItem::setImage(Ref<UIImage> image) {
  image_ = std::move(image);
  didChange();
}
void UIBarButtonItem::setStyle(UIBarButtonItemStyle style) {
  style_ = style;
  didChange();
}
void UIBarButtonItem::setCustomView(Ref<UIView> view) {
  customView_ = std::move(view);
  didChange();
}
void UIBarButtonItem::setWidth(double width) {
  width_ = width;
  didChange();
}
// Changes the button in place, so it is not rebuilt. A custom view is returned by view() without
// being stored in view_, so its own enabled state is left alone.
void UIBarButtonItem::setEnabled(bool enabled) {
  enabled_ = enabled;
  if (auto* button = dynamic_cast<UIButton*>(view_.get())) button->setEnabled(enabled);
  if (changed_) changed_();
}
// Only the view already made is recoloured; the change handler is not called. A view made later
// picks the tint up in view().
void UIBarButtonItem::setTintColor(Ref<UIColor> color) {
  tint_ = std::move(color);
  if (view_) view_->setTintColor(tint_);
}

// The old view is dropped before the handler runs, because a handler that calls view() at once
// would otherwise get the stale one back.
void UIBarButtonItem::didChange() {
  if (view_ && view_ != customView_) view_ = nullptr;
  if (changed_) changed_();
}

bool UIBarButtonItem::sendAction() {
  if (!enabled_ || !action_) return false;
  // The action may release the last outside reference to this item, which it also receives as its
  // argument; this one keeps the item alive until the action returns.
  Ref<UIBarButtonItem> keep = selfAs<UIBarButtonItem>();
  Action action = action_;  // the action may replace itself
  action(*this);
  return true;
}

// A custom view wins over everything else, then the cached view; only after that is a space or a
// button built. Repeated calls return the same view until didChange() drops it.
Ref<UIView> UIBarButtonItem::view() {
  if (customView_) return customView_;
  if (view_) return view_;
  if (isSpace()) {
    view_ = UIView::create(CGRectMake(0, 0, width_, kGlyphSide));
    return view_;
  }
  Ref<UIButton> button = UIButton::buttonWithType(UIButtonTypeSystem);
  if (image_) {
    button->setImage(image_, UIControlStateNormal);
  } else {
    button->setTitle(title_, UIControlStateNormal);
    button->titleLabel()->setFont(style_ == UIBarButtonItemStyleDone ? UIFont::boldSystemFontOfSize(kTitleFontSize)
                                                                     : UIFont::systemFontOfSize(kTitleFontSize));
  }
  button->setTitleColor(UIColor::colorWithWhite(0.6, 1), UIControlStateDisabled);
  button->setEnabled(enabled_);
  if (tint_) button->setTintColor(tint_);
  // UIButton::sizeThatFits() ignores the size passed in and gives the natural size, so title, font
  // and image must be set by now. A positive width_ replaces the measured width, but 30 remains
  // the minimum: content 18.4 wide gives 30, content 52.3 gives 53, and a width_ of 20 still gives
  // 30.
  CGSize size = button->sizeThatFits({1e6, 44});
  // Room to tap, as wide as the content or a finger, whichever is more.
  button->setFrame(CGRectMake(0, 0, std::max(width_ > 0 ? width_ : std::ceil(size.width), 30.0), 44));
  // The item owns the button through view_, and the button keeps this closure. A strong reference
  // here would close a cycle and neither would be freed; with a weak one, a tap after the item is
  // gone does nothing.
  Weak<UIBarButtonItem> weak = weakSelfAs<UIBarButtonItem>();
  button->addTarget(button, "sendAction", UIControlEventTouchUpInside, [weak](UIResponder&, NSObject*, UIEvent*) {
    if (Ref<UIBarButtonItem> item = weak.lock()) item->sendAction();
  });
  view_ = button;
  return view_;
}
