/*
 * Draws the bookmark ribbon as a filled path, rebuilt from the layer's bounds at each layout.
 */
#include "reader/screen/LXReaderPageBookmarkLayer.h"

#include <cmath>

#include "ui/look/ZKUIInterface.h"

Ref<LXReaderPageBookmarkLayer> LXReaderPageBookmarkLayer::layer() { return std::make_shared<LXReaderPageBookmarkLayer>(); }

LXReaderPageBookmarkLayer::LXReaderPageBookmarkLayer() { setFillColor(zk_blueColor()->CGColor()); }

void LXReaderPageBookmarkLayer::layoutSublayers() {
  const CGRect b = bounds();
  if (b.origin.x != 0 || b.origin.y != 0 || b.size.width != 0 || b.size.height != 0) {
    const double minX = b.origin.x, minY = b.origin.y;
    const double maxX = minX + b.size.width, maxY = minY + b.size.height;
    CGPath path;
    path.moveToPoint({minX, minY});
    path.addLineToPoint({maxX, minY});
    path.addLineToPoint({maxX, maxY});
    // The notch's tip sits at half the width, raised from the lower edge. For a 15 by 28 ribbon it
    // rises round(5.625) = 6 points, to (7.5, 22).
    path.addLineToPoint({minX + b.size.width / 2, maxY - std::round(b.size.width * 0.375)});
    path.addLineToPoint({minX, maxY});
    path.closeSubpath();
    setPath(std::move(path));
  }
  CAShapeLayer::layoutSublayers();
}
