#include "engine/base/RenderTarget.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/base/Fatal.h"
#include "engine/base/Logger.h"
#include "engine/render/ScanlineRasterizer.h"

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

namespace {

bool takes_coverage(uint32_t format) {
  return format == VTBitmapFormatBGRAPremultiplied || format == VTBitmapFormatBGRA || format == VTBitmapFormatGrey ||
         format == VTBitmapFormatAlpha;
}

// x / 255 rounded to the nearest, exact for x up to 255 · 255. Weights that
// sum to 255 then keep an opaque pixel opaque under any coverage: shifts by 8
// would leave a glyph's edges at alpha 254 on an opaque page.
inline uint32_t divide_by_255(uint32_t x) {
  x += 128;
  return (x + (x >> 8)) >> 8;
}

// One pixel under coverage a (not 0) of colour word m.
inline void blend_pixel(uint32_t format, uint8_t* d, uint32_t a, uint32_t m) {
  const uint32_t inverse = 255 - a;
  switch (format) {
    case VTBitmapFormatBGRAPremultiplied:
    case VTBitmapFormatBGRA:
      for (int b = 0; b < 4; ++b) d[b] = uint8_t(divide_by_255(((m >> (8 * b)) & 255) * a + d[b] * inverse));
      return;
    case VTBitmapFormatGrey:
      d[0] = uint8_t(divide_by_255((m & 255) * a + d[0] * inverse));
      return;
    default:
      d[0] = uint8_t(std::min(255u, d[0] + a));
      return;
  }
}

// Fills count 4-byte pixels with one word.
void fill_words(uint8_t* d, size_t count, uint32_t m) {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
  // Long runs: the string store writes whole cache lines without reading them
  // first, twice as fast as a loop of vector stores over a page.
  if (count >= 64) {
    asm volatile("rep stosl" : "+D"(d), "+c"(count) : "a"(m) : "memory");
    return;
  }
#endif
  for (size_t i = 0; i < count; ++i) std::memcpy(d + 4 * i, &m, 4);
}

// d = (t + d · inverse) / 255, rounded, for each byte, t the 16-bit term of
// pattern at the same place in its 4-byte pixel: the colour and grey formulas
// under one coverage, with t = colour · a precomputed. The sum never exceeds
// 255 · 255, so every step fits 16 bits.
void scale_and_add(uint8_t* d, size_t bytes, uint64_t pattern, uint32_t inverse) {
  size_t i = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  const __m128i factor = _mm_set1_epi16(int16_t(inverse));
  const __m128i terms = _mm_set1_epi64x(int64_t(pattern));
  const __m128i half = _mm_set1_epi16(128);
  auto divide = [&](__m128i x) {
    x = _mm_add_epi16(x, half);
    return _mm_srli_epi16(_mm_add_epi16(x, _mm_srli_epi16(x, 8)), 8);
  };
  for (; i + 16 <= bytes; i += 16) {
    const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
    const __m128i lo = divide(_mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(pixels, zero), factor), terms));
    const __m128i hi = divide(_mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(pixels, zero), factor), terms));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), _mm_packus_epi16(lo, hi));
  }
#endif
  for (; i < bytes; ++i) d[i] = uint8_t(divide_by_255(uint32_t((pattern >> (16 * (i & 3))) & 0xFFFF) + d[i] * inverse));
}

// d = min(255, d + a) for each byte.
void add_saturated(uint8_t* d, size_t count, uint32_t a) {
  size_t i = 0;
#if defined(__SSE2__)
  const __m128i add = _mm_set1_epi8(char(a));
  for (; i + 16 <= count; i += 16) {
    auto* p = reinterpret_cast<__m128i*>(d + i);
    _mm_storeu_si128(p, _mm_adds_epu8(_mm_loadu_si128(p), add));
  }
#endif
  for (; i < count; ++i) d[i] = uint8_t(std::min(255u, d[i] + a));
}

// The colour term of the formula under coverage a, 16 bits per channel
// (grey repeats its one channel): channel · a.
uint64_t coverage_terms(uint32_t format, uint32_t a, uint32_t m) {
  const bool colour = format == VTBitmapFormatBGRAPremultiplied || format == VTBitmapFormatBGRA;
  uint64_t pattern = 0;
  for (int b = 0; b < 4; ++b) {
    const uint64_t channel = colour ? (m >> (8 * b)) & 255 : m & 255;
    pattern |= (channel * a) << (16 * b);
  }
  return pattern;
}

// Sets count bytes: short runs (the sides of a shape) without a call.
__attribute__((always_inline)) inline void set_bytes(uint8_t* d, size_t count, uint8_t value) {
  if (count > 16) {
    std::memset(d, value, count);
    return;
  }
  for (size_t i = 0; i < count; ++i) d[i] = value;
}

// A run of pixels under one coverage (not 0) in a destination of format
// kFormat, with its terms from coverage_terms: full coverage replaces colour
// and grey pixels outright (the formula gives the colour's bytes exactly).
template <uint32_t kFormat>
__attribute__((always_inline)) inline void blend_run(uint8_t* d, size_t count, uint32_t a, uint32_t m,
                                                     uint64_t terms) {
  constexpr bool colour = kFormat == VTBitmapFormatBGRAPremultiplied || kFormat == VTBitmapFormatBGRA;
  if constexpr (kFormat == VTBitmapFormatAlpha) {
    if (a == 255) {
      set_bytes(d, count, 255);
    } else {
      add_saturated(d, count, a);
    }
    return;
  }
  if (a == 255) {
    if constexpr (colour) {
      fill_words(d, count, m);
    } else {
      set_bytes(d, count, uint8_t(m & 255));
    }
    return;
  }
  scale_and_add(d, colour ? 4 * count : count, terms, 255 - a);
}

// Spans of a rasterization blended straight into the destination's rows.
class DestinationBlender final : public SpanSink {
 public:
  DestinationBlender(Bitmap& destination, uint8_t* data, int64_t left, int64_t bottom, uint32_t colour)
      : format_(destination.format()),
        data_(data),
        bytesPerRow_(destination.bytes_per_row()),
        step_(bytes_per_pixel(destination.format())),
        height_(int64_t(destination.height())),
        left_(left),
        bottom_(bottom),
        colour_(colour) {}

  void span(uint32_t row, uint32_t column, uint32_t length, uint8_t coverage) override {
    const CoverageSpan one{column, length, coverage};
    this->row(row, &one, 1);
  }

  void row(uint32_t row, const CoverageSpan* spans, size_t count) override { rows(row, 1, spans, count); }

  void rows(uint32_t row, uint32_t rows, const CoverageSpan* spans, size_t count) override {
    // Spans in groups whose colour terms are worked out once for all the rows
    // (the spans are disjoint, so the order of the groups changes no byte).
    for (size_t first = 0; first < count; first += kGroup) {
      const size_t n = std::min(kGroup, count - first);
      switch (format_) {
        case VTBitmapFormatBGRAPremultiplied:
          blend_group<VTBitmapFormatBGRAPremultiplied>(row, rows, spans + first, n);
          break;
        case VTBitmapFormatBGRA:
          blend_group<VTBitmapFormatBGRA>(row, rows, spans + first, n);
          break;
        case VTBitmapFormatGrey:
          blend_group<VTBitmapFormatGrey>(row, rows, spans + first, n);
          break;
        default:
          blend_group<VTBitmapFormatAlpha>(row, rows, spans + first, n);
          break;
      }
    }
  }

 private:
  static constexpr size_t kGroup = 16;

  template <uint32_t kFormat>
  void blend_group(uint32_t row, uint32_t rows, const CoverageSpan* spans, size_t count) {
    uint64_t terms[kGroup];
    for (size_t i = 0; i < count; ++i)
      terms[i] = spans[i].coverage == 255 ? 0 : coverage_terms(format_, spans[i].coverage, colour_);
    const int64_t firstRow = height_ - 1 - (bottom_ + row);
    uint8_t* line = data_ + size_t(firstRow) * bytesPerRow_ + size_t(left_) * step_;
    // Rows come bottom up, and the sides of a shape sit at nearly the same
    // columns further on: fetch those pixels now, since each row of a page is
    // a cache miss of its own.
    constexpr int64_t kRowsAhead = 16;
    for (uint32_t r = 0; r < rows; ++r, line -= bytesPerRow_) {
      const bool fetch = firstRow - int64_t(r) >= kRowsAhead;
      for (size_t i = 0; i < count; ++i) {
        uint8_t* d = line + size_t(spans[i].column) * step_;
        if (fetch) __builtin_prefetch(d - kRowsAhead * bytesPerRow_, 1);
        blend_run<kFormat>(d, spans[i].length, spans[i].coverage, colour_, terms[i]);
      }
    }
  }

  uint32_t format_;
  uint8_t* data_;
  uint64_t bytesPerRow_;
  size_t step_;
  int64_t height_;
  int64_t left_;
  int64_t bottom_;
  uint32_t colour_;
};

}  // namespace

void BitmapRenderTarget::fill(const Path& path, Point origin) {
  if (path.contour_count() == 0) return;
  Bitmap& destination = surface_->bitmap();
  // Only these formats take coverage; a target over any other is a caller's bug.
  if (!takes_coverage(destination.format())) VELTRIX_FATAL();
  const double ox = std::floor(origin.x), oy = std::floor(origin.y);
  if (!std::isfinite(ox) || !std::isfinite(oy) || std::fabs(ox) > 1e15 || std::fabs(oy) > 1e15) return;
  // Only the part that lands on the destination is rasterized, and its spans
  // go straight into the destination: a page-tall background costs the page,
  // not its own height, and no mask is made.
  const Rect clip{-ox, -oy, double(destination.width()), double(destination.height())};
  const Rect box = coverage_box(path, &clip);
  if (box.w == 0 || box.h == 0) return;
  auto* data = static_cast<uint8_t*>(destination.data());
  if (data == nullptr) return;
  DestinationBlender blender(destination, data, int64_t(box.x + ox), int64_t(box.y + oy), state().colour());
  rasterize_path_into(path, int64_t(-box.x), int64_t(-box.y), uint32_t(box.w), uint32_t(box.h), blender);
}

void blit_mask(uint32_t format, uint8_t* d, const uint8_t* coverage, size_t count, uint32_t colour) {
  if (!takes_coverage(format)) VELTRIX_FATAL();
  const size_t step = bytes_per_pixel(format);
  size_t i = 0;
#if defined(__SSE2__)
  // Four colour pixels at a time, each under its own coverage: the formula
  // leaves a pixel under coverage 0 exactly as it was and sets one under 255
  // to the colour, as the pixel at a time below does.
  if (step == 4) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i full = _mm_set1_epi16(255);
    const __m128i half = _mm_set1_epi16(128);
    const __m128i channels = _mm_unpacklo_epi8(_mm_set1_epi32(int32_t(colour)), zero);
    auto divide = [&](__m128i x) {
      x = _mm_add_epi16(x, half);
      return _mm_srli_epi16(_mm_add_epi16(x, _mm_srli_epi16(x, 8)), 8);
    };
    auto blend = [&](__m128i pixels, __m128i a) {
      return divide(_mm_add_epi16(_mm_mullo_epi16(channels, a), _mm_mullo_epi16(pixels, _mm_sub_epi16(full, a))));
    };
    for (; i + 4 <= count; i += 4, d += 16) {
      uint32_t four;
      std::memcpy(&four, coverage + i, 4);
      if (four == 0) continue;
      if (four == 0xFFFFFFFFu) {
        fill_words(d, 4, colour);
        continue;
      }
      const __m128i a = _mm_unpacklo_epi8(_mm_cvtsi32_si128(int32_t(four)), zero);
      const __m128i pairs = _mm_unpacklo_epi16(a, a);  // a0 a0 a1 a1 a2 a2 a3 a3
      const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d));
      const __m128i lo = blend(_mm_unpacklo_epi8(pixels, zero), _mm_unpacklo_epi32(pairs, pairs));
      const __m128i hi = blend(_mm_unpackhi_epi8(pixels, zero), _mm_unpackhi_epi32(pairs, pairs));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_packus_epi16(lo, hi));
    }
  }
#endif
  // Uncovered pixels stay as they are: the weights would scale them by
  // 255/256 and leave every mask's box visible on the page.
  for (; i < count; ++i, d += step) {
    if (coverage[i] != 0) blend_pixel(format, d, coverage[i], colour);
  }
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
      d[0] = uint8_t(std::min(255u, b + divide_by_255(d[0] * inverse)));
      d[1] = uint8_t(std::min(255u, g + divide_by_255(d[1] * inverse)));
      d[2] = uint8_t(std::min(255u, r + divide_by_255(d[2] * inverse)));
      d[3] = uint8_t(sa + divide_by_255(d[3] * inverse));
      return;
    case VTBitmapFormatGrey:
      d[0] = uint8_t(std::min(255u, (r * 77 + g * 150 + b * 29) / 256 + divide_by_255(d[0] * inverse)));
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
  if (!takes_coverage(destinationFormat)) VELTRIX_FATAL();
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
