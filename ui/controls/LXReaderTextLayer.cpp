/*
 * Keeps a private copy of an attributed string and draws it into the layer's bounds. A new string
 * or a new size marks the layer for redisplay, which later brings control to drawInContext. The
 * free function at the end measures a string without a layer.
 */
#include "ui/controls/LXReaderTextLayer.h"

#include "platform/uikit/CTFramesetter.h"
#include "platform/uikit/UIGraphics.h"

#include <limits>

Ref<LXReaderTextLayer> LXReaderTextLayer::layer() { return std::make_shared<LXReaderTextLayer>(); }

// Layers here never animate on their own, so new contents already show at
// once; there is no implicit "contents" action to switch off.
LXReaderTextLayer::LXReaderTextLayer() = default;

void LXReaderTextLayer::setAttributedString(const Ref<NSAttributedString>& string) {
  changeValueForKey("attributedString", [&] {
    // Copying keeps later changes to the caller's string object out of the layer. Assigning inside
    // the block makes it part of the announced change.
    attributedString_ = string ? std::make_shared<NSAttributedString>(*string) : nullptr;
  });
  setNeedsDisplay();
}

void LXReaderTextLayer::setBounds(CGRect bounds) {
  const CGSize before = this->bounds().size;
  CALayer::setBounds(bounds);
  // Only the size counts: moving the bounds origin alone asks for no redraw.
  if (this->bounds().size != before) setNeedsDisplay();
}

void LXReaderTextLayer::drawInContext(CGContext& context) {
  if (!attributedString_) return;
  // drawInRect takes no context argument and draws into the current one, so this context must be
  // current meanwhile; the pop restores the previous one.
  UIGraphicsPushContext(context);
  drawInRect(*attributedString_, bounds());
  UIGraphicsPopContext();
}

Ref<NSObject> LXReaderTextLayer::objectValueForKey(const std::string& key) const {
  if (key == "attributedString") return attributedString_;
  return CALayer::objectValueForKey(key);
}

Ref<CALayer> LXReaderTextLayer::makePresentationCopy() const {
  auto copy = std::make_shared<LXReaderTextLayer>();
  copyPropertiesTo(*copy);
  // Set directly, not through the setter, so the presentation copy shares the string and announces
  // no change.
  copy->attributedString_ = attributedString_;
  return copy;
}

CGSize lx_attributedStringSize(const NSAttributedString& string) {
  // With no limit on width, lines break only where the string itself breaks them.
  const double unbounded = std::numeric_limits<double>::max();
  return boundingRectWithSize(string, {unbounded, unbounded}, 0).size;
}
