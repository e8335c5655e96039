// The parts of layer drawing that go through an offscreen picture of the
// layer: perspective, rasterizing and transitions.
#include <algorithm>
#include <array>
#include <cmath>

#include "platform/uikit/CALayer.h"
#include "platform/uikit/CATransition.h"
#include "platform/uikit/UIGraphics.h"

namespace {

// Pixels with so many samples at most per side are warped; larger pictures
// are not worth a projective pass in a headless render.
constexpr double kLargestWarp = 8192;

using Homography = std::array<double, 9>;  // row vectors: [x y 1] H

Homography homographyOf(const CATransform3D& m) {
  return {m.m11, m.m12, m.m14, m.m21, m.m22, m.m24, m.m41, m.m42, m.m44};
}

Homography multiply(const Homography& a, const Homography& b) {
  Homography r{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k) r[i * 3 + j] += a[i * 3 + k] * b[k * 3 + j];
  return r;
}

bool invert(const Homography& m, Homography& out) {
  double det = m[0] * (m[4] * m[8] - m[5] * m[7]) - m[1] * (m[3] * m[8] - m[5] * m[6]) + m[2] * (m[3] * m[7] - m[4] * m[6]);
  if (std::fabs(det) < 1e-12 || !std::isfinite(det)) return false;
  out = {(m[4] * m[8] - m[5] * m[7]) / det, (m[2] * m[7] - m[1] * m[8]) / det, (m[1] * m[5] - m[2] * m[4]) / det,
         (m[5] * m[6] - m[3] * m[8]) / det, (m[0] * m[8] - m[2] * m[6]) / det, (m[2] * m[3] - m[0] * m[5]) / det,
         (m[3] * m[7] - m[4] * m[6]) / det, (m[1] * m[6] - m[0] * m[7]) / det, (m[0] * m[4] - m[1] * m[3]) / det};
  return true;
}

// The point and its w (the depth divisor); w <= 0 lies behind the eye.
CGPoint project(const Homography& h, double x, double y, double& w) {
  double X = x * h[0] + y * h[3] + h[6], Y = x * h[1] + y * h[4] + h[7];
  w = x * h[2] + y * h[5] + h[8];
  return {X / w, Y / w};
}

Homography fromAffine(const CGAffineTransform& t) { return {t.a, t.b, 0, t.c, t.d, 0, t.tx, t.ty, 1}; }

// One premultiplied pixel of the image at a fractional place, bilinearly; clear outside.
uint32_t sample(const CGImage& image, double x, double y) {
  x -= 0.5;
  y -= 0.5;
  double fx = std::floor(x), fy = std::floor(y);
  long x0 = long(fx), y0 = long(fy);
  double ax = x - fx, ay = y - fy;
  long w = long(image.width()), h = long(image.height());
  double channels[4] = {0, 0, 0, 0};
  for (int dy = 0; dy < 2; ++dy) {
    for (int dx = 0; dx < 2; ++dx) {
      long px = x0 + dx, py = y0 + dy;
      if (px < 0 || py < 0 || px >= w || py >= h) continue;
      double weight = (dx ? ax : 1 - ax) * (dy ? ay : 1 - ay);
      uint32_t p = image.pixelAt(size_t(px), size_t(py));
      for (int c = 0; c < 4; ++c) channels[c] += weight * double((p >> (c * 8)) & 0xff);
    }
  }
  uint32_t out = 0;
  for (int c = 0; c < 4; ++c) out |= uint32_t(std::clamp(std::lround(channels[c]), 0L, 255L)) << (c * 8);
  return out;
}

// Pixels per unit of the context's user space.
double deviceScale(const CGContext& context) {
  CGAffineTransform ctm = context.getCTM();
  double s = std::max(std::hypot(ctm.a, ctm.b), std::hypot(ctm.c, ctm.d));
  return s > 0 && std::isfinite(s) ? s : 1;
}

// Draws `image`, already in device pixels, at the pixel rectangle, whatever the CTM.
void drawInPixels(CGContext& context, CGRect pixels, const CGImage& image) {
  context.saveGState();
  context.concatCTM(CGAffineTransformInvert(context.getCTM()));
  context.drawImage(pixels, image);
  context.restoreGState();
}

// Which way new content travels in for a subtype, as a unit vector in y-down points.
CGPoint incomingDirection(const std::string& subtype) {
  if (subtype == kCATransitionFromRight) return {-1, 0};
  if (subtype == kCATransitionFromTop) return {0, 1};
  if (subtype == kCATransitionFromBottom) return {0, -1};
  return {1, 0};  // from the left, the default
}

}  // namespace

CATransform3D CALayer::transform3DToSuperlayer() const {
  CATransform3D t = CATransform3DMakeTranslation(-bounds_.origin.x - anchorPoint_.x * bounds_.size.width,
                                                 -bounds_.origin.y - anchorPoint_.y * bounds_.size.height, 0);
  t = CATransform3DConcat(t, transform_);
  t = CATransform3DConcat(t, CATransform3DMakeTranslation(position_.x, position_.y, 0));
  const CALayer* parent = model_ ? model_->superlayer_ : superlayer_;
  if (parent && !CATransform3DIsIdentity(parent->sublayerTransform_)) {
    CGRect pb = parent->bounds_;
    double ax = pb.origin.x + parent->anchorPoint_.x * pb.size.width;
    double ay = pb.origin.y + parent->anchorPoint_.y * pb.size.height;
    t = CATransform3DConcat(t, CATransform3DMakeTranslation(-ax, -ay, 0));
    t = CATransform3DConcat(t, parent->sublayerTransform_);
    t = CATransform3DConcat(t, CATransform3DMakeTranslation(ax, ay, 0));
  }
  return t;
}

Ref<CGImage> CALayer::flatPicture(double scale) { return flatPicture(scale, bounds_); }

Ref<CGImage> CALayer::flatPicture(double scale, CGRect area) {
  size_t w = UIGraphicsPixelsForPoints(area.size.width, scale);
  size_t h = UIGraphicsPixelsForPoints(area.size.height, scale);
  Ref<CGContext> picture = CGContext::createBitmap(w, h, scale);
  if (!picture) return nullptr;
  picture->translateCTM(-area.origin.x, -area.origin.y);
  renderFlat(*picture);
  return picture->makeImage();
}

bool CALayer::stampTree(std::vector<uint64_t>& stamp) {
  std::vector<CALayer*> pending{this};
  while (!pending.empty()) {
    CALayer* l = pending.back();
    pending.pop_back();
    if (!l->animations_.empty()) return false;
    if (CALayerDelegate* d = l->delegate(); d && d->drawsOverSublayers(*l)) return false;
    stamp.push_back(l->revision_.load(std::memory_order_relaxed));
    // The layer's own place is not in its picture; the places of those below it are.
    if (l != this) stamp.push_back(l->placementRevision_);
    if (l->mask_) pending.push_back(l->mask_.get());
    for (const Ref<CALayer>& child : l->sublayers_) pending.push_back(child.get());
  }
  return true;
}

Ref<CGImage> CALayer::rasterizedPicture(double scale, CGRect area) {
  std::vector<uint64_t> stamp;
  const bool steady = stampTree(stamp);
  const RasterCache* kept = rasterCache_.get();
  if (steady && kept && kept->scale == scale && CGRectEqualToRect(kept->area, area) && kept->stamp == stamp) {
    return kept->picture;
  }
  Ref<CGImage> picture = flatPicture(scale, area);
  ++rasterizations_;
  if (steady && picture) {
    rasterCache_ = std::make_unique<RasterCache>(RasterCache{std::move(stamp), scale, area, picture});
  } else {
    rasterCache_.reset();
  }
  return picture;
}

bool CALayer::renderThroughPicture(CGContext& context, CALayer& p) {
  CATransform3D full = p.transform3DToSuperlayer();
  bool projective = full.m14 != 0 || full.m24 != 0 || full.m44 != 1;
  bool transition = p.transitionFrame_ && p.transitionFrame_->before;
  if (!projective && !p.shouldRasterize_ && !transition) return false;
  double scale = deviceScale(context);
  if (p.shouldRasterize_ && p.rasterizationScale_ > 0) scale = p.rasterizationScale_;

  if (!projective) {
    if (!transition) {
      // A rasterized layer keeps its whole look, the shadow around it included.
      CGRect area = p.bounds_;
      if (p.shadowOpacity_ > 0 && p.shadowColor_.alpha > 0) {
        const double reach = std::ceil(p.shadowRadius_ * 3 + std::max(std::fabs(p.shadowOffset_.width),
                                                                       std::fabs(p.shadowOffset_.height))) + 1;
        area = CGRectInset(area, -reach, -reach);
      }
      Ref<CGImage> picture = rasterizedPicture(scale, area);
      if (!picture) return true;
      context.saveGState();
      context.concatCTM(p.transformToSuperlayer());
      context.drawImage(area, *picture);
      context.restoreGState();
      return true;
    }
    Ref<CGImage> after = flatPicture(scale);
    if (!after) return true;
    context.saveGState();
    context.concatCTM(p.transformToSuperlayer());
    CGRect b = p.bounds_;
    const TransitionFrame& frame = *p.transitionFrame_;
    double f = std::clamp(frame.progress, 0.0, 1.0);
    if (frame.type == kCATransitionFade) {
      // old (1 - f) + new f, pixel by pixel, whatever scale each picture was made at.
      context.beginTransparencyLayer();
      context.setAlpha(1 - f);
      context.drawImage(b, *frame.before);
      context.setAlpha(f);
      context.setBlendMode(kCGBlendModePlusLighter);
      context.drawImage(b, *after);
      context.endTransparencyLayer();
    } else {
      context.clipToRect(b);
      CGPoint d = incomingDirection(frame.subtype);
      CGSize size = b.size;
      auto shifted = [&](double by) {
        return CGRectOffset(b, d.x * size.width * by, d.y * size.height * by);
      };
      if (frame.type == kCATransitionPush) {
        context.drawImage(shifted(f), *frame.before);
        context.drawImage(shifted(f - 1), *after);
      } else if (frame.type == kCATransitionReveal) {
        context.drawImage(b, *after);
        context.drawImage(shifted(f), *frame.before);
      } else {  // move in, the default
        context.drawImage(b, *frame.before);
        context.drawImage(shifted(f - 1), *after);
      }
    }
    context.restoreGState();
    return true;
  }

  // Perspective: the picture goes through the full projective map of each
  // pixel, not just the map's affine part.
  Homography toDevice = multiply(homographyOf(full), fromAffine(context.getCTM()));
  CGRect b = p.bounds_;
  double minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
  for (CGPoint corner : {CGPoint{CGRectGetMinX(b), CGRectGetMinY(b)}, CGPoint{CGRectGetMaxX(b), CGRectGetMinY(b)},
                         CGPoint{CGRectGetMinX(b), CGRectGetMaxY(b)}, CGPoint{CGRectGetMaxX(b), CGRectGetMaxY(b)}}) {
    double w;
    CGPoint d = project(toDevice, corner.x, corner.y, w);
    // A layer reaching behind the eye has no finite picture; it is not drawn.
    if (w <= 1e-6) return true;
    minX = std::min(minX, d.x), maxX = std::max(maxX, d.x);
    minY = std::min(minY, d.y), maxY = std::max(maxY, d.y);
  }
  minX = std::max(std::floor(minX), 0.0);
  minY = std::max(std::floor(minY), 0.0);
  maxX = std::min(std::ceil(maxX), double(context.pixelWidth()));
  maxY = std::min(std::ceil(maxY), double(context.pixelHeight()));
  if (maxX <= minX || maxY <= minY || maxX - minX > kLargestWarp || maxY - minY > kLargestWarp) return true;
  // The picture is made at the largest magnification the map gives any corner.
  double pictureScale = std::clamp(scale * std::max(1.0, std::max((maxX - minX) / std::max(1.0, b.size.width * scale),
                                                                   (maxY - minY) / std::max(1.0, b.size.height * scale))),
                                   scale, scale * 4);
  Ref<CGImage> picture = flatPicture(pictureScale);
  Homography fromDevice;
  if (!picture || !invert(toDevice, fromDevice)) return true;
  size_t width = size_t(maxX - minX), height = size_t(maxY - minY);
  std::vector<uint32_t> warped(width * height, 0);
  for (size_t y = 0; y < height; ++y) {
    for (size_t x = 0; x < width; ++x) {
      double w;
      CGPoint source = project(fromDevice, minX + double(x) + 0.5, minY + double(y) + 0.5, w);
      if (w <= 0 || !std::isfinite(source.x) || !std::isfinite(source.y)) continue;
      warped[y * width + x] = sample(*picture, (source.x - b.origin.x) * pictureScale, (source.y - b.origin.y) * pictureScale);
    }
  }
  if (Ref<CGImage> image = CGImage::create(width, height, std::move(warped))) {
    drawInPixels(context, {{minX, minY}, {double(width), double(height)}}, *image);
  }
  return true;
}
