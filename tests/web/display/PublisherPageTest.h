#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "app/LXNeighbours.h"
#include "platform/uikit/UIWindow.h"
#include "platform/web/WebEngine.h"
#include "shell/app/LXShellNeighbours.h"
#include "tests/support/TempDir.h"
#include "tests/web/SignedInPublisher.h"
#include "tests/web/display/ProcessAppHome.h"

// Screens that show the publisher's pages, against the publisher server
// signed in as "reader", with a recording URL opener and a phone window.
class PublisherPageTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { useProcessAppHome(); }

  void SetUp() override {
    setenv("HOME", home.path().c_str(), 1);
    ASSERT_TRUE(WebEngine::shared().hasDisplay()) << "run under xvfb-run -a";
    ASSERT_EQ(publisher.start(), "");
    server = publisher.server.get();
    LXNeighbours::registerClass(LXURLOpener::kClassName, [] { return std::make_shared<LXURLOpener>(); });
  }
  void TearDown() override {
    window->setRootViewController(nullptr);
    LXAppContext::sharedContext()->setApiSession(nullptr);
    pumpMainUntilIdle();
    LXNeighbours::reset();
  }

  // The sign-in redirects the server answered, oldest first.
  std::vector<PublisherServer::LoggedRequest> redirects() const {
    std::vector<PublisherServer::LoggedRequest> out;
    for (const auto& request : server->requests())
      if (request.path == "/accounts/auth2_redir") out.push_back(request);
    return out;
  }

  TempDir home;
  SignedInPublisher publisher;
  PublisherServer* server = nullptr;
  Ref<UIWindow> window = UIWindow::create(CGRect{0, 0, 375, 667});
};
