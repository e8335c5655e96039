/*
 * Builds, copies and archives a key with its frame, and asks a manager passed in by the caller for
 * the matching image, so no image is held here.
 */
#include "vxkit/VXImageAttachment.h"

Ref<VXImageAttachment> VXImageAttachment::imageAttachmentWithKey(const std::string& key, CGRect frame) {
  return std::make_shared<VXImageAttachment>(key, frame);
}

Ref<VXImageAttachment> VXImageAttachment::copy() const { return imageAttachmentWithKey(key_, frame_); }

void VXImageAttachment::encodeWithCoder(Value& archive) const {
  if (!archive.isDictionary()) archive = Value::dictionary({});
  archive.set("key", key_);
  archive.set("frame", NSStringFromCGRect(frame_));
}

Ref<VXImageAttachment> VXImageAttachment::initWithCoder(const Value& archive) {
  const Value* key = archive.find("key");
  if (key == nullptr || !key->isString()) return nullptr;
  const Value* frame = archive.find("frame");
  // Only the key is mandatory: a missing or non-string frame gives a zero rectangle, and so a
  // proposed size of 0 by 0.
  CGRect rect = frame && frame->isString() ? CGRectFromString(frame->string()) : CGRect{};
  return imageAttachmentWithKey(key->string(), rect);
}

VXImageObject VXImageAttachment::imageWithManager(VXImageAttachmentManager* manager) const {
  if (manager == nullptr) return std::monostate{};
  return manager->imageForKey(key_, frame_.size);
}
