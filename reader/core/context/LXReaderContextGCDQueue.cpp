#include "foundation/LXCreateDispatchQueue.h"
#include "reader/core/context/LXReaderContext.h"

namespace {

constexpr const char* kReaderQueuePrefix = "com.halvik.LXReaderContext";

}  // namespace

const Ref<DispatchQueue>& LXReaderContext::queue() {
  static const Ref<DispatchQueue> queue = LXCreateDispatchQueue(
      kReaderQueuePrefix, "queue", LXDispatchQueueAttributeConcurrent, LXDispatchQueueAttributeDefault,
      LXDispatchQueueAttributeEnd);
  return queue;
}

const Ref<DispatchQueue>& LXReaderContext::cacheQueue() {
  static const Ref<DispatchQueue> queue = LXCreateDispatchQueue(
      kReaderQueuePrefix, "cache", LXDispatchQueueAttributeConcurrent, LXDispatchQueueAttributeUserInitiated,
      LXDispatchQueueAttributeEnd);
  return queue;
}

const Ref<DispatchQueue>& LXReaderContext::renderingQueue() {
  static const Ref<DispatchQueue> queue = LXCreateDispatchQueue(
      kReaderQueuePrefix, "rendering", LXDispatchQueueAttributeConcurrent, LXDispatchQueueAttributeUserInteractive,
      LXDispatchQueueAttributeEnd);
  return queue;
}

const Ref<DispatchQueue>& LXReaderContext::miscellaneousQueue() {
  static const Ref<DispatchQueue> queue = LXCreateDispatchQueue(
      kReaderQueuePrefix, "miscellaneous", LXDispatchQueueAttributeConcurrent, LXDispatchQueueAttributeUtility,
      LXDispatchQueueAttributeEnd);
  return queue;
}
