#pragma once

#include <string>
#include <variant>

#include "platform/foundation/NSObject.h"
#include "platform/graphics/CGGeometry.h"

class CGImage;
class UIImage;
class VXBitmap;

// What an attachment manager may hand back for a key: a platform image, a
// platform image with scale, a kit bitmap, or nothing.
using VXImageObject = std::variant<std::monostate, Ref<CGImage>, Ref<UIImage>, Ref<VXBitmap>>;

// Supplies the image for a key when a page is drawn; the proposed size is the
// image's frame on the page, in points.
class VXImageAttachmentManager {
 public:
  virtual ~VXImageAttachmentManager() = default;
  virtual VXImageObject imageForKey(const std::string& key, CGSize proposedSize) = 0;
};

// The key and frame (points of the rendered bitmap) of an image on a page.
class VXImageAttachment : public NSObject {
 public:
  VXImageAttachment(std::string key, CGRect frame) : key_(std::move(key)), frame_(frame) {}
  static Ref<VXImageAttachment> imageAttachmentWithKey(const std::string& key, CGRect frame);

  const std::string& key() const { return key_; }
  CGRect frame() const { return frame_; }

  Ref<VXImageAttachment> copy() const;
  // Archives "key" as the string and "frame" as the rectangle's text form.
  void encodeWithCoder(Value& archive) const;
  // nullptr when the archive holds no key string.
  static Ref<VXImageAttachment> initWithCoder(const Value& archive);

  // Nothing without a manager; otherwise the manager's image for the key at the frame's size.
  VXImageObject imageWithManager(VXImageAttachmentManager* manager) const;

 private:
  std::string key_;
  CGRect frame_;
};
