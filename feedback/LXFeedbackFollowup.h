#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/LXRemoteReview.h"
#include "feedback/LXFeedbackFollowupAttachment.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/NSObject.h"
#include "platform/foundation/Value.h"

// One message of a help-desk thread, from the user or from the help desk. The
// opening message of a thread has ID 0.
class LXFeedbackFollowup : public NSObject {
 public:
  // The message of a decoded JSON object, or nullptr when "id", "user" or
  // "create_time" is missing, of another kind or unparsable.
  static Ref<LXFeedbackFollowup> initWithDictionary(const Value& dictionary);

  uint64_t ID() const { return ID_; }
  // The author; an empty user (id 0, no name, no avatar) when the server's
  // object lacks a field the mapper requires.
  const Ref<LXRemoteUser>& user() const { return user_; }
  const std::string& text() const { return text_; }
  Date createTime() const { return createTime_; }
  const std::vector<Ref<LXFeedbackFollowupAttachment>>& attachments() const { return attachments_; }
  // The PNG, JPEG and GIF attachments, in their order.
  std::vector<Ref<LXFeedbackFollowupAttachment>> imageAttachments() const;

 private:
  uint64_t ID_ = 0;
  Ref<LXRemoteUser> user_;
  std::string text_;
  Date createTime_;
  std::vector<Ref<LXFeedbackFollowupAttachment>> attachments_;
};
