#pragma once

#include <string>
#include <vector>

#include "app/LXAppContext.h"
#include "app/LXUser.h"
#include "platform/dispatch/PumpMain.h"
#include "tests/support/FailedReplies.h"
#include "tests/support/LoadCap.h"
#include "tools/publisher/PublisherServer.h"

// The signed-in reader's own profile, twisted as a proxy twists a reply.
inline std::vector<FailedReply> unreadableUserProfiles() {
  return unreadableObjects(Value::dictionary({{"id", 1001}, {"type", 1}, {"name", "reader"}}));
}

// The signed-in user as a launch finds one whose profile was never stored,
// asking for it and answered `body` until the server's scripts are cleared:
// the fetch fails, the user's type still not known.
inline void failTheUsersProfile(PublisherServer& server, const Ref<LXAppContext>& context, const std::string& body) {
  PublisherServer::ScriptedReply reply;
  reply.method = "GET";
  reply.path = "/api/v2/people";
  reply.body = body;
  reply.count = 100;
  server.scriptReply(reply);
  const Ref<LXUser> user = context->user();
  user->setType(LXUser::kTypeNotLoaded);
  user->updateWithContext(context);
  pumpMainUntil([&] { return user->refreshesInFlight() == 0; }, kLoadCapSeconds);
}
