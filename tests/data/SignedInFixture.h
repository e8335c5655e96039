#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/LXAppContext.h"
#include "app/LXEnvProduction.h"
#include "app/LXNeighbours.h"
#include "app/LXUser.h"
#include "platform/dispatch/PumpMain.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/sqlite/DBDatabase.h"
#include "tests/support/TempDir.h"
#include "tools/publisher/PublisherServer.h"
#include "tests/support/LocalUserRuntime.h"

// The shared app context signed in as the fixture's reader against a publisher
// server of the test's own, under a fresh APP_HOME: the user's runtime is set up
// and the user's database is open in the layer's shared instance, as the sync
// operations find them.
class SignedInTest : public ::testing::Test {
 protected:
  static constexpr uint64_t kReaderID = 1001;

  void SetUp() override {
    NSUserDefaults::resetStandardUserDefaults();
    LXNeighbours::reset();
    std::string error;
    server = PublisherServer::start(PublisherServerOptions{}, &error);
    ASSERT_TRUE(server) << error;
    context = LXAppContext::sharedContext();
    context->setEnv(std::make_shared<LXEnvProduction>(Value::Dictionary{}, server->baseURL()));
    signIn("reader", "fixture-pass-1");
    ASSERT_EQ(context->userID(), kReaderID);
    ASSERT_TRUE(DBDatabase::shared().isOpen());
    // Tests of single operations run them alone: the runtime's own synchronization settles and stops.
    if (auto sync = context->syncManager(); sync && !keepsRuntimeSync) {
      pumpMainUntil([&] { return !sync->isBusy(); }, 30);
      sync->stop();
      server->clearRequests();
    }
  }

  void TearDown() override {
    settle();
    // A session without a user tears the runtime down and closes the database.
    context->setApiSession(nullptr);
    pumpMainUntilIdle();
    server.reset();
    LXNeighbours::reset();
    NSUserDefaults::resetStandardUserDefaults();
  }

  void signIn(const std::string& name, const std::string& password) {
    bool done = false;
    LXUser::loginWithContext(
        context, name, password, [&] { done = true; }, [&](const Ref<NSError>&) { done = true; });
    ASSERT_TRUE(pumpMainUntil([&] { return done; }));
    settle();
  }

  // Lets the user's background refreshes answer.
  void settle() {
    pumpMainUntil([&] {
      auto user = context ? context->user() : nullptr;
      return !user || user->refreshesInFlight() == 0;
    });
  }

  // The requests the server answered on `path` (the API prefix left out).
  std::vector<PublisherServer::LoggedRequest> requestsTo(const std::string& path) const {
    std::vector<PublisherServer::LoggedRequest> found;
    for (auto& request : server->requests())
      if (request.path == "/api/v2/" + path) found.push_back(request);
    return found;
  }

  // Set by tests of the sync manager itself.
  bool keepsRuntimeSync = false;
  ScopedAppHome home;
  std::unique_ptr<PublisherServer> server;
  Ref<LXAppContext> context;
};
