#pragma once

#include <functional>

#include "platform/foundation/NSOperation.h"

// Chains `block` after the operation's current completion block (or makes it
// the completion block): blocks added one after another run in that order, on
// the thread where the operation finishes. Safe against concurrent additions to
// one operation; not synchronised with the operation's own completion.
void zk_addCompletionBlock(NSOperation& operation, std::function<void()> block);
