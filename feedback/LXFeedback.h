#pragma once

#include <cstdint>
#include <string>

#include "feedback/LXFeedbackFollowup.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/NSObject.h"
#include "platform/foundation/Value.h"

// One help-desk thread, as the list of threads and the single-thread request
// return it.
class LXFeedback : public NSObject {
 public:
  // The thread of a decoded JSON object, or nullptr when a required key is
  // missing, of another kind or unparsable, or its opening message does not build.
  static Ref<LXFeedback> initWithDictionary(const Value& dictionary);

  uint64_t ID() const { return ID_; }
  const std::string& text() const { return text_; }
  Date createTime() const { return createTime_; }
  bool hasUnreadFollowup() const { return hasUnreadFollowup_; }
  bool isClosed() const { return closed_; }
  // The opening message, built from the thread object itself with ID 0.
  const Ref<LXFeedbackFollowup>& firstFeedback() const { return firstFeedback_; }

 private:
  uint64_t ID_ = 0;
  std::string text_;
  Date createTime_;
  bool hasUnreadFollowup_ = false;
  bool closed_ = false;
  Ref<LXFeedbackFollowup> firstFeedback_;
};
