/*
 * Draws a progress bar's knob with a short text in its middle. A progress value is formatted into
 * the string, a changed string asks for a redraw, and drawing measures the text, shrinks it if it
 * is too wide and centres it. Corners and shadow are derived from the bounds whenever the frame is
 * set.
 */
#include "reader/pages/LXReaderProgressBarKnobLayer.h"

#include <algorithm>
#include <cmath>

#include "foundation/ZKFatal.h"
#include "platform/uikit/CTFramesetter.h"
#include "platform/uikit/UIGraphics.h"
#include "ui/controls/LXReaderTextLayer.h"
#include "ui/look/ZKUIInterface.h"

namespace {

// How much of the knob's width its text may take.
constexpr double kKnobTextWidthShare = 0.7;

}  // namespace

Ref<LXReaderProgressBarKnobLayer> LXReaderProgressBarKnobLayer::layer() {
  return std::make_shared<LXReaderProgressBarKnobLayer>();
}

LXReaderProgressBarKnobLayer::LXReaderProgressBarKnobLayer() : foregroundColor_(zk_whiteColor()) {
  // The shadow falls outside the bounds and would be cut off by masking.
  setMasksToBounds(false);
  setBorderWidth(1);
  setBorderColor(zk_whiteColor()->CGColor());
  setShadowColor(UIColor::colorWithWhite(0, 0.4)->CGColor());
  // The strength comes from the colour's alpha of 0.4; opacity multiplies it, so 1 leaves it
  // unchanged.
  setShadowOpacity(1);
  setShadowOffset({1, 1});
  setShadowRadius(3);
  setBackgroundColor(zk_greenColor()->CGColor());
}

void LXReaderProgressBarKnobLayer::setString(const std::string& string) {
  // Nearby progress values often give the same text: with whole percents, 0.501 and 0.502 both
  // read 50%, and the second costs no redraw.
  if (string == string_) return;
  string_ = string;
  setNeedsDisplay();
}

void LXReaderProgressBarKnobLayer::setProgress(float progress, const NSNumberFormatter& formatter) {
  std::string text = formatter.stringFromNumber(progress);
  // An empty result stops the process, so a knob is blanked with setString, not through here.
  if (text.empty()) ZKFatal("Failed to format progress \"%f\".", static_cast<double>(progress));
  setString(text);
}

void LXReaderProgressBarKnobLayer::setFrame(CGRect frame) {
  // Has to run first, as the bounds read next follow from the new frame.
  CALayer::setFrame(frame);
  const CGRect b = bounds();
  // Half the shorter side: 30 by 30 gives 15, a circle, while 40 by 20 gives 10, a pill.
  const double radius = std::min(b.size.width, b.size.height) / 2;
  setCornerRadius(radius);
  CGPath path;
  path.addRoundedRect(b, radius, radius);
  setShadowPath(path);
}

void LXReaderProgressBarKnobLayer::drawInContext(CGContext& context) {
  if (string_.empty()) return;
  // Presets without a "ui-default" face leave no descriptor: the system font
  // writes the text instead of stopping at the first draw.
  auto textOfSize = [&](double fontSize) {
    Ref<UIFont> font =
        fontDescriptor_ ? UIFont::fontWithDescriptor(fontDescriptor_, fontSize) : UIFont::systemFontOfSize(fontSize);
    if (!font) {
      ZKFatal("Failed to create font with descriptor \"%s\" of size %.2f.", fontDescriptor_->postscriptName().c_str(),
              fontSize);
    }
    NSAttributes attributes{{NSFontAttributeName, Ref<NSObject>(font)}};
    // Without a colour the attribute is left out and the text is drawn in the default one.
    if (foregroundColor_) attributes[NSForegroundColorAttributeName] = Ref<NSObject>(foregroundColor_);
    return NSAttributedString(string_, std::move(attributes));
  };
  const CGRect b = bounds();
  NSAttributedString text = textOfSize(fontSize_);
  CGSize size = lx_attributedStringSize(text);
  // A long text ("100%") is set smaller rather than fill the round knob from rim to rim.
  const double room = std::min(b.size.width, b.size.height) * kKnobTextWidthShare;
  // With a 30-point knob the room is 21; a text 28 wide at size 12 is set at 12 * 21 / 28 = 9.
  // Empty bounds are excluded, since they would give a font size of 0.
  if (size.width > room && room > 0) {
    text = textOfSize(fontSize_ * room / size.width);
    size = lx_attributedStringSize(text);
  }
  // Rounded up so that the rectangle is never narrower than the text; the origin below is offset
  // by whole points.
  size = {std::ceil(size.width), std::ceil(size.height)};
  // drawInRect is given no context and draws into the current one, so this one is made current and
  // must be popped again.
  UIGraphicsPushContext(context);
  drawInRect(text, {b.origin.x + std::round((b.size.width - size.width) / 2),
                    b.origin.y + std::round((b.size.height - size.height) / 2), size.width, size.height});
  UIGraphicsPopContext();
}

Ref<CALayer> LXReaderProgressBarKnobLayer::makePresentationCopy() const {
  auto copy = std::make_shared<LXReaderProgressBarKnobLayer>();
  // Copies only what the base layer knows. The fields below are copied by hand, and a new one must
  // be added here or the copy shows its default.
  copyPropertiesTo(*copy);
  copy->foregroundColor_ = foregroundColor_;
  copy->fontDescriptor_ = fontDescriptor_;
  copy->fontSize_ = fontSize_;
  copy->string_ = string_;
  return copy;
}
