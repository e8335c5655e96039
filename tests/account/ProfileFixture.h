#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "app/LXAPISession.h"
#include "app/LXUser.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "tests/account/AccountFixture.h"
#include "tools/publisher/PublisherServer.h"

// The account fixture with a publisher server as the account host and the
// fixture's reader (1001) signed in.
class ProfileFixture : public AccountFixture {
 public:
  void SetUp() override {
    AccountFixture::SetUp();
    std::string error;
    server = PublisherServer::start(PublisherServerOptions{}, &error);
    ASSERT_TRUE(server) << error;
    useServer(server->baseURL());
  }

  // The fixture's reader unless another account is named.
  void signIn(const std::string& name = "reader", const std::string& password = "fixture-pass-1") {
    bool done = false;
    LXUser::loginWithContext(
        LXAppContext::sharedContext(), name, password, [&] { done = true; },
        [&](const Ref<NSError>&) { done = true; });
    ASSERT_TRUE(pumpMainUntil([&] { return done; }, 20));
    ASSERT_TRUE(LXAppContext::sharedContext()->user());
    waitForQuiet();
  }
  // Until the user's refreshes and the server's requests are answered.
  void waitForQuiet() {
    Ref<LXUser> user = LXAppContext::sharedContext()->user();
    pumpMainUntil([&] { return !user || user->refreshesInFlight() == 0; }, 20);
    advance(0.2);
  }
  size_t requestsTo(const std::string& path) const {
    const auto all = server->requests();
    return std::count_if(all.begin(), all.end(), [&](const auto& request) { return request.path == path; });
  }
  // Marks the statuses shown so far; newStatus() is a later one's title.
  void markStatuses() { before_ = LXReaderOneShotAlertController::oneShotAlertControllers(); }
  std::string newStatus() const {
    for (const auto& bar : LXReaderOneShotAlertController::oneShotAlertControllers())
      if (std::find(before_.begin(), before_.end(), bar) == before_.end()) return bar->title();
    return {};
  }

  std::unique_ptr<PublisherServer> server;

 private:
  std::vector<Ref<LXReaderOneShotAlertController>> before_;
};
