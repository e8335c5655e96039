#include "net/shared/HVKAsyncWrite.h"

#include "platform/dispatch/DispatchQueue.h"
#include "platform/foundation/FileIO.h"

namespace {

Ref<DispatchQueue> writeQueue() {
  // Never destroyed: a write may still be finishing on the pool's detached workers at exit.
  static const Ref<DispatchQueue>& queue =
      *new Ref<DispatchQueue>(DispatchQueue::createSerial("com.halvik.foundation.async-write"));
  return queue;
}

}  // namespace

void hvk_writeAsynchronousToFile(const Data& data, const std::string& path, bool atomically,
                                 std::function<void(bool)> completionBlock) {
  // Writing into the target in place would destroy the old contents before the
  // new ones are safe; the rename is what keeps a failed write harmless.
  writeQueue()->async([data, path, atomically, completionBlock = std::move(completionBlock)]() mutable {
    bool written = writeFileAtomically(path, data.bytes(), data.size(), 0644, atomically);
    DispatchQueue::main()->async([written, completionBlock = std::move(completionBlock)] {
      if (completionBlock) completionBlock(written);
    });
  });
}
