// The image operations of the kit's bitmaps, on 32-bit pixels (blue, green,
// red, alpha in memory). Channels are treated alike except where alpha is.
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/uikit/NSShadow.h"
#include "vxkit/VXBitmap.h"
#include "vxkit/VXFont.h"
#include "vxkit/VXLog.h"
#include "vxkit/VXStyleSheet.h"

namespace {

// Kernels are capped so that sums of k x k pixels stay within 64 bits; a
// kernel this wide already averages the extended edges of any real bitmap.
constexpr uint64_t kMaximumKernelSize = (uint64_t{1} << 24) + 1;

bool is32Bit(const VXBitmap& bitmap) {
  return bitmap.format() == VTBitmapFormatBGRAPremultiplied || bitmap.format() == VTBitmapFormatBGRA;
}

bool isPremultiplied(const VXBitmap& bitmap) {
  return bitmap.format() == VTBitmapFormatBGRAPremultiplied || bitmap.format() == VTBitmapFormatGreyAlphaPremultiplied;
}

// A source and destination that the loops can work on: distinct (a bitmap's
// lock is not re-entrant), 32-bit and of one size.
bool checkOperands(const VXBitmap& source, const VXBitmap& destination) {
  if (&source == &destination || source.internalBitmap() == destination.internalBitmap()) {
    VXLog("The same bitmap cannot take two roles in one operation.");
    return false;
  }
  if (!is32Bit(source) || !is32Bit(destination)) {
    VXLog("Unsupported bitmap format.");
    return false;
  }
  if (source.width() != destination.width() || source.height() != destination.height()) {
    VXLog("Bitmaps of different sizes cannot take part in one operation.");
    return false;
  }
  return true;
}

// Works on pixels the caller has already locked. Adding 127 before dividing by 255 rounds to the
// nearest value: 200 at alpha 128 gives 25727 / 255 = 100.
void premultiplyInPlace(VXBitmap& bitmap) {
  uint8_t* bytes = bitmap.mutableBytePtr();
  for (uint64_t y = 0; y < bitmap.height(); ++y) {
    uint8_t* p = bytes + y * bitmap.bytesPerRow();
    for (uint64_t x = 0; x < bitmap.width(); ++x, p += 4) {
      uint32_t a = p[3];
      for (int c = 0; c < 3; ++c) p[c] = static_cast<uint8_t>((p[c] * a + 127) / 255);
    }
  }
}

// Undoes premultiplyInPlace as far as 8 bits allow: 100 at alpha 128 gives 25564 / 128 = 199,
// where 200 went in.
void unpremultiplyInPlace(VXBitmap& bitmap) {
  uint8_t* bytes = bitmap.mutableBytePtr();
  for (uint64_t y = 0; y < bitmap.height(); ++y) {
    uint8_t* p = bytes + y * bitmap.bytesPerRow();
    for (uint64_t x = 0; x < bitmap.width(); ++x, p += 4) {
      uint32_t a = p[3];
      for (int c = 0; c < 3; ++c) {
        // Alpha 0 holds no colour to recover and would divide by zero. A colour above its alpha
        // overshoots, as 200 at alpha 100 gives 510, hence the clamp below.
        uint32_t value = a == 0 ? 0 : (p[c] * 255u + a / 2) / a;
        p[c] = static_cast<uint8_t>(value > 255 ? 255 : value);
      }
    }
  }
}

// Sums over a window of k pixels centred on each pixel of a row, the edge
// pixels repeated beyond the ends, for all four channels.
void windowSumsOfRow(const uint8_t* row, uint64_t width, uint64_t radius, std::vector<uint64_t>& prefix,
                     uint64_t* sums) {
  // prefix[n * 4 + c] is the sum of the first n pixels of channel c, so a run of any length costs
  // one subtraction. prefix needs (width + 1) * 4 entries, and width must be at least 1.
  for (int c = 0; c < 4; ++c) prefix[c] = 0;
  for (uint64_t x = 0; x < width; ++x) {
    for (int c = 0; c < 4; ++c) prefix[(x + 1) * 4 + c] = prefix[x * 4 + c] + row[x * 4 + c];
  }
  const uint8_t* last = row + (width - 1) * 4;
  for (uint64_t x = 0; x < width; ++x) {
    // With width 4 and radius 2, pixel 0 takes the left edge 2 extra times plus pixels 0 to 2;
    // pixel 3 takes pixels 1 to 3 plus the right edge 2 extra times. Each window weighs 2 * radius
    // + 1 = 5 pixels, which the division by area in boxBlur relies on.
    uint64_t leftMissing = radius > x ? radius - x : 0;
    uint64_t first = x > radius ? x - radius : 0;
    uint64_t end = radius >= width - 1 - x ? width : x + radius + 1;
    uint64_t rightMissing = x + radius > width - 1 ? x + radius - (width - 1) : 0;
    for (int c = 0; c < 4; ++c) {
      sums[x * 4 + c] = leftMissing * row[c] + (prefix[end * 4 + c] - prefix[first * 4 + c]) + rightMissing * last[c];
    }
  }
}

// A shadow offset in whole pixels: sampling would land on pixel centres, so
// rows are moved as they are.
bool isWholePixelTranslation(const CGAffineTransform& t) {
  // The bound refuses infinities, which equal their own floor, and keeps the later casts to
  // int64_t exact. NaN fails the comparisons too.
  return t.a == 1 && t.b == 0 && t.c == 0 && t.d == 1 && std::fabs(t.tx) < 1e15 && std::fabs(t.ty) < 1e15 &&
         t.tx == std::floor(t.tx) && t.ty == std::floor(t.ty);
}

void translateRows(const VXBitmap& source, VXBitmap& destination, int64_t dx, int64_t dy) {
  int64_t w = static_cast<int64_t>(source.width()), h = static_cast<int64_t>(source.height());
  for (int64_t y = 0; y < h; ++y) {
    uint8_t* out = destination.mutableBytePtr() + static_cast<uint64_t>(y) * destination.bytesPerRow();
    int64_t from = y - dy;
    // The tests on dx also keep w - |dx| positive, so the unsigned byte counts below cannot wrap.
    if (from < 0 || from >= h || dx >= w || dx <= -w) {
      std::memset(out, 0, static_cast<uint64_t>(w) * 4);
      continue;
    }
    const uint8_t* in = source.bytePtr() + static_cast<uint64_t>(from) * source.bytesPerRow();
    // With w = 10 and dx = 3, gap is 12 bytes and kept is 28: three clear pixels, then source
    // pixels 0 to 6. With dx = -3, source pixels 3 to 9 come first and the last three are cleared.
    uint64_t kept = static_cast<uint64_t>(w - (dx < 0 ? -dx : dx)) * 4;
    uint64_t gap = static_cast<uint64_t>(dx < 0 ? -dx : dx) * 4;
    if (dx >= 0) {
      std::memset(out, 0, gap);
      std::memcpy(out + gap, in, kept);
    } else {
      std::memcpy(out, in + gap, kept);
      std::memset(out + kept, 0, gap);
    }
  }
}

}  // namespace

// Tint ----------------------------------------------------------------------------

void VXBitmap::applyShadowTintColor(const std::optional<CGColor>& color) { applyShadowTintColor(color, *this); }

// Turns the picture into a silhouette: each output pixel is the colour scaled by the source
// pixel's alpha, and the source's own colours are ignored.
void VXBitmap::applyShadowTintColor(const std::optional<CGColor>& color, VXBitmap& destination) {
  // Another VXBitmap over the same internal bitmap also counts as in place, so one lock is taken
  // instead of two on the same pixels.
  bool inPlace = &destination == this || destination.bitmap_ == bitmap_;
  if (!is32Bit(*this) || !is32Bit(destination)) return VXLog("Unsupported bitmap format.");
  if (!inPlace && (destination.width() != width() || destination.height() != height())) {
    return VXLog("Bitmaps of different sizes cannot take part in one operation.");
  }
  // Without a colour the shadow is black at alpha 0x55, which is 85 of 255 or one third.
  uint32_t word = color ? VXPackCGColor(*color) : 0x55000000u;
  if (format() == VTBitmapFormatBGRAPremultiplied) word = VXPremultiplyPackedColor(word);
  // Only the source's alpha row of the matrix is set: blue, green, red, alpha of the colour.
  int32_t entries[4];
  for (int c = 0; c < 4; ++c) {
    // Fixed point with 256 as one: a component of 255 becomes 256, so alpha 200 comes out as 200.
    // A component of 85 stays 85, and an opaque pixel gets 255 * 85 / 256 = 84.
    entries[c] = static_cast<int32_t>(std::lround(((word >> (8 * c)) & 0xFF) * 256.0 / 255.0));
  }
  const char* failure = "Failed to lock bitmap prior to matrix multiplication.";
  if (inPlace ? !lockWithMessage(failure) : !lockTogether({this, &destination}, failure)) return;
  const uint8_t* source = bytePtr();
  uint8_t* target = inPlace ? mutableBytePtr() : destination.mutableBytePtr();
  uint64_t targetRow = inPlace ? bytesPerRow() : destination.bytesPerRow();
  for (uint64_t y = 0; y < height(); ++y) {
    const uint8_t* in = source + y * bytesPerRow();
    uint8_t* out = target + y * targetRow;
    for (uint64_t x = 0; x < width(); ++x) {
      int32_t alpha = in[x * 4 + 3];
      for (int c = 0; c < 4; ++c) {
        int32_t value = alpha * entries[c] / 256;
        out[x * 4 + c] = static_cast<uint8_t>(value > 255 ? 255 : value);
      }
    }
  }
  unlock();
  if (!inPlace) destination.unlock();
}

// Blend ---------------------------------------------------------------------------

void VXBitmap::applyAlphaBlendWithTopBitmap(VXBitmap& top, VXBitmap& bottom) {
  if (!is32Bit(*this)) return VXLog("Unsupported bitmap format.");
  if (!checkOperands(top, *this) || !checkOperands(bottom, *this) || !checkOperands(top, bottom)) return;
  if (!lockTogether({this, &top, &bottom}, "Failed to lock bitmap prior to alpha blend.")) return;
  // The sum below needs premultiplied colours, so straight operands are converted in their own
  // storage and converted back at the end, all under the locks. Both operands are therefore
  // written to.
  if (!isPremultiplied(top)) premultiplyInPlace(top);
  if (!isPremultiplied(bottom)) premultiplyInPlace(bottom);
  for (uint64_t y = 0; y < height(); ++y) {
    const uint8_t* upper = top.bytePtr() + y * top.bytesPerRow();
    const uint8_t* lower = bottom.bytePtr() + y * bottom.bytesPerRow();
    uint8_t* out = mutableBytePtr() + y * bytesPerRow();
    for (uint64_t x = 0; x < width() * 4; x += 4) {
      uint32_t remaining = 255u - upper[x + 3];
      for (int c = 0; c < 4; ++c) {
        // Top alpha 128 over an opaque bottom leaves remaining at 127, and 128 + (127 * 255 + 127)
        // / 255 = 255, so the result stays opaque. The clamp catches colours larger than their
        // alpha.
        uint32_t value = upper[x + c] + (remaining * lower[x + c] + 127) / 255;
        out[x + c] = static_cast<uint8_t>(value > 255 ? 255 : value);
      }
    }
  }
  // The sum is premultiplied whatever this bitmap's format is, so a straight result is converted
  // only now.
  if (!isPremultiplied(*this)) unpremultiplyInPlace(*this);
  if (!isPremultiplied(top)) unpremultiplyInPlace(top);
  if (!isPremultiplied(bottom)) unpremultiplyInPlace(bottom);
  unlock();
  top.unlock();
  bottom.unlock();
}

// Warp ----------------------------------------------------------------------------

void VXBitmap::applyAffineWarp(const CGAffineTransform& transform) {
  if (CGAffineTransformIsIdentity(transform)) return;
  // A warped pixel may need source pixels that have already been overwritten, so the warp reads
  // from a copy. If copying fails, the bitmap stays as it was.
  Ref<VXBitmap> original = copy();
  if (!original) return;
  original->applyAffineWarp(transform, *this);
}

void VXBitmap::applyAffineWarp(const CGAffineTransform& transform, VXBitmap& destination) {
  if (CGAffineTransformIsIdentity(transform)) return;
  if (!checkOperands(*this, destination)) return;
  if (!lockTogether({this, &destination}, "Failed to lock bitmap prior to affine warp.")) return;
  if (isWholePixelTranslation(transform)) {
    translateRows(*this, destination, static_cast<int64_t>(transform.tx), static_cast<int64_t>(transform.ty));
    unlock();
    destination.unlock();
    return;
  }
  // Each destination pixel centre is mapped back into the source.
  double a = transform.a, b = transform.b, c = transform.c, d = transform.d;
  // The transform is x' = a x + c y + tx and y' = b x + d y + ty; the values below form its
  // inverse. If the determinant is zero or not finite there is no usable inverse, and the
  // destination is cleared.
  double determinant = a * d - b * c;
  bool invertible = std::isfinite(determinant) && determinant != 0;
  double ia = invertible ? d / determinant : 0, ib = invertible ? -b / determinant : 0;
  double ic = invertible ? -c / determinant : 0, id = invertible ? a / determinant : 0;
  double itx = invertible ? -(transform.tx * ia + transform.ty * ic) : 0;
  double ity = invertible ? -(transform.tx * ib + transform.ty * id) : 0;
  const uint8_t* source = bytePtr();
  int64_t w = static_cast<int64_t>(width()), h = static_cast<int64_t>(height());
  auto sample = [&](int64_t x, int64_t y, int channel) -> double {
    if (x < 0 || y < 0 || x >= w || y >= h) return 0;
    return source[static_cast<uint64_t>(y) * bytesPerRow() + static_cast<uint64_t>(x) * 4 + channel];
  };
  for (int64_t y = 0; y < h; ++y) {
    uint8_t* out = destination.mutableBytePtr() + static_cast<uint64_t>(y) * destination.bytesPerRow();
    for (int64_t x = 0; x < w; ++x) {
      double px = x + 0.5, py = y + 0.5;
      // Doubling the size (a = d = 2) takes destination pixel 0 to 0.5 / 2 - 0.5 = -0.25. Then x0
      // is -1 and tx is 0.75, so the result is a quarter transparent and three quarters source
      // pixel 0.
      double sx = ia * px + ic * py + itx - 0.5;
      double sy = ib * px + id * py + ity - 0.5;
      // Outside these limits no neighbour contributes. The negated test also catches NaN, before
      // floor's result is cast to an integer.
      if (!invertible || !(sx > -1 && sy > -1 && sx < w && sy < h)) {
        std::memset(out + x * 4, 0, 4);
        continue;
      }
      double fx = std::floor(sx), fy = std::floor(sy);
      double tx = sx - fx, ty = sy - fy;
      int64_t x0 = static_cast<int64_t>(fx), y0 = static_cast<int64_t>(fy);
      for (int channel = 0; channel < 4; ++channel) {
        double top = sample(x0, y0, channel) * (1 - tx) + sample(x0 + 1, y0, channel) * tx;
        double bottom = sample(x0, y0 + 1, channel) * (1 - tx) + sample(x0 + 1, y0 + 1, channel) * tx;
        double value = top * (1 - ty) + bottom * ty;
        out[x * 4 + channel] = static_cast<uint8_t>(std::lround(std::min(255.0, std::max(0.0, value))));
      }
    }
  }
  unlock();
  destination.unlock();
}

// Convolution -----------------------------------------------------------------------

void VXBitmap::applyBoxConvolutionWithKernelSize(uint64_t kernelSize, VXBitmap& destination) {
  if (kernelSize == 0) {
    copyDataToBitmap(destination);
    return;
  }
  if (!checkOperands(*this, destination)) return;
  boxBlur(kernelSize, destination);
}

void VXBitmap::boxBlur(uint64_t kernelSize, VXBitmap& destination) {
  // An odd size gives the window a centre pixel: 8 becomes 9, with radius 4. The cap is odd as
  // well, so applying it keeps this true.
  if (kernelSize % 2 == 0) kernelSize += 1;
  if (kernelSize > kMaximumKernelSize) kernelSize = kMaximumKernelSize;
  if (!lockTogether({this, &destination}, "Failed to lock bitmap prior to box convolution.")) return;
  uint64_t w = width(), h = height(), radius = kernelSize / 2;
  uint64_t area = kernelSize * kernelSize;
  const uint8_t* source = bytePtr();
  std::vector<uint64_t> prefix((w + 1) * 4), column(w * 4), entering(w * 4), leaving(w * 4);
  auto rowOf = [&](int64_t y) {
    int64_t clamped = y < 0 ? 0 : (y >= static_cast<int64_t>(h) ? static_cast<int64_t>(h) - 1 : y);
    return source + static_cast<uint64_t>(clamped) * bytesPerRow();
  };
  // The window of the first row: its rows above the top repeat row 0, those below the bottom the last row.
  windowSumsOfRow(rowOf(0), w, radius, prefix, entering.data());
  for (uint64_t i = 0; i < w * 4; ++i) column[i] = entering[i] * radius;
  // column must start with exactly 2 * radius + 1 rows. With h = 3 and radius 5, row 0 has been
  // counted 5 times, rows 0 to 2 follow once each, and the last row is added 5 - 2 = 3 times more:
  // 5 + 3 + 3 = 11.
  uint64_t inside = std::min(radius, h - 1);
  for (uint64_t y = 0; y <= inside; ++y) {
    windowSumsOfRow(rowOf(static_cast<int64_t>(y)), w, radius, prefix, entering.data());
    for (uint64_t i = 0; i < w * 4; ++i) column[i] += entering[i];
  }
  if (radius > h - 1) {
    windowSumsOfRow(rowOf(static_cast<int64_t>(h) - 1), w, radius, prefix, entering.data());
    for (uint64_t i = 0; i < w * 4; ++i) column[i] += entering[i] * (radius - (h - 1));
  }
  for (uint64_t y = 0; y < h; ++y) {
    uint8_t* out = destination.mutableBytePtr() + y * destination.bytesPerRow();
    for (uint64_t i = 0; i < w * 4; ++i) out[i] = static_cast<uint8_t>((column[i] + area / 2) / area);
    if (y + 1 == h) break;
    int64_t next = static_cast<int64_t>(y + 1), r = static_cast<int64_t>(radius);
    // Going from row 0 to row 1 with radius 1 moves the window from rows -1..1 to 0..2: row 2
    // enters, and row -1, read as row 0, leaves. Two row sums are enough at any radius.
    windowSumsOfRow(rowOf(next + r), w, radius, prefix, entering.data());
    windowSumsOfRow(rowOf(next - r - 1), w, radius, prefix, leaving.data());
    for (uint64_t i = 0; i < w * 4; ++i) column[i] = column[i] + entering[i] - leaving[i];
  }
  unlock();
  destination.unlock();
}

void VXBitmap::applyGaussianConvolutionWithKernelSize(uint64_t kernelSize, VXBitmap& destination,
                                                      VXBitmap* temporaryBitmap) {
  if (kernelSize == 0) {
    copyDataToBitmap(destination);
    return;
  }
  if (!checkOperands(*this, destination)) return;
  Ref<VXBitmap> made;
  if (temporaryBitmap == nullptr) {
    made = bitmapWithSize(size(), format(), VXBitmapOptionsUseOptimizedBackingAlignment);
    if (!made) return VXLog("Failed to allocate temporary bitmap.");
    temporaryBitmap = made.get();
  }
  if (!checkOperands(*this, *temporaryBitmap) || !checkOperands(destination, *temporaryBitmap)) return;
  // Repeated box averages approach a Gaussian. The passes alternate between two buffers, and their
  // odd number leaves the last result in destination; the temporary bitmap's former pixels are
  // lost. boxBlur takes the locks itself, so none may be held here.
  boxBlur(kernelSize, destination);
  destination.boxBlur(kernelSize, *temporaryBitmap);
  temporaryBitmap->boxBlur(kernelSize, destination);
}

uint64_t VXBitmap::kernelSizeForRadius(double radius) {
  // The negated test sends NaN to 0 along with zero and negative radii, and a kernel of 0 means a
  // plain copy.
  if (!(radius >= 2.220446049250313e-16)) return 0;
  // 3 x sqrt(2 pi) / 4: three boxes of this size approximate the Gaussian.
  double size = std::floor(std::fma(radius, 1.8799712059732503, 0.5));
  // Tested before the cast, since converting a double beyond the range of uint64_t is undefined.
  if (!(size < static_cast<double>(kMaximumKernelSize))) return kMaximumKernelSize;
  return static_cast<uint64_t>(size);
}

void VXBitmap::applyGaussianConvolutionWithRadius(double radius, VXBitmap& destination, VXBitmap* temporaryBitmap) {
  applyGaussianConvolutionWithKernelSize(kernelSizeForRadius(radius), destination, temporaryBitmap);
}

// Shadow ------------------------------------------------------------------------------

void VXBitmap::applyContentsShadow(const NSShadow& shadow) {
  applyContentsShadow(shadow, VXFont::currentBackingScale());
}

void VXBitmap::applyContentsShadow(const NSShadow& shadow, double contentsScale) {
  if (!shadow.shadowColor) return;
  // contents keeps the original pixels, because this bitmap is next tinted into the silhouette and
  // at the end receives the blend. Both allocations come first, so a failure there leaves the
  // bitmap untouched.
  Ref<VXBitmap> contents = copy();
  if (!contents) return;
  Ref<VXBitmap> shadowBitmap = bitmapWithSize(size(), format(), VXBitmapOptionsUseOptimizedBackingAlignment);
  if (!shadowBitmap) return;
  applyShadowTintColor(shadow.shadowColor->CGColor());
  // The scale turns the shadow's measures into pixels: a blur radius of 3 at scale 2 is 6 pixels,
  // which gives a kernel of 11.
  applyGaussianConvolutionWithRadius(shadow.shadowBlurRadius * contentsScale, *shadowBitmap);
  CGSize offset = shadow.shadowOffset;
  if (offset.width != 0 || offset.height != 0) {
    shadowBitmap->applyAffineWarp(
        CGAffineTransformMakeTranslation(offset.width * contentsScale, offset.height * contentsScale));
  }
  applyAlphaBlendWithTopBitmap(*contents, *shadowBitmap);
}
