#pragma once

#include <string>

#include "platform/uikit/CTFramesetter.h"
#include "platform/uikit/UITextInputView.h"

class UITextField;

inline constexpr const char* UITextFieldTextDidBeginEditingNotification = "UITextFieldTextDidBeginEditingNotification";
inline constexpr const char* UITextFieldTextDidChangeNotification = "UITextFieldTextDidChangeNotification";
inline constexpr const char* UITextFieldTextDidEndEditingNotification = "UITextFieldTextDidEndEditingNotification";

// Told about and asked before the field's editing; every answer defaults to yes.
class UITextFieldDelegate {
 public:
  virtual ~UITextFieldDelegate() = default;
  virtual bool textFieldShouldBeginEditing(UITextField&) { return true; }
  virtual void textFieldDidBeginEditing(UITextField&) {}
  virtual bool textFieldShouldEndEditing(UITextField&) { return true; }
  virtual void textFieldDidEndEditing(UITextField&) {}
  // `range` in UTF-16 units of the current text.
  virtual bool shouldChangeCharactersInRange(UITextField&, NSRange /*range*/, const std::string& /*replacement*/) {
    return true;
  }
  virtual bool textFieldShouldClear(UITextField&) { return true; }
  virtual bool textFieldShouldReturn(UITextField&) { return true; }
};

enum UITextFieldViewMode : int64_t {
  UITextFieldViewModeNever = 0,
  UITextFieldViewModeWhileEditing = 1,
  UITextFieldViewModeUnlessEditing = 2,
  UITextFieldViewModeAlways = 3,
};

enum UIKeyboardType : int64_t {
  UIKeyboardTypeDefault = 0,
  UIKeyboardTypeASCIICapable = 1,
  UIKeyboardTypePhonePad = 5,
  UIKeyboardTypeEmailAddress = 7,
};

enum UITextAutocapitalizationType : int64_t {
  UITextAutocapitalizationTypeNone = 0,
  UITextAutocapitalizationTypeWords = 1,
  UITextAutocapitalizationTypeSentences = 2,
};

enum UITextAutocorrectionType : int64_t {
  UITextAutocorrectionTypeDefault = 0,
  UITextAutocorrectionTypeNo = 1,
  UITextAutocorrectionTypeYes = 2,
};

enum UIKeyboardAppearance : int64_t {
  UIKeyboardAppearanceDefault = 0,
  UIKeyboardAppearanceDark = 1,
  UIKeyboardAppearanceLight = 2,
};

enum UIReturnKeyType : int64_t {
  UIReturnKeyDefault = 0,
  UIReturnKeyNext = 4,
  UIReturnKeySearch = 6,
  UIReturnKeyDone = 9,
};

// One line of editable text with a placeholder and an optional right view.
class UITextField : public UITextInputView<UIControl> {
 public:
  static Ref<UITextField> create(CGRect frame = CGRectZero) { return std::make_shared<UITextField>(frame); }
  explicit UITextField(CGRect frame = CGRectZero);

  const std::string& placeholder() const { return placeholder_; }
  void setPlaceholder(const std::string& placeholder);
  // Replaces the placeholder's look; nullptr returns to the grey plain one.
  const Ref<NSAttributedString>& attributedPlaceholder() const { return attributedPlaceholder_; }
  void setAttributedPlaceholder(Ref<NSAttributedString> placeholder);
  bool isSecureTextEntry() const { return secure_; }
  void setSecureTextEntry(bool secure);
  UIKeyboardType keyboardType() const { return keyboardType_; }
  void setKeyboardType(UIKeyboardType type) { keyboardType_ = type; }
  UIReturnKeyType returnKeyType() const { return returnKeyType_; }
  void setReturnKeyType(UIReturnKeyType type) { returnKeyType_ = type; }
  // The keyboard's other traits; only the return key's enabling acts here.
  UITextAutocapitalizationType autocapitalizationType() const { return autocapitalizationType_; }
  void setAutocapitalizationType(UITextAutocapitalizationType type) { autocapitalizationType_ = type; }
  UITextAutocorrectionType autocorrectionType() const { return autocorrectionType_; }
  void setAutocorrectionType(UITextAutocorrectionType type) { autocorrectionType_ = type; }
  UITextAutocorrectionType spellCheckingType() const { return spellCheckingType_; }
  void setSpellCheckingType(UITextAutocorrectionType type) { spellCheckingType_ = type; }
  UIKeyboardAppearance keyboardAppearance() const { return keyboardAppearance_; }
  void setKeyboardAppearance(UIKeyboardAppearance appearance) { keyboardAppearance_ = appearance; }
  // With it, the return key does nothing while the field is empty.
  bool enablesReturnKeyAutomatically() const { return enablesReturnKeyAutomatically_; }
  void setEnablesReturnKeyAutomatically(bool enables) { enablesReturnKeyAutomatically_ = enables; }
  Ref<UITextFieldDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const Ref<UITextFieldDelegate>& delegate) { delegate_ = delegate; }
  // A view at the field's left edge (an icon), kept clear of the text.
  const Ref<UIView>& leftView() const { return leftView_; }
  void setLeftView(Ref<UIView> view);
  UITextFieldViewMode leftViewMode() const { return leftViewMode_; }
  void setLeftViewMode(UITextFieldViewMode mode);
  const Ref<UIView>& rightView() const { return rightView_; }
  void setRightView(Ref<UIView> view);
  UITextFieldViewMode rightViewMode() const { return rightViewMode_; }
  void setRightViewMode(UITextFieldViewMode mode);

  // Layout hooks, overridden by fields that pad or move their parts.
  virtual CGRect textRectForBounds(CGRect bounds) const;
  virtual CGRect editingRectForBounds(CGRect bounds) const;
  virtual CGRect placeholderRectForBounds(CGRect bounds) const;
  virtual CGRect leftViewRectForBounds(CGRect bounds) const;
  virtual CGRect rightViewRectForBounds(CGRect bounds) const;
  // The caret before the UTF-16 position, in the field's coordinates.
  virtual CGRect caretRectForPosition(uint64_t position) const;

  CGSize intrinsicContentSize() const override;
  void layoutSubviews() override;
  void drawRect(CGRect rect) override;
  void endTrackingWithTouch(UITouch* touch, UIEvent* event) override;
  std::string className() const override { return "UITextField"; }

 protected:
  bool shouldBeginEditing() override;
  void didBeginEditing() override;
  bool shouldEndEditing() override;
  void didEndEditing() override;
  bool shouldChangeText(NSRange range, const std::string& replacement) override;
  void didChangeText() override;
  bool acceptsNewline() override;

 private:
  bool showsRightView() const;
  bool showsLeftView() const;
  bool shows(const Ref<UIView>& view, UITextFieldViewMode mode) const;
  void placeSideView(const Ref<UIView>& view, bool shown, CGRect frame);
  // What is drawn: the text, or a bullet per character when secure.
  NSAttributedString shownText() const;
  // The placeholder as drawn: its own attributes, or the font in grey.
  NSAttributedString placeholderText() const;
  // The x the text is moved by so that the caret stays inside while editing.
  double scrollOffset(const CTLine& line, CGRect rect) const;

  std::string placeholder_;
  Ref<NSAttributedString> attributedPlaceholder_;
  bool secure_ = false;
  UIKeyboardType keyboardType_ = UIKeyboardTypeDefault;
  UIReturnKeyType returnKeyType_ = UIReturnKeyDefault;
  UITextAutocapitalizationType autocapitalizationType_ = UITextAutocapitalizationTypeSentences;
  UITextAutocorrectionType autocorrectionType_ = UITextAutocorrectionTypeDefault;
  UITextAutocorrectionType spellCheckingType_ = UITextAutocorrectionTypeDefault;
  UIKeyboardAppearance keyboardAppearance_ = UIKeyboardAppearanceDefault;
  bool enablesReturnKeyAutomatically_ = false;
  Weak<UITextFieldDelegate> delegate_;
  Ref<UIView> leftView_;
  UITextFieldViewMode leftViewMode_ = UITextFieldViewModeNever;
  Ref<UIView> rightView_;
  UITextFieldViewMode rightViewMode_ = UITextFieldViewModeNever;
};
