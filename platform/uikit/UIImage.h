#pragma once

#include <functional>
#include <string>

#include "platform/foundation/Data.h"
#include "platform/foundation/NSObject.h"
#include "platform/graphics/CGContext.h"
#include "platform/graphics/CGImage.h"

class NSBundle;

enum UIImageOrientation : int {
  UIImageOrientationUp = 0,
  UIImageOrientationDown = 1,           // turned 180°
  UIImageOrientationLeft = 2,           // turned 90° counter-clockwise
  UIImageOrientationRight = 3,          // turned 90° clockwise
  UIImageOrientationUpMirrored = 4,
  UIImageOrientationDownMirrored = 5,
  UIImageOrientationLeftMirrored = 6,
  UIImageOrientationRightMirrored = 7,
};

enum UIImageRenderingMode : int {
  UIImageRenderingModeAutomatic = 0,
  UIImageRenderingModeAlwaysOriginal = 1,
  // Drawn as a silhouette in the tint colour of the view showing it.
  UIImageRenderingModeAlwaysTemplate = 2,
};

// An immutable bitmap with a scale (pixels per point), an orientation and a
// rendering mode. Its size is in points, upright.
class UIImage : public NSObject {
 public:
  // The image "name" of the bundle (the main bundle when none), its file chosen
  // for the main screen: "name@<scale>x~<device>.png", then "name@<scale>x.png",
  // for the screen's scale first and then the other scales from high to low,
  // "name~<device>.png" and "name.png" last, where the device is "ipad" or
  // "iphone". A name with an extension is looked up as given. Cached per name.
  static Ref<UIImage> imageNamed(const std::string& name, const Ref<NSBundle>& bundle = nullptr);
  // The kit's wrapper around lookups in the main bundle (no bundle given),
  // installed once at start-up; `original` is the lookup described above.
  using NamedImageHook = std::function<Ref<UIImage>(
      const std::string& name, const std::function<Ref<UIImage>(const std::string& name)>& original)>;
  // Installs the hook; only the first call counts. Returns whether it did.
  static bool installNamedImageHook(NamedImageHook hook);
  // How many lookups reached the platform's own search, for tests.
  static uint64_t platformNamedLookupCount();
  // The file's image; its scale read from an "@<n>x" suffix of the file name.
  static Ref<UIImage> imageWithContentsOfFile(const std::string& path);
  static Ref<UIImage> imageWithData(const Data& data, double scale = 1);
  static Ref<UIImage> imageWithCGImage(Ref<::CGImage> image, double scale = 1,
                                       UIImageOrientation orientation = UIImageOrientationUp);

  UIImage(Ref<::CGImage> image, double scale, UIImageOrientation orientation, UIImageRenderingMode mode);

  const Ref<::CGImage>& CGImage() const { return image_; }
  double scale() const { return scale_; }
  // Points, after the orientation is applied.
  CGSize size() const;
  UIImageOrientation imageOrientation() const { return orientation_; }
  UIImageRenderingMode renderingMode() const { return renderingMode_; }
  // The same bitmap in another mode (this image when the mode is the same).
  Ref<UIImage> imageWithRenderingMode(UIImageRenderingMode mode);

  // Draws the image upright into the current context, filling the rectangle.
  void drawInRect(CGRect rect) const;
  void drawInRect(CGRect rect, CGBlendMode blendMode, double alpha) const;
  void drawAtPoint(CGPoint point) const;
  // Draws into `context` directly; the upright image fills `rect`.
  void drawInContext(CGContext& context, CGRect rect) const;

 private:
  static Ref<UIImage> lookUpNamed(const std::string& name, const Ref<NSBundle>& bundle);

  Ref<::CGImage> image_;
  double scale_;
  UIImageOrientation orientation_;
  UIImageRenderingMode renderingMode_;
};

// The image as a PNG file; empty for nullptr.
Data UIImagePNGRepresentation(const Ref<UIImage>& image);
// The image as a JPEG file at quality 0...1; empty for nullptr.
Data UIImageJPEGRepresentation(const Ref<UIImage>& image, double quality);
