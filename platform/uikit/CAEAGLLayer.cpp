/*
 * Gives OpenGL ES a layer to draw into: it reports the size and colour format for a renderbuffer
 * and turns the presented RGBA bytes into the layer's contents. The mutex guards only the drawable
 * properties; the contents are under the lock that setContents takes.
 */
#include "platform/uikit/CAEAGLLayer.h"

#include <algorithm>
#include <cmath>

#include "platform/graphics/CGImage.h"
#include "platform/uikit/CATransaction.h"

Value CAEAGLLayer::drawableProperties() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return drawableProperties_;
}

void CAEAGLLayer::setDrawableProperties(Value properties) {
  std::lock_guard<std::mutex> lock(mutex_);
  drawableProperties_ = std::move(properties);
}

void CAEAGLLayer::drawablePixelSize(int32_t& width, int32_t& height) const {
  const CGSize size = bounds().size;
  const double scale = contentsScale();
  // A width of 100.5 points at scale 2 gives 201 pixels. Zero, NaN and sizes of INT32_MAX or more
  // fail the comparisons and become 0, so the cast stays in range.
  const double w = std::round(size.width * scale), h = std::round(size.height * scale);
  width = w > 0 && w < INT32_MAX ? static_cast<int32_t>(w) : 0;
  height = h > 0 && h < INT32_MAX ? static_cast<int32_t>(h) : 0;
}

std::string CAEAGLLayer::drawableColorFormat() const {
  std::lock_guard<std::mutex> lock(mutex_);
  const Value* format = drawableProperties_.find(kEAGLDrawablePropertyColorFormat);
  const std::string* name = format ? format->stringIf() : nullptr;
  return name ? *name : kEAGLColorFormatRGBA8;
}

void CAEAGLLayer::presentDrawablePixels(int32_t width, int32_t height, std::vector<uint8_t> rgba) {
  // What GL drew is premultiplied already, as layer contents are.
  std::vector<uint32_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height));
  for (size_t i = 0; i < pixels.size(); ++i) {
    const uint8_t* p = &rgba[i * 4];
    const uint8_t alpha = opaque_ ? 0xFF : p[3];
    // A colour above its alpha is no premultiplied colour at all.
    const uint32_t red = std::min(p[0], alpha), green = std::min(p[1], alpha), blue = std::min(p[2], alpha);
    // Alpha goes in the top byte: the bytes 10, 20, 30, FF in hex become 0xFF102030.
    pixels[i] = uint32_t{alpha} << 24 | red << 16 | green << 8 | blue;
  }
  Ref<CGImage> image = CGImage::create(static_cast<size_t>(width), static_cast<size_t>(height), std::move(pixels),
                                       opaque_);
  CATransaction::begin();
  CATransaction::setDisableActions(true);
  setContents(std::move(image));
  CATransaction::commit();
}
