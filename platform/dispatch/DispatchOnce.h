#pragma once

#include <functional>
#include <mutex>

// Runs a block once per object; callers that come while it runs wait for it.
// Usually a static: `static DispatchOnce once; once([] { ... });`
class DispatchOnce {
 public:
  DispatchOnce() = default;
  DispatchOnce(const DispatchOnce&) = delete;
  DispatchOnce& operator=(const DispatchOnce&) = delete;

  template <class F>
  void operator()(F&& block) {
    std::call_once(flag_, std::forward<F>(block));
  }

 private:
  std::once_flag flag_;
};
