/*
 * Runs connections against a loopback server, with a delegate that turns callbacks into strings so
 * that a test can compare their order and content at once. Asynchronous loads report through the
 * main loop, which the test has to pump; the synchronous call blocks its thread and returns the
 * body directly.
 */
#include "platform/net/NSURLConnection.h"

#include <gtest/gtest.h>

#include <thread>

#include "platform/dispatch/MainThread.h"
#include "platform/dispatch/PumpMain.h"
#include "tests/support/LoopbackServer.h"

namespace {

// The three overloads named connection differ only in their second parameter: a response, a piece
// of data or an error.
class Recorder : public NSURLConnectionDataDelegate {
 public:
  void connection(const Ref<NSURLConnection>&, const Ref<NSURLResponse>& response) override {
    auto http = std::dynamic_pointer_cast<NSHTTPURLResponse>(response);
    // A response that is not HTTP is recorded as status 0.
    events.push_back("response " + std::to_string(http ? http->statusCode() : 0));
    // Once false this stays false, so one response delivered off the main thread is enough to fail
    // the check.
    onMain = onMain && isMainThread();
  }
  // Each delivered piece adds one event, so a count of events is predictable only for a small body
  // such as the two bytes of "no".
  void connection(const Ref<NSURLConnection>&, const Data& data) override { events.push_back("data " + data.toString()); }
  void connection(const Ref<NSURLConnection>&, const Ref<NSError>& error) override {
    events.push_back("fail " + std::to_string(error->code()));
  }
  void connectionDidFinishLoading(const Ref<NSURLConnection>&) override { events.push_back("finish"); }

  std::vector<std::string> events;
  bool onMain = true;
};

class NSURLConnectionTest : public ::testing::Test {
 protected:
  NSURLConnectionTest() {
    server.respond("/text", 200, std::string(20000, 'z'));
    server.respond("/missing", 404, "no");
  }
  NSURLRequest request(const std::string& path) { return NSURLRequest(NSURL::URLWithString(server.baseURL() + path)); }

  LoopbackServer server;
};

TEST_F(NSURLConnectionTest, AsynchronousReportsOnTheStartingRunLoop) {
  auto recorder = std::make_shared<Recorder>();
  // The returned connection is dropped, so the load must go on without the caller holding it. A
  // 404 is still an answer: it ends in "finish", not "fail".
  NSURLConnection::connectionWithRequest(request("/missing"), recorder);
  ASSERT_TRUE(pumpMainUntil([&] { return recorder->events.size() == 3; }));
  EXPECT_EQ(recorder->events, (std::vector<std::string>{"response 404", "data no", "finish"}));
  EXPECT_TRUE(recorder->onMain);

  auto failing = std::make_shared<Recorder>();
  NSURLConnection::connectionWithRequest(NSURLRequest(NSURL::URLWithString("http://127.0.0.1:1/")), failing);
  ASSERT_TRUE(pumpMainUntil([&] { return failing->events.size() == 1; }));
  // rfind with position 0 tests for a prefix: the code must be negative, but which one it is stays
  // open.
  EXPECT_EQ(failing->events[0].rfind("fail -", 0), 0u) << failing->events[0];
}

TEST_F(NSURLConnectionTest, CancelledConnectionReportsNothing) {
  auto recorder = std::make_shared<Recorder>();
  auto connection = NSURLConnection::connectionWithRequest(request("/text"), recorder);
  // Cancelled before the main loop is pumped, so no callback has had its turn yet.
  connection->cancel();
  // The condition never holds, so this pumps for the full 0.3 seconds and gives a stray callback
  // time to show up.
  pumpMainUntil([] { return false; }, 0.3);
  EXPECT_TRUE(recorder->events.empty());
}

TEST_F(NSURLConnectionTest, SynchronousFromAnyThreadAndDecodedWhenAsked) {
  // gzip asked for: the answer arrives decoded, as it would on the phone.
  NSURLRequest gzip = request("/text");
  gzip.setValueForHTTPHeaderField("gzip", "Accept-Encoding");
  Ref<NSURLResponse> response;
  Ref<NSError> error;
  Data body = NSURLConnection::sendSynchronousRequest(gzip, &response, &error);
  EXPECT_FALSE(error);
  EXPECT_EQ(body.toString(), std::string(20000, 'z'));
  // The server did see the caller's header, so the plain body above is not due to the header being
  // dropped.
  EXPECT_EQ(server.requests().back().header("Accept-Encoding"), "gzip");

  // The main thread sits in join() meanwhile, so a synchronous request that needed the main loop
  // to run would never return. The join also keeps the captured references valid.
  std::thread([&] {
    Ref<NSURLResponse> r;
    Ref<NSError> e;
    Data missing = NSURLConnection::sendSynchronousRequest(request("/missing"), &r, &e);
    EXPECT_EQ(std::dynamic_pointer_cast<NSHTTPURLResponse>(r)->statusCode(), 404);
    EXPECT_EQ(missing.toString(), "no");
    Data none = NSURLConnection::sendSynchronousRequest(NSURLRequest(NSURL::URLWithString("http://127.0.0.1:1/")), &r, &e);
    EXPECT_TRUE(e);
    EXPECT_TRUE(none.empty());
  }).join();
}

}  // namespace
