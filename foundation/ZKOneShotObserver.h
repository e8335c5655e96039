#pragma once

#include <string_view>

#include "platform/foundation/NSNotificationCenter.h"

// Registers a block observer that removes itself at its first notification and
// then calls `block` with it, so the block runs at most once: a post made again
// from inside the block, or one delivered at the same time on another thread,
// does not reach it again. The caller gets no token and cannot cancel it; a
// center that is gone calls nothing. The block runs on `queue` when given, else
// on the posting thread.
void zk_addOneShotObserverForName(const Ref<NSNotificationCenter>& center, std::string_view name, const void* sender,
                                  const Ref<NSOperationQueue>& queue, NSNotificationCenter::Handler block);
