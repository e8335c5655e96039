/*
 * Wraps the operation's current completion block and the new one in a single closure; the
 * per-operation lock spans read and replacement, so concurrent additions cannot lose a block.
 */
#include "foundation/ZKOperationAdditions.h"

#include "foundation/ZKHandoffLock.h"

void zk_addCompletionBlock(NSOperation& operation, std::function<void()> block) {
  if (!block) return;
  ZKHandoffLockGuard guard(ZKHandoffLockForObject(&operation));
  std::function<void()> current = operation.completionBlock();
  if (!current) return operation.setCompletionBlock(std::move(block));
  operation.setCompletionBlock([current = std::move(current), block = std::move(block)] {
    current();
    block();
  });
}
