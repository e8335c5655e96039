/*
 * Picks a descriptor at random and returns its picture, an image above a centred caption, from the
 * cache or freshly drawn. The descriptor table and the cache are made on first use and kept for
 * the life of the process, so a descriptor's random key goes on naming the same cache entry. Two
 * threads that miss at once may both draw the picture; the cache then keeps one of them.
 */
#include "reader/screen/LXReaderEasterEggImage.h"

#include <cfloat>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "foundation/ZKRandomElement.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSCache.h"
#include "platform/foundation/NSUUID.h"
#include "platform/uikit/CTFramesetter.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIGraphics.h"
#include "reader/screen/LXReaderDeviceTable.h"
#include "ui/look/ZKUIInterface.h"

namespace {

// Points, by device class (see LXReaderDeviceTable.h).
constexpr LXReaderDeviceRow kCaptionTextSize = {13, 13, 14, 14, 14, 14};
// A minimum, not a fixed height: taller glyphs may still stretch a line.
constexpr LXReaderDeviceRow kCaptionLineHeight = {20, 20, 22, 22, 22, 22};
// Space between image and caption. It is added even when the image is missing or the text is
// empty.
constexpr LXReaderDeviceRow kCaptionGap = {15, 15, 17, 17, 17, 17};

struct Descriptor {
  std::string imageName;
  // Clips the image with a radius of half its shorter side, which turns a square image into a
  // circle.
  bool requiresRoundedCorner;
  std::string text;
};

// Keyed by a fresh UUID per descriptor, so keys differ from run to run.
const std::map<std::string, Descriptor>& descriptors() {
  // The table must be built only once: new keys on a later call would never match what the cache
  // holds.
  static const std::map<std::string, Descriptor> table = [] {
    const std::vector<Descriptor> list = {
        {"ic_mullo", false,
         NSBundle::mainBundle()->localizedStringForKey("reader-easter-egg-image-1.text", "", "LXReaderCore")},
    };
    std::map<std::string, Descriptor> keyed;
    for (const Descriptor& descriptor : list) keyed.emplace(NSUUID::UUID().UUIDString(), descriptor);
    return keyed;
  }();
  return table;
}

NSCache<std::string, UIImage>& cache() {
  // Allocated and never deleted, so the cache stays usable while the process exits.
  static NSCache<std::string, UIImage>* images = [] {
    auto* made = new NSCache<std::string, UIImage>();
    made->setName("LXReaderEasterEggImagesCache");
    return made;
  }();
  return *images;
}

// Round to the nearest whole point, halves away from zero.
double roundHalfAway(double v) { return std::round(v); }

Ref<UIImage> drawImage(const Descriptor& descriptor) {
  // A missing image counts as zero-sized, and the caption is drawn alone below the gap.
  Ref<UIImage> picture = UIImage::imageNamed(descriptor.imageName);
  const CGSize pictureSize = picture ? picture->size() : CGSizeZero;
  // The default style is shared, so a copy is changed instead.
  Ref<NSParagraphStyle> paragraph = NSParagraphStyle::defaultParagraphStyle()->mutableCopy();
  paragraph->alignment = NSTextAlignmentCenter;
  paragraph->minimumLineHeight = LXReaderDeviceValue(kCaptionLineHeight);
  const NSAttributes plain = {{NSFontAttributeName, zk_systemFontOfSize(LXReaderDeviceValue(kCaptionTextSize))},
                               {NSForegroundColorAttributeName, zk_blueColor()}};
  NSAttributes attributes = plain;
  attributes[NSParagraphStyleAttributeName] = paragraph;
  Ref<NSAttributedString> caption = NSAttributedString::create(descriptor.text, attributes);
  // Centred text fills whatever width it is measured in: the width comes from
  // the plain line, the height from the caption at that width.
  CGSize text = CGSizeZero;
  if (!descriptor.text.empty()) {
    text.width = boundingRectWithSize(*NSAttributedString::create(descriptor.text, plain), {DBL_MAX, DBL_MAX},
                                      NSStringDrawingUsesLineFragmentOrigin)
                     .size.width;
    // The width is rounded up before measuring, because a box even a fraction too narrow could
    // wrap the last word and change the height.
    text.height = boundingRectWithSize(*caption, {std::ceil(text.width), DBL_MAX}, NSStringDrawingUsesLineFragmentOrigin)
                      .size.height;
  }
  const double gap = LXReaderDeviceValue(kCaptionGap);
  // The wider of the two sets the width and the other is centred. An image 60 wide over text 80.3
  // wide gives 81: the image starts at 10.5, rounded to 11, and the caption at 0.35, rounded to 0.
  const double width = std::max(pictureSize.width, std::ceil(text.width));
  const double height = pictureSize.height + gap + std::ceil(text.height);
  const CGRect pictureRect{roundHalfAway((width - pictureSize.width) * 0.5), 0, pictureSize.width, pictureSize.height};
  const CGRect captionRect{roundHalfAway((width - text.width) * 0.5), CGRectGetMaxY(pictureRect) + gap,
                           std::ceil(text.width), std::ceil(text.height)};
  // Not opaque, so the surroundings stay transparent; scale 0 stands for the main screen's scale.
  UIGraphicsBeginImageContextWithOptions({width, height}, false, 0);
  if (CGContext* context = UIGraphicsGetCurrentContext()) {
    if (picture) {
      // The saved state confines the corner clip to the image; without the restore the caption
      // below it would be clipped away.
      context->saveGState();
      if (descriptor.requiresRoundedCorner) {
        // An image of 60 by 40 gets a radius of 20, so its short sides become half circles.
        const double radius = roundHalfAway(std::min(pictureSize.width, pictureSize.height) * 0.5);
        CGPath clip;
        clip.addRoundedRect(pictureRect, radius, radius);
        context->addPath(clip);
        context->clip();
      }
      picture->drawInRect(pictureRect);
      context->restoreGState();
    }
    drawInRect(*caption, captionRect);
  }
  Ref<UIImage> image = UIGraphicsGetImageFromCurrentImageContext();
  UIGraphicsEndImageContext();
  return image;
}

}  // namespace

Ref<UIImage> LXReaderEasterEggImage() {
  std::vector<std::string> keys;
  for (const auto& [key, descriptor] : descriptors()) keys.push_back(key);
  const std::string* key = zk_anyObject(keys);
  if (!key) return nullptr;
  if (Ref<UIImage> cached = cache().objectForKey(*key)) return cached;
  Ref<UIImage> image = drawImage(descriptors().at(*key));
  // A failed drawing is not stored, so a later call tries again.
  if (image) cache().setObject(image, *key);
  return image;
}
