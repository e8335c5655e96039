#pragma once

#include <memory>
#include <string>

#include "app/LXAPISession.h"
#include "app/LXAppContext.h"
#include "app/LXEnvProduction.h"
#include "app/LXMemoryAPISessionStorage.h"
#include "platform/dispatch/PumpMain.h"
#include "tools/publisher/PublisherServer.h"

// The publisher server on loopback with the shared context's API session
// signed in as "reader" (1001); the context lets the session go at the end.
struct SignedInPublisher {
  std::unique_ptr<PublisherServer> server;
  Ref<LXAPISession> session;

  // Empty on success, else what failed.
  std::string start() {
    std::string error;
    server = PublisherServer::start(PublisherServerOptions{}, &error);
    if (!server) return error;
    session = LXAPISession::initWithUDID("udid",
                                         std::make_shared<LXEnvProduction>(Value::Dictionary{}, server->baseURL()),
                                         LXMemoryAPISessionStorage::init());
    bool signedIn = false;
    session->authenticateWithUsername("reader", "fixture-pass-1", [&](const Value&) { signedIn = true; }, nullptr);
    if (!pumpMainUntil([&] { return signedIn; })) return "the sign-in did not answer";
    LXAppContext::sharedContext()->setApiSession(session);
    pumpMainUntilIdle();
    server->clearRequests();
    return "";
  }

  ~SignedInPublisher() {
    if (!session) return;
    LXAppContext::sharedContext()->setApiSession(nullptr);
    pumpMainUntilIdle();
  }
};
