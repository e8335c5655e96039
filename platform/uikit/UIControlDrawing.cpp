/*
 * Draws the fills, outlines, text, knobs and spinners of controls straight into a graphics
 * context. The two rounded-rectangle functions share one path helper that limits the corner
 * radius, so a caller may ask for more than the shape can hold. Knob and spinner wrap their shadow
 * or line-cap settings in a saved graphics state, while the plain shapes leave their colour and
 * line width set in the context. Text takes no context argument and goes through the
 * attributed-string drawing functions.
 */
#include "platform/uikit/UIControlDrawing.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/NSAttributedString.h"
#include "platform/uikit/CTFramesetter.h"

namespace uicontrol_drawing {

namespace {

CGPath roundedPath(CGRect rect, double radius) {
  CGPath path;
  // Half the shorter side is the largest radius that fits: 20 asked for a 51 by 31 rectangle
  // becomes 15.5, which gives a capsule.
  radius = std::min({radius, rect.size.width / 2, rect.size.height / 2});
  if (radius > 0) path.addRoundedRect(rect, radius, radius);
  else path.addRect(rect);
  return path;
}

}  // namespace

void fillRoundedRect(CGContext& context, CGRect rect, double radius, const CGColor& color) {
  if (rect.size.width <= 0 || rect.size.height <= 0) return;
  context.setFillColor(color);
  context.beginPath();
  context.addPath(roundedPath(rect, radius));
  context.fillPath();
}

void strokeRoundedRect(CGContext& context, CGRect rect, double radius, double width, const CGColor& color) {
  // A stroke straddles its path, so the path moves in by half the width and the line's outer edge
  // lands on the rectangle.
  CGRect inner = CGRectInset(rect, width / 2, width / 2);
  if (inner.size.width <= 0 || inner.size.height <= 0) return;
  context.setStrokeColor(color);
  context.setLineWidth(width);
  context.beginPath();
  // The radius shrinks with the inset to keep the corners concentric: radius 8 with a 2-point line
  // gives a path of radius 7 and an outer edge of 8.
  context.addPath(roundedPath(inner, std::max(0.0, radius - width / 2)));
  context.strokePath();
}

void drawCenteredText(const std::string& text, CGRect rect, const Ref<UIFont>& font, const CGColor& color) {
  if (text.empty()) return;
  NSAttributes attributes{{NSFontAttributeName, font}, {NSForegroundColorAttributeName, UIColor::colorWithCGColor(color)}};
  CGRect measured = boundingRectWithSize(text, {rect.size.width, 10000}, 0, attributes);
  double width = std::min(measured.size.width, rect.size.width);
  // Rounding the origin to whole pixels keeps the glyphs sharp. Text taller than the rectangle
  // starts above its top edge, still centred.
  CGRect line = {{roundToScreenPixel(rect.origin.x + (rect.size.width - width) / 2),
                  roundToScreenPixel(rect.origin.y + (rect.size.height - measured.size.height) / 2)},
                 {width, measured.size.height}};
  drawInRect(text, line, attributes);
}

void drawKnob(CGContext& context, CGRect rect, const CGColor& fill) {
  context.saveGState();
  context.setShadowWithColor({0, 2}, 4, {0, 0, 0, 0.25});
  context.setFillColor(fill);
  context.fillEllipseInRect(rect);
  // The shadow ends here, so the thin rim below casts none of its own.
  context.restoreGState();
  context.setStrokeColor({0, 0, 0, 0.08});
  context.setLineWidth(0.5);
  context.strokeEllipseInRect(CGRectInset(rect, 0.25, 0.25));
}

void drawSpinner(CGContext& context, CGPoint center, double radius, const CGColor& color, int phase) {
  context.saveGState();
  context.setLineCap(kCGLineCapRound);
  context.setLineWidth(std::max(1.5, radius / 4.5));
  for (int i = 0; i < 12; ++i) {
    double angle = -M_PI / 2 + i * M_PI / 6;
    // Steps since the spinner's head passed this spoke. C++ remainders can be negative, hence the
    // added 12: phase 2 and spoke 5 give -3, then 9, and an alpha factor of 0.37. The oldest
    // spoke, age 11, keeps 0.23.
    int age = ((phase - i) % 12 + 12) % 12;
    CGColor spoke = color;
    spoke.alpha *= 1 - age * 0.07;
    context.setStrokeColor(spoke);
    context.beginPath();
    context.moveToPoint(center.x + std::cos(angle) * radius * 0.5, center.y + std::sin(angle) * radius * 0.5);
    context.addLineToPoint(center.x + std::cos(angle) * radius, center.y + std::sin(angle) * radius);
    context.strokePath();
  }
  context.restoreGState();
}

}  // namespace uicontrol_drawing
