/*
 * Draws paths, images, gradients and layers into a 32-bit cairo image surface. Cairo keeps the
 * transform, clip, path and line settings; colours, alpha, blend mode, shadow and mask live in a
 * parallel stack of GState, pushed and popped together with cairo's. Apart from clearRect, the
 * drawing methods here go through perform(), which hands a painter either the real cairo context
 * or a temporary layer and sees to shadow, mask and blend mode. The blur helpers serve both
 * shadows and whole images.
 */
#include "platform/graphics/CGContext.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <cairo.h>

// The part of the graphics state that cairo does not hold between drawings. saveGState copies it
// whole; the copies share one mask surface, which works because clipToMask puts a new surface in
// place of the old one and never draws into the old.
struct CGContext::GState {
  CGColor fill{0, 0, 0, 1};
  CGColor stroke{0, 0, 0, 1};
  double alpha = 1;
  CGBlendMode blend = kCGBlendModeNormal;
  CGSize shadowOffset;
  double shadowBlur = 0;
  CGColor shadowColor = CGColor::clear();
  // Device-sized A8 coverage that everything drawn is multiplied by.
  std::shared_ptr<cairo_surface_t> mask;
  CGTextDrawingMode textMode = kCGTextFill;

  // A clear colour means no shadow, and so does zero blur with zero offset, where it would lie
  // exactly under the shape. A false result lets perform() do without a layer, unless there is a
  // mask.
  bool hasShadow() const {
    return shadowColor.alpha > 0 && (shadowBlur > 0 || shadowOffset.width != 0 || shadowOffset.height != 0);
  }
};

namespace {

cairo_operator_t cairoOperator(CGBlendMode mode) {
  switch (mode) {
    case kCGBlendModeNormal: return CAIRO_OPERATOR_OVER;
    case kCGBlendModeMultiply: return CAIRO_OPERATOR_MULTIPLY;
    case kCGBlendModeScreen: return CAIRO_OPERATOR_SCREEN;
    case kCGBlendModeOverlay: return CAIRO_OPERATOR_OVERLAY;
    case kCGBlendModeDarken: return CAIRO_OPERATOR_DARKEN;
    case kCGBlendModeLighten: return CAIRO_OPERATOR_LIGHTEN;
    case kCGBlendModeColorDodge: return CAIRO_OPERATOR_COLOR_DODGE;
    case kCGBlendModeColorBurn: return CAIRO_OPERATOR_COLOR_BURN;
    case kCGBlendModeSoftLight: return CAIRO_OPERATOR_SOFT_LIGHT;
    case kCGBlendModeHardLight: return CAIRO_OPERATOR_HARD_LIGHT;
    case kCGBlendModeDifference: return CAIRO_OPERATOR_DIFFERENCE;
    case kCGBlendModeExclusion: return CAIRO_OPERATOR_EXCLUSION;
    case kCGBlendModeHue: return CAIRO_OPERATOR_HSL_HUE;
    case kCGBlendModeSaturation: return CAIRO_OPERATOR_HSL_SATURATION;
    case kCGBlendModeColor: return CAIRO_OPERATOR_HSL_COLOR;
    case kCGBlendModeLuminosity: return CAIRO_OPERATOR_HSL_LUMINOSITY;
    case kCGBlendModeClear: return CAIRO_OPERATOR_CLEAR;
    case kCGBlendModeCopy: return CAIRO_OPERATOR_SOURCE;
    case kCGBlendModeSourceIn: return CAIRO_OPERATOR_IN;
    case kCGBlendModeSourceOut: return CAIRO_OPERATOR_OUT;
    case kCGBlendModeSourceAtop: return CAIRO_OPERATOR_ATOP;
    case kCGBlendModeDestinationOver: return CAIRO_OPERATOR_DEST_OVER;
    case kCGBlendModeDestinationIn: return CAIRO_OPERATOR_DEST_IN;
    case kCGBlendModeDestinationOut: return CAIRO_OPERATOR_DEST_OUT;
    case kCGBlendModeDestinationAtop: return CAIRO_OPERATOR_DEST_ATOP;
    case kCGBlendModeXOR: return CAIRO_OPERATOR_XOR;
    // cairo has no darker sum; darkening is the nearest of its operators.
    case kCGBlendModePlusDarker: return CAIRO_OPERATOR_DARKEN;
    case kCGBlendModePlusLighter: return CAIRO_OPERATOR_ADD;
  }
  // Reached for a value that no case names.
  return CAIRO_OPERATOR_OVER;
}

// The fields of cairo_matrix_t come in the order xx, yx, xy, yy, x0, y0, which matches a, b, c, d,
// tx, ty, so the values go across without rearranging.
cairo_matrix_t toCairo(const CGAffineTransform& t) { return {t.a, t.b, t.c, t.d, t.tx, t.ty}; }

void setColor(cairo_t* cr, const CGColor& color, double alpha) {
  cairo_set_source_rgba(cr, color.red, color.green, color.blue, color.alpha * alpha);
}

// Takes over the caller's reference, which is dropped with the last copy of the pointer.
std::shared_ptr<cairo_surface_t> ownSurface(cairo_surface_t* surface) {
  return std::shared_ptr<cairo_surface_t>(surface, cairo_surface_destroy);
}

// What a window's sum of values rounds to once divided by the window's size,
// for every sum a window of bytes can have: a look-up in place of a division
// per byte.
std::vector<uint8_t> boxBlurQuotients(int r) {
  const long window = 2L * r + 1;
  std::vector<uint8_t> quotients(size_t(255 * window + 1));
  // Adding half the window rounds to the nearest value. With r = 1 the window is 3: a sum of 4
  // gives (4 + 1) / 3 = 1, a sum of 5 gives 2, and the largest sum, 765, gives 255.
  for (long sum = 0; sum <= 255 * window; ++sum) quotients[size_t(sum)] = static_cast<uint8_t>((sum + window / 2) / window);
  return quotients;
}

// One pass of a running-sum box filter of radius r along each row of
// `channels` interleaved byte channels: a value past either end counts as 0.
void boxBlurRows(uint8_t* data, int width, int height, size_t stride, int channels, int r,
                 const std::vector<uint8_t>& quotients, std::vector<uint8_t>& scratch) {
  // The furthest read is r + 1 pixels past the last one, when the window takes in its next value;
  // hence the width of the padding. It is cleared again on each call, because the column pass
  // fills the same scratch with pixels.
  const size_t lanes = size_t(channels), rowBytes = size_t(width) * lanes, pad = (size_t(r) + 1) * lanes;
  // The row between r + 1 clear values at each end, so that no step looks past it.
  scratch.assign(rowBytes + 2 * pad, 0);
  for (int y = 0; y < height; ++y) {
    uint8_t* row = data + size_t(y) * stride;
    std::copy_n(row, rowBytes, scratch.data() + pad);
    for (size_t c = 0; c < lanes; ++c) {
      const uint8_t* in = scratch.data() + pad + c;
      uint8_t* out = row + c;
      long sum = 0;
      // Sums the window around pixel 0; after that, each step right adds the value coming in and
      // takes off the one going out, so the work per pixel does not grow with r. With r = 1 the
      // row 0, 90, 0 has the sums 90, 90, 90 and becomes 30, 30, 30.
      for (long i = -r; i <= r; ++i) sum += in[i * long(lanes)];
      for (long i = 0; i < width; ++i) {
        out[size_t(i) * lanes] = quotients[size_t(sum)];
        sum += long(in[(i + r + 1) * long(lanes)]) - long(in[(i - r) * long(lanes)]);
      }
    }
  }
}

// The same pass down the columns, a whole row of running sums at a time, so
// that memory is read in rows rather than a column at a time.
void boxBlurColumns(uint8_t* data, int width, int height, size_t stride, int channels, int r,
                    const std::vector<uint8_t>& quotients, std::vector<uint8_t>& scratch, std::vector<long>& sums) {
  const long count = height;
  const size_t rowBytes = size_t(width) * size_t(channels);
  // The sums need the values from before this pass, also those of rows already overwritten, so the
  // whole block is copied first.
  scratch.resize(rowBytes * size_t(height));
  for (int y = 0; y < height; ++y) std::copy_n(data + size_t(y) * stride, rowBytes, scratch.data() + size_t(y) * rowBytes);
  auto inRow = [&](long y) { return scratch.data() + size_t(y) * rowBytes; };
  sums.assign(rowBytes, 0);
  for (long y = std::max(-long(r), 0L); y <= std::min(long(r), count - 1); ++y) {
    const uint8_t* in = inRow(y);
    for (size_t i = 0; i < rowBytes; ++i) sums[i] += in[i];
  }
  for (long y = 0; y < count; ++y) {
    uint8_t* out = data + size_t(y) * stride;
    for (size_t i = 0; i < rowBytes; ++i) out[i] = quotients[size_t(sums[i])];
    // Rows outside the bitmap count as 0, so they are neither added nor taken off; the result is
    // the same as with clear padding.
    if (y + r + 1 < count) {
      const uint8_t* in = inRow(y + r + 1);
      for (size_t i = 0; i < rowBytes; ++i) sums[i] += in[i];
    }
    if (y - r >= 0) {
      const uint8_t* in = inRow(y - r);
      for (size_t i = 0; i < rowBytes; ++i) sums[i] -= in[i];
    }
  }
}

// The radius of each of the three box passes that come close to a Gaussian of
// standard deviation `sigma` pixels over a bitmap of the size given.
int boxBlurRadius(int width, int height, double sigma) {
  // A radius past the bitmap only spreads the same sum thinner; capping it keeps
  // each pass linear in the bitmap's size.
  sigma = std::min(sigma, double(std::max(width, height)));
  // Three box passes of radius r have a variance of r * (r + 1); setting that equal to sigma
  // squared and solving for r gives this formula. Sigma 4 gives (8.06 - 1) / 2 = 3.53, rounded to
  // 4. Sigma 0.5 rounds to 0 and is raised to 1, since a radius of 0 would change nothing.
  return std::max(1, static_cast<int>(std::lround((std::sqrt(4 * sigma * sigma + 1) - 1) / 2)));
}

// Three box passes of radius r each way over `channels` interleaved byte
// channels of a bitmap in place (rows `stride` bytes apart); each channel on its own.
void boxBlurPasses(uint8_t* data, int width, int height, size_t stride, int channels, int r) {
  // One table serves all three passes in both directions, as it depends on the radius alone.
  const std::vector<uint8_t> quotients = boxBlurQuotients(r);
  std::vector<uint8_t> scratch;
  std::vector<long> sums;
  for (int pass = 0; pass < 3; ++pass) {
    boxBlurRows(data, width, height, stride, channels, r, quotients, scratch);
    boxBlurColumns(data, width, height, stride, channels, r, quotients, scratch, sums);
  }
}

// Blurs `channels` interleaved byte channels of a bitmap in place, close to a
// Gaussian of standard deviation `sigma` pixels.
void blurChannels(uint8_t* data, int width, int height, size_t stride, int channels, double sigma) {
  // Written as a negation so that NaN is turned away along with a sigma below 0.5.
  if (!(sigma >= 0.5) || width <= 0 || height <= 0) return;
  boxBlurPasses(data, width, height, stride, channels, boxBlurRadius(width, height, sigma));
}

void blurAlpha(cairo_surface_t* a8, double sigma) {
  if (!(sigma >= 0.5)) return;
  // Flushing completes pending drawing before the bytes are touched directly;
  // cairo_surface_mark_dirty at the end tells cairo that they have changed.
  cairo_surface_flush(a8);
  uint8_t* data = cairo_image_surface_get_data(a8);
  const int width = cairo_image_surface_get_width(a8), height = cairo_image_surface_get_height(a8);
  const size_t stride = size_t(cairo_image_surface_get_stride(a8));
  if (width <= 0 || height <= 0) return;
  // A shadow's shape is mostly far smaller than the device: only the pixels
  // the passes can reach from it change, and the rest stays clear.
  int left = width, right = -1, top = height, bottom = -1;
  // Finds the box around the non-zero pixels. The scan back from the right edge needs no bounds
  // test, because the row is known by then to hold a non-zero pixel.
  for (int y = 0; y < height; ++y) {
    const uint8_t* row = data + size_t(y) * stride;
    int first = 0;
    while (first < width && row[first] == 0) ++first;
    if (first == width) continue;
    int last = width - 1;
    while (row[last] == 0) --last;
    left = std::min(left, first);
    right = std::max(right, last);
    top = std::min(top, y);
    bottom = y;
  }
  if (right < 0) return;
  // The radius comes from the size of the full surface, not of the box, so that the cap on sigma
  // does not make a small shape's shadow sharper.
  const int r = boxBlurRadius(width, height, sigma);
  // Each of the three passes spreads the shape by r. With r = 4 the reach is 12, so a shape in
  // columns 100 to 109 is blurred over columns 88 to 121.
  const int reach = 3 * r;
  left = std::max(0, left - reach);
  top = std::max(0, top - reach);
  right = std::min(width - 1, right + reach);
  bottom = std::min(height - 1, bottom + reach);
  boxBlurPasses(data + size_t(top) * stride + size_t(left), right - left + 1, bottom - top + 1, stride, 1, r);
  cairo_surface_mark_dirty(a8);
}

}  // namespace

// Works on a copy of the pixels, so the source image keeps its own. The blur treats the four byte
// channels alike, which makes their order within the word irrelevant until the clamp takes them
// apart.
Ref<CGImage> CGImageCreateBlurred(const CGImage& image, double sigma) {
  std::vector<uint32_t> pixels = image.pixels();
  auto* bytes = reinterpret_cast<uint8_t*>(pixels.data());
  // Premultiplied channels blur independently and stay premultiplied.
  blurChannels(bytes, int(image.width()), int(image.height()), image.width() * 4, 4, sigma);
  // Rounding may leave a colour a step above its alpha.
  for (uint32_t& p : pixels) {
    uint32_t a = p >> 24;
    uint32_t r = std::min((p >> 16) & 0xff, a), g = std::min((p >> 8) & 0xff, a), b = std::min(p & 0xff, a);
    p = (a << 24) | (r << 16) | (g << 8) | b;
  }
  return CGImage::create(image.width(), image.height(), std::move(pixels), image.isOpaque());
}

// The surface borrows the image's pixels without keeping the image alive: the image has to outlive
// the surface, which the caller destroys.
cairo_surface_t* CGImageCreateCairoSurface(const CGImage& image) {
  // cairo only reads a source surface, so the const pixels are safe to hand over.
  auto* data = reinterpret_cast<unsigned char*>(const_cast<uint32_t*>(image.pixels().data()));
  return cairo_image_surface_create_for_data(data, CAIRO_FORMAT_ARGB32, int(image.width()), int(image.height()),
                                             int(image.width() * 4));
}

Ref<CGContext> CGContext::createBitmap(size_t pixelWidth, size_t pixelHeight, double scale, bool opaque) {
  if (!CGImageSizeIsAllowed(pixelWidth, pixelHeight) || !(scale > 0) || !std::isfinite(scale)) return nullptr;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(pixelWidth), int(pixelHeight));
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return nullptr;
  }
  return Ref<CGContext>(new CGContext(surface, pixelWidth, pixelHeight, scale, opaque));
}

// On failure `release` runs before the return; on success it runs when the last reference to the
// surface goes, and the caller's pixels must stay valid until then. An empty function is allowed
// and skipped.
Ref<CGContext> CGContext::createBitmapWithData(void* pixels, size_t pixelWidth, size_t pixelHeight, size_t bytesPerRow,
                                               std::function<void()> release) {
  auto releaser = std::make_unique<std::function<void()>>(std::move(release));
  if (pixels == nullptr || !CGImageSizeIsAllowed(pixelWidth, pixelHeight) || bytesPerRow % 4 != 0 ||
      bytesPerRow < pixelWidth * 4 || bytesPerRow > size_t(INT32_MAX)) {
    if (*releaser) (*releaser)();
    return nullptr;
  }
  cairo_surface_t* surface = cairo_image_surface_create_for_data(static_cast<unsigned char*>(pixels), CAIRO_FORMAT_ARGB32,
                                                                 int(pixelWidth), int(pixelHeight), int(bytesPerRow));
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    // The callback is not attached to the surface yet, so destroying the surface does not run it
    // and it has to be called by hand.
    cairo_surface_destroy(surface);
    if (*releaser) (*releaser)();
    return nullptr;
  }
  // Cairo tells user data apart by the address of the key, so the key is static and its contents
  // do not matter.
  static cairo_user_data_key_t releaseKey;
  cairo_surface_set_user_data(surface, &releaseKey, releaser.release(), [](void* data) {
    auto* callback = static_cast<std::function<void()>*>(data);
    if (*callback) (*callback)();
    delete callback;
  });
  return Ref<CGContext>(new CGContext(surface, pixelWidth, pixelHeight, 1, false));
}

// Puts `scale` at the base of the transform, so that at scale 2 a rectangle 10 units wide covers
// 20 pixels. The first state made here is never popped, which is why state() can rely on finding
// one.
CGContext::CGContext(cairo_surface_t* surface, size_t width, size_t height, double scale, bool opaque)
    : surface_(surface), cr_(cairo_create(surface)), width_(width), height_(height), scale_(scale), opaque_(opaque) {
  states_.emplace_back();
  if (opaque) {
    cairo_set_source_rgb(cr_, 0, 0, 0);
    cairo_paint(cr_);
  }
  cairo_scale(cr_, scale, scale);
}

CGContext::~CGContext() {
  cairo_destroy(cr_);
  cairo_surface_destroy(surface_);
}

CGContext::GState& CGContext::state() { return states_.back(); }
const CGContext::GState& CGContext::state() const { return states_.back(); }

// Copies row by row because cairo chooses the stride. What was drawn inside a transparency layer
// that is still open is missing from the image, as it sits in a separate group surface until the
// layer ends.
Ref<CGImage> CGContext::makeImage() const {
  cairo_surface_flush(surface_);
  const unsigned char* data = cairo_image_surface_get_data(surface_);
  int stride = cairo_image_surface_get_stride(surface_);
  std::vector<uint32_t> pixels(width_ * height_);
  for (size_t y = 0; y < height_; ++y) std::memcpy(&pixels[y * width_], data + y * size_t(stride), width_ * 4);
  return CGImage::create(width_, height_, std::move(pixels), opaque_);
}

void CGContext::saveGState() {
  states_.push_back(state());
  cairo_save(cr_);
}

void CGContext::restoreGState() {
  // The number of states that must remain: the first one or, inside a transparency layer, those up
  // to the layer's own. With one state before the layer, beginning it makes two and records depth
  // 1, so the floor is 2 and a surplus restore inside the layer does nothing.
  size_t floor = layerDepths_.empty() ? 1 : layerDepths_.back() + 1;
  if (states_.size() <= floor) return;
  states_.pop_back();
  cairo_restore(cr_);
}

void CGContext::translateCTM(double tx, double ty) { cairo_translate(cr_, tx, ty); }
void CGContext::scaleCTM(double sx, double sy) { cairo_scale(cr_, sx, sy); }
void CGContext::rotateCTM(double angle) { cairo_rotate(cr_, angle); }
// The new transform acts on coordinates before the existing one does, just as translating, scaling
// and rotating do.
void CGContext::concatCTM(const CGAffineTransform& transform) {
  cairo_matrix_t m = toCairo(transform);
  cairo_transform(cr_, &m);
}

CGAffineTransform CGContext::getCTM() const {
  cairo_matrix_t m;
  cairo_get_matrix(cr_, &m);
  return {m.xx, m.yx, m.xy, m.yy, m.x0, m.y0};
}

void CGContext::setFillColor(const CGColor& color) { state().fill = color; }
void CGContext::setStrokeColor(const CGColor& color) { state().stroke = color; }
void CGContext::setTextDrawingMode(CGTextDrawingMode mode) { state().textMode = mode; }
CGTextDrawingMode CGContext::textDrawingMode() const { return state().textMode; }
void CGContext::setLineWidth(double width) { cairo_set_line_width(cr_, std::max(0.0, width)); }
void CGContext::setLineCap(CGLineCap cap) {
  cairo_set_line_cap(cr_, cap == kCGLineCapRound    ? CAIRO_LINE_CAP_ROUND
                          : cap == kCGLineCapSquare ? CAIRO_LINE_CAP_SQUARE
                                                    : CAIRO_LINE_CAP_BUTT);
}
void CGContext::setLineJoin(CGLineJoin join) {
  cairo_set_line_join(cr_, join == kCGLineJoinRound    ? CAIRO_LINE_JOIN_ROUND
                           : join == kCGLineJoinBevel ? CAIRO_LINE_JOIN_BEVEL
                                                      : CAIRO_LINE_JOIN_MITER);
}
// An empty list turns dashing off.
void CGContext::setLineDash(double phase, const std::vector<double>& lengths) {
  cairo_set_dash(cr_, lengths.data(), int(lengths.size()), phase);
}
void CGContext::setAlpha(double alpha) { state().alpha = std::clamp(alpha, 0.0, 1.0); }
void CGContext::setBlendMode(CGBlendMode mode) { state().blend = mode; }
CGBlendMode CGContext::blendMode() const { return state().blend; }
// Offset and blur are stored as given; perform() multiplies them by scale_ alone, so the current
// transform neither turns nor stretches a shadow.
void CGContext::setShadowWithColor(CGSize offset, double blur, const CGColor& color) {
  state().shadowOffset = offset;
  state().shadowBlur = std::max(0.0, blur);
  state().shadowColor = color;
}
void CGContext::setShadow(CGSize offset, double blur) { setShadowWithColor(offset, blur, {0, 0, 0, 1.0 / 3}); }
void CGContext::setShouldAntialias(bool antialias) {
  cairo_set_antialias(cr_, antialias ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
}

void CGContext::beginPath() { cairo_new_path(cr_); }
// Cairo transforms a point when it is added, so changing the transform later does not move the
// part of the path already made.
void CGContext::moveToPoint(double x, double y) { cairo_move_to(cr_, x, y); }
void CGContext::addLineToPoint(double x, double y) {
  if (cairo_has_current_point(cr_)) cairo_line_to(cr_, x, y);
  else cairo_move_to(cr_, x, y);
}
// Without a current point the curve starts at its first control point.
void CGContext::addCurveToPoint(double c1x, double c1y, double c2x, double c2y, double x, double y) {
  if (!cairo_has_current_point(cr_)) cairo_move_to(cr_, c1x, c1y);
  cairo_curve_to(cr_, c1x, c1y, c2x, c2y, x, y);
}
void CGContext::addQuadCurveToPoint(double cx, double cy, double x, double y) {
  if (!cairo_has_current_point(cr_)) cairo_move_to(cr_, cx, cy);
  double x0, y0;
  cairo_get_current_point(cr_, &x0, &y0);
  // Turns the quadratic curve into an equal cubic one, whose control points lie two thirds of the
  // way from each end to (cx, cy). From (0, 0) by way of (3, 3) to (6, 0) they are (2, 2) and (4,
  // 2).
  cairo_curve_to(cr_, x0 + 2.0 / 3 * (cx - x0), y0 + 2.0 / 3 * (cy - y0), x + 2.0 / 3 * (cx - x),
                 y + 2.0 / 3 * (cy - y), x, y);
}
void CGContext::closePath() { cairo_close_path(cr_); }
void CGContext::addRect(CGRect rect) {
  CGPath path;
  path.addRect(rect);
  addPath(path);
}
void CGContext::addEllipseInRect(CGRect rect) {
  CGPath path;
  path.addEllipseInRect(rect);
  addPath(path);
}
void CGContext::addPath(const CGPath& path) {
  for (const CGPathElement& e : path.elements()) {
    // Control points come first in `p` and the end point last.
    const CGPoint* p = e.points;
    switch (e.type) {
      case CGPathElementType::MoveToPoint: moveToPoint(p[0].x, p[0].y); break;
      case CGPathElementType::AddLineToPoint: addLineToPoint(p[0].x, p[0].y); break;
      case CGPathElementType::AddQuadCurveToPoint: addQuadCurveToPoint(p[0].x, p[0].y, p[1].x, p[1].y); break;
      case CGPathElementType::AddCurveToPoint:
        addCurveToPoint(p[0].x, p[0].y, p[1].x, p[1].y, p[2].x, p[2].y);
        break;
      case CGPathElementType::CloseSubpath: closePath(); break;
    }
  }
}
bool CGContext::isPathEmpty() const {
  cairo_path_t* path = cairo_copy_path(cr_);
  bool empty = path->num_data == 0;
  cairo_path_destroy(path);
  return empty;
}

// Runs `paint` under the current state's blend mode, alpha, shadow and mask. The painter has to
// apply the alpha it is given: that is the state's alpha when it draws straight to the target, and
// 1 when it draws into a layer, where the state's alpha comes in on composing.
void CGContext::perform(const Painter& paint) {
  const GState& s = state();
  cairo_operator_t op = cairoOperator(s.blend);
  // Nothing has to be derived from the finished shape here, so it is drawn directly. Save and
  // restore undo the clip, source, transform and operator a painter sets, but not its changes to
  // the path, which cairo does not save.
  if (!s.hasShadow() && !s.mask) {
    cairo_save(cr_);
    cairo_set_operator(cr_, op);
    paint(cr_, s.alpha);
    cairo_restore(cr_);
    return;
  }
  // Draw into a device-sized layer first: the shadow is made from its alpha and
  // the mask applies to the layer as a whole.
  cairo_surface_t* layer = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(width_), int(height_));
  cairo_t* lcr = cairo_create(layer);
  cairo_matrix_t m;
  // A new cairo context starts with default settings, so those a painter relies on are carried
  // over. The transform must be in place before the path is appended, because cairo_copy_path
  // gives user-space coordinates. The clip is left out, as it takes effect when the layer is
  // composed onto cr_.
  cairo_get_matrix(cr_, &m);
  cairo_set_matrix(lcr, &m);
  cairo_set_line_width(lcr, cairo_get_line_width(cr_));
  cairo_set_line_cap(lcr, cairo_get_line_cap(cr_));
  cairo_set_line_join(lcr, cairo_get_line_join(cr_));
  cairo_set_antialias(lcr, cairo_get_antialias(cr_));
  int dashes = cairo_get_dash_count(cr_);
  if (dashes > 0) {
    std::vector<double> lengths(static_cast<size_t>(dashes));
    double phase = 0;
    cairo_get_dash(cr_, lengths.data(), &phase);
    cairo_set_dash(lcr, lengths.data(), dashes, phase);
  }
  cairo_path_t* path = cairo_copy_path(cr_);
  cairo_append_path(lcr, path);
  cairo_path_destroy(path);
  cairo_new_path(cr_);
  paint(lcr, 1.0);
  cairo_destroy(lcr);

  // Everything is composed with the mask times the alpha.
  cairo_surface_t* coverage = nullptr;
  if (s.mask) {
    coverage = cairo_image_surface_create(CAIRO_FORMAT_A8, int(width_), int(height_));
    cairo_t* ccr = cairo_create(coverage);
    cairo_set_source_surface(ccr, s.mask.get(), 0, 0);
    cairo_paint_with_alpha(ccr, s.alpha);
    cairo_destroy(ccr);
  }
  // Draws a device-sized surface shifted by (dx, dy) pixels. The coverage stays at the origin, so
  // the mask does not move along with a shadow's offset.
  auto compose = [&](cairo_surface_t* source, double dx, double dy) {
    cairo_set_source_surface(cr_, source, dx, dy);
    if (coverage) cairo_mask_surface(cr_, coverage, 0, 0);
    else cairo_paint_with_alpha(cr_, s.alpha);
  };

  cairo_save(cr_);
  // Layer, shadow and mask are already in device pixels; the user transform must not act on them a
  // second time.
  cairo_identity_matrix(cr_);
  cairo_set_operator(cr_, op);
  if (s.hasShadow()) {
    cairo_surface_t* shadow = cairo_image_surface_create(CAIRO_FORMAT_A8, int(width_), int(height_));
    cairo_t* scr = cairo_create(shadow);
    // An A8 target keeps nothing but the layer's alpha, which is the shape of the shadow.
    cairo_set_source_surface(scr, layer, 0, 0);
    cairo_paint(scr);
    cairo_destroy(scr);
    // Half the blur, taken in device pixels, is the standard deviation: a blur of 4 at scale 2
    // gives a sigma of 4.
    blurAlpha(shadow, s.shadowBlur * scale_ / 2);
    cairo_surface_t* tinted = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(width_), int(height_));
    cairo_t* tcr = cairo_create(tinted);
    // The blurred alpha serves as a stencil through which the shadow's colour, with its own alpha,
    // is painted.
    setColor(tcr, s.shadowColor, 1);
    cairo_mask_surface(tcr, shadow, 0, 0);
    cairo_destroy(tcr);
    compose(tinted, s.shadowOffset.width * scale_, s.shadowOffset.height * scale_);
    cairo_surface_destroy(tinted);
    cairo_surface_destroy(shadow);
    // The shape goes over its own shadow whatever the blend mode.
    cairo_set_operator(cr_, op == CAIRO_OPERATOR_OVER ? op : CAIRO_OPERATOR_OVER);
  }
  compose(layer, 0, 0);
  cairo_restore(cr_);
  if (coverage) cairo_surface_destroy(coverage);
  cairo_surface_destroy(layer);
}

void CGContext::fillWithRule(bool evenOdd) {
  CGColor color = state().fill;
  perform([color, evenOdd](cairo_t* cr, double alpha) {
    // Clipping to the shape and painting keeps every blend mode inside the shape.
    cairo_set_fill_rule(cr, evenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
    cairo_clip(cr);
    setColor(cr, color, alpha);
    cairo_paint(cr);
  });
  cairo_new_path(cr_);
}

void CGContext::fillPath() { fillWithRule(false); }
void CGContext::eoFillPath() { fillWithRule(true); }

void CGContext::strokePath() {
  CGColor color = state().stroke;
  perform([color](cairo_t* cr, double alpha) {
    setColor(cr, color, alpha);
    cairo_stroke(cr);
  });
  cairo_new_path(cr_);
}

// Filling uses up the path, so a copy is kept for the stroke. Fill and stroke are two separate
// perform() calls: each gets its own shadow and alpha, and the stroke lies over the fill.
void CGContext::drawPath(CGPathDrawingMode mode) {
  cairo_path_t* path = cairo_copy_path(cr_);
  if (mode != kCGPathStroke) fillWithRule(mode == kCGPathEOFill || mode == kCGPathEOFillStroke);
  if (mode == kCGPathStroke || mode == kCGPathFillStroke || mode == kCGPathEOFillStroke) {
    cairo_new_path(cr_);
    cairo_append_path(cr_, path);
    strokePath();
  }
  cairo_path_destroy(path);
}

// Replaces the path under construction and leaves none behind; the stroking and ellipse versions
// do the same.
void CGContext::fillRect(CGRect rect) {
  beginPath();
  addRect(rect);
  fillPath();
}
void CGContext::strokeRect(CGRect rect) {
  beginPath();
  addRect(rect);
  strokePath();
}
void CGContext::fillEllipseInRect(CGRect rect) {
  beginPath();
  addEllipseInRect(rect);
  fillPath();
}
void CGContext::strokeEllipseInRect(CGRect rect) {
  beginPath();
  addEllipseInRect(rect);
  strokePath();
}
// Goes to cairo directly, so alpha, blend mode, shadow and mask have no influence, while the
// transform and the clip do. The path under construction is lost, since cairo_save does not keep
// it.
void CGContext::clearRect(CGRect rect) {
  cairo_save(cr_);
  cairo_new_path(cr_);
  addRect(rect);
  cairo_set_operator(cr_, CAIRO_OPERATOR_CLEAR);
  cairo_fill(cr_);
  cairo_restore(cr_);
}

// Narrows the present clip and uses up the path. A clip only ever shrinks this way; to get the
// wider one back, call saveGState before and restoreGState after.
void CGContext::clip() {
  cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_WINDING);
  cairo_clip(cr_);
}
void CGContext::eoClip() {
  cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_EVEN_ODD);
  cairo_clip(cr_);
  cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_WINDING);
}
void CGContext::clipToRect(CGRect rect) {
  beginPath();
  addRect(rect);
  clip();
}

void CGContext::clipToMask(CGRect rect, const CGImage& mask) {
  // The image's coverage as alpha: its own alpha, or its brightness when opaque.
  std::vector<uint32_t> alphaPixels(mask.pixels().size());
  for (size_t i = 0; i < alphaPixels.size(); ++i) {
    uint32_t p = mask.pixels()[i];
    uint32_t a = p >> 24;
    // The weights add up to 256, so the shift by 8 divides by their sum: white gives (65280 + 128)
    // >> 8 = 255 and black gives 0.
    if (mask.isOpaque()) a = (((p >> 16) & 0xff) * 54 + ((p >> 8) & 0xff) * 183 + (p & 0xff) * 19 + 128) >> 8;
    alphaPixels[i] = a << 24;
  }
  Ref<CGImage> coverageImage = CGImage::create(mask.width(), mask.height(), std::move(alphaPixels));
  // When no coverage image can be made, the previous mask stays in force.
  if (!coverageImage) return;
  cairo_surface_t* source = CGImageCreateCairoSurface(*coverageImage);
  cairo_surface_t* a8 = cairo_image_surface_create(CAIRO_FORMAT_A8, int(width_), int(height_));
  cairo_t* mcr = cairo_create(a8);
  cairo_matrix_t m;
  cairo_get_matrix(cr_, &m);
  // The mask is drawn into device pixels under the transform of this moment, so later transforms
  // do not move it. Pixels outside `rect` keep a coverage of 0, which hides whatever is drawn
  // there.
  cairo_set_matrix(mcr, &m);
  cairo_translate(mcr, rect.origin.x, rect.origin.y);
  cairo_scale(mcr, rect.size.width / double(mask.width()), rect.size.height / double(mask.height()));
  cairo_set_source_surface(mcr, source, 0, 0);
  cairo_pattern_set_filter(cairo_get_source(mcr), CAIRO_FILTER_GOOD);
  cairo_rectangle(mcr, 0, 0, double(mask.width()), double(mask.height()));
  cairo_fill(mcr);
  if (state().mask) {
    // Masks intersect: multiply the new coverage by the old.
    cairo_identity_matrix(mcr);
    cairo_set_operator(mcr, CAIRO_OPERATOR_IN);
    cairo_set_source_surface(mcr, state().mask.get(), 0, 0);
    cairo_paint(mcr);
  }
  cairo_destroy(mcr);
  cairo_surface_destroy(source);
  state().mask = ownSurface(a8);
}

// The result is in user space and covers the path clip alone: a mask set by clipToMask does not
// shrink it.
CGRect CGContext::getClipBoundingBox() const {
  double x0, y0, x1, y1;
  cairo_clip_extents(cr_, &x0, &y0, &x1, &y1);
  return {{x0, y0}, {x1 - x0, y1 - y0}};
}

void CGContext::drawImage(CGRect rect, const CGImage& image) {
  rect = CGRectStandardize(rect);
  // An empty rectangle would lead to a scale of 0 below, which puts a cairo context into an error
  // state.
  if (CGRectIsEmpty(rect)) return;
  cairo_surface_t* source = CGImageCreateCairoSurface(image);
  perform([&](cairo_t* cr, double alpha) {
    cairo_new_path(cr);
    // The clip holds the painting to the rectangle; without it the padded source would spread its
    // edge pixels over the whole current clip.
    cairo_rectangle(cr, rect.origin.x, rect.origin.y, rect.size.width, rect.size.height);
    cairo_clip(cr);
    cairo_translate(cr, rect.origin.x, rect.origin.y);
    // Maps image pixels onto the rectangle: an image 200 pixels wide in a rectangle 100 wide gets
    // a factor of 0.5.
    cairo_scale(cr, rect.size.width / double(image.width()), rect.size.height / double(image.height()));
    cairo_set_source_surface(cr, source, 0, 0);
    // Padding keeps the edges of a stretched image from fading into transparency.
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    cairo_paint_with_alpha(cr, alpha);
  });
  cairo_surface_destroy(source);
}

// `rect` gives the place and size of one tile. Nothing clips to it, so the image repeats in all
// directions over the whole current clip.
void CGContext::drawTiledImage(CGRect rect, const CGImage& image) {
  rect = CGRectStandardize(rect);
  if (CGRectIsEmpty(rect)) return;
  cairo_surface_t* source = CGImageCreateCairoSurface(image);
  perform([&](cairo_t* cr, double alpha) {
    cairo_new_path(cr);
    cairo_translate(cr, rect.origin.x, rect.origin.y);
    cairo_scale(cr, rect.size.width / double(image.width()), rect.size.height / double(image.height()));
    cairo_set_source_surface(cr, source, 0, 0);
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_REPEAT);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    cairo_paint_with_alpha(cr, alpha);
  });
  cairo_surface_destroy(source);
}

// Covers the current clip, not a path: the path under construction is dropped and the fill colour
// is not used.
void CGContext::drawLinearGradient(const CGGradient& gradient, CGPoint start, CGPoint end, unsigned options) {
  perform([&](cairo_t* cr, double alpha) {
    cairo_new_path(cr);
    double dx = end.x - start.x, dy = end.y - start.y;
    double length = std::hypot(dx, dy);
    // Points that coincide give no direction to clip along, and normalising would divide by zero.
    if (length > 0) {
      // Without the extension flags nothing is drawn beyond the end lines:
      // clip to the half-planes on the gradient's side of them.
      double ux = dx / length, uy = dy / length, far = 1e6;
      auto clipBeyond = [&](CGPoint origin, double sign) {
        // From (0, 0) to (10, 0), sign 1 at the start gives a quadrilateral from x = 0 to 1e6, and
        // sign -1 at the end gives one from x = 10 back to 10 - 1e6. Successive clips intersect,
        // which leaves x from 0 to 10.
        double nx = ux * sign, ny = uy * sign;
        cairo_move_to(cr, origin.x - uy * far, origin.y + ux * far);
        cairo_line_to(cr, origin.x + uy * far, origin.y - ux * far);
        cairo_line_to(cr, origin.x + uy * far + nx * far, origin.y - ux * far + ny * far);
        cairo_line_to(cr, origin.x - uy * far + nx * far, origin.y + ux * far + ny * far);
        cairo_close_path(cr);
        cairo_clip(cr);
      };
      if (!(options & kCGGradientDrawsBeforeStartLocation)) clipBeyond(start, 1);
      if (!(options & kCGGradientDrawsAfterEndLocation)) clipBeyond(end, -1);
    }
    cairo_pattern_t* pattern = cairo_pattern_create_linear(start.x, start.y, end.x, end.y);
    // Colours and locations are matched by index, so the gradient must have a location for every
    // colour.
    for (size_t i = 0; i < gradient.colors().size(); ++i) {
      const CGColor& c = gradient.colors()[i];
      cairo_pattern_add_color_stop_rgba(pattern, gradient.locations()[i], c.red, c.green, c.blue, c.alpha);
    }
    // Beyond either end the nearest stop's colour goes on; it shows on the sides where the options
    // asked for it and no clip was set.
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
    cairo_set_source(cr, pattern);
    cairo_paint_with_alpha(cr, alpha);
    cairo_pattern_destroy(pattern);
  });
}

// Sends drawing into a group surface until endTransparencyLayer. Alpha, blend mode, shadow and
// mask are reset because ending the layer applies the outer ones to it as a whole; left in place,
// they would act on each shape inside as well.
void CGContext::beginTransparencyLayer() {
  saveGState();
  layerDepths_.push_back(states_.size() - 1);
  GState& s = state();
  s.alpha = 1;
  s.blend = kCGBlendModeNormal;
  s.shadowColor = CGColor::clear();
  s.mask.reset();
  cairo_push_group(cr_);
}

void CGContext::endTransparencyLayer() {
  // An end without a begin does nothing.
  if (layerDepths_.empty()) return;
  cairo_pattern_t* layer = cairo_pop_group(cr_);
  size_t depth = layerDepths_.back();
  layerDepths_.pop_back();
  while (states_.size() > depth) {
    states_.pop_back();
    cairo_restore(cr_);
  }
  cairo_new_path(cr_);
  // The outer state is on top again, so perform() applies its alpha, blend mode, shadow and mask
  // once to the finished layer.
  perform([layer](cairo_t* cr, double alpha) {
    cairo_set_source(cr, layer);
    cairo_paint_with_alpha(cr, alpha);
  });
  // cairo_pop_group gave this method a reference of its own, which is dropped once the layer has
  // been drawn.
  cairo_pattern_destroy(layer);
}
