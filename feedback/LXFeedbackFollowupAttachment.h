#pragma once

#include <cstdint>
#include <string>

#include "platform/foundation/NSObject.h"
#include "platform/foundation/Value.h"
#include "platform/net/NSURL.h"

// One file attached to a help-desk message, as the server describes it.
class LXFeedbackFollowupAttachment : public NSObject {
 public:
  // The attachment of a decoded JSON object, or nullptr when "id", "mime_type"
  // or "url" is missing, of another kind or unusable.
  static Ref<LXFeedbackFollowupAttachment> initWithDictionary(const Value& dictionary);

  uint64_t ID() const { return ID_; }
  const std::string& mimeType() const { return mimeType_; }
  const Ref<NSURL>& URL() const { return URL_; }
  // A reduced image; the full-size URL when the server names none.
  const Ref<NSURL>& thumbnailURL() const { return thumbnailURL_; }

  // Whether the type is exactly one of the image types shown as thumbnails.
  bool isImage() const;

 private:
  uint64_t ID_ = 0;
  std::string mimeType_;
  Ref<NSURL> URL_;
  Ref<NSURL> thumbnailURL_;
};
