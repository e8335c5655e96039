#pragma once

#include <string>

#include "app/LXAppContext.h"
#include "app/LXUser.h"
#include "platform/dispatch/PumpMain.h"

// Signs the context in through the publisher's server; whether an answer came.
inline bool signInThroughPublisher(const Ref<LXAppContext>& context, const std::string& name,
                                   const std::string& password) {
  bool done = false;
  LXUser::loginWithContext(
      context, name, password, [&] { done = true; }, [&](const Ref<NSError>&) { done = true; });
  return pumpMainUntil([&] { return done; });
}

// Until the signed-in user's profile requests are answered.
inline void waitForUserRefreshes(const Ref<LXAppContext>& context) {
  pumpMainUntil([&] {
    auto user = context->user();
    return !user || user->refreshesInFlight() == 0;
  });
}
