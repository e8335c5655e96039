/*
 * Uploads images through a serial queue that waits for free slots and a concurrent queue that
 * scales and sends. Every image enters a dispatch group first and leaves it through one finish
 * step, whether it was uploaded, skipped or failed. When the group empties, the main queue gathers
 * the ids and calls the completion. The shared state lives as long as a task or callback holds it.
 */
#include "feedback/LXFeedbackSubmission.h"

#include <atomic>
#include <memory>

#include "foundation/HVKLogger.h"
#include "foundation/LXCreateDispatchQueue.h"
#include "net/kit/ZKNetworkReachability.h"
#include "platform/dispatch/DispatchGroup.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/dispatch/DispatchSemaphore.h"
#include "ui/look/ZKImageUtilities.h"

namespace {

// What the tasks of one submission share; the list is touched on main only.
struct SubmissionState {
  Ref<DispatchGroup> group = DispatchGroup::create();
  Ref<DispatchSemaphore> slots;
  // Set by the upload callbacks and, when scaling fails, on the uploading queue, whose tasks also
  // read it and may run side by side, hence atomic.
  std::atomic<bool> failed{false};
  std::vector<std::optional<Value>> attachments;
};

}  // namespace

long LXFeedbackSubmission::slotsForReachabilityStatus(uint64_t status) {
  return status == ZKNetworkReachabilityStatusReachableViaWWAN ? 1 : 3;
}

std::optional<Value> LXFeedbackSubmission::attachmentIDFromReply(const Value& reply) {
  if (!reply.isDictionary()) return std::nullopt;
  const Value* id = reply.find("id");
  if (!id || !(id->isNumber() || id->isString())) return std::nullopt;
  return *id;
}

void LXFeedbackSubmission::uploadAttachments(const std::vector<Ref<UIImage>>& images, long slots, Upload upload,
                                             Completion completion) {
  Ref<DispatchQueue> uploading =
      LXCreateDispatchQueue(nullptr, "feedback-attachments-uploading", LXDispatchQueueAttributeConcurrent,
                            LXDispatchQueueAttributeUtility, LXDispatchQueueAttributeRelativePriorityMinus12,
                            LXDispatchQueueAttributeEnd);
  Ref<DispatchQueue> management =
      LXCreateDispatchQueue(nullptr, "feedback-attachments-uploading-management", LXDispatchQueueAttributeSerial,
                            LXDispatchQueueAttributeUtility, LXDispatchQueueAttributeRelativePriorityMinus12,
                            LXDispatchQueueAttributeEnd);
  auto state = std::make_shared<SubmissionState>();
  // With 0 slots the first wait would not return and the completion would not come, so 1 is the
  // least.
  state->slots = DispatchSemaphore::create(slots < 1 ? 1 : slots);
  state->attachments.reserve(images.size());
  auto sharedUpload = std::make_shared<Upload>(std::move(upload));

  for (size_t index = 0; index < images.size(); ++index) {
    // The entries are all added in this loop on main, before a callback queued on main can write
    // to one by index.
    state->attachments.emplace_back();
    // Entered before the task is queued, or notify could find the group empty while images still
    // wait.
    state->group->enter();
    Ref<UIImage> image = images[index];
    management->async([state, uploading, sharedUpload, image, index] {
      // Only this serial queue waits, so the main thread never blocks on a slot.
      state->slots->wait();
      // The slot is held until finish runs, not just while this block does; an upload that calls
      // neither callback would keep the completion from coming.
      uploading->async([state, sharedUpload, image, index] {
        // Each image leaves the group and frees its slot exactly once.
        auto finish = [state] {
          state->group->leave();
          state->slots->signal();
        };
        // Skipped images still finish. With 3 slots and 5 images, if the first upload to end has
        // failed, images 4 and 5 take slots in turn, send nothing and free them, and the group can
        // empty.
        if (state->failed.load()) return finish();
        Ref<UIImage> scaled = zk_aspectFitImageConstrainedToSize(image, kUploadBound);
        // Nothing to encode: an empty file would only be refused by the server.
        if (!scaled) {
          state->failed.store(true);
          return finish();
        }
        (*sharedUpload)(
            scaled,
            [state, index, finish](const Ref<LXAPITask>&, const Ref<NSHTTPURLResponse>&, const Value& reply) {
              // A reply without an id cannot be posted: it fails like a lost upload.
              if (std::optional<Value> id = attachmentIDFromReply(reply)) {
                state->attachments[index] = std::move(id);
                HVKLogger::sharedLogger()->logWithLevel(7, "uploaded: %s", reply.description().c_str());
              } else {
                state->failed.store(true);
              }
              finish();
            },
            [state, finish](const Ref<LXAPITask>&, const Ref<NSError>&, const Ref<NSHTTPURLResponse>&, const Value&) {
              state->failed.store(true);
              finish();
            });
      });
    });
  }

  state->group->notify(DispatchQueue::main(), [state, completion = std::move(completion)] {
    if (!completion) return;
    if (state->failed.load()) return completion(std::nullopt);
    // With no images this stays an empty array, which counts as a success, unlike nullopt.
    Value list = Value::array({});
    for (const std::optional<Value>& id : state->attachments) {
      if (!id) return completion(std::nullopt);
      list.append(*id);
    }
    completion(list);
  });
}
