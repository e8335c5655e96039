/*
 * Holds UTF-16 text with a selection and edits it while the view is first responder. Typed input
 * passes the gates in insertText or deleteBackward, then ends in replaceSelection, which changes
 * the text, moves the insertion point and calls didChangeText. becomeFirstResponder opens editing
 * and resignFirstResponder or leaving the window closes it, with UIKeyboard told along the way.
 * The selection must stay inside the text, because replaceSelection uses it unchecked.
 */
#include "platform/uikit/UITextInputView.h"

#include "platform/uikit/UIKeyboard.h"

// Base is a template parameter, so inherited members need `this->` to be found.
template <class Base>
UITextInputView<Base>::UITextInputView(CGRect frame)
    : Base(frame), font_(UIFont::systemFontOfSize(UIFont::labelFontSize())), textColor_(UIColor::blackColor()) {
  this->setContentMode(UIViewContentModeRedraw);
}

template <class Base>
void UITextInputView<Base>::setText(const std::string& text) {
  // Replacing the text could leave the old selection past the end, so both change together.
  // didChangeText is not called here.
  text_ = utf8ToUtf16Lossy(text);
  selection_ = {text_.size(), 0};
  this->invalidateIntrinsicContentSize();
  this->setNeedsLayout();
  this->setNeedsDisplay();
}

template <class Base>
void UITextInputView<Base>::setFont(Ref<UIFont> font) {
  // Null falls back to the system font, so font_ can be dereferenced for measuring.
  font_ = font ? std::move(font) : UIFont::systemFontOfSize(UIFont::labelFontSize());
  this->invalidateIntrinsicContentSize();
  this->setNeedsLayout();
  this->setNeedsDisplay();
}

template <class Base>
void UITextInputView<Base>::setTextColor(Ref<UIColor> color) {
  textColor_ = color ? std::move(color) : UIColor::blackColor();
  this->setNeedsDisplay();
}

template <class Base>
void UITextInputView<Base>::setTextAlignment(NSTextAlignment alignment) {
  alignment_ = alignment;
  this->setNeedsDisplay();
}

template <class Base>
void UITextInputView<Base>::setSelectedRange(NSRange range) {
  // With 5 units of text, {3, 10} becomes {3, 2} and {9, 4} becomes {5, 0}. Clamping the location
  // first keeps the subtraction from wrapping below zero.
  const uint64_t location = std::min<uint64_t>(range.location, text_.size());
  selection_ = {location, std::min<uint64_t>(range.length, text_.size() - location)};
}

template <class Base>
void UITextInputView<Base>::setEditable(bool editable) {
  editable_ = editable;
  if (!editable && this->isFirstResponder()) this->resignFirstResponder();
}

template <class Base>
bool UITextInputView<Base>::canBecomeFirstResponder() const { return editable_ && this->window() != nullptr; }

template <class Base>
bool UITextInputView<Base>::becomeFirstResponder() {
  if (this->isFirstResponder()) return true;
  if (!this->canBecomeFirstResponder() || !this->shouldBeginEditing()) return false;
  {
    // The keyboard stays up when focus moves from one input to another.
    UIKeyboard::HandOver handOver;
    if (!Base::becomeFirstResponder()) return false;
    // Set before didBeginEditing, so a hook that inserts text is not turned away by insertText.
    editing_ = true;
  }
  this->didBeginEditing();
  this->setNeedsDisplay();
  return true;
}

template <class Base>
bool UITextInputView<Base>::resignFirstResponder() {
  if (!this->isFirstResponder()) return true;
  if (!this->shouldEndEditing() || !this->canResignFirstResponder()) return false;
  UIKeyboard::inputWillResign();
  if (!Base::resignFirstResponder()) return false;
  // Cleared before didEndEditing, so text inserted from that hook is ignored.
  editing_ = false;
  this->didEndEditing();
  this->setNeedsDisplay();
  UIKeyboard::update();
  return true;
}

template <class Base>
void UITextInputView<Base>::willMoveToWindow(UIWindow* window) {
  if (window == nullptr && this->isFirstResponder()) {
    // Asking the delegate makes no sense when the view is going: it resigns regardless.
    editing_ = false;
    UIKeyboard::inputWillResign();
    Base::resignFirstResponder();
    this->didEndEditing();
    UIKeyboard::update();
  }
  Base::willMoveToWindow(window);
}

template <class Base>
void UITextInputView<Base>::replaceSelection(std::u16string_view replacement) {
  // std::u16string::replace throws if the location is past the end.
  text_.replace(selection_.location, selection_.length, replacement);
  // Replacing {2, 3} with 4 units leaves the insertion point at 6.
  selection_ = {selection_.location + replacement.size(), 0};
  this->invalidateIntrinsicContentSize();
  this->setNeedsLayout();
  this->setNeedsDisplay();
  this->didChangeText();
}

template <class Base>
void UITextInputView<Base>::insertText(const std::string& text) {
  if (!editing_) return;
  if (text == "\n" && !this->acceptsNewline()) return;
  if (!this->shouldChangeText(selection_, text)) return;
  replaceSelection(utf8ToUtf16Lossy(text));
}

template <class Base>
void UITextInputView<Base>::deleteBackward() {
  if (!editing_) return;
  // With an insertion point at 3 after "a" and a surrogate pair, start goes from 2 to 1 and the
  // range is {1, 2}. At 0 there is nothing to delete and the subclass is not asked.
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
  if (!this->shouldChangeText(range, "")) return;
  // The selection moves only once the change is allowed; a refusal leaves it as it was.
  selection_ = range;
  replaceSelection(u"");
}

template <class Base>
NSAttributedString UITextInputView<Base>::styledText(const std::u16string& text, NSLineBreakMode mode) const {
  auto style = std::make_shared<NSParagraphStyle>();
  style->alignment = alignment_;
  style->lineBreakMode = mode;
  return NSAttributedString(
      text, {{NSFontAttributeName, font_}, {NSForegroundColorAttributeName, textColor_}, {NSParagraphStyleAttributeName, style}});
}

// The member definitions live in this file, so a further Base needs its own instantiation here to
// link.
template class UITextInputView<UIControl>;
template class UITextInputView<UIScrollView>;
