/*
 * Measures and draws a label's text through a framesetter that is built on demand and dropped when
 * the text or its attributes change. Setters put a new string in attributedText_ instead of
 * editing the old one, and most then call textChanged to forget the solved width and ask for a new
 * size and a redraw. Since layoutRect is what builds the framesetter, it has to run before
 * framesetter_ is used, as frameForSize and usedSize both do.
 */
#include "platform/uikit/UILabel.h"

#include <cmath>

#include "platform/uikit/UIGraphics.h"

namespace {

UILabelHooks& labelHooks() {
  static UILabelHooks installed;
  return installed;
}

bool& labelHooksInstalled() {
  static bool installed = false;
  return installed;
}

}  // namespace

// A later call drops its hooks and returns false, even when the first call installed an empty
// function.
bool UILabel::installHooks(UILabelHooks installed) {
  if (labelHooksInstalled()) return false;
  labelHooksInstalled() = true;
  labelHooks() = std::move(installed);
  return true;
}

UILabel::UILabel(CGRect frame)
    : UIView(frame),
      attributedText_(std::make_shared<NSAttributedString>()),
      font_(UIFont::systemFontOfSize(UIFont::labelFontSize())),
      textColor_(UIColor::blackColor()) {
  setOpaque(false);
  setUserInteractionEnabled(false);
  setContentMode(UIViewContentModeRedraw);
}

void UILabel::textChanged() {
  framesetter_ = nullptr;
  // New text may want another width: measure unwrapped until the next pass solves it.
  solvedWidth_ = 0;
  invalidateIntrinsicContentSize();
  setNeedsDisplay();
}

// The style at index 0 is the base for the whole text, so its other settings spread to every
// paragraph and replace the styles of later ones. It is copied first because other strings may
// share the same style object.
void UILabel::applyLabelAttributes() {
  auto text = std::make_shared<NSMutableAttributedString>(*attributedText_);
  const NSRange all{0, text->length()};
  auto own = text->attributeAtIndexAs<NSParagraphStyle>(NSParagraphStyleAttributeName, 0);
  auto style = own ? own->mutableCopy() : std::make_shared<NSParagraphStyle>();
  style->alignment = alignment_;
  style->lineBreakMode = lineBreakMode_;
  text->addAttribute(NSParagraphStyleAttributeName, style, all);
  attributedText_ = text;
}

void UILabel::setText(const std::string& text) {
  auto style = std::make_shared<NSParagraphStyle>();
  style->alignment = alignment_;
  style->lineBreakMode = lineBreakMode_;
  attributedText_ = NSAttributedString::create(
      text, {{NSFontAttributeName, font_}, {NSForegroundColorAttributeName, textColor_}, {NSParagraphStyleAttributeName, style}});
  textChanged();
}

void UILabel::setAttributedText(const Ref<NSAttributedString>& text) {
  // The hook runs before the null check below, so it has to cope with a null text.
  if (labelHooks().willSetAttributedText) labelHooks().willSetAttributedText(*this, text);
  auto copy = text ? std::make_shared<NSMutableAttributedString>(*text) : std::make_shared<NSMutableAttributedString>();
  if (text) {
    // Runs without a font or colour take the label's.
    std::vector<NSRange> withoutFont, withoutColor;
    // The ranges are gathered first and filled in afterwards, because adding attributes would
    // change the runs while they are being enumerated.
    copy->enumerateAttributesInRange({0, copy->length()}, [&](const NSAttributes& attributes, NSRange range, bool&) {
      if (!attributes.count(NSFontAttributeName)) withoutFont.push_back(range);
      if (!attributes.count(NSForegroundColorAttributeName)) withoutColor.push_back(range);
    });
    for (NSRange range : withoutFont) copy->addAttribute(NSFontAttributeName, font_, range);
    for (NSRange range : withoutColor) copy->addAttribute(NSForegroundColorAttributeName, textColor_, range);
    // The label adopts the alignment and line-break mode of the first paragraph style, so a later
    // setText keeps them. Text without a style at its start leaves the label's own values alone.
    if (auto style = copy->attributeAtIndexAs<NSParagraphStyle>(NSParagraphStyleAttributeName, 0)) {
      alignment_ = style->alignment;
      lineBreakMode_ = style->lineBreakMode;
    }
  }
  attributedText_ = copy;
  textChanged();
}

void UILabel::setFont(Ref<UIFont> font) {
  font_ = font ? std::move(font) : UIFont::systemFontOfSize(UIFont::labelFontSize());
  auto text = std::make_shared<NSMutableAttributedString>(*attributedText_);
  text->addAttribute(NSFontAttributeName, font_, {0, text->length()});
  attributedText_ = text;
  textChanged();
}

void UILabel::setTextColor(Ref<UIColor> color) {
  textColor_ = color ? std::move(color) : UIColor::blackColor();
  auto text = std::make_shared<NSMutableAttributedString>(*attributedText_);
  text->addAttribute(NSForegroundColorAttributeName, textColor_, {0, text->length()});
  attributedText_ = text;
  // A colour does not alter the text's measurements, so the intrinsic size and solved width stay
  // valid and textChanged is not needed. The framesetter was built from the old colour and still
  // has to go.
  framesetter_ = nullptr;
  setNeedsDisplay();
}

void UILabel::setTextAlignment(NSTextAlignment alignment) {
  alignment_ = alignment;
  applyLabelAttributes();
  textChanged();
}

void UILabel::setLineBreakMode(NSLineBreakMode mode) {
  lineBreakMode_ = mode;
  applyLabelAttributes();
  textChanged();
}

void UILabel::setNumberOfLines(int64_t lines) {
  // A negative count becomes 0, which means unlimited lines.
  numberOfLines_ = std::max<int64_t>(lines, 0);
  textChanged();
}

void UILabel::setPreferredMaxLayoutWidth(double width) {
  if (width == preferredMaxLayoutWidth_) return;
  preferredMaxLayoutWidth_ = width;
  // The text is the same, so the framesetter stays. Clearing the solved width means that a label
  // set back to no preferred width measures unwrapped until the next layout pass.
  solvedWidth_ = 0;
  invalidateIntrinsicContentSize();
}

// A width or height that is zero, negative or not finite counts as unlimited. The truncation test
// relies on the order of the enum, where the truncating modes come after the wrapping and clipping
// ones.
CGRect UILabel::layoutRect(CGSize size, int64_t lines, CTFrameOptions& options) const {
  if (!framesetter_) framesetter_ = CTFramesetter::createWithAttributedString(*attributedText_);
  options.maximumNumberOfLines = lines;
  options.truncatesLastLine = lineBreakMode_ >= NSLineBreakByTruncatingHead;
  // One line is set unwrapped, and cut only when truncating.
  double width = size.width > 0 && std::isfinite(size.width) ? size.width : INFINITY;
  if (lines == 1 && !options.truncatesLastLine) width = INFINITY;
  const double height = size.height > 0 && std::isfinite(size.height) ? size.height : INFINITY;
  return CGRectMake(0, 0, width, height);
}

Ref<CTFrame> UILabel::frameForSize(CGSize size, int64_t lines) const {
  CTFrameOptions options;
  const CGRect rect = layoutRect(size, lines, options);
  Ref<CTFrame> frame = framesetter_->createFrame({0, 0}, rect, options);
  if (!frame->lines().empty() || !std::isfinite(rect.size.height) || attributedText_->length() == 0) return frame;
  // A label lower than its first line still shows that line, centred and cut
  // by its bounds.
  options.maximumNumberOfLines = 1;
  return framesetter_->createFrame({0, 0}, CGRectMake(0, 0, rect.size.width, INFINITY), options);
}

CGSize UILabel::usedSize(double width, int64_t lines) const {
  CTFrameOptions options;
  const CGRect rect = layoutRect({width, INFINITY}, lines, options);
  // Measuring keeps no lines, which a long text with unlimited lines could not afford.
  return framesetter_->suggestFrameSizeWithConstraints({0, 0}, rect.size, nullptr, options);
}

CGRect UILabel::textRectForBounds(CGRect bounds, int64_t lines) const {
  if (attributedText_->length() == 0) return {bounds.origin, CGSizeZero};
  // A first line taller than the bounds is still laid out, so the result is cut to them: a
  // 20-point line in bounds 12 high gives a height of 12. The rectangle keeps the bounds' origin,
  // although drawTextInRect centres the lines vertically.
  const CGSize used = frameForSize(bounds.size, lines)->usedSize();
  return {bounds.origin, {std::min(ceilToScreenPixel(used.width), bounds.size.width), std::min(ceilToScreenPixel(used.height), bounds.size.height)}};
}

bool UILabel::wrapsAtSolvedWidth() const {
  return numberOfLines_ != 1 && !(preferredMaxLayoutWidth_ > 0) && attributedText_->length() > 0;
}

bool UILabel::remeasureAtSolvedWidth(double width) {
  if (!wrapsAtSolvedWidth() || !(width > 0) || width == solvedWidth_) return false;
  const CGSize before = intrinsicContentSize();
  solvedWidth_ = width;
  if (CGSizeEqualToSize(intrinsicContentSize(), before)) return false;
  invalidateIntrinsicContentSize();
  return true;
}

CGSize UILabel::intrinsicContentSize() const {
  if (attributedText_->length() == 0) return CGSizeZero;
  double width = INFINITY;
  // A preferred width wins over the solved one, and a one-line label uses neither.
  if (numberOfLines_ != 1 && preferredMaxLayoutWidth_ > 0) width = preferredMaxLayoutWidth_;
  else if (wrapsAtSolvedWidth() && solvedWidth_ > 0) width = solvedWidth_;
  const CGSize used = usedSize(width, numberOfLines_);
  return {ceilToScreenPixel(used.width), ceilToScreenPixel(used.height)};
}

CGSize UILabel::sizeThatFits(CGSize size) const {
  if (attributedText_->length() == 0) return CGSizeZero;
  // Only the width limits the result; the given height is ignored, and a width of 0 measures the
  // text unwrapped.
  const CGSize used = usedSize(size.width, numberOfLines_);
  return {ceilToScreenPixel(used.width), ceilToScreenPixel(used.height)};
}

void UILabel::drawTextInRect(CGRect rect) {
  CGContext* context = UIGraphicsGetCurrentContext();
  if (context == nullptr || attributedText_->length() == 0 || CGRectIsEmpty(rect)) return;
  Ref<CTFrame> frame = frameForSize(rect.size, numberOfLines_);
  // The block of lines sits in the middle of the rectangle.
  const double top = rect.origin.y + std::max(0.0, (rect.size.height - frame->usedSize().height) / 2);
  context->saveGState();
  // The clip is the label's bounds, not the rectangle, so text may spill out of a padded rectangle
  // but not out of the label. It is set before the translation because bounds are in the label's
  // own coordinates.
  context->clipToRect(bounds());
  context->translateCTM(rect.origin.x, top);
  frame->draw(*context);
  context->restoreGState();
}

void UILabel::drawRect(CGRect) { drawTextInRect(bounds()); }
