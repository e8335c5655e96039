#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "app/LXAPITask.h"
#include "platform/foundation/Value.h"
#include "platform/graphics/CGGeometry.h"
#include "platform/uikit/UIImage.h"

// The upload half of sending a feedback: every picked image scaled into
// 1024 × 1024 points and uploaded as PNG, at most `slots` at a time, the ids
// gathered in image order. The first failure skips every upload not yet
// started. Works on the state it is handed, so it runs without the sheet.
class LXFeedbackSubmission {
 public:
  static constexpr CGSize kUploadBound{1024, 1024};

  // Called on the uploading queue with the scaled image; its callbacks must
  // arrive on the main queue.
  using Upload = std::function<void(const Ref<UIImage>& image, LXAPITask::Success success, LXAPITask::Failure failure)>;
  // On the main queue: the ids in image order, or nothing when an upload failed.
  using Completion = std::function<void(std::optional<Value> attachments)>;

  // 1 on cellular, 3 otherwise; read once at the start of a submission.
  static long slotsForReachabilityStatus(uint64_t status);
  // The id of an upload reply: a number or a string under "id", else nothing.
  static std::optional<Value> attachmentIDFromReply(const Value& reply);

  // Main thread. With no images the completion is queued at once.
  static void uploadAttachments(const std::vector<Ref<UIImage>>& images, long slots, Upload upload,
                                Completion completion);
};
