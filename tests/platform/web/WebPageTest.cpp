#include "platform/web/WebPage.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include "platform/dispatch/PumpMain.h"
#include "platform/web/WebEngine.h"
#include "tests/support/LoadCap.h"
#include "tests/support/LoopbackServer.h"

namespace {

struct EventLog : WebPageClient {
  std::vector<std::string> events;
  void pageLoadStarted() override { events.push_back("started"); }
  void pageLoadCommitted() override { events.push_back("committed"); }
  void pageLoadFinished() override { events.push_back("finished"); }
};

// While a caller waits in the middle of drawing, the page's events wait too,
// and come afterwards on the main queue, in order.
TEST(WebPageTest, DeferredEventsComeLaterInOrder) {
  ASSERT_TRUE(WebEngine::shared().hasDisplay()) << "run under xvfb-run -a";
  std::mutex mutex;
  std::condition_variable changed;
  bool release = false;
  LoopbackServer server;
  server.respond("/page", 200, "<p>x</p><img src='/image'>", "text/html");
  // The image holds the load open until the test lets it go.
  server.route("/image", [&](const httplib::Request&, httplib::Response& response) {
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait(lock, [&] { return release; });
    response.set_content("", "image/png");
  });
  // However the test ends, the held reply goes before the server stops.
  struct Release {
    std::function<void()> run;
    ~Release() { run(); }
  } releaseAtEnd{[&] {
    std::lock_guard<std::mutex> lock(mutex);
    release = true;
    changed.notify_all();
  }};
  EventLog log;
  auto page = WebPage::create(&log);
  ASSERT_TRUE(page);
  page->loadRequest(NSURLRequest(NSURL::URLWithString(server.baseURL() + "/page")));
  ASSERT_TRUE(pumpMainUntil([&] { return log.events.size() == 2; }, kLoadCapSeconds));

  page->setDeferringEvents(true);
  releaseAtEnd.run();
  ASSERT_TRUE(WebEngine::shared().iterateUntil([&] { return !page->isLoading(); }, kLoadCapSeconds));
  EXPECT_EQ(log.events, (std::vector<std::string>{"started", "committed"})) << "the finish waits";
  page->setDeferringEvents(false);
  EXPECT_EQ(log.events.size(), 2u) << "not from inside the caller either";
  ASSERT_TRUE(pumpMainUntil([&] { return log.events.size() == 3; }, kLoadCapSeconds));
  EXPECT_EQ(log.events.back(), "finished");
}

}  // namespace
