/*
 * Lays out, measures and draws wrapped text inside a scroll view, and passes editing questions and
 * news to a weakly held delegate. frameForWidth is the common source of line layout for measuring,
 * caret placement and drawing, so the three agree on where lines break. Layout passes and typed
 * changes both refresh the content size. News goes to the delegate first and then out as a
 * notification.
 */
#include "platform/uikit/UITextView.h"

#include <cmath>

#include "platform/foundation/NSNotificationCenter.h"
#include "platform/uikit/UIGraphics.h"

namespace {

void post(const char* name, UITextView& view) {
  NSNotificationCenter::defaultCenter()->postNotificationName(name, view.selfAs<UITextView>());
}

}  // namespace

UITextView::UITextView(CGRect frame) : UITextInputView(frame) {
  setClipsToBounds(true);
  setBackgroundColor(UIColor::whiteColor());
}

void UITextView::setTextContainerInset(UIEdgeInsets inset) {
  inset_ = inset;
  setNeedsDisplay();
}

// The height is unbounded so that every line is laid out, and a width smaller than the insets
// counts as 0. The frame is built anew on each call.
Ref<CTFrame> UITextView::frameForWidth(double width) const {
  return CTFramesetter::createWithAttributedString(styledText(utf16Text(), NSLineBreakByWordWrapping))
      ->createFrame({0, 0}, CGRectMake(0, 0, std::max(0.0, width - inset_.left - inset_.right), INFINITY));
}

CGSize UITextView::sizeThatFits(CGSize size) const {
  // Empty text still takes one line, leaving room for the caret: a line height of 20 with the
  // default insets gives 36.
  const CGSize used = hasText() ? frameForWidth(size.width)->usedSize() : CGSize{0, font()->lineHeight()};
  return {size.width, ceilToScreenPixel(used.height + inset_.top + inset_.bottom)};
}

CGRect UITextView::caretRectForPosition(uint64_t position) const {
  const double height = std::ceil(font()->lineHeight());
  if (!hasText()) return CGRectMake(inset_.left, inset_.top, 2, height);
  const Ref<CTFrame> frame = frameForWidth(bounds().size.width);
  const auto& lines = frame->lines();
  if (lines.empty()) return CGRectMake(inset_.left, inset_.top, 2, height);
  // Finds the last line starting at or before the position. With lines starting at 0, 10 and 22,
  // position 10 lands on the second line, and a position past the end stays on the last.
  size_t i = 0;
  while (i + 1 < lines.size() && position >= lines[i + 1]->stringRange().location) ++i;
  double ascent = 0;
  lines[i]->typographicBounds(&ascent, nullptr, nullptr);
  const CGPoint origin = frame->lineOrigins()[i];
  // The line origin is on the baseline, so taking off the ascent gives the top of the caret.
  return CGRectMake(inset_.left + origin.x + lines[i]->offsetForStringIndex(position), inset_.top + origin.y - ascent, 2,
                    height);
}

void UITextView::drawRect(CGRect) {
  CGContext* context = UIGraphicsGetCurrentContext();
  if (context == nullptr) return;
  if (hasText()) {
    context->saveGState();
    context->translateCTM(inset_.left, inset_.top);
    frameForWidth(bounds().size.width)->draw(*context);
    // Undoes the inset translation before the caret is drawn, since caretRectForPosition already
    // includes the insets.
    context->restoreGState();
  }
  if (isEditing()) {
    context->setFillColor(tintColor()->CGColor());
    context->fillRect(caretRectForPosition(selectedRange().location));
  }
}

bool UITextView::shouldBeginEditing() {
  // The local strong reference keeps the delegate alive during the call; with no delegate the
  // answer is yes.
  Ref<UITextViewDelegate> d = delegate();
  return !d || d->textViewShouldBeginEditing(*this);
}

void UITextView::didBeginEditing() {
  if (Ref<UITextViewDelegate> d = delegate()) d->textViewDidBeginEditing(*this);
  post(UITextViewTextDidBeginEditingNotification, *this);
}

bool UITextView::shouldEndEditing() {
  Ref<UITextViewDelegate> d = delegate();
  return !d || d->textViewShouldEndEditing(*this);
}

void UITextView::didEndEditing() {
  if (Ref<UITextViewDelegate> d = delegate()) d->textViewDidEndEditing(*this);
  post(UITextViewTextDidEndEditingNotification, *this);
}

bool UITextView::shouldChangeText(NSRange range, const std::string& replacement) {
  Ref<UITextViewDelegate> d = delegate();
  return !d || d->shouldChangeTextInRange(*this, range, replacement);
}

void UITextView::updateContentSize() {
  const CGSize size = bounds().size;
  setContentSize({size.width, sizeThatFits(size).height});
}

void UITextView::layoutSubviews() {
  UITextInputView::layoutSubviews();
  // setText only asks for layout, so this is where its new height reaches the scroll view.
  updateContentSize();
}

void UITextView::didChangeText() {
  // The content must have its new height before the caret on a fresh last line can be scrolled to.
  updateContentSize();
  if (isEditing()) scrollRectToVisible(caretRectForPosition(selectedRange().location), false);
  if (Ref<UITextViewDelegate> d = delegate()) d->textViewDidChange(*this);
  post(UITextViewTextDidChangeNotification, *this);
}
