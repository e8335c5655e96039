/*
 * Hosts a page's rendering layer in a vertical scroll view and draws the themed fade for its
 * edges. The bitmap's size drives the layout: the layer reports a change, the scroll view
 * re-measures the layer view through its intrinsic size, then sets the content size and frame to
 * match. Layout passes repeat the same fitting. The fade view is independent of this and redraws
 * when its theme, direction or size changes.
 */
#include "reader/screen/LXReaderContentPageViewScrollView.h"

#include "foundation/ZKFatal.h"
#include "platform/uikit/UIGraphics.h"
#include "platform/uikit/UIPanGestureRecognizer.h"

_LXReaderContentPageViewLayerView::_LXReaderContentPageViewLayerView()
    : UIView(CGRectZero, std::make_shared<_LXReaderContentPageViewLayer>()) {
  setUserInteractionEnabled(false);
}

CGSize _LXReaderContentPageViewLayerView::intrinsicContentSize() const { return pageLayer().backingSizeInPoints(); }

_LXReaderContentPageViewScrollView::_LXReaderContentPageViewScrollView() {
  // Calls the base directly because the override also uses layerView_, which does not exist yet.
  UIScrollView::setBackgroundColor(UIColor::clearColor());
  setOpaque(false);
  // Lets a page no taller than the view be pulled down as well.
  setAlwaysBounceVertical(true);
  setShowsVerticalScrollIndicator(true);
  layerView_ = std::make_shared<_LXReaderContentPageViewLayerView>();
  addSubview(layerView_);
  layerView_->pageLayer().setBackingSizeDidChange([this] { layerViewSizeDidChange(); });
}

void _LXReaderContentPageViewScrollView::setBackgroundColor(Ref<UIColor> color) {
  UIScrollView::setBackgroundColor(color);
  layerView_->setBackgroundColor(color);
}

// Invalidating informs the layout system, while the direct fit makes the new size hold at once
// instead of at the next layout pass.
void _LXReaderContentPageViewScrollView::layerViewSizeDidChange() {
  layerView_->invalidateIntrinsicContentSize();
  fitContentToLayerView();
}

void _LXReaderContentPageViewScrollView::layoutSubviews() {
  UIScrollView::layoutSubviews();
  fitContentToLayerView();
}

void _LXReaderContentPageViewScrollView::fitContentToLayerView() {
  // The content is the layer view at its own size, pinned to the content's edges.
  const CGSize size = layerView_->intrinsicContentSize();
  // Writes only on a difference, since layoutSubviews() comes here on every pass, including those
  // caused by scrolling.
  if (contentSize().width != size.width || contentSize().height != size.height) setContentSize(size);
  const CGRect frame{0, 0, size.width, size.height};
  const CGRect current = layerView_->frame();
  if (current.origin.x != 0 || current.origin.y != 0 || current.size.width != size.width ||
      current.size.height != size.height)
    layerView_->setFrame(frame);
}

// The base class can refuse any recognizer; the extra rule concerns only this view's own pan.
bool _LXReaderContentPageViewScrollView::gestureRecognizerShouldBegin(UIGestureRecognizer& recognizer) {
  if (!UIScrollView::gestureRecognizerShouldBegin(recognizer)) return false;
  if (&recognizer != panGestureRecognizer().get()) return true;
  // Dragging upward gives a negative y velocity. With bounds from 300 to 1100, such a drag begins
  // if the content is 1200 high but not if it is 1100.
  if (panGestureRecognizer()->velocityInView(this).y >= 0) return true;
  // Upward: only while more of the page lies below the visible part.
  return CGRectGetMaxY(bounds()) < contentSize().height;
}

_LXReaderContentPageViewScrollViewOverlayView::_LXReaderContentPageViewScrollViewOverlayView() {
  setUserInteractionEnabled(false);
  setClipsToBounds(true);
  setBackgroundColor(UIColor::clearColor());
  setOpaque(false);
  setContentMode(UIViewContentModeRedraw);
  // Weak horizontal priorities let the view stretch across its container; the required vertical
  // ones hold it to one tile's height.
  setContentHuggingPriority(50, UILayoutConstraintAxisHorizontal);
  setContentHuggingPriority(1000, UILayoutConstraintAxisVertical);
  setContentCompressionResistancePriority(50, UILayoutConstraintAxisHorizontal);
  setContentCompressionResistancePriority(1000, UILayoutConstraintAxisVertical);
  // Loads the picture for the initial theme, as setThemeStyleType(0) would return early.
  updateAppearance();
}

void _LXReaderContentPageViewScrollViewOverlayView::setThemeStyleType(uint64_t type) {
  if (type == themeStyleType_) return;
  themeStyleType_ = type;
  updateAppearance();
}

void _LXReaderContentPageViewScrollViewOverlayView::setFlipped(bool flipped) {
  if (flipped == flipped_) return;
  flipped_ = flipped;
  setNeedsDisplay();
}

// Only types 0 and 1 are accepted. The tile's height may differ between themes, so the size is
// invalidated along with the drawing.
void _LXReaderContentPageViewScrollViewOverlayView::updateAppearance() {
  switch (themeStyleType_) {
    case 0: maskImage_ = UIImage::imageNamed("ic_gallery_mask_day"); break;
    case 1: maskImage_ = UIImage::imageNamed("ic_gallery_mask_night"); break;
    default: ZKFatal("Unrecognized style %lu.", static_cast<unsigned long>(themeStyleType_));
  }
  invalidateIntrinsicContentSize();
  setNeedsDisplay();
}

CGSize _LXReaderContentPageViewScrollViewOverlayView::intrinsicContentSize() const {
  // Without a picture the height is zero, and drawRect() paints nothing.
  return {UIViewNoIntrinsicMetric, maskImage_ ? maskImage_->size().height : 0};
}

void _LXReaderContentPageViewScrollViewOverlayView::drawRect(CGRect) {
  CGContext* context = UIGraphicsGetCurrentContext();
  if (!context || !maskImage_) return;
  const CGRect b = bounds();
  const CGSize tile = maskImage_->size();
  // Images draw upright here, so only the mirrored tile needs a flip.
  if (flipped_) {
    // Together the two steps map y to height - y: in a view 20 high, 0 becomes 20 and 20 becomes
    // 0. The saved state keeps the flip from outlasting this drawing.
    context->saveGState();
    context->scaleCTM(1, -1);
    context->translateCTM(0, -b.size.height);
  }
  context->drawTiledImage({b.origin.x, b.origin.y, tile.width, tile.height}, *maskImage_->CGImage());
  if (flipped_) context->restoreGState();
}
