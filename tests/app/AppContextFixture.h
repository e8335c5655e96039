#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/LXAppContext.h"
#include "app/LXEnvProduction.h"
#include "app/LXNeighbours.h"
#include "app/LXUser.h"
#include "net/shared/HVKSharedUDID.h"
#include "platform/dispatch/PumpMain.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSUserDefaults.h"
#include "tests/support/ScopedLogCapture.h"
#include "tests/support/TempDir.h"
#include "tools/publisher/PublisherServer.h"

// A context of its own under a fresh APP_HOME, with the neighbours' recording
// defaults. Without a server its environment points at a closed loopback port,
// so the user's background refreshes fail at once and never leave the machine.
class AppContextTest : public ::testing::Test {
 public:
  AppContextTest() {
    NSUserDefaults::resetStandardUserDefaults();
    LXNeighbours::reset();
    context = LXAppContext::init();
    useServer("http://127.0.0.1:1");
  }
  ~AppContextTest() override {
    // Let the refreshes of the last runtime answer before the home goes.
    pumpMainUntilIdle();
    NSNotificationCenter::defaultCenter()->removeObserver(this);
    context.reset();
    LXNeighbours::reset();
    NSUserDefaults::resetStandardUserDefaults();
  }

  void useServer(const std::string& baseURL) {
    context->setEnv(std::make_shared<LXEnvProduction>(Value::Dictionary{}, baseURL));
  }

  // A new session of the context signed in as `userID` without a request.
  Ref<LXAPISession> sessionForUser(uint64_t userID) {
    auto session = context->apiSessionWithIdentifier(std::nullopt);
    session->grantAuthorizationWithHVKRegisterResponse(Value::dictionary(
        {{"halvik_user_id", userID}, {"access_token", "access-" + std::to_string(userID)}, {"refresh_token", "r"}}));
    return session;
  }

  // Records the names of notifications posted with `object` (any when null).
  void recordNotifications(const std::vector<std::string>& names, const void* object = nullptr) {
    for (const auto& name : names)
      NSNotificationCenter::defaultCenter()->addObserver(
          this, [this](const Ref<NSNotification>& note) { posted.push_back(note); }, name, object);
  }

  std::vector<std::string> postedNames() const {
    std::vector<std::string> names;
    for (const auto& note : posted) names.push_back(note->name());
    return names;
  }

  Ref<LXRecordingAnalytics> analytics() const {
    return LXNeighbours::shared<LXRecordingAnalytics>(LXAnalytics::kClassName);
  }

  ScopedAppHome home;
  Ref<LXAppContext> context;
  std::vector<Ref<NSNotification>> posted;
};

// The same against the publisher's server, started for the test, with the
// sign-in flows run to their end.
class PublisherContextTest : public AppContextTest {
 public:
  void SetUp() override {
    std::string error;
    server = PublisherServer::start(PublisherServerOptions{}, &error);
    ASSERT_TRUE(server) << error;
    useServer(server->baseURL());
  }
  void TearDown() override { context->setApiSession(nullptr); }

  // Runs a flow to its end; the error of a failure, nullptr on success.
  Ref<NSError> signIn(const std::function<void(LXUser::Success, LXUser::Failure)>& flow) {
    bool done = false;
    Ref<NSError> failure;
    flow([&] { done = true; },
         [&](const Ref<NSError>& error) {
           failure = error ? error : NSError::create("none", 0);
           done = true;
         });
    EXPECT_TRUE(pumpMainUntil([&] { return done; }));
    return failure;
  }
  Ref<NSError> signInWithPassword(const std::string& name, const std::string& password) {
    return signIn([&](auto success, auto failure) { LXUser::loginWithContext(context, name, password, success, failure); });
  }
  Ref<NSError> signInWithOpenID(const std::string& openID, const std::string& token, const std::string& type,
                                int64_t method) {
    return signIn([&](auto success, auto failure) {
      LXUser::loginWithContext(context, openID, token, "app-id", type, "qor", method, success, failure);
    });
  }

  std::unique_ptr<PublisherServer> server;
};
