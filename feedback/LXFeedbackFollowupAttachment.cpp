/*
 * Reads one attachment from decoded JSON and decides by its declared type whether it is shown as
 * an image.
 */
#include "feedback/LXFeedbackFollowupAttachment.h"

#include "foundation/ZKTypedDictionaryReads.h"

Ref<LXFeedbackFollowupAttachment> LXFeedbackFollowupAttachment::initWithDictionary(const Value& dictionary) {
  uint64_t ID = 0;
  if (!zk_scanUnsignedIntegerValue(dictionary, &ID, "id")) return nullptr;
  const Value* mimeType = zk_objectOfClass(dictionary, ZKValueClass::String, "mime_type");
  const Value* url = zk_objectOfClass(dictionary, ZKValueClass::String, "url");
  if (!mimeType || !url) return nullptr;
  // A URL that cannot be parsed rejects the attachment, so URL() and thumbnailURL() are both
  // non-null on a parsed one.
  Ref<NSURL> URL = NSURL::URLWithString(url->string());
  if (!URL) return nullptr;
  auto attachment = std::make_shared<LXFeedbackFollowupAttachment>();
  attachment->ID_ = ID;
  attachment->mimeType_ = mimeType->string();
  attachment->URL_ = URL;
  // Set first, so that an unparsable thumbnail address falls back to the full-size URL just as a
  // missing one does.
  attachment->thumbnailURL_ = URL;
  if (const Value* thumbnail = zk_objectOfClass(dictionary, ZKValueClass::String, "thumbnail_url"))
    if (Ref<NSURL> thumbnailURL = NSURL::URLWithString(thumbnail->string())) attachment->thumbnailURL_ = thumbnailURL;
  return attachment;
}

bool LXFeedbackFollowupAttachment::isImage() const {
  // Exact spellings only: "IMAGE/JPEG" or "image/png; x=y" are not shown as images.
  return mimeType_ == "image/png" || mimeType_ == "image/jpeg" || mimeType_ == "image/gif";
}
