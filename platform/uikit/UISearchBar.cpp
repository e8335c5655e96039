/*
 * Builds a bar that wraps a text field, an icon, a backdrop image view and a Cancel button, and
 * relays the field's editing to the bar's delegate. The field holds a plain pointer back to the
 * bar and asks it for the delegate at each step: a "should" question goes to the delegate before
 * the base class, a "did" notice after it. The constructor makes the parts, but they join the view
 * tree in installSubviews, which create calls once the bar is owned by a shared pointer. The
 * background image is shared state: while one is set, neither the bar nor the field paints its own
 * backdrop.
 */
#include "platform/uikit/UISearchBar.h"

#include <algorithm>

#include "platform/uikit/CTFramesetter.h"
#include "platform/uikit/MainThreadGuard.h"
#include "platform/uikit/UIControlDrawing.h"
#include "platform/uikit/UIGraphics.h"
#include "platform/uikit/UIScreen.h"

using namespace uicontrol_drawing;

namespace {

constexpr double kIconSize = 14;
constexpr double kIconInset = 8;
// Where text starts: 8 + 14 + 6 = 28 points from the field's left edge, which clears the drawn
// icon by 6.
constexpr double kTextInset = kIconInset + kIconSize + 6;

// The magnifier: a ring and a handle, drawn once as a template image.
Ref<UIImage> magnifierImage() {
  // The static runs the drawing on the first call alone, so the screen scale read then holds for
  // later calls too.
  static Ref<UIImage> image = [] {
    UIGraphicsBeginImageContextWithOptions({kIconSize, kIconSize}, false, UIScreen::mainScreen()->scale());
    CGContext* context = UIGraphicsGetCurrentContext();
    context->setStrokeColor({0, 0, 0, 1});
    context->setLineWidth(1.6);
    context->strokeEllipseInRect({{1, 1}, {9, 9}});
    context->setLineCap(kCGLineCapRound);
    context->beginPath();
    // The ring has its centre at 5.5 and radius 4.5, so its lower right edge lies near 5.5 + 4.5 ×
    // 0.707 = 8.7. The handle starts just there, and its round cap ends at 12.8 + 0.8 = 13.6,
    // inside the 14 point canvas.
    context->moveToPoint(8.8, 8.8);
    context->addLineToPoint(12.8, 12.8);
    context->strokePath();
    Ref<UIImage> drawn = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    // Template mode keeps only the shape, so the black ink gives way to the image view's tint
    // colour.
    return drawn->imageWithRenderingMode(UIImageRenderingModeAlwaysTemplate);
  }();
  return image;
}

}  // namespace

// --- The field ---

CGRect UISearchBarTextField::leftViewRectForBounds(CGRect bounds) const {
  return CGRectOffset(UITextField::leftViewRectForBounds(bounds), kIconInset, 0);
}

CGRect UISearchBarTextField::textRectForBounds(CGRect bounds) const {
  CGRect r = UITextField::textRectForBounds(bounds);
  // Tops up the base class's inset instead of adding to it. If the base rect starts at 24, the
  // shift is 4 and the width loses 4, which leaves the right edge in place; a base rect already at
  // 28 or beyond is untouched.
  double shift = std::max(0.0, bounds.origin.x + kTextInset - r.origin.x);
  r.origin.x += shift;
  r.size.width = std::max(0.0, r.size.width - shift);
  return r;
}

void UISearchBarTextField::drawRect(CGRect rect) {
  CGContext* context = UIGraphicsGetCurrentContext();
  // Painted before the base class draws, so that the white does not cover what the base puts
  // there.
  if (context && !bar_->backgroundImage()) fillRoundedRect(*context, bounds(), 6, {1, 1, 1, 1});
  UITextField::drawRect(rect);
}

bool UISearchBarTextField::shouldBeginEditing() {
  UISearchBarDelegate* d = bar_->delegate();
  // No delegate counts as consent. A refusal ends the expression, so the base class is then not
  // asked at all.
  return (!d || d->searchBarShouldBeginEditing(*bar_)) && UITextField::shouldBeginEditing();
}

void UISearchBarTextField::didBeginEditing() {
  UITextField::didBeginEditing();
  if (UISearchBarDelegate* d = bar_->delegate()) d->searchBarTextDidBeginEditing(*bar_);
}

bool UISearchBarTextField::shouldEndEditing() {
  UISearchBarDelegate* d = bar_->delegate();
  return (!d || d->searchBarShouldEndEditing(*bar_)) && UITextField::shouldEndEditing();
}

void UISearchBarTextField::didEndEditing() {
  UITextField::didEndEditing();
  if (UISearchBarDelegate* d = bar_->delegate()) d->searchBarTextDidEndEditing(*bar_);
}

bool UISearchBarTextField::shouldChangeText(NSRange range, const std::string& replacement) {
  UISearchBarDelegate* d = bar_->delegate();
  return (!d || d->shouldChangeTextInRange(*bar_, range, replacement)) && UITextField::shouldChangeText(range, replacement);
}

void UISearchBarTextField::didChangeText() {
  UITextField::didChangeText();
  // The text is read after the base class has handled the change.
  if (UISearchBarDelegate* d = bar_->delegate()) d->textDidChange(*bar_, text());
}

bool UISearchBarTextField::acceptsNewline() {
  if (UISearchBarDelegate* d = bar_->delegate()) d->searchBarSearchButtonClicked(*bar_);
  return UITextField::acceptsNewline();
}

// --- The bar ---

Ref<UISearchBar> UISearchBar::create(CGRect frame) {
  auto bar = std::make_shared<UISearchBar>(frame);
  // Cannot move into the constructor: installSubviews takes references to the bar through selfAs,
  // which needs the shared pointer that make_shared has just set up.
  bar->installSubviews();
  return bar;
}

// A frame without a positive height keeps its origin and width and gets the standard height, so
// the default CGRectZero becomes 0 × 44.
UISearchBar::UISearchBar(CGRect frame) : UIView(frame.size.height > 0 ? frame : CGRect{frame.origin, {frame.size.width, kHeight}}) {
  field_ = std::make_shared<UISearchBarTextField>(this);
  field_->setFont(UIFont::systemFontOfSize(14));
  field_->setPlaceholder("Search");
  field_->setOpaque(false);
  field_->setReturnKeyType(UIReturnKeySearch);
  icon_ = std::make_shared<UIImageView>(CGRectMake(0, 0, kIconSize, kIconSize));
  icon_->setImage(magnifierImage());
  icon_->setUserInteractionEnabled(false);
  icon_->setTintColor(UIColor::colorWithWhite(0.56, 1));
  field_->setLeftView(icon_);
  field_->setLeftViewMode(UITextFieldViewModeAlways);
  background_ = std::make_shared<UIImageView>();
  background_->setUserInteractionEnabled(false);
  background_->setHidden(true);
  cancel_ = UIButton::buttonWithType(UIButtonTypeSystem);
  cancel_->setTitle("Cancel", UIControlStateNormal);
  cancel_->setHidden(true);
}

void UISearchBar::installSubviews() {
  // A second call must do nothing, or the button would get its action twice. The backdrop is added
  // first so that it lies behind the field and the button.
  if (field_->superview().get() == this) return;
  addSubview(background_);
  addSubview(field_);
  addSubview(cancel_);
  // The bar owns the button, so a strong reference captured in the button's action would keep the
  // bar alive through itself.
  Weak<UISearchBar> weak = selfAs<UISearchBar>();
  cancel_->addTarget(selfAs<UISearchBar>(), "cancel", UIControlEventTouchUpInside, [weak](UIResponder&, NSObject*, UIEvent*) {
    if (Ref<UISearchBar> self = weak.lock()) self->cancelTapped();
  });
  setNeedsLayout();
}

void UISearchBar::cancelTapped() {
  if (UISearchBarDelegate* d = delegate()) d->searchBarCancelButtonClicked(*this);
}

void UISearchBar::setShowsCancelButton(bool shows, bool /*animated*/) {
  requireMainThread("UISearchBar::setShowsCancelButton");
  if (shows == showsCancel_) return;
  showsCancel_ = shows;
  cancel_->setHidden(!shows);
  // Showing or hiding the button changes the width left for the field.
  setNeedsLayout();
}

Ref<UIColor> UISearchBar::barTintColor() const {
  static Ref<UIColor> gray = UIColor::colorWithRed(0.79, 0.79, 0.81, 1);
  return barTint_ ? barTint_ : gray;
}

void UISearchBar::setBarTintColor(Ref<UIColor> color) {
  requireMainThread("UISearchBar::setBarTintColor");
  noteAppearancePropertySet("barTintColor");
  barTint_ = std::move(color);
  setNeedsDisplay();
}

Ref<UIImage> UISearchBar::imageForSearchBarIcon(UISearchBarIcon icon, uint64_t) const {
  // Null also while the drawn magnifier is showing, since only an image given to setImage is kept
  // here.
  return icon == UISearchBarIconSearch ? searchImage_ : nullptr;
}

void UISearchBar::setImage(Ref<UIImage> image, UISearchBarIcon icon, uint64_t state) {
  requireMainThread("UISearchBar::setImage");
  // Other icons and states are dropped before anything is noted or stored.
  if (icon != UISearchBarIconSearch || state != UIControlStateNormal) return;
  noteAppearancePropertySet("searchIcon");
  searchImage_ = std::move(image);
  icon_->setImage(searchImage_ ? searchImage_ : magnifierImage());
  // A given icon keeps its own size; the drawn magnifier has its own.
  if (searchImage_) icon_->sizeToFit();
  else icon_->setFrame(CGRectMake(0, 0, kIconSize, kIconSize));
  field_->setNeedsLayout();
  setNeedsLayout();
}

void UISearchBar::setBackgroundImage(Ref<UIImage> image) {
  requireMainThread("UISearchBar::setBackgroundImage");
  noteAppearancePropertySet("backgroundImage");
  backgroundImage_ = std::move(image);
  background_->setImage(backgroundImage_);
  background_->setHidden(!backgroundImage_);
  // The field decides in its own drawRect whether to paint the white backdrop, so it has to redraw
  // along with the bar.
  field_->setNeedsDisplay();
  setNeedsDisplay();
}

// Only the button needs this: the icon has a fixed tint of its own, and the bar fills with
// barTintColor.
void UISearchBar::tintColorDidChange() { cancel_->setNeedsDisplay(); }

void UISearchBar::layoutSubviews() {
  CGRect b = bounds();
  // Works inward from the right edge. With bounds of 320 × 44 and a button 50 wide, right starts
  // at 312, the button sits at x 262, and right drops to 254; the field then runs from 8 to 254,
  // 246 wide, at y 8. Without the button it is 304 wide.
  double right = b.size.width - kMargin;
  if (showsCancel_) {
    cancel_->sizeToFit();
    CGSize size = cancel_->bounds().size;
    cancel_->setFrame({{right - size.width, (b.size.height - size.height) / 2}, size});
    right -= size.width + kMargin;
  }
  background_->setFrame(b);
  field_->setFrame({{kMargin, (b.size.height - kFieldHeight) / 2}, {std::max(0.0, right - kMargin), kFieldHeight}});
}

void UISearchBar::drawRect(CGRect) {
  CGContext* context = UIGraphicsGetCurrentContext();
  if (!context || backgroundImage_) return;
  CGRect b = bounds();
  context->setFillColor(barTintColor()->CGColor());
  context->fillRect(b);
  context->setFillColor({0, 0, 0, 0.15});
  // A half-point line along the inside of the bottom edge; in a 44 point bar it covers 43.5 to 44.
  context->fillRect({{b.origin.x, b.origin.y + b.size.height - 0.5}, {b.size.width, 0.5}});
}
