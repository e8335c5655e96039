#include "platform/uikit/UITextInputView.h"

#include "platform/uikit/UIKeyboard.h"

UITextInputView::UITextInputView(CGRect frame)
    : UIView(frame), font_(UIFont::systemFontOfSize(UIFont::labelFontSize())), textColor_(UIColor::blackColor()) {
  setContentMode(UIViewContentModeRedraw);
}

void UITextInputView::setText(const std::string& text) {
  text_ = utf8ToUtf16Lossy(text);
  selection_ = {text_.size(), 0};
  invalidateIntrinsicContentSize();
  setNeedsDisplay();
}

void UITextInputView::setFont(Ref<UIFont> font) {
  font_ = font ? std::move(font) : UIFont::systemFontOfSize(UIFont::labelFontSize());
  invalidateIntrinsicContentSize();
  setNeedsDisplay();
}

void UITextInputView::setTextColor(Ref<UIColor> color) {
  textColor_ = color ? std::move(color) : UIColor::blackColor();
  setNeedsDisplay();
}

void UITextInputView::setTextAlignment(NSTextAlignment alignment) {
  alignment_ = alignment;
  setNeedsDisplay();
}

void UITextInputView::setSelectedRange(NSRange range) {
  const uint64_t location = std::min<uint64_t>(range.location, text_.size());
  selection_ = {location, std::min<uint64_t>(range.length, text_.size() - location)};
}

void UITextInputView::setEditable(bool editable) {
  editable_ = editable;
  if (!editable && isFirstResponder()) resignFirstResponder();
}

bool UITextInputView::canBecomeFirstResponder() const { return editable_ && window() != nullptr; }

bool UITextInputView::becomeFirstResponder() {
  if (isFirstResponder()) return true;
  if (!canBecomeFirstResponder() || !shouldBeginEditing()) return false;
  {
    // The keyboard stays up when focus moves from one input to another.
    UIKeyboard::HandOver handOver;
    if (!UIView::becomeFirstResponder()) return false;
    editing_ = true;
  }
  didBeginEditing();
  setNeedsDisplay();
  return true;
}

bool UITextInputView::resignFirstResponder() {
  if (!isFirstResponder()) return true;
  if (!shouldEndEditing() || !UIView::resignFirstResponder()) return false;
  editing_ = false;
  didEndEditing();
  setNeedsDisplay();
  UIKeyboard::update();
  return true;
}

void UITextInputView::willMoveToWindow(UIWindow* window) {
  if (window == nullptr && isFirstResponder()) {
    // Asking the delegate makes no sense when the view is going: it resigns regardless.
    editing_ = false;
    UIView::resignFirstResponder();
    didEndEditing();
    UIKeyboard::update();
  }
}

void UITextInputView::replaceSelection(std::u16string_view replacement) {
  text_.replace(selection_.location, selection_.length, replacement);
  selection_ = {selection_.location + replacement.size(), 0};
  invalidateIntrinsicContentSize();
  setNeedsDisplay();
  didChangeText();
}

void UITextInputView::insertText(const std::string& text) {
  if (!editing_) return;
  if (text == "\n" && !acceptsNewline()) return;
  if (!shouldChangeText(selection_, text)) return;
  replaceSelection(utf8ToUtf16Lossy(text));
}

void UITextInputView::deleteBackward() {
  if (!editing_) return;
  NSRange range = selection_;
  if (range.length == 0) {
    if (range.location == 0) return;
    // A low surrogate after a high one goes with it.
    uint64_t start = range.location - 1;
    if (start > 0 && text_[start] >= 0xDC00 && text_[start] <= 0xDFFF && text_[start - 1] >= 0xD800 &&
        text_[start - 1] <= 0xDBFF) {
      --start;
    }
    range = {start, range.location - start};
  }
  if (!shouldChangeText(range, "")) return;
  selection_ = range;
  replaceSelection(u"");
}

NSAttributedString UITextInputView::styledText(const std::u16string& text, NSLineBreakMode mode) const {
  auto style = std::make_shared<NSParagraphStyle>();
  style->alignment = alignment_;
  style->lineBreakMode = mode;
  return NSAttributedString(
      text, {{NSFontAttributeName, font_}, {NSForegroundColorAttributeName, textColor_}, {NSParagraphStyleAttributeName, style}});
}
