/*
 * Plugs a small protocol class into URL loading and checks when a session uses it and what its
 * client calls turn into. The class answers from startLoading without a network, and a header
 * added while making the request canonical ends up in its body, so "canned yes" proves both steps
 * ran. Classes can be registered for the shared session or listed in one configuration. A last
 * test covers properties attached to requests.
 */
#include "platform/net/NSURLProtocol.h"

#include <gtest/gtest.h>

#include "platform/net/NSURLSession.h"
#include "tests/platform/net/NetTestSupport.h"
#include "tests/support/TempDir.h"

namespace {

// Answers "canned:" requests itself, and "http" requests for host "canned.test".
class CannedProtocol : public NSURLProtocol {
 public:
  using NSURLProtocol::NSURLProtocol;
  // Shared by all instances and never reset, so a test compares it with a value read beforehand.
  static std::atomic<int> stops;
  static const char* className() { return "CannedProtocol"; }
  static bool canInitWithRequest(const NSURLRequest& request) {
    return request.URL() && (request.URL()->scheme() == "canned" || request.URL()->host() == "canned.test");
  }
  static NSURLRequest canonicalRequestForRequest(const NSURLRequest& request) {
    // The incoming request is const, so the header goes on a copy.
    NSURLRequest canonical = request;
    canonical.setValueForHTTPHeaderField("yes", "X-Canonical");
    return canonical;
  }
  static bool requestIsCacheEquivalent(const NSURLRequest& a, const NSURLRequest& b) {
    return NSURLProtocol::requestIsCacheEquivalent(a, b);
  }
  // Each path ends in one closing call to the client: a failure, a redirect or a finish. The early
  // returns keep a failed or redirected load from also sending a response.
  void startLoading() override {
    const auto& url = request().URL();
    if (url->path() == "/fail") {
      client()->URLProtocolDidFailWithError(this, NSURLErrorMake(NSURLErrorCannotFindHost, "no such host"));
      return;
    }
    if (url->path() == "/moved") {
      NSURLRequest next = request();
      // The target has the same host but neither special path, so loading it falls through to the
      // plain answer below.
      next.setURL(NSURL::URLWithString("canned://canned.test/target"));
      auto redirect = std::make_shared<NSHTTPURLResponse>(url, 301, NSHTTPHeaderFields{{"Location", "/target"}});
      client()->URLProtocolWasRedirectedToRequest(this, next, redirect);
      return;
    }
    auto response = std::make_shared<NSHTTPURLResponse>(url, 200, NSHTTPHeaderFields{{"Content-Type", "text/plain"}});
    // NotAllowed keeps these answers out of the URL cache, so each fetch has to come back to this
    // class.
    client()->URLProtocolDidReceiveResponse(this, response, NSURLCacheStoragePolicy::NotAllowed);
    // The body goes out in two pieces, "canned " and then the header's value "yes", which the
    // receiver must join in order.
    client()->URLProtocolDidLoadData(this, Data(std::string_view("canned ")));
    client()->URLProtocolDidLoadData(this, Data(request().valueForHTTPHeaderField("X-Canonical")));
    client()->URLProtocolDidFinishLoading(this);
  }
  void stopLoading() override { ++stops; }
};
std::atomic<int> CannedProtocol::stops{0};

TEST(NSURLProtocol, RegisteredClassesServeTheSharedSessionOnly) {
  ScopedAppHome home;
  auto canned = NSURLProtocolClassOf<CannedProtocol>();
  ASSERT_TRUE(NSURLProtocol::registerClass(canned));
  EXPECT_FALSE(NSURLProtocol::registerClass(nullptr));
  auto shared = fetch(NSURLSession::sharedSession(), requestFor("canned://anything/x"));
  EXPECT_EQ(shared.body, "canned yes");
  // A session with its own configuration ignores the registered class, and the "canned" scheme
  // then has no one to load it.
  auto own = fetch(NSURLSession::sessionWithConfiguration(NSURLSessionConfiguration::ephemeralSessionConfiguration()),
                   requestFor("canned://anything/x"));
  ASSERT_NE(own.error, nullptr);
  EXPECT_EQ(own.error->code(), NSURLErrorUnsupportedURL);
  // Registration outlives the test, so it is undone here and the list checked to be empty.
  NSURLProtocol::unregisterClass(canned);
  EXPECT_TRUE(NSURLProtocol::registeredClasses().empty());
}

TEST(NSURLProtocol, ConfigurationClassesLoadAndAreStoppedWhenDone) {
  auto configuration = NSURLSessionConfiguration::ephemeralSessionConfiguration();
  configuration->setProtocolClasses({NSURLProtocolClassOf<CannedProtocol>()});
  auto session = NSURLSession::sessionWithConfiguration(configuration);
  int stopsBefore = CannedProtocol::stops;
  auto ok = fetch(session, requestFor("http://canned.test/ok"));
  EXPECT_EQ(ok.body, "canned yes");
  EXPECT_EQ(ok.response->statusCode(), 200);
  auto failed = fetch(session, requestFor("http://canned.test/fail"));
  ASSERT_NE(failed.error, nullptr);
  EXPECT_EQ(failed.error->code(), NSURLErrorCannotFindHost);
  auto moved = fetch(session, requestFor("http://canned.test/moved"));
  EXPECT_EQ(moved.body, "canned yes");
  // The final response carries the URL of the redirect's target, not the one first asked for.
  EXPECT_EQ(moved.response->URL()->absoluteString(), "canned://canned.test/target");
  // Four loads took place: /ok, /fail, /moved and the /target it led to. Each must be stopped,
  // even the failed and redirected ones, and a stop may come after fetch has returned, hence the
  // pumping.
  ASSERT_TRUE(pumpMainUntil([&] { return CannedProtocol::stops - stopsBefore >= 4; }));
}

TEST(NSURLProtocol, PropertiesTravelWithTheRequestCopy) {
  NSURLRequest request = requestFor("http://a.test/");
  auto marker = std::make_shared<NSObject>();
  NSURLProtocol::setProperty(marker, "key", request);
  NSURLRequest copy = request;
  EXPECT_EQ(NSURLProtocol::propertyForKey("key", copy), marker);
  // Removing the property from the copy must leave the original alone: after copying, each request
  // has its own set.
  NSURLProtocol::removePropertyForKey("key", copy);
  EXPECT_EQ(NSURLProtocol::propertyForKey("key", copy), nullptr);
  EXPECT_EQ(NSURLProtocol::propertyForKey("key", request), marker);
  // Setting null has the effect of removing the property.
  NSURLProtocol::setProperty(nullptr, "key", request);
  EXPECT_EQ(NSURLProtocol::propertyForKey("key", request), nullptr);
}

}  // namespace
