/*
 * Turns the button's current colours, mask image and title into sublayer frames. A pass reads its
 * values afresh from the button through the delegate, sizes an image box and a title box including
 * their insets, places both along the main axis and centres them across it, then strips the insets
 * to get the frames. The two sublayers are kept between passes and reused while their content
 * exists. The last step hands the resulting frame to the button's baseline guide view.
 */
#include "ui/controls/LXReaderButtonLayer.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "foundation/HVKLogger.h"
#include "platform/uikit/CATransaction.h"
#include "platform/uikit/CTFramesetter.h"
#include "platform/uikit/UIScreen.h"
#include "ui/controls/LXReaderButton.h"

// The cast gives nullptr for a missing delegate and for one that is not an LXReaderButton, so
// callers have to check.
LXReaderButton* LXReaderButtonLayer::button() const { return dynamic_cast<LXReaderButton*>(delegate()); }

void LXReaderButtonLayer::layoutSublayers() {
  // Set before the contents are laid out, because keepSublayer copies this scale into a sublayer
  // it creates.
  setContentsScale(UIScreen::mainScreen()->scale());
  layoutContents();
  CALayer::layoutSublayers();
}

namespace {


// The start of each box along the main axis.
struct Placement {
  double image = 0;
  double title = 0;
};

// The item lengths include their insets. With the default strategy, length 200 and a title of 60
// put the title at start + 70; length 120, image 30 and title 40 put it at start + 30 + 17 = start
// + 47, 17 being a third of the spare 50, rounded.
Placement placeAlongMainAxis(uint64_t strategy, bool hasImage, bool hasTitle, double start, double length,
                             double imageLength, double titleLength) {
  if (hasImage && hasTitle && strategy != LXReaderButtonContentsLayoutStrategyLeading &&
      strategy != LXReaderButtonContentsLayoutStrategyCentered) {
    // Wide buttons centre the title on the whole width; narrow ones put it a
    // third of the way into the space after the image.
    if (length >= 150) return {start, start + std::round((length - titleLength) * 0.5)};
    return {start, start + imageLength + std::round((length - imageLength - titleLength) * 0.3333333333333333)};
  }
  // A missing item has length 0, so a lone title starts at the leading edge here, while a lone
  // item under the default strategy falls through to the centring below.
  if (strategy == LXReaderButtonContentsLayoutStrategyLeading) return {start, start + imageLength};
  const double image = start + std::round((length - imageLength - titleLength) * 0.5);
  return {image, image + imageLength};
}

// The box without its insets; a box squeezed below its insets keeps no size.
CGRect insetBox(CGRect box, UIEdgeInsets insets) {
  return CGRectMake(box.origin.x + insets.left, box.origin.y + insets.top,
                    std::max(0.0, box.size.width - insets.left - insets.right),
                    std::max(0.0, box.size.height - insets.top - insets.bottom));
}

}  // namespace

template <class Layer>
Layer* LXReaderButtonLayer::keepSublayer(Ref<Layer>& layer, bool wanted) {
  if (!wanted) {
    if (layer) layer->removeFromSuperlayer();
    layer = nullptr;
    return nullptr;
  }
  if (!layer) {
    layer = std::make_shared<Layer>();
    layer->setContentsScale(contentsScale());
    addSublayer(layer);
  }
  return layer.get();
}

void LXReaderButtonLayer::layoutContents() {
  LXReaderButton* button = this->button();
  if (!button) return;
  const CGRect content = button->contentRectForBounds(button->bounds());
  const UIEdgeInsets imageInsets = button->imageEdgeInsets();
  const UIEdgeInsets titleInsets = button->titleEdgeInsets();
  Ref<UIColor> foreground = button->currentForegroundColor();
  Ref<UIColor> background = button->currentBackgroundColor();
  Ref<UIImage> image = button->currentMaskImage();
  Ref<NSAttributedString> title = button->currentAttributedTitle();
  HVKLogger& logger = *HVKLogger::sharedLogger();
  // Both early returns leave the sublayers and the guide view as the previous pass set them.
  if (!foreground) {
    logger.logWithLevel(7, "\"foregroundColor\" cannot be nil.");
    return;
  }
  if (!image && !title) {
    logger.logWithLevel(7, "\"maskImage\" and \"attributedTitle\" cannot both be nil.");
    return;
  }
  setBackgroundColor(background ? std::optional<CGColor>(background->CGColor()) : std::nullopt);

  const double cx = content.origin.x, cy = content.origin.y, cw = content.size.width, ch = content.size.height;
  const bool sideBySide = button->imageLayoutPosition() == LXReaderButtonImageLayoutPositionLeft;
  double iw = 0, ih = 0, tw = 0, th = 0;
  if (image) {
    const CGSize s = image->size();
    // Insets widen the box here and come off again in insetBox: a 20 point image with 4 on each
    // side reserves 28 and is drawn 20 wide, 4 points in.
    iw = s.width + imageInsets.left + imageInsets.right;
    ih = s.height + imageInsets.top + imageInsets.bottom;
  }
  if (title) {
    const CGSize s = lx_attributedStringSize(*title);
    // Rounded up so that a fractional text width such as 40.2 gets 41 points and is not cut short.
    tw = std::ceil(s.width) + titleInsets.left + titleInsets.right;
    th = std::ceil(s.height) + titleInsets.top + titleInsets.bottom;
    // A box never goes below zero, even when the image leaves no room.
    if (sideBySide) {
      tw = std::max(0.0, std::min(tw, cw - iw));
      th = std::max(0.0, std::min(th, ch));
    } else {
      tw = std::max(0.0, std::min(tw, cw));
      th = std::max(0.0, std::min(th, ch - ih));
    }
  }

  double ix, iy, tx, ty;
  const uint64_t strategy = button->contentsLayoutStrategy();
  if (sideBySide) {
    Placement p = placeAlongMainAxis(strategy, image != nullptr, title != nullptr, cx, cw, iw, tw);
    ix = p.image;
    tx = p.title;
    iy = cy + std::round((ch - ih) * 0.5);
    ty = cy + std::round((ch - th) * 0.5);
  } else {
    Placement p = placeAlongMainAxis(strategy, image != nullptr, title != nullptr, cy, ch, ih, th);
    iy = p.image;
    ty = p.title;
    ix = cx + std::round((cw - iw) * 0.5);
    tx = cx + std::round((cw - tw) * 0.5);
  }

  CATransaction::begin();
  // Changes to standalone layers animate implicitly by default; without this the contents would
  // slide or fade at a layout.
  CATransaction::setDisableActions(true);
  if (LXReaderMaskImageLayer* layer = keepSublayer(imageLayer_, image != nullptr)) {
    layer->setImageColor(foreground);
    layer->setMaskImage(image);
    layer->setFrame(insetBox(CGRectMake(ix, iy, iw, ih), imageInsets));
  }
  if (LXReaderTextLayer* layer = keepSublayer(titleLayer_, title != nullptr)) {
    layer->setAttributedString(title);
    layer->setFrame(insetBox(CGRectMake(tx, ty, tw, th), titleInsets));
  }
  CATransaction::commit();

  const CGRect guide = titleLayer_ ? titleLayer_->frame() : imageLayer_ ? imageLayer_->frame() : content;
  button->guideViewForBaselineLayout()->setFrame(guide);
}
