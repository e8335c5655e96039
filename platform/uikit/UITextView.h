#pragma once

#include <string>

#include "platform/uikit/CTFramesetter.h"
#include "platform/uikit/UIGeometry.h"
#include "platform/uikit/UITextInputView.h"

class UITextView;

inline constexpr const char* UITextViewTextDidBeginEditingNotification = "UITextViewTextDidBeginEditingNotification";
inline constexpr const char* UITextViewTextDidChangeNotification = "UITextViewTextDidChangeNotification";
inline constexpr const char* UITextViewTextDidEndEditingNotification = "UITextViewTextDidEndEditingNotification";

// Told about and asked before the view's editing; every answer defaults to yes.
class UITextViewDelegate {
 public:
  virtual ~UITextViewDelegate() = default;
  virtual bool textViewShouldBeginEditing(UITextView&) { return true; }
  virtual void textViewDidBeginEditing(UITextView&) {}
  virtual bool textViewShouldEndEditing(UITextView&) { return true; }
  virtual void textViewDidEndEditing(UITextView&) {}
  // `range` in UTF-16 units of the current text.
  virtual bool shouldChangeTextInRange(UITextView&, NSRange /*range*/, const std::string& /*replacement*/) { return true; }
  virtual void textViewDidChange(UITextView&) {}
};

// Editable text in many lines, wrapped at the view's width inside its insets.
// The text is the scroll view's content: typing keeps the caret in sight.
class UITextView : public UITextInputView<UIScrollView> {
 public:
  static Ref<UITextView> create(CGRect frame = CGRectZero) { return std::make_shared<UITextView>(frame); }
  explicit UITextView(CGRect frame = CGRectZero);

  Ref<UITextViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const Ref<UITextViewDelegate>& delegate) { delegate_ = delegate; }
  UIEdgeInsets textContainerInset() const { return inset_; }
  void setTextContainerInset(UIEdgeInsets inset);

  // The caret before the UTF-16 position, in the view's coordinates.
  virtual CGRect caretRectForPosition(uint64_t position) const;
  // The height the text needs at the given width, insets included.
  CGSize sizeThatFits(CGSize size) const override;
  void drawRect(CGRect rect) override;
  void layoutSubviews() override;
  std::string className() const override { return "UITextView"; }

 protected:
  bool shouldBeginEditing() override;
  void didBeginEditing() override;
  bool shouldEndEditing() override;
  void didEndEditing() override;
  bool shouldChangeText(NSRange range, const std::string& replacement) override;
  void didChangeText() override;
  void contentOffsetDidChange() override { setNeedsDisplay(); }

 private:
  Ref<CTFrame> frameForWidth(double width) const;
  void updateContentSize();

  Weak<UITextViewDelegate> delegate_;
  UIEdgeInsets inset_{8, 0, 8, 0};
};
