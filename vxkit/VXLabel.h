#pragma once

#include <optional>
#include <string>

#include "platform/foundation/NSAttributedString.h"
#include "platform/uikit/UIGeometry.h"
#include "platform/uikit/UIView.h"
#include "vxkit/VXCALayer.h"
#include "vxkit/VXLayoutEngine.h"

// The plain-text settings from which a label or text view builds its
// attributed text; each change builds it again from the current text.
struct VXTextConvenienceState {
  Ref<NSObject> font;       // a font the bridge accepts
  Ref<NSObject> textColor;  // UIColor
  NSTextAlignment textAlignment = NSTextAlignmentLeft;
  NSLineBreakMode lineBreakMode = NSLineBreakByTruncatingTail;
  Ref<UIColor> shadowColor;
  double shadowRadius = 0;
  CGSize shadowOffset = {0, 1};
};

// A view whose text is typeset by the engine: its attributed text is bridged
// into an entity and laid out as one unpaginated page of at most
// numberOfLines lines inside the bounds less the inset (2 points more at the
// top, 1 more at the bottom), and its VXCALayer renders that page. Main thread.
class VXLabel : public UIView {
 public:
  static Ref<VXLabel> create(CGRect frame = CGRectZero) { return std::make_shared<VXLabel>(frame); }
  explicit VXLabel(CGRect frame = CGRectZero);

  const Ref<NSAttributedString>& attributedText() const { return attributedText_; }
  // The same object again does nothing; otherwise a copy is kept (an
  // immutable string is its own copy) and the text is laid out anew.
  void setAttributedText(const Ref<NSAttributedString>& text);
  // 1 for a new label; 0 means no limit.
  uint64_t numberOfLines() const { return numberOfLines_; }
  void setNumberOfLines(uint64_t lines);
  UIEdgeInsets textInset() const { return textInset_; }
  void setTextInset(UIEdgeInsets inset);

  void layoutSubviews() override;
  // The text's page plus 2 points each way, plus the inset; zero when nothing
  // can be laid out.
  CGSize sizeThatFits(CGSize size) const override;
  void sizeToFit() override;
  std::string className() const override { return "VXLabel"; }

  VXCALayer& textLayer() const { return static_cast<VXCALayer&>(*layer()); }
  // The inset with the 2 + 1 points added.
  UIEdgeInsets effectiveTextInset() const;
  // The bounds less the effective inset; zero for zero bounds.
  CGRect textBounds() const;
  // The cached engine of the current text and text bounds (made when missing).
  Ref<VXLayoutEngine> layoutEngine();
  // An engine for the size, not cached; nullptr (logged) when it cannot be had.
  // Subclasses that typeset something else than the attributed text override it.
  virtual Ref<VXLayoutEngine> layoutEngineWithConstrainedSize(CGSize size) const;

  // --- Plain text.
  const VXTextConvenienceState& convenience() const { return convenience_; }
  // The attributed text's string (nullopt without one).
  std::optional<std::string> text() const;
  // Builds the attributed text from the text and the settings; nullopt clears it.
  void setText(const std::optional<std::string>& text);
  void setFont(Ref<NSObject> font);
  void setTextColor(Ref<NSObject> color);
  void setTextAlignment(NSTextAlignment alignment);
  void setLineBreakMode(NSLineBreakMode mode);
  void setShadowColor(Ref<UIColor> color);
  void setShadowRadius(double radius);
  void setShadowOffset(CGSize offset);

 private:
  void display();
  void updateShadow();
  void rebuildAttributedText() { setText(text()); }
  CGSize insetSize(CGSize size, double sign) const;

  Ref<NSAttributedString> attributedText_;
  uint64_t numberOfLines_ = 1;
  UIEdgeInsets textInset_;
  Ref<VXLayoutEngine> layoutEngine_;
  VXTextConvenienceState convenience_;
};

// The attributes a label (withShadowAndLineBreak) or a text view builds plain
// text with.
NSAttributes VXTextConvenienceAttributes(const VXTextConvenienceState& state, bool withShadowAndLineBreak);
