/*
 * Provides the context's four concurrent queues, which differ in label and quality-of-service
 * attribute. Each accessor creates its queue on the first call and returns that same queue from
 * then on; the language runs a function-local static's initializer once, even when several threads
 * arrive together.
 */
#include "foundation/LXCreateDispatchQueue.h"
#include "reader/core/context/LXReaderContext.h"

namespace {

constexpr const char* kReaderQueuePrefix = "com.halvik.LXReaderContext";

// The queues are never destroyed: the pool's workers are detached, and a block
// of a reader still closing may be finishing on one of them at exit.

}  // namespace

const Ref<DispatchQueue>& LXReaderContext::queue() {
  // The static is a reference to a heap-allocated Ref with no matching delete, so no destructor
  // runs for it at exit. A plain static Ref would be released then.
  static const Ref<DispatchQueue>& queue = *new Ref<DispatchQueue>(LXCreateDispatchQueue(
      kReaderQueuePrefix, "queue", LXDispatchQueueAttributeConcurrent, LXDispatchQueueAttributeDefault,
      LXDispatchQueueAttributeEnd));
  return queue;
}

const Ref<DispatchQueue>& LXReaderContext::cacheQueue() {
  static const Ref<DispatchQueue>& queue = *new Ref<DispatchQueue>(LXCreateDispatchQueue(
      kReaderQueuePrefix, "cache", LXDispatchQueueAttributeConcurrent, LXDispatchQueueAttributeUserInitiated,
      LXDispatchQueueAttributeEnd));
  return queue;
}

const Ref<DispatchQueue>& LXReaderContext::renderingQueue() {
  static const Ref<DispatchQueue>& queue = *new Ref<DispatchQueue>(LXCreateDispatchQueue(
      kReaderQueuePrefix, "rendering", LXDispatchQueueAttributeConcurrent, LXDispatchQueueAttributeUserInteractive,
      LXDispatchQueueAttributeEnd));
  return queue;
}

const Ref<DispatchQueue>& LXReaderContext::miscellaneousQueue() {
  static const Ref<DispatchQueue>& queue = *new Ref<DispatchQueue>(LXCreateDispatchQueue(
      kReaderQueuePrefix, "miscellaneous", LXDispatchQueueAttributeConcurrent, LXDispatchQueueAttributeUtility,
      LXDispatchQueueAttributeEnd));
  return queue;
}
