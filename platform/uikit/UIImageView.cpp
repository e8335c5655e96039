/*
 * Turns the image to show into the contents of the view's layer. Changes of image, highlight, tint
 * or window all end in updateContents, which hands an upright, untinted bitmap to the layer as it
 * is and redraws others into a new one first.
 */
#include "platform/uikit/UIImageView.h"

#include "platform/uikit/UIGraphics.h"

Ref<UIImageView> UIImageView::create(Ref<UIImage> image) {
  // The size is read here, before the next line moves the image away.
  auto view = std::make_shared<UIImageView>(image ? CGRect{CGPointZero, image->size()} : CGRectZero);
  view->setImage(std::move(image));
  return view;
}

UIImageView::UIImageView(CGRect frame) : UIView(frame) {
  setUserInteractionEnabled(false);
  setOpaque(false);
}

void UIImageView::setImage(Ref<UIImage> image) {
  image_ = std::move(image);
  updateContents();
}

void UIImageView::setHighlightedImage(Ref<UIImage> image) {
  highlightedImage_ = std::move(image);
  updateContents();
}

void UIImageView::setHighlighted(bool highlighted) {
  highlighted_ = highlighted;
  updateContents();
}

void UIImageView::tintColorDidChange() { updateContents(); }

void UIImageView::didMoveToWindow() {
  UIView::didMoveToWindow();
  // Runs after the base call, so that the image's scale is the one left on the layer.
  updateContents();
}

void UIImageView::updateContents() {
  // A highlighted view without a highlighted image goes on showing the normal one.
  const Ref<UIImage>& shown = highlighted_ && highlightedImage_ ? highlightedImage_ : image_;
  if (!shown) {
    layer()->setContents(nullptr);
    return;
  }
  const Ref<CGImage>& bitmap = shown->CGImage();
  bool upright = shown->imageOrientation() == UIImageOrientationUp;
  bool tinted = shown->renderingMode() == UIImageRenderingModeAlwaysTemplate;
  if (upright && !tinted) {
    layer()->setContentsScale(shown->scale());
    layer()->setContents(bitmap);
    return;
  }
  // Turned or tinted images are redrawn upright once, at their own scale.
  CGSize size = shown->size();
  // A bitmap of 200 x 100 pixels at scale 2, turned right, measures 50 x 100 points and so needs
  // 100 x 200 pixels here.
  Ref<CGContext> context = CGContext::createBitmap(UIGraphicsPixelsForPoints(size.width, shown->scale()),
                                                   UIGraphicsPixelsForPoints(size.height, shown->scale()), shown->scale());
  if (!context) return;
  CGRect rect{CGPointZero, size};
  shown->drawInContext(*context, rect);
  if (tinted) {
    // Source-atop paints only where the image has left coverage, so the fill takes on its shape
    // and the transparent parts stay clear.
    context->setBlendMode(kCGBlendModeSourceAtop);
    context->setFillColor(tintColor()->CGColor());
    context->fillRect(rect);
  }
  layer()->setContentsScale(shown->scale());
  layer()->setContents(context->makeImage());
}

CGSize UIImageView::sizeThatFits(CGSize) const {
  const Ref<UIImage>& shown = highlighted_ && highlightedImage_ ? highlightedImage_ : image_;
  return shown ? shown->size() : CGSizeZero;
}

// Uses the normal image even while highlighted, unlike sizeThatFits, which follows the image
// shown.
CGSize UIImageView::intrinsicContentSize() const {
  if (!image_) return {UIViewNoIntrinsicMetric, UIViewNoIntrinsicMetric};
  return image_->size();
}
