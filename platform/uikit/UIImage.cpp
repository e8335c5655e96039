/*
 * Finds, decodes, caches and draws images. A lookup by name goes through the hook if one is
 * installed and no bundle is given, then tries the bundle's files in order of preference and
 * caches the first that decodes. The cache is shared by all threads under a mutex. Bitmaps stay as
 * they were stored: the orientation takes effect when the size is asked for or when drawing
 * transforms the context.
 */
#include "platform/uikit/UIImage.h"

#include <atomic>
#include <cmath>
#include <map>
#include <mutex>
#include <regex>

#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/NSBundle.h"
#include "platform/uikit/UIGraphics.h"
#include "platform/uikit/UIHookSlot.h"
#include "platform/uikit/UIScreen.h"
#include "platform/foundation/CompilerWorkarounds.h"

// String concatenations here trip GCC 12's bogus -Wrestrict (GCC bug 105651).
QOR_BEGIN_IGNORING_GCC_BUG_105651

namespace {

// The suffix counts only right before the extension, with at most a lower-case device part
// between: "icon@2x~ipad.png" gives 2, while "icon.png" and "icon@2x" give 1.
double scaleFromFileName(const std::string& path) {
  static const std::regex suffix(R"(@([1-9])x(~[a-z]+)?\.[A-Za-z]+$)");
  std::smatch match;
  if (std::regex_search(path, match, suffix)) return double(match[1].str()[0] - '0');
  return 1;
}

bool isRotatedSideways(UIImageOrientation o) {
  return o == UIImageOrientationLeft || o == UIImageOrientationRight || o == UIImageOrientationLeftMirrored ||
         o == UIImageOrientationRightMirrored;
}

// Entries are never erased, so an image found by name stays in memory until the process ends.
struct NamedImageCache {
  std::mutex mutex;
  std::map<std::string, Ref<UIImage>> images;
};

NamedImageCache& namedImages() {
  static NamedImageCache cache;
  return cache;
}

UIHookSlot<UIImage::NamedImageHook>& namedImageHook() {
  static UIHookSlot<UIImage::NamedImageHook> slot;
  return slot;
}

std::atomic<uint64_t>& platformNamedLookups() {
  static std::atomic<uint64_t> count{0};
  return count;
}

}  // namespace

// The bitmap must not be null, since size() and drawInContext dereference it; imageWithCGImage
// checks that before constructing. A scale that is not above 0, NaN included, becomes 1, which
// keeps the divisions in size() defined.
UIImage::UIImage(Ref<::CGImage> image, double scale, UIImageOrientation orientation, UIImageRenderingMode mode)
    : image_(std::move(image)), scale_(scale > 0 ? scale : 1), orientation_(orientation), renderingMode_(mode) {}

Ref<UIImage> UIImage::imageWithCGImage(Ref<::CGImage> image, double scale, UIImageOrientation orientation) {
  if (!image) return nullptr;
  return std::make_shared<UIImage>(std::move(image), scale, orientation, UIImageRenderingModeAutomatic);
}

Ref<UIImage> UIImage::imageWithData(const Data& data, double scale) {
  return imageWithCGImage(::CGImage::createWithData(data), scale);
}

Ref<UIImage> UIImage::imageWithContentsOfFile(const std::string& path) {
  bool ok = false;
  Data data = Data::contentsOfFile(path, &ok);
  if (!ok) return nullptr;
  return imageWithData(data, scaleFromFileName(path));
}

Ref<UIImage> UIImage::imageNamed(const std::string& name, const Ref<NSBundle>& given) {
  if (const NamedImageHook& hook = namedImageHook().hook(); hook && !given) {
    // The hook gets lookUpNamed as its original, not imageNamed, which would call the hook again
    // without end.
    return hook(name, [](const std::string& looked) { return lookUpNamed(looked, nullptr); });
  }
  return lookUpNamed(name, given);
}

bool UIImage::installNamedImageHook(NamedImageHook hook) { return namedImageHook().install(std::move(hook)); }

uint64_t UIImage::platformNamedLookupCount() { return platformNamedLookups().load(); }

Ref<UIImage> UIImage::lookUpNamed(const std::string& name, const Ref<NSBundle>& given) {
  // Counted before the checks below, so empty names and cache hits count too; a hook that answers
  // without calling its original does not.
  ++platformNamedLookups();
  if (name.empty()) return nullptr;
  Ref<NSBundle> bundle = given ? given : NSBundle::mainBundle();
  if (!bundle) return nullptr;
  const DeviceProfile& profile = DeviceProfile::current();
  double screenScale = UIScreen::mainScreen()->scale();
  // The profile is part of the key because the device part of the file names depends on it.
  std::string key = bundle->bundlePath() + "\n" + profile.name + "\n" + name;
  {
    // Held for the search alone: files are read and decoded unlocked, so a slow load does not
    // block other names.
    std::lock_guard<std::mutex> lock(namedImages().mutex);
    auto found = namedImages().images.find(key);
    if (found != namedImages().images.end()) return found->second;
  }

  std::string base = name, type = "png";
  size_t dot = name.rfind('.');
  // "photo.jpg" splits into "photo" and "jpg". A leading dot or a dot inside a directory is no
  // extension: "v1.2/icon" keeps its whole name and the type "png".
  if (dot != std::string::npos && dot > 0 && name.find('/', dot) == std::string::npos) {
    base = name.substr(0, dot);
    type = name.substr(dot + 1);
  }
  std::string device = profile.isPad() ? "~ipad" : "~iphone";
  // The screen's scale goes first and is skipped in the loop: a 2x screen gives 2, 3, 1. For
  // "icon" on a phone the files tried are then icon@2x~iphone, icon@2x, icon@3x~iphone, icon@3x,
  // icon~iphone, icon, icon@1x~iphone and icon@1x.
  std::vector<int> scales{static_cast<int>(std::lround(screenScale))};
  for (int s : {3, 2, 1}) {
    if (s != scales.front()) scales.push_back(s);
  }
  std::vector<std::pair<std::string, double>> candidates;
  for (int s : scales) {
    std::string suffix = s == 1 ? "" : "@" + std::to_string(s) + "x";
    candidates.push_back({base + suffix + device, s});
    candidates.push_back({base + suffix, s});
    if (s == 1) {
      candidates.push_back({base + "@1x" + device, 1});
      candidates.push_back({base + "@1x", 1});
    }
  }
  Ref<UIImage> image;
  for (const auto& [file, scale] : candidates) {
    std::string path = bundle->pathForResource(file, type);
    if (path.empty()) continue;
    bool ok = false;
    Data data = Data::contentsOfFile(path, &ok);
    // A file that cannot be read or gives no image leaves `image` null, and the next candidate
    // gets its turn.
    if (ok && (image = imageWithData(data, scale))) break;
  }
  // Failures are not cached, so a missing name is searched for again at the next call.
  if (!image) return nullptr;
  std::lock_guard<std::mutex> lock(namedImages().mutex);
  // If another thread stored the same key meanwhile, emplace keeps that entry and both callers get
  // the one image.
  return namedImages().images.emplace(key, image).first->second;
}

// A bitmap of 200 x 100 pixels at scale 2 measures 100 x 50 points, or 50 x 100 when it is turned
// sideways.
CGSize UIImage::size() const {
  double w = double(image_->width()) / scale_, h = double(image_->height()) / scale_;
  return isRotatedSideways(orientation_) ? CGSize{h, w} : CGSize{w, h};
}

Ref<UIImage> UIImage::imageWithRenderingMode(UIImageRenderingMode mode) {
  if (mode == renderingMode_) return selfAs<UIImage>();
  return std::make_shared<UIImage>(image_, scale_, orientation_, mode);
}

void UIImage::drawInContext(CGContext& context, CGRect rect) const {
  // Negative sides are made positive first, so they neither flip the image nor make it count as
  // empty.
  rect = CGRectStandardize(rect);
  if (CGRectIsEmpty(rect)) return;
  context.saveGState();
  context.translateCTM(rect.origin.x, rect.origin.y);
  // Map the stored bitmap onto the upright rectangle: w and h are the sides
  // of the rectangle as the bitmap sees them.
  double w = rect.size.width, h = rect.size.height;
  switch (orientation_) {
    case UIImageOrientationUp: break;
    case UIImageOrientationUpMirrored: context.translateCTM(w, 0); context.scaleCTM(-1, 1); break;
    case UIImageOrientationDown: context.translateCTM(w, h); context.rotateCTM(M_PI); break;
    case UIImageOrientationDownMirrored: context.translateCTM(0, h); context.scaleCTM(1, -1); break;
    // The call made last acts on the points first: the bitmap turns about its origin, then moves
    // back into the rectangle. In a rectangle of 100 x 50 it is drawn 50 wide and 100 high; its
    // origin lands at (0, 50) and its far corner at (100, 0).
    case UIImageOrientationLeft: context.translateCTM(0, h); context.rotateCTM(-M_PI / 2); std::swap(w, h); break;
    case UIImageOrientationLeftMirrored:
      context.translateCTM(w, h); context.rotateCTM(-M_PI / 2); context.scaleCTM(-1, 1); std::swap(w, h); break;
    case UIImageOrientationRight: context.translateCTM(w, 0); context.rotateCTM(M_PI / 2); std::swap(w, h); break;
    case UIImageOrientationRightMirrored: context.rotateCTM(M_PI / 2); context.scaleCTM(1, -1); std::swap(w, h); break;
  }
  context.drawImage(CGRectMake(0, 0, w, h), *image_);
  context.restoreGState();
}

void UIImage::drawInRect(CGRect rect) const {
  if (CGContext* context = UIGraphicsGetCurrentContext()) drawInContext(*context, rect);
}

void UIImage::drawInRect(CGRect rect, CGBlendMode blendMode, double alpha) const {
  CGContext* context = UIGraphicsGetCurrentContext();
  if (!context) return;
  // Wraps the save and restore inside drawInContext, so that the caller's blend mode and alpha
  // come back afterwards.
  context->saveGState();
  context->setBlendMode(blendMode);
  context->setAlpha(alpha);
  drawInContext(*context, rect);
  context->restoreGState();
}

void UIImage::drawAtPoint(CGPoint point) const { drawInRect({point, size()}); }

Data UIImagePNGRepresentation(const Ref<UIImage>& image) { return image ? image->CGImage()->pngData() : Data(); }

Data UIImageJPEGRepresentation(const Ref<UIImage>& image, double quality) {
  return image ? image->CGImage()->jpegData(quality) : Data();
}

QOR_END_IGNORING_GCC_BUG_105651
