#pragma once

#include <functional>
#include <string>

#include "platform/foundation/NSAttributedString.h"
#include "platform/uikit/CTFramesetter.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIView.h"

class UILabel;

// The kit's replacement for a method exchange on labels, installed once at start-up.
struct UILabelHooks {
  // Runs at the start of every setAttributedText, with the text as given.
  std::function<void(UILabel& label, const Ref<NSAttributedString>& text)> willSetAttributedText;
};

// Read-only text in one or more lines. The label's font, colour, alignment and
// line-break mode apply to the whole text; attributed text keeps its own runs.
// Sizes round up to the screen's pixels.
class UILabel : public UIView {
 public:
  static Ref<UILabel> create(CGRect frame = CGRectZero) { return std::make_shared<UILabel>(frame); }
  explicit UILabel(CGRect frame = CGRectZero);

  // Installs the hooks; only the first call counts. Returns whether it did.
  static bool installHooks(UILabelHooks hooks);

  std::string text() const { return attributedText_->string(); }
  void setText(const std::string& text);
  const Ref<NSAttributedString>& attributedText() const { return attributedText_; }
  // nullptr clears the text.
  virtual void setAttributedText(const Ref<NSAttributedString>& text);

  const Ref<UIFont>& font() const { return font_; }
  void setFont(Ref<UIFont> font);
  const Ref<UIColor>& textColor() const { return textColor_; }
  void setTextColor(Ref<UIColor> color);
  NSTextAlignment textAlignment() const { return alignment_; }
  void setTextAlignment(NSTextAlignment alignment);
  NSLineBreakMode lineBreakMode() const { return lineBreakMode_; }
  void setLineBreakMode(NSLineBreakMode mode);
  // 0: as many lines as the text needs.
  int64_t numberOfLines() const { return numberOfLines_; }
  void setNumberOfLines(int64_t lines);
  // The width a multi-line label wraps at when asked for its intrinsic size.
  double preferredMaxLayoutWidth() const { return preferredMaxLayoutWidth_; }
  void setPreferredMaxLayoutWidth(double width);

  // The rectangle the text takes inside `bounds`, at most `numberOfLines` lines.
  virtual CGRect textRectForBounds(CGRect bounds, int64_t numberOfLines) const;
  // Draws the text in `rect`, centred vertically; overridden to move or pad it.
  virtual void drawTextInRect(CGRect rect);

  // Without a preferred width, a label of several lines wraps at the width the
  // layout pass gives it, and the pass solves again with the new height.
  CGSize intrinsicContentSize() const override;
  bool remeasureAtSolvedWidth(double width) override;
  CGSize sizeThatFits(CGSize size) const override;
  void drawRect(CGRect rect) override;
  std::string className() const override { return "UILabel"; }

 private:
  // The text with the label's properties applied over the whole of it.
  void applyLabelAttributes();
  void textChanged();
  // The rectangle and options the text is set with within `size`.
  CGRect layoutRect(CGSize size, int64_t lines, CTFrameOptions& options) const;
  Ref<CTFrame> frameForSize(CGSize size, int64_t lines) const;
  // The size of frameForSize's frame for an infinite height, without setting it.
  CGSize usedSize(double width, int64_t lines) const;
  bool wrapsAtSolvedWidth() const;

  Ref<NSAttributedString> attributedText_;
  Ref<UIFont> font_;
  Ref<UIColor> textColor_;
  NSTextAlignment alignment_ = NSTextAlignmentNatural;
  NSLineBreakMode lineBreakMode_ = NSLineBreakByTruncatingTail;
  int64_t numberOfLines_ = 1;
  double preferredMaxLayoutWidth_ = 0;
  // The width the last layout pass solved, once it wrapped the text; 0 before.
  double solvedWidth_ = 0;
  mutable Ref<CTFramesetter> framesetter_;
};
