/*
 * Makes new bitmaps by drawing into an offscreen image context, and derives tinted, grey, rounded
 * and shrunken copies of existing images that way. Such work runs through zk_imageWithSize, which
 * opens the context, calls the draw block and closes it again; redraw adds the source image's own
 * scale. Only the change of orientation reuses the bitmap without drawing.
 */
#include "ui/look/ZKImageUtilities.h"

#include <cmath>
#include <limits>
#include <vector>

#include "platform/graphics/CGPath.h"
#include "platform/uikit/UIGraphics.h"
#include "platform/uikit/UIScreen.h"

namespace {

constexpr double kLengthEpsilon = std::numeric_limits<double>::epsilon();

// A copy of the image at its own scale, drawn by `draw`.
Ref<UIImage> redraw(const UIImage& image, CGSize size, const ZKImageDrawBlock& draw) {
  return zk_imageWithSize(size, image.scale(), draw);
}

}  // namespace

Ref<UIImage> zk_imageWithSize(CGSize size, double scale, const ZKImageDrawBlock& draw) {
  // Guarded by the test itself: NaN sides fail it too.
  if (!(size.width > 0 && size.height > 0)) return nullptr;
  // The false asks for a context that is not opaque, so whatever the block leaves unpainted stays
  // transparent.
  UIGraphicsBeginImageContextWithOptions(size, false, scale);
  CGContext* context = UIGraphicsGetCurrentContext();
  Ref<UIImage> image;
  if (context) {
    draw(*context, CGRect{CGPointZero, size});
    image = UIGraphicsGetImageFromCurrentImageContext();
  }
  // Pairs with the begin call even when no context came back, and must follow the image fetch,
  // which reads the current context.
  UIGraphicsEndImageContext();
  return image;
}

Ref<UIImage> zk_imageWithSize(CGSize size, const ZKImageDrawBlock& draw) {
  return zk_imageWithSize(size, UIScreen::mainScreen()->scale(), draw);
}

Ref<UIImage> zk_solidColorImageWithSize(CGSize size, double scale, const Ref<UIColor>& color) {
  if (!color) return nullptr;
  ::CGColor fill = color->CGColor();
  // Capturing by reference is enough because the block runs before this call returns.
  return zk_imageWithSize(size, scale, [&](CGContext& context, CGRect rect) {
    context.setFillColor(fill);
    context.fillRect(rect);
  });
}

Ref<UIImage> zk_solidColorImageWithSize(CGSize size, const Ref<UIColor>& color) {
  return zk_solidColorImageWithSize(size, UIScreen::mainScreen()->scale(), color);
}

Ref<UIImage> zk_solidColorImageWithColor(const Ref<UIColor>& color) {
  return zk_solidColorImageWithSize(CGSize{1, 1}, 1, color);
}

Ref<UIImage> zk_tintedImageUsingColor(const Ref<UIImage>& image, const Ref<UIColor>& color) {
  if (!image || !color) return image;
  ::CGColor tint = color->CGColor();
  return redraw(*image, image->size(), [&](CGContext& context, CGRect rect) {
    image->drawInRect(rect);
    // Source-atop keeps the alpha already in the context, so the fill colours only what the image
    // painted. The image therefore has to be drawn first.
    context.setBlendMode(kCGBlendModeSourceAtop);
    context.setFillColor(tint);
    context.fillRect(rect);
  });
}

Ref<UIImage> zk_desaturatedImage(const Ref<UIImage>& image) {
  if (!image) return nullptr;
  Ref<UIImage> grey = redraw(*image, image->size(), [&](CGContext& context, CGRect rect) {
    image->drawInRect(rect);
    context.setBlendMode(kCGBlendModeSaturation);
    context.setFillColor(::CGColor::gray(0, 1));
    context.fillRect(rect);
  });
  // A plain second drawing supplies the old alphas. It has the orientation applied and the same
  // size and scale as the grey one, so equal indices mean the same pixel, which the source bitmap
  // could not promise.
  Ref<UIImage> upright = redraw(*image, image->size(), [&](CGContext&, CGRect rect) { image->drawInRect(rect); });
  if (!grey || !upright) return grey;
  // The opaque fill leaves every pixel opaque, its colour the grey times the
  // pixel's old alpha: just the premultiplied grey. Giving the old alpha back
  // keeps transparent parts transparent instead of black.
  const CGImage& filled = *grey->CGImage();
  const CGImage& original = *upright->CGImage();
  // Without matching dimensions the alphas cannot be paired, and the opaque grey version is
  // returned.
  if (filled.width() != original.width() || filled.height() != original.height()) return grey;
  std::vector<uint32_t> pixels = filled.pixels();
  const std::vector<uint32_t>& alphas = original.pixels();
  // Alpha sits in the top byte: an original 0x80604020 and a filled 0xFF303030 combine to
  // 0x80303030.
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = (alphas[i] & 0xFF000000u) | (pixels[i] & 0x00FFFFFFu);
  return UIImage::imageWithCGImage(CGImage::create(filled.width(), filled.height(), std::move(pixels)), grey->scale());
}

Ref<UIImage> zk_roundedImageUsingCornerRadius(const Ref<UIImage>& image, double radius) {
  // The negated comparison also sends a NaN radius back with the image untouched.
  if (!image || !(radius >= kLengthEpsilon)) return image;
  return redraw(*image, image->size(), [&](CGContext& context, CGRect rect) {
    CGPath path;
    path.addRoundedRect(rect, radius, radius);
    context.addPath(path);
    // The clip affects only later drawing, so it has to come before drawInRect.
    context.clip();
    image->drawInRect(rect);
  });
}

Ref<UIImage> zk_imageWithOrientation(const Ref<UIImage>& image, UIImageOrientation orientation) {
  if (!image || image->imageOrientation() == orientation) return image;
  return UIImage::imageWithCGImage(image->CGImage(), image->scale(), orientation);
}

Ref<UIImage> zk_aspectFitImageConstrainedToSize(const Ref<UIImage>& image, CGSize bound) {
  if (!image) return nullptr;
  CGSize size = image->size();
  bool widthBound = bound.width >= kLengthEpsilon;
  bool heightBound = bound.height >= kLengthEpsilon;
  // A side equal to its bound counts as reached, so such an image is redrawn although neither
  // limit below shrinks it.
  bool widthReached = widthBound && size.width >= bound.width;
  bool heightReached = heightBound && size.height >= bound.height;
  // A zero-size image has no aspect ratio to keep.
  if ((!widthReached && !heightReached) || !(size.width > 0 && size.height > 0)) return image;
  double aspect = size.width / size.height;
  // The height test sees the size already limited by width. A 200 by 400 image in a 100 by 50
  // bound becomes 100 by 200, then 25 by 50. The second step only shrinks, so the width limit
  // still holds.
  if (widthBound && size.width > bound.width) size = {bound.width, bound.width / aspect};
  if (heightBound && size.height > bound.height) size = {aspect * bound.height, bound.height};
  double scale = image->scale();
  // Rounding happens in pixels: 33.4 points at scale 2 is 66.8 pixels, raised to 67, which is 33.5
  // points. A bound that is not a whole number of pixels can thus be exceeded by less than one
  // pixel.
  size = {std::ceil(size.width * scale) / scale, std::ceil(size.height * scale) / scale};
  return redraw(*image, size, [&](CGContext&, CGRect rect) { image->drawInRect(rect); });
}
