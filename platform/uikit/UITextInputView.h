#pragma once

#include <string>

#include "platform/foundation/NSAttributedString.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIControl.h"
#include "platform/uikit/UIScrollView.h"

// What the keyboard types into.
class UITextInput {
 public:
  virtual ~UITextInput() = default;
  virtual bool isEditable() const = 0;
  virtual void insertText(const std::string& text) = 0;
  virtual void deleteBackward() = 0;
};

// What text fields and text views share: editable text in UTF-16 units with
// an insertion point, editing as first responder with the keyboard up, and
// typing through insertText and deleteBackward. Subclasses answer the
// editing questions through their delegates. Fields are controls and text
// views scroll, so the view class they stand on is a parameter; both are
// instantiated once, in the source file.
template <class Base>
class UITextInputView : public Base, public UITextInput {
 public:
  explicit UITextInputView(CGRect frame = CGRectZero);

  std::string text() const { return utf16ToUtf8(text_); }
  // Puts the insertion point at the end; no delegate is asked.
  virtual void setText(const std::string& text);
  const std::u16string& utf16Text() const { return text_; }
  const Ref<UIFont>& font() const { return font_; }
  void setFont(Ref<UIFont> font);
  const Ref<UIColor>& textColor() const { return textColor_; }
  void setTextColor(Ref<UIColor> color);
  NSTextAlignment textAlignment() const { return alignment_; }
  void setTextAlignment(NSTextAlignment alignment);
  // The selection; an empty range is the insertion point. Clamped to the text.
  NSRange selectedRange() const { return selection_; }
  void setSelectedRange(NSRange range);

  bool isEditable() const override { return editable_; }
  void setEditable(bool editable);
  bool isEditing() const { return editing_; }

  // Typing: replaces the selection when the subclass allows the change.
  void insertText(const std::string& text) override;
  // Deletes the selection, or the character (a whole surrogate pair) before the insertion point.
  void deleteBackward() override;
  bool hasText() const { return !text_.empty(); }

  bool canBecomeFirstResponder() const override;
  bool becomeFirstResponder() override;
  bool resignFirstResponder() override;
  // Leaving the window ends editing.
  void willMoveToWindow(UIWindow* window) override;

 protected:
  // Editing questions and news; the defaults allow everything.
  virtual bool shouldBeginEditing() { return true; }
  virtual void didBeginEditing() {}
  virtual bool shouldEndEditing() { return true; }
  virtual void didEndEditing() {}
  virtual bool shouldChangeText(NSRange /*range*/, const std::string& /*replacement*/) { return true; }
  virtual void didChangeText() {}
  // A newline typed in a field; true lets it into the text.
  virtual bool acceptsNewline() { return true; }

  // The text with the view's font, colour and alignment.
  NSAttributedString styledText(const std::u16string& text, NSLineBreakMode mode) const;

 private:
  void replaceSelection(std::u16string_view replacement);

  std::u16string text_;
  NSRange selection_{0, 0};
  Ref<UIFont> font_;
  Ref<UIColor> textColor_;
  NSTextAlignment alignment_ = NSTextAlignmentNatural;
  bool editable_ = true;
  bool editing_ = false;
};

extern template class UITextInputView<UIControl>;
extern template class UITextInputView<UIScrollView>;
