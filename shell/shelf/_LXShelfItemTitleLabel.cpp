/*
 * Lays out a shelf title with Core Text and draws at most two lines of it. A changed text only
 * asks for layout; layoutSubviews then rebuilds the attributed string and the frame and asks for a
 * redraw. drawnLines derives the visible lines from that frame and drawRect paints them, so the
 * picture is as fresh as the last layout.
 */
#include "shell/shelf/_LXShelfItemTitleLabel.h"

#include "platform/uikit/UIGraphics.h"
#include "reader/screen/LXReaderDeviceTable.h"
#include "ui/look/ZKUIInterface.h"

namespace {

constexpr size_t kMaximumNumberOfLines = 2;
// 3.5-inch, 4-inch, 4.7-inch, 5.5-inch phones, tablet, retina tablet.
constexpr LXReaderDeviceRow kTitleFontSize = {11, 11, 12, 12, 14, 14};

}  // namespace

Ref<_LXShelfItemTitleLabel> _LXShelfItemTitleLabel::create() { return std::make_shared<_LXShelfItemTitleLabel>(); }

_LXShelfItemTitleLabel::_LXShelfItemTitleLabel() : UIView(CGRectZero) {
  setUserInteractionEnabled(false);
  setOpaque(false);
  // Redraw mode makes a change of bounds draw the text again instead of stretching the old
  // picture.
  setContentMode(UIViewContentModeRedraw);
}

void _LXShelfItemTitleLabel::setText(std::optional<std::string> text) {
  if (text == text_) return;
  text_ = std::move(text);
  setNeedsLayout();
}

void _LXShelfItemTitleLabel::layoutSubviews() {
  UIView::layoutSubviews();
  // Dropped first, so that an empty title leaves no old frame behind for drawnLines to use.
  ctFrame_ = nullptr;
  if (!text_ || text_->empty()) {
    attributedString_ = nullptr;
    centerYOfFirstLine_ = 0;
    setNeedsDisplay();
    return;
  }
  // Lines are set at their natural spacing, which stays below the 3-point
  // maximum the design allows.
  Ref<NSParagraphStyle> style = NSParagraphStyle::defaultParagraphStyle()->mutableCopy();
  style->alignment = NSTextAlignmentLeft;
  attributedString_ = NSAttributedString::create(
      *text_, {{NSFontAttributeName, zk_systemFontOfSize(LXReaderDeviceValue(kTitleFontSize))},
               {NSForegroundColorAttributeName, zk_blackColor()},
               {NSParagraphStyleAttributeName, style}});
  ctFrame_ = CTFramesetter::createWithAttributedString(*attributedString_)->createFrame({0, 0}, bounds());
  centerYOfFirstLine_ = 0;
  if (!ctFrame_->lines().empty()) {
    double ascent = 0;
    ctFrame_->lines().front()->typographicBounds(&ascent, nullptr, nullptr);
    // The origin is the baseline with y growing downwards: a baseline at 12 with an ascent of 10
    // gives a middle of 7.
    centerYOfFirstLine_ = ctFrame_->lineOrigins().front().y - ascent / 2;
  }
  setNeedsDisplay();
}

_LXShelfItemTitleLabel::DrawnLines _LXShelfItemTitleLabel::drawnLines() const {
  DrawnLines drawn;
  if (!ctFrame_ || ctFrame_->lines().empty()) return drawn;
  const size_t count = std::min(kMaximumNumberOfLines, ctFrame_->lines().size());
  drawn.lines.assign(ctFrame_->lines().begin(), ctFrame_->lines().begin() + count);
  drawn.origins.assign(ctFrame_->lineOrigins().begin(), ctFrame_->lineOrigins().begin() + count);
  // The last drawn line carries the whole rest of the title, cut with "…".
  const uint64_t start = drawn.lines.back()->stringRange().location;
  // For a title broken at characters 0, 9 and 17, the second line is set anew from 9 to the end,
  // so the ellipsis appears only when that whole remainder is wider than the frame.
  Ref<NSAttributedString> rest =
      attributedString_->attributedSubstringFromRange({start, attributedString_->length() - start});
  Ref<CTLine> restLine = CTLine::createWithAttributedString(*rest);
  const double width = ctFrame_->path().size.width;
  drawn.truncated = restLine->typographicBounds(nullptr, nullptr, nullptr) > width;
  drawn.lines.back() = drawn.truncated ? restLine->truncatedLine(width, kCTLineTruncationEnd) : restLine;
  return drawn;
}

void _LXShelfItemTitleLabel::drawRect(CGRect) {
  CGContext* context = UIGraphicsGetCurrentContext();
  if (context == nullptr) return;
  const DrawnLines drawn = drawnLines();
  // Line origins are relative to the frame's path, so the path's own origin is added when drawing.
  const CGPoint box = ctFrame_ ? ctFrame_->path().origin : CGPointZero;
  for (size_t i = 0; i < drawn.lines.size(); ++i) {
    drawn.lines[i]->draw(*context, {box.x + drawn.origins[i].x, box.y + drawn.origins[i].y});
  }
}
