/*
 * Gives a commerce test a running publisher server and a session signed in to it, after putting
 * the process-wide payment queue, store controls and user defaults back to their initial state.
 * start() must finish before the other methods are used, since they all go through the server it
 * creates, and stop() puts the shared state back for the next test. Credits are set and read
 * directly in the server's catalogue, so tests can compare them with what the client believes.
 */
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/LXAPISession.h"
#include "app/LXEnvProduction.h"
#include "app/LXMemoryAPISessionStorage.h"
#include "platform/dispatch/PumpMain.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/uikit/StoreKit.h"
#include "tools/publisher/CatalogueRoutes.h"
#include "tools/publisher/PublisherServer.h"

// What the commerce tests share: a fresh payment queue and store, the
// publisher server and a session signed in as "reader" (1001) with `credit`
// cents. Call start() from SetUp under ASSERT_NO_FATAL_FAILURE.
struct CommerceTestSession {
  static constexpr uint64_t kReaderID = 1001;

  // An ASSERT leaves only the function it stands in, so after a failure here the caller would
  // carry on with a null server or a session not signed in, unless it checks for fatal failures
  // itself.
  void start(uint64_t credit) {
    NSUserDefaults::resetStandardUserDefaults();
    SKPaymentQueue::resetDefaultQueue();
    SKStoreControls::reset();
    std::string error;
    server = PublisherServer::start(PublisherServerOptions{}, &error);
    ASSERT_TRUE(server) << error;
    session = LXAPISession::initWithUDID(
        "udid", std::make_shared<LXEnvProduction>(Value::Dictionary{}, server->baseURL()), LXMemoryAPISessionStorage::init());
    bool signedIn = false;
    session->authenticateWithUsername("reader", "fixture-pass-1", [&](const Value&) { signedIn = true; }, nullptr);
    // The sign-in answers on the main queue, which has to be pumped; on failure no handler sets
    // the flag and the wait runs out.
    ASSERT_TRUE(pumpMainUntil([&] { return signedIn; }));
    setCredit(credit);
  }

  void stop() {
    SKPaymentQueue::resetDefaultQueue();
    SKStoreControls::reset();
    NSUserDefaults::resetStandardUserDefaults();
  }

  void setCredit(uint64_t cents) {
    server->withCatalogue([cents](CatalogueRoutes& catalogue) {
      catalogue.setCredit(kReaderID, cents);
      // withCatalogue hands back what the callback returns, so the callback returns a value even
      // though none is needed.
      return 0;
    });
  }
  uint64_t credit() const {
    return server->withCatalogue([](CatalogueRoutes& catalogue) { return catalogue.credit(kReaderID); });
  }

  // The next `count` deposits answered so, or their connection dropped.
  void scriptDeposit(int status, const std::string& body, int count = 1, bool drop = false) {
    PublisherServer::ScriptedReply reply;
    reply.method = "POST";
    reply.path = "/api/v2/credit/deposit";
    reply.status = status;
    reply.body = body;
    reply.count = count;
    reply.drop = drop;
    server->scriptReply(reply);
  }

  std::unique_ptr<PublisherServer> server;
  // Declared after the server and so destroyed before it.
  Ref<LXAPISession> session;
};
