#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "platform/dispatch/Ref.h"
#include "platform/graphics/CGColor.h"
#include "platform/graphics/CGGeometry.h"
#include "platform/graphics/CGGradient.h"
#include "platform/graphics/CGImage.h"
#include "platform/graphics/CGPath.h"

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;
typedef struct _cairo_pattern cairo_pattern_t;

// How drawing combines with what is there; the values are the ones stored and
// passed around by callers.
enum CGBlendMode : int {
  kCGBlendModeNormal = 0,
  kCGBlendModeMultiply = 1,
  kCGBlendModeScreen = 2,
  kCGBlendModeOverlay = 3,
  kCGBlendModeDarken = 4,
  kCGBlendModeLighten = 5,
  kCGBlendModeColorDodge = 6,
  kCGBlendModeColorBurn = 7,
  kCGBlendModeSoftLight = 8,
  kCGBlendModeHardLight = 9,
  kCGBlendModeDifference = 10,
  kCGBlendModeExclusion = 11,
  kCGBlendModeHue = 12,
  kCGBlendModeSaturation = 13,
  kCGBlendModeColor = 14,
  kCGBlendModeLuminosity = 15,
  kCGBlendModeClear = 16,
  kCGBlendModeCopy = 17,
  kCGBlendModeSourceIn = 18,
  kCGBlendModeSourceOut = 19,
  kCGBlendModeSourceAtop = 20,
  kCGBlendModeDestinationOver = 21,
  kCGBlendModeDestinationIn = 22,
  kCGBlendModeDestinationOut = 23,
  kCGBlendModeDestinationAtop = 24,
  kCGBlendModeXOR = 25,
  kCGBlendModePlusDarker = 26,
  kCGBlendModePlusLighter = 27,
};

enum CGLineCap : int { kCGLineCapButt = 0, kCGLineCapRound = 1, kCGLineCapSquare = 2 };
enum CGLineJoin : int { kCGLineJoinMiter = 0, kCGLineJoinRound = 1, kCGLineJoinBevel = 2 };
// How text is painted: filled in its colour, or its outlines stroked with the
// stroke colour, line width, caps and joins of the state.
enum CGTextDrawingMode : int { kCGTextFill = 0, kCGTextStroke = 1 };
enum CGPathDrawingMode : int { kCGPathFill = 0, kCGPathEOFill = 1, kCGPathStroke = 2, kCGPathFillStroke = 3, kCGPathEOFillStroke = 4 };

// A bitmap to draw into, in points with y pointing down; the base transform
// maps points to pixels at the context's scale. Drawing runs through cairo;
// shadows (blurred by us), image masks and transparency layers are composed on
// top of it. One thread at a time.
class CGContext {
 public:
  // A transparent (or, when opaque, black) bitmap of that many pixels whose
  // points are `scale` pixels wide; nullptr for an empty or oversized bitmap.
  static Ref<CGContext> createBitmap(size_t pixelWidth, size_t pixelHeight, double scale = 1, bool opaque = false);
  // A context drawing straight into the caller's pixels: 32-bit words
  // 0xAARRGGBB, alpha premultiplied, rows `bytesPerRow` apart (a multiple of
  // 4). `release` runs when the context goes, so the pixels may be kept alive
  // with it. nullptr (release run at once) for rows cairo cannot address.
  static Ref<CGContext> createBitmapWithData(void* pixels, size_t pixelWidth, size_t pixelHeight, size_t bytesPerRow,
                                             std::function<void()> release);
  ~CGContext();
  CGContext(const CGContext&) = delete;
  CGContext& operator=(const CGContext&) = delete;

  // The cairo context underneath, for renderers that draw with cairo directly;
  // its matrix is the current transformation including the scale.
  cairo_t* cairoContext() const { return cr_; }
  size_t pixelWidth() const { return width_; }
  size_t pixelHeight() const { return height_; }
  double scale() const { return scale_; }
  bool isOpaque() const { return opaque_; }
  // A copy of the pixels as they are now.
  Ref<CGImage> makeImage() const;

  // --- Graphics state -----------------------------------------------------
  void saveGState();
  // Unbalanced restores are ignored.
  void restoreGState();
  void translateCTM(double tx, double ty);
  void scaleCTM(double sx, double sy);
  void rotateCTM(double angle);
  void concatCTM(const CGAffineTransform& transform);
  // User space to pixels, the scale included.
  CGAffineTransform getCTM() const;
  void setFillColor(const CGColor& color);
  void setStrokeColor(const CGColor& color);
  void setLineWidth(double width);
  void setLineCap(CGLineCap cap);
  void setLineJoin(CGLineJoin join);
  void setLineDash(double phase, const std::vector<double>& lengths);
  void setTextDrawingMode(CGTextDrawingMode mode);
  CGTextDrawingMode textDrawingMode() const;
  // Multiplies everything drawn, 0...1.
  void setAlpha(double alpha);
  void setBlendMode(CGBlendMode mode);
  CGBlendMode blendMode() const;
  // A shadow under everything drawn from now on; offset and blur are in points
  // and ignore the current transformation. A clear colour or a zero offset and
  // blur turn it off.
  void setShadowWithColor(CGSize offset, double blur, const CGColor& color);
  // The same in black at one third opacity.
  void setShadow(CGSize offset, double blur);
  void setShouldAntialias(bool antialias);

  // --- The current path (cleared by every fill, stroke and clip) ----------
  void beginPath();
  void moveToPoint(double x, double y);
  void addLineToPoint(double x, double y);
  void addCurveToPoint(double c1x, double c1y, double c2x, double c2y, double x, double y);
  void addQuadCurveToPoint(double cx, double cy, double x, double y);
  void closePath();
  void addRect(CGRect rect);
  void addEllipseInRect(CGRect rect);
  void addPath(const CGPath& path);
  bool isPathEmpty() const;

  void fillPath();
  void eoFillPath();
  void strokePath();
  void drawPath(CGPathDrawingMode mode);
  void fillRect(CGRect rect);
  void strokeRect(CGRect rect);
  void fillEllipseInRect(CGRect rect);
  void strokeEllipseInRect(CGRect rect);
  // Makes the rectangle transparent whatever the blend mode.
  void clearRect(CGRect rect);

  // --- Clipping ------------------------------------------------------------
  void clip();
  void eoClip();
  void clipToRect(CGRect rect);
  // Limits drawing by the image stretched over the rectangle: by its alpha, or
  // by its brightness when it is opaque. Outside the rectangle nothing is drawn.
  void clipToMask(CGRect rect, const CGImage& mask);
  // The clip's bounds in user space.
  CGRect getClipBoundingBox() const;

  // --- Images, gradients, layers --------------------------------------------
  // The image stretched upright over the rectangle.
  void drawImage(CGRect rect, const CGImage& image);
  // The image repeated over the whole clip, one copy per rectangle.
  void drawTiledImage(CGRect rect, const CGImage& image);
  // Fills the clip with colours along the line from `start` to `end`.
  void drawLinearGradient(const CGGradient& gradient, CGPoint start, CGPoint end, unsigned options);
  // Draws what follows into a fresh transparent layer that is composed at
  // endTransparencyLayer with the alpha, blend mode, shadow and mask in force
  // at begin (which read as defaults inside the layer).
  void beginTransparencyLayer();
  void endTransparencyLayer();

 private:
  struct GState;
  // Draws `paint` (which sets its source and paints with the given alpha) with
  // the state's alpha, blend mode, shadow and mask.
  using Painter = std::function<void(cairo_t*, double alpha)>;
  CGContext(cairo_surface_t* surface, size_t width, size_t height, double scale, bool opaque);
  void perform(const Painter& paint);
  void fillWithRule(bool evenOdd);
  GState& state();
  const GState& state() const;

  cairo_surface_t* surface_;
  cairo_t* cr_;
  size_t width_;
  size_t height_;
  double scale_;
  bool opaque_;
  std::vector<GState> states_;
  // The states to return to at each endTransparencyLayer.
  std::vector<size_t> layerDepths_;
};

// A copy of the image blurred like a Gaussian of standard deviation `sigma`
// pixels (the blur shadows use); beyond the edges counts as clear.
Ref<CGImage> CGImageCreateBlurred(const CGImage& image, double sigma);

// A cairo surface reading the image's pixels; valid while the image lives.
cairo_surface_t* CGImageCreateCairoSurface(const CGImage& image);
