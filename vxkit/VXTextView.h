#pragma once

#include "platform/uikit/UIScrollView.h"
#include "vxkit/VXLabel.h"

// A scroll view that shows one engine-typeset label without a line limit, as
// wide as the view less its content inset and as high as its text.
class VXTextView : public UIScrollView {
 public:
  static Ref<VXTextView> create(CGRect frame = CGRectZero);
  explicit VXTextView(CGRect frame = CGRectZero);

  const Ref<NSAttributedString>& attributedText() const { return label_->attributedText(); }
  void setAttributedText(const Ref<NSAttributedString>& text);
  UIEdgeInsets textInset() const { return label_->textInset(); }
  void setTextInset(UIEdgeInsets inset);
  void setContentInset(UIEdgeInsets inset);
  void setFrame(CGRect frame) override;
  std::string className() const override { return "VXTextView"; }

  const Ref<VXLabel>& label() const { return label_; }

  // --- Plain text (no shadow, default line breaking).
  const VXTextConvenienceState& convenience() const { return convenience_; }
  std::optional<std::string> text() const { return label_->text(); }
  void setText(const std::optional<std::string>& text);
  void setFont(Ref<NSObject> font);
  void setTextColor(Ref<NSObject> color);
  void setTextAlignment(NSTextAlignment alignment);

 protected:
  // For subclasses that host a label of their own class; create() of the
  // subclass then calls installLabel().
  VXTextView(CGRect frame, Ref<VXLabel> label);
  void installLabel();
  // Sizes the label to the text at the view's width less the content inset.
  void layoutLabel();

 private:
  void rebuildAttributedText() { setText(text()); }

  Ref<VXLabel> label_;
  VXTextConvenienceState convenience_;
};
