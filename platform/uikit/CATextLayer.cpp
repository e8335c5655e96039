/*
 * Turns a plain or attributed string into drawn text inside a layer's bounds. The setters insist
 * on the main thread, store their value and mark the layer for redrawing; drawOwnContent then asks
 * shownText for one attributed string and hands it to drawInRect. A presentation copy carries the
 * same text state, so it draws alike.
 */
#include "platform/uikit/CATextLayer.h"

#include "platform/uikit/CTFramesetter.h"
#include "platform/uikit/MainThreadGuard.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIGraphics.h"

void CATextLayer::setString(std::string string) {
  requireMainThread("CATextLayer::setString");
  string_ = std::move(string);
  setNeedsDisplay();
}

void CATextLayer::setAttributedString(Ref<NSAttributedString> string) {
  requireMainThread("CATextLayer::setAttributedString");
  attributed_ = std::move(string);
  setNeedsDisplay();
}

void CATextLayer::setFont(Ref<UIFont> font) {
  requireMainThread("CATextLayer::setFont");
  font_ = std::move(font);
  setNeedsDisplay();
}

void CATextLayer::setFontSize(double size) {
  requireMainThread("CATextLayer::setFontSize");
  // Zero, negative and NaN sizes are ignored and the last good size stays, so shownText can count
  // on a positive one.
  if (size > 0) fontSize_ = size;
  setNeedsDisplay();
}

void CATextLayer::setForegroundColor(const CGColor& color) {
  requireMainThread("CATextLayer::setForegroundColor");
  foregroundColor_ = color;
  setNeedsDisplay();
}

void CATextLayer::setAlignmentMode(std::string mode) {
  requireMainThread("CATextLayer::setAlignmentMode");
  alignmentMode_ = std::move(mode);
  setNeedsDisplay();
}

void CATextLayer::setWrapped(bool wrapped) {
  requireMainThread("CATextLayer::setWrapped");
  wrapped_ = wrapped;
  setNeedsDisplay();
}

void CATextLayer::setTruncationMode(std::string mode) {
  requireMainThread("CATextLayer::setTruncationMode");
  truncationMode_ = std::move(mode);
  setNeedsDisplay();
}

// Fields are copied directly, past the setters with their thread check and redraw mark. A new text
// field must be copied here too, or the copy would draw with its default.
Ref<CALayer> CATextLayer::makePresentationCopy() const {
  auto copy = std::make_shared<CATextLayer>();
  copyPropertiesTo(*copy);
  copy->string_ = string_;
  copy->attributed_ = attributed_;
  copy->font_ = font_;
  copy->fontSize_ = fontSize_;
  copy->foregroundColor_ = foregroundColor_;
  copy->alignmentMode_ = alignmentMode_;
  copy->wrapped_ = wrapped_;
  copy->truncationMode_ = truncationMode_;
  return copy;
}

Ref<NSAttributedString> CATextLayer::shownText() const {
  // An attributed string is returned as it is; font, colour, alignment and truncation settings
  // then have no effect.
  if (attributed_) return attributed_;
  if (string_.empty()) return nullptr;
  Ref<UIFont> font = font_ ? font_->fontWithSize(fontSize_) : UIFont::systemFontOfSize(fontSize_);
  auto paragraph = std::make_shared<NSParagraphStyle>();
  if (alignmentMode_ == kCAAlignmentLeft) paragraph->alignment = NSTextAlignmentLeft;
  else if (alignmentMode_ == kCAAlignmentRight) paragraph->alignment = NSTextAlignmentRight;
  else if (alignmentMode_ == kCAAlignmentCenter) paragraph->alignment = NSTextAlignmentCenter;
  else if (alignmentMode_ == kCAAlignmentJustified) paragraph->alignment = NSTextAlignmentJustified;
  // A truncation mode wins over clipping, which is set just for unwrapped text with no mode.
  if (truncationMode_ == kCATruncationStart) paragraph->lineBreakMode = NSLineBreakByTruncatingHead;
  else if (truncationMode_ == kCATruncationEnd) paragraph->lineBreakMode = NSLineBreakByTruncatingTail;
  else if (truncationMode_ == kCATruncationMiddle) paragraph->lineBreakMode = NSLineBreakByTruncatingMiddle;
  else if (!wrapped_) paragraph->lineBreakMode = NSLineBreakByClipping;
  return NSAttributedString::create(string_, {{NSFontAttributeName, font},
                                              {NSForegroundColorAttributeName, UIColor::colorWithCGColor(foregroundColor_)},
                                              {NSParagraphStyleAttributeName, paragraph}});
}

void CATextLayer::drawOwnContent(CGContext& context) {
  Ref<NSAttributedString> text = shownText();
  if (!text || text->length() == 0) return;
  CGRect b = bounds();
  // Without the line fragment option, drawInRect lays out a single line.
  uint64_t options = NSStringDrawingTruncatesLastVisibleLine;
  if (wrapped_) options |= NSStringDrawingUsesLineFragmentOrigin;
  context.saveGState();
  context.clipToRect(b);
  // drawInRect finds its target through UIGraphicsGetCurrentContext and draws nothing without one,
  // so the context is pushed first.
  UIGraphicsPushContext(context);
  drawInRect(*text, b, options);
  UIGraphicsPopContext();
  context.restoreGState();
}
