#pragma once

#include <mutex>
#include <utility>

// One platform operation the kit may wrap: the wrapper is installed once, at
// start-up, before the operation runs on other threads.
template <class Hook>
class UIHookSlot {
 public:
  // Only the first call counts. Returns whether it did.
  bool install(Hook hook) {
    bool installed = false;
    std::call_once(once_, [&] {
      hook_ = std::move(hook);
      installed = true;
    });
    return installed;
  }
  // The installed wrapper; empty before.
  const Hook& hook() const { return hook_; }

 private:
  std::once_flag once_;
  Hook hook_;
};
