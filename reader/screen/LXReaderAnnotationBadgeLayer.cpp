/*
 * Draws a small numbered tab and decides which touches belong to it. The setters ignore a value
 * equal to the current one; otherwise they store it and ask for a redraw, and a new count also
 * rebuilds the text that drawInContext() measures and paints. Sizes come from one table per device
 * class, and tab and text are placed on whole screen pixels so their edges stay sharp.
 */
#include "reader/screen/LXReaderAnnotationBadgeLayer.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <string>

#include "platform/graphics/CGGradient.h"
#include "platform/uikit/CTFramesetter.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIGraphics.h"
#include "platform/uikit/UIScreen.h"
#include "reader/screen/LXReaderDeviceTable.h"
#include "ui/look/ZKUIInterface.h"

namespace {

// Points, by device class (see LXReaderDeviceTable.h).
constexpr LXReaderDeviceRow kBadgeWidth = {16, 16, 18, 18, 18, 18};
constexpr LXReaderDeviceRow kBadgeHeight = {21, 21, 23, 23, 23, 23};
constexpr LXReaderDeviceRow kTabHeight = {15, 15, 17, 17, 17, 17};
constexpr LXReaderDeviceRow kCountFontSize = {10, 10, 11, 11, 11, 11};
constexpr double kMinimumTouchSide = 44;
constexpr double kCornerRadius = 2;
constexpr double kShadingWidth = 2;

struct BadgeMetrics {
  double width, height, tabHeight, fontSize;
};

const BadgeMetrics& metrics() {
  // Looked up on first use and kept for the life of the process. The language makes this
  // initialization safe when layers are first used on several threads at once.
  static const BadgeMetrics values{LXReaderDeviceValue(kBadgeWidth), LXReaderDeviceValue(kBadgeHeight),
                                   LXReaderDeviceValue(kTabHeight), LXReaderDeviceValue(kCountFontSize)};
  return values;
}

double screenScale() { return UIScreen::mainScreen()->scale(); }

}  // namespace

Ref<LXReaderAnnotationBadgeLayer> LXReaderAnnotationBadgeLayer::layer() {
  return std::make_shared<LXReaderAnnotationBadgeLayer>();
}

LXReaderAnnotationBadgeLayer::LXReaderAnnotationBadgeLayer() {
  themeStyleDidChange();
  // Builds the text for a count of 0. The setter skips an equal value, so without this call a
  // badge left at 0 would have no text for drawInContext() to dereference.
  numberOfAnnotationsDidChange();
}

void LXReaderAnnotationBadgeLayer::setThemeStyleType(uint64_t type) {
  if (type == themeStyleType_) return;
  themeStyleType_ = type;
  themeStyleDidChange();
}

void LXReaderAnnotationBadgeLayer::setNumberOfAnnotations(uint64_t number) {
  if (number == numberOfAnnotations_) return;
  numberOfAnnotations_ = number;
  numberOfAnnotationsDidChange();
}

void LXReaderAnnotationBadgeLayer::themeStyleDidChange() { setNeedsDisplay(); }

void LXReaderAnnotationBadgeLayer::numberOfAnnotationsDidChange() {
  // Only the text is capped: a count of 150 draws "99", while numberOfAnnotations() still returns
  // 150.
  attributedText_ = NSAttributedString::create(
      std::to_string(std::min<uint64_t>(numberOfAnnotations_, 99)),
      {{NSFontAttributeName, zk_boldSystemFontOfSize(metrics().fontSize)},
       {NSForegroundColorAttributeName, zk_whiteColor()}});
  setNeedsDisplay();
}

CGSize LXReaderAnnotationBadgeLayer::sizeThatFits(CGSize) const { return {metrics().width, metrics().height}; }

double LXReaderAnnotationBadgeLayer::tabHeight() { return metrics().tabHeight; }

CGRect LXReaderAnnotationBadgeLayer::tabRectForBounds(CGRect b) {
  const double s = screenScale();
  const double t = tabHeight();
  // Centres the tab, rounding in pixels: bounds 24 high, a tab of 17 and scale 2 give 7 pixels, so
  // 3.5 points.
  const double y0 = b.origin.y + std::round((b.size.height - t) * s / 2) / s;
  return {b.origin.x, y0, b.size.width, t};
}

void LXReaderAnnotationBadgeLayer::drawInContext(CGContext& context) {
  const CGRect b = bounds();
  const double s = screenScale();
  const CGRect tab = tabRectForBounds(b);
  const CGSize text = boundingRectWithSize(*attributedText_, {DBL_MAX, DBL_MAX}, NSStringDrawingUsesLineFragmentOrigin).size;
  // Centred in pixels like the tab, with the extra -1 lifting the digits by one pixel. Width and
  // height round up so the digits are not cut short.
  const CGRect countRect{b.origin.x + std::round((b.size.width - text.width) * s / 2) / s,
                         tab.origin.y + std::round((tab.size.height - text.height) * s / 2 - 1) / s,
                         std::ceil(text.width * s) / s, std::ceil(text.height * s) / s};

  context.saveGState();
  CGPath tabPath;
  tabPath.addRoundedRect(tab, UIRectCorner(UIRectCornerTopRight | UIRectCornerBottomRight), {kCornerRadius, kCornerRadius});
  context.addPath(tabPath);
  context.setFillColor(zk_darkGreenColor()->CGColor());
  context.fillPath();
  context.restoreGState();

  // drawInRect() paints into UIKit's current context, so this one has to be current meanwhile;
  // push and pop must stay paired.
  UIGraphicsPushContext(context);
  drawInRect(*attributedText_, countRect);
  UIGraphicsPopContext();

  // The left edge darkens towards the page, so the tab reads as tucked under it.
  const double minX = b.origin.x, minY = b.origin.y;
  const double maxY = minY + b.size.height, midY = minY + b.size.height / 2;
  Ref<CGGradient> gradient = CGGradient::create({{0, 0, 0, themeStyleType_ == 1 ? 1.0 : 0.2}, {0, 0, 0, 0}});
  context.saveGState();
  // The clip is a strip 2 points wide whose right side is shorter by 2 points at both ends, giving
  // slanted corners. It spans the whole bounds, not just the tab.
  context.beginPath();
  context.moveToPoint(minX, minY);
  context.addLineToPoint(minX + kShadingWidth, minY + kShadingWidth);
  context.addLineToPoint(minX + kShadingWidth, maxY - kShadingWidth);
  context.addLineToPoint(minX, maxY);
  context.closePath();
  context.clip();
  context.drawLinearGradient(*gradient, {minX, midY}, {minX + kShadingWidth, midY}, 0);
  context.restoreGState();
}

bool LXReaderAnnotationBadgeLayer::containsPoint(CGPoint point) const {
  CGRect b = bounds();
  // The growth rounds up to whole points on each side: a 16 by 21 badge grows by 14 and 12, so
  // touches land in 44 by 45.
  const double dx = b.size.width < kMinimumTouchSide ? std::ceil((kMinimumTouchSide - b.size.width) / 2) : 0;
  const double dy = b.size.height < kMinimumTouchSide ? std::ceil((kMinimumTouchSide - b.size.height) / 2) : 0;
  if (dx > DBL_EPSILON || dy > DBL_EPSILON) b = CGRectInset(b, -dx, -dy);
  return CGRectContainsPoint(b, point);
}
