#include "engine/base/RenderTarget.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/base/Fatal.h"
#include "engine/base/Logger.h"

namespace veltrix::graphics {

RasterizerState::~RasterizerState() {
  if (entries_ != inline_) std::free(entries_);
}

void RasterizerState::save() {
  if (count_ + 1 > capacity_) {
    const size_t capacity = (count_ + 16) & ~size_t{15};
    auto* entries = static_cast<uint32_t*>(std::malloc(capacity * sizeof(uint32_t)));
    if (entries == nullptr) throw std::bad_alloc();
    std::memcpy(entries, entries_, count_ * sizeof(uint32_t));
    if (entries_ != inline_) std::free(entries_);
    entries_ = entries;
    capacity_ = capacity;
  }
  entries_[count_] = entries_[count_ - 1];
  ++count_;
}

void RasterizerState::restore() {
  if (count_ < 2) {
    utility::Logger::default_logger()->log(2, "%s", "RasterizerState: empty state stack");
    VELTRIX_FATAL();
  }
  --count_;
}

void RenderTarget::fill_path(const Path& path, Point origin) {
  if (can_fill_path(path, origin)) path_filler().fill(path, origin);
}

void RenderTarget::draw_bitmap(Bitmap& bitmap, const Rect& rect) {
  if (can_draw_bitmap(bitmap, rect)) bitmap_drawer().draw(bitmap, rect);
}

namespace {

// The snapped box of a rectangle drawn at origin; false when it is empty.
bool snap(Point origin, const Rect& rect, Rect* snapped) {
  const double x0 = std::floor(origin.x + rect.x), y0 = std::floor(origin.y + rect.y);
  const double x1 = x0 + std::round(rect.w), y1 = y0 + std::round(rect.h);
  if (x0 == x1 || y0 == y1 || !std::isfinite(x1 - x0) || !std::isfinite(y1 - y0)) return false;
  *snapped = {x0, y0, x1 - x0, y1 - y0};
  return true;
}

}  // namespace

void RenderTarget::fill_rect(Point origin, const Rect& rect) {
  Rect snapped;
  if (!snap(origin, rect, &snapped)) return;
  Path path;
  path.add_rect(snapped);
  fill_path(path, {0, 0});
}

void RenderTarget::fill_rounded_rect(Point origin, const Rect& rect, double r1, double r2, double r3, double r4) {
  Rect snapped;
  if (!snap(origin, rect, &snapped)) return;
  Path path;
  path.add_rounded_rect(snapped, r1, r2, r3, r4);
  fill_path(path, {0, 0});
}

void RenderTarget::draw_image(const Image& image, Point point) {
  if (image.bitmap() != nullptr) draw_bitmap(*image.bitmap(), image.frame(point));
}

BitmapRenderTarget::BitmapRenderTarget(utility::IntrusivePtr<BitmapRenderSurface> surface, uint32_t colour)
    : RenderTarget(colour), surface_(std::move(surface)) {}

std::unique_ptr<RenderTarget> BitmapRenderTarget::clone() {
  return std::make_unique<BitmapRenderTarget>(surface_, state().colour());
}

void BitmapRenderTarget::fill(const Path& path, Point origin) {
  if (path.contour_count() == 0) return;
  Bitmap& destination = surface_->bitmap();
  // Only the part that lands on the destination is rasterized: a page-tall
  // background costs the page, not its own height.
  const double ox = std::floor(origin.x), oy = std::floor(origin.y);
  if (!std::isfinite(ox) || !std::isfinite(oy)) return;
  const Rect clip{-ox, -oy, double(destination.width()), double(destination.height())};
  PathImage image(path, &clip);
  draw_image(image, origin);
}

void blit_mask(uint32_t format, uint8_t* d, const uint8_t* coverage, size_t count, uint32_t colour) {
  switch (format) {
    case VTBitmapFormatBGRAPremultiplied:
    case VTBitmapFormatBGRA: {
      const uint32_t k0 = colour & 255, k1 = (colour >> 8) & 255, k2 = (colour >> 16) & 255, k3 = colour >> 24;
      for (size_t i = 0; i < count; ++i, d += 4) {
        // Uncovered pixels stay as they are: the weights would scale them by
        // 255/256 and leave every mask's box visible on the page.
        if (coverage[i] == 0) continue;
        const uint32_t a = coverage[i], inverse = 255 - a;
        d[0] = uint8_t(((k0 * (a + 1)) >> 8) + ((d[0] * inverse) >> 8));
        d[1] = uint8_t(((k1 * (a + 1)) >> 8) + ((d[1] * inverse) >> 8));
        d[2] = uint8_t(((k2 * (a + 1)) >> 8) + ((d[2] * inverse) >> 8));
        d[3] = uint8_t(((k3 * (a + 1)) >> 8) + ((d[3] * inverse) >> 8));
      }
      return;
    }
    case VTBitmapFormatGrey: {
      const uint32_t k = colour & 255;
      for (size_t i = 0; i < count; ++i) {
        const uint32_t a = coverage[i];
        if (a == 0) continue;
        d[i] = uint8_t(((k * (a + 1)) >> 8) + ((d[i] * (255 - a)) >> 8));
      }
      return;
    }
    case VTBitmapFormatAlpha:
      for (size_t i = 0; i < count; ++i) d[i] = uint8_t(std::min(255u, uint32_t(d[i]) + coverage[i]));
      return;
  }
  VELTRIX_FATAL();
}

namespace {

// A colour pixel (blue, green, red, alpha; straight alpha premultiplied on
// the way) composited over one destination pixel.
void composite_pixel(uint32_t destinationFormat, uint8_t* d, const uint8_t* s, bool straight) {
  const uint32_t sa = s[3];
  uint32_t b = s[0], g = s[1], r = s[2];
  if (straight) {
    b = b * sa / 255;
    g = g * sa / 255;
    r = r * sa / 255;
  }
  const uint32_t inverse = 255 - sa;
  switch (destinationFormat) {
    case VTBitmapFormatBGRAPremultiplied:
    case VTBitmapFormatBGRA:
      // Clamped: a premultiplied source may carry channels above its alpha.
      d[0] = uint8_t(std::min(255u, b + ((d[0] * inverse) >> 8)));
      d[1] = uint8_t(std::min(255u, g + ((d[1] * inverse) >> 8)));
      d[2] = uint8_t(std::min(255u, r + ((d[2] * inverse) >> 8)));
      d[3] = uint8_t(sa + ((d[3] * inverse) >> 8));
      return;
    case VTBitmapFormatGrey:
      d[0] = uint8_t(std::min(255u, (r * 77 + g * 150 + b * 29) / 256 + ((d[0] * inverse) >> 8)));
      return;
    case VTBitmapFormatAlpha:
      d[0] = uint8_t(std::min(255u, d[0] + sa));
      return;
  }
}

}  // namespace

void BitmapRenderTarget::draw(Bitmap& source, const Rect& rect) {
  Bitmap& destination = surface_->bitmap();
  const uint32_t destinationFormat = destination.format();
  // Only these formats take coverage; a target over any other is a caller's bug.
  if (destinationFormat != VTBitmapFormatBGRAPremultiplied && destinationFormat != VTBitmapFormatBGRA &&
      destinationFormat != VTBitmapFormatGrey && destinationFormat != VTBitmapFormatAlpha) {
    VELTRIX_FATAL();
  }
  if (!std::isfinite(rect.x) || !std::isfinite(rect.y) || !std::isfinite(rect.w) || !std::isfinite(rect.h)) return;
  // A bitmap drawn into itself would read pixels it has already blended.
  if (&source == &destination) return;
  const double limit = 1e15;  // far past any bitmap, still exact in int64
  const int64_t x0 = int64_t(std::clamp(std::floor(rect.x), -limit, limit));
  const int64_t y0 = int64_t(std::clamp(std::floor(rect.y), -limit, limit));
  // A bitmap of another size than its rectangle is drawn at its own size, cut
  // to the rectangle's.
  const int64_t width = std::min(int64_t(std::clamp(std::ceil(rect.w), 0.0, limit)), int64_t(source.width()));
  const int64_t height = int64_t(std::clamp(std::ceil(rect.h), 0.0, limit));
  const int64_t W = int64_t(destination.width()), H = int64_t(destination.height());
  if (width <= 0 || height <= 0 || x0 >= W || y0 >= H || x0 + width <= 0 || y0 + height <= 0) return;

  const uint32_t sourceFormat = source.format();
  const bool coverage = sourceFormat == VTBitmapFormatAlpha || sourceFormat == VTBitmapFormatGrey;
  const bool colourPixels = sourceFormat == VTBitmapFormatBGRAPremultiplied || sourceFormat == VTBitmapFormatBGRA;
  if (!coverage && !colourPixels) return;  // nothing sensible to draw from grey-alpha or alpha-less colour
  auto* sourceData = static_cast<const uint8_t*>(source.data());
  auto* destinationData = static_cast<uint8_t*>(destination.data());
  if (sourceData == nullptr || destinationData == nullptr) return;

  // Images reaching past any edge are clipped there; each visible pixel stays in its place.
  const int64_t firstColumn = std::max<int64_t>(0, -x0);
  const int64_t lastColumn = std::min(width, W - x0);  // exclusive
  const size_t destinationStep = bytes_per_pixel(destinationFormat);
  const size_t sourceStep = bytes_per_pixel(sourceFormat);
  const uint32_t colour = state().colour();
  const int64_t sourceRows = std::min(height, int64_t(source.height()));
  for (int64_t r = 0; r < sourceRows; ++r) {
    const int64_t row = H - y0 - height + r;  // destination memory row
    if (row < 0) continue;
    if (row >= H) break;
    const uint8_t* s = sourceData + size_t(r) * source.bytes_per_row() + size_t(firstColumn) * sourceStep;
    uint8_t* d = destinationData + size_t(row) * destination.bytes_per_row() + size_t(x0 + firstColumn) * destinationStep;
    const size_t count = size_t(lastColumn - firstColumn);
    if (coverage) {
      blit_mask(destinationFormat, d, s, count, colour);
    } else {
      for (size_t i = 0; i < count; ++i, s += 4, d += destinationStep)
        composite_pixel(destinationFormat, d, s, sourceFormat == VTBitmapFormatBGRA);
    }
  }
}

}  // namespace veltrix::graphics
