/*
 * Draws and lays out a single line of editable text, with its caret, placeholder and side views,
 * and turns editing events into delegate calls, control events and notifications. The rect methods
 * divide the bounds between text and side views, and drawing, caret placement and layout all start
 * from them. shownText supplies the string that is measured and drawn, so masking never touches
 * the stored text. Whether the field is editing affects the side views, the scroll offset and the
 * caret, so beginning and ending an edit both request layout.
 */
#include "platform/uikit/UITextField.h"

#include <cmath>

#include "platform/foundation/NSNotificationCenter.h"
#include "platform/uikit/UIGraphics.h"

namespace {

constexpr char16_t kBullet = 0x2022;

void post(const char* name, UITextField& field) {
  NSNotificationCenter::defaultCenter()->postNotificationName(name, field.selfAs<UITextField>());
}

}  // namespace

UITextField::UITextField(CGRect frame) : UITextInputView(frame) {}

// Dropping the attributed version makes placeholderText fall back to the field's font in grey.
void UITextField::setPlaceholder(const std::string& placeholder) {
  placeholder_ = placeholder;
  attributedPlaceholder_ = nullptr;
  setNeedsDisplay();
}

void UITextField::setAttributedPlaceholder(Ref<NSAttributedString> placeholder) {
  attributedPlaceholder_ = std::move(placeholder);
  // The plain string mirrors the attributed one because drawRect tests placeholder_ to see whether
  // there is anything to draw.
  placeholder_ = attributedPlaceholder_ ? attributedPlaceholder_->string() : "";
  setNeedsDisplay();
}

void UITextField::setSecureTextEntry(bool secure) {
  secure_ = secure;
  setNeedsDisplay();
}

// Only the old view is detached here; the new one is attached by placeSideView at the next layout,
// if its mode shows it.
void UITextField::setRightView(Ref<UIView> view) {
  if (rightView_) rightView_->removeFromSuperview();
  rightView_ = std::move(view);
  setNeedsLayout();
}

void UITextField::setRightViewMode(UITextFieldViewMode mode) {
  rightViewMode_ = mode;
  setNeedsLayout();
}

void UITextField::setLeftView(Ref<UIView> view) {
  if (leftView_) leftView_->removeFromSuperview();
  leftView_ = std::move(view);
  setNeedsLayout();
}

void UITextField::setLeftViewMode(UITextFieldViewMode mode) {
  leftViewMode_ = mode;
  setNeedsLayout();
}

bool UITextField::shows(const Ref<UIView>& view, UITextFieldViewMode mode) const {
  if (!view) return false;
  switch (mode) {
    case UITextFieldViewModeAlways: return true;
    case UITextFieldViewModeWhileEditing: return isEditing();
    case UITextFieldViewModeUnlessEditing: return !isEditing();
    default: return false;
  }
}

bool UITextField::showsRightView() const { return shows(rightView_, rightViewMode_); }

bool UITextField::showsLeftView() const { return shows(leftView_, leftViewMode_); }

// Keeps the view's own size and centres it vertically at a whole offset: a view 20 high in bounds
// 44 high starts 12 down.
CGRect UITextField::leftViewRectForBounds(CGRect bounds) const {
  if (!leftView_) return CGRectZero;
  const CGSize size = leftView_->frame().size;
  return CGRectMake(bounds.origin.x, bounds.origin.y + std::round((bounds.size.height - size.height) / 2), size.width,
                    size.height);
}

CGRect UITextField::rightViewRectForBounds(CGRect bounds) const {
  if (!rightView_) return CGRectZero;
  const CGSize size = rightView_->frame().size;
  return CGRectMake(CGRectGetMaxX(bounds) - size.width, bounds.origin.y + std::round((bounds.size.height - size.height) / 2),
                    size.width, size.height);
}

// The right view is taken off first, then the left one, whose edge is capped at what remains so
// that the width cannot go below zero. With bounds 200 wide, a right view of 20 and a left view of
// 30, the width goes 200, 180, 150 and the text starts at 30.
CGRect UITextField::textRectForBounds(CGRect bounds) const {
  CGRect text = bounds;
  if (showsRightView()) text.size.width = std::max(0.0, rightViewRectForBounds(bounds).origin.x - text.origin.x);
  if (showsLeftView()) {
    double left = std::min(CGRectGetMaxX(leftViewRectForBounds(bounds)), CGRectGetMaxX(text));
    text.size.width -= left - text.origin.x;
    text.origin.x = left;
  }
  return text;
}

CGRect UITextField::editingRectForBounds(CGRect bounds) const { return textRectForBounds(bounds); }

CGRect UITextField::placeholderRectForBounds(CGRect bounds) const { return textRectForBounds(bounds); }

NSAttributedString UITextField::shownText() const {
  if (!secure_) return styledText(utf16Text(), NSLineBreakByClipping);
  // One bullet per character, a surrogate pair being one.
  std::u16string bullets;
  const std::u16string& text = utf16Text();
  // nextCodePoint advances i by one or two units, so the loop has no step of its own.
  for (size_t i = 0; i < text.size();) {
    nextCodePoint(text, i);
    bullets.push_back(kBullet);
  }
  return styledText(bullets, NSLineBreakByClipping);
}

NSAttributedString UITextField::placeholderText() const {
  if (attributedPlaceholder_) return *attributedPlaceholder_;
  return NSAttributedString(placeholder_,
                            {{NSFontAttributeName, font()}, {NSForegroundColorAttributeName, UIColor::colorWithWhite(0.7, 1)}});
}

// Zero or negative: text 250 wide in a rectangle of 200 gives -50, which puts its end at the right
// edge. Outside editing the offset is 0, so the start of long text shows.
double UITextField::scrollOffset(const CTLine& line, CGRect rect) const {
  if (!isEditing()) return 0;
  const double width = line.typographicBounds(nullptr, nullptr, nullptr);
  if (width <= rect.size.width) return 0;
  // The end of long text shows while typing at the end.
  return rect.size.width - width;
}

CGRect UITextField::caretRectForPosition(uint64_t position) const {
  const CGRect rect = isEditing() ? editingRectForBounds(bounds()) : textRectForBounds(bounds());
  const NSAttributedString shown = shownText();
  const Ref<CTLine> line = CTLine::createWithAttributedString(shown);
  // A position past the end is treated as the end of the text.
  uint64_t index = std::min<uint64_t>(position, utf16Text().size());
  if (secure_) {
    // Positions in the text map to bullets one code point at a time.
    uint64_t bullets = 0;
    // Counts the code points before the position. For a letter followed by a surrogate pair,
    // position 3 becomes bullet index 2, and since a bullet is one UTF-16 unit, that count is also
    // an index into the shown line.
    for (size_t i = 0; i < index;) {
      nextCodePoint(utf16Text(), i);
      ++bullets;
    }
    index = bullets;
  }
  const double height = font()->lineHeight();
  const double x = rect.origin.x + scrollOffset(*line, rect) + line->offsetForStringIndex(index);
  return CGRectMake(x, rect.origin.y + std::round((rect.size.height - height) / 2), 2, std::ceil(height));
}

CGSize UITextField::intrinsicContentSize() const {
  const NSAttributedString shown = hasText() ? shownText() : placeholderText();
  double width = CTLine::createWithAttributedString(shown)->typographicBounds(nullptr, nullptr, nullptr);
  // Side views count by mode, not by whether they show right now, so their share of the width
  // stays the same when editing starts or ends. Their height is not considered.
  if (rightView_ && rightViewMode_ != UITextFieldViewModeNever) width += rightView_->frame().size.width;
  if (leftView_ && leftViewMode_ != UITextFieldViewModeNever) width += leftView_->frame().size.width;
  return {ceilToScreenPixel(width), ceilToScreenPixel(font()->lineHeight())};
}

void UITextField::layoutSubviews() {
  placeSideView(leftView_, showsLeftView(), leftViewRectForBounds(bounds()));
  placeSideView(rightView_, showsRightView(), rightViewRectForBounds(bounds()));
}

// A view that should not show is taken out of the tree rather than hidden. The superview check
// avoids adding it again on each layout.
void UITextField::placeSideView(const Ref<UIView>& view, bool shown, CGRect frame) {
  if (!view) return;
  if (shown) {
    view->setFrame(frame);
    if (view->superview().get() != this) addSubview(view);
  } else {
    view->removeFromSuperview();
  }
}

void UITextField::drawRect(CGRect) {
  CGContext* context = UIGraphicsGetCurrentContext();
  if (context == nullptr) return;
  const bool placeholder = !hasText();
  CGRect rect = placeholder ? placeholderRectForBounds(bounds())
                            : (isEditing() ? editingRectForBounds(bounds()) : textRectForBounds(bounds()));
  NSAttributedString shown = shownText();
  if (placeholder) {
    if (placeholder_.empty()) return;
    shown = placeholderText();
  }
  Ref<CTLine> line = CTLine::createWithAttributedString(shown);
  // Both values feed the baseline: in a rectangle 44 high, an ascent of 15 and a descent of 5
  // leave 12 above the line and put the baseline at 27.
  double ascent = 0, descent = 0;
  const double width = line->typographicBounds(&ascent, &descent, nullptr);
  // A long placeholder is cut at its end, while long text keeps its full line and is shifted and
  // clipped.
  if (placeholder && width > rect.size.width) line = line->truncatedLine(rect.size.width, kCTLineTruncationEnd);
  double x = rect.origin.x + (placeholder ? 0 : scrollOffset(*line, rect));
  // Alignment applies only when there is room to spare: text 120 wide in 200 moves by 40 when
  // centred and by 80 when right-aligned. width is the measure from before truncation, so a
  // shortened placeholder stays at the left.
  if (width < rect.size.width) {
    if (textAlignment() == NSTextAlignmentCenter) x += (rect.size.width - width) / 2;
    if (textAlignment() == NSTextAlignmentRight) x += rect.size.width - width;
  }
  // The line is centred on the rectangle's middle.
  const double baseline = rect.origin.y + (rect.size.height - ascent - descent) / 2 + ascent;
  // The clip is limited to the text. The caret is filled after the restore, because at the end of
  // scrolled text it stands at the rectangle's right edge and would be cut off.
  context->saveGState();
  context->clipToRect(rect);
  line->draw(*context, {x, baseline});
  context->restoreGState();
  if (isEditing()) {
    context->setFillColor(tintColor()->CGColor());
    context->fillRect(caretRectForPosition(selectedRange().location));
  }
}

// Without a delegate the answer is yes. The local reference keeps the delegate alive for the
// length of the call.
bool UITextField::shouldBeginEditing() {
  Ref<UITextFieldDelegate> d = delegate();
  return !d || d->textFieldShouldBeginEditing(*this);
}

void UITextField::didBeginEditing() {
  // Side views shown only while editing, or only outside it, have to be placed anew. The delegate
  // hears first, then the control's targets, then the notification's observers.
  setNeedsLayout();
  if (Ref<UITextFieldDelegate> d = delegate()) d->textFieldDidBeginEditing(*this);
  sendActionsForControlEvents(UIControlEventEditingDidBegin);
  post(UITextFieldTextDidBeginEditingNotification, *this);
}

bool UITextField::shouldEndEditing() {
  Ref<UITextFieldDelegate> d = delegate();
  return !d || d->textFieldShouldEndEditing(*this);
}

void UITextField::didEndEditing() {
  setNeedsLayout();
  if (Ref<UITextFieldDelegate> d = delegate()) d->textFieldDidEndEditing(*this);
  sendActionsForControlEvents(UIControlEventEditingDidEnd);
  post(UITextFieldTextDidEndEditingNotification, *this);
}

bool UITextField::shouldChangeText(NSRange range, const std::string& replacement) {
  Ref<UITextFieldDelegate> d = delegate();
  return !d || d->shouldChangeCharactersInRange(*this, range, replacement);
}

void UITextField::didChangeText() {
  sendActionsForControlEvents(UIControlEventEditingChanged);
  post(UITextFieldTextDidChangeNotification, *this);
}

bool UITextField::acceptsNewline() {
  // Return asks the delegate and never enters the text of one line.
  if (enablesReturnKeyAutomatically_ && !hasText()) return false;
  Ref<UITextFieldDelegate> d = delegate();
  if (d && !d->textFieldShouldReturn(*this)) return false;
  sendActionsForControlEvents(UIControlEventEditingDidEndOnExit);
  // Return ends editing only if some target is registered for this event; otherwise the field
  // keeps focus. The result is false on each path, so the newline is refused either way.
  if (allControlEvents() & UIControlEventEditingDidEndOnExit) resignFirstResponder();
  return false;
}

void UITextField::endTrackingWithTouch(UITouch* touch, UIEvent* event) {
  // The base class finishes its own tracking before focus can change. A touch lifted outside the
  // field, or while it is already editing, does not ask for focus.
  UITextInputView::endTrackingWithTouch(touch, event);
  // A tap on the field starts editing.
  if (touch && !isEditing() && pointInside(touch->locationInView(this), event)) becomeFirstResponder();
}
