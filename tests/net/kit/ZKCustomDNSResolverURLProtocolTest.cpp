#include "net/kit/ZKCustomDNSResolverURLProtocol.h"

#include <gtest/gtest.h>

#include "tests/net/kit/FakeNetworkEnvironment.h"
#include "tests/platform/net/NetTestSupport.h"
#include "tests/support/LoopbackServer.h"

namespace {

// Answers every host with fixed addresses (nullopt: fails), or holds the answer
// until the test releases it.
class FixedResolver : public ZKDNSResolver {
 public:
  explicit FixedResolver(std::optional<Addresses> answer, bool hold = false) : answer_(std::move(answer)), hold_(hold) {}
  void resolveAddressesForHost(const std::string& host, CompletionHandler completionHandler) override {
    std::lock_guard<std::mutex> lock(mutex_);
    asked.push_back(host);
    if (hold_)
      held_ = completionHandler;
    else
      completionHandler(answer_);
  }
  void release() {
    CompletionHandler held;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      held = std::move(held_);
    }
    if (held) held(answer_);
  }
  size_t askedCount() {
    std::lock_guard<std::mutex> lock(mutex_);
    return asked.size();
  }
  std::vector<std::string> asked;

 private:
  std::mutex mutex_;
  std::optional<Addresses> answer_;
  bool hold_;
  CompletionHandler held_;
};

class ZKCustomDNSResolverURLProtocolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SecTrustAddProcessAnchorCertificatesFromPEMFile(authority.certificatePath());
    staticServer.respond("/hello", 200, "hello");
    staticServer.route("/private", [](const httplib::Request&, httplib::Response& response) {
      response.set_header("Cache-Control", "max-age=600, NO-STORE");
      response.set_content("private", "text/plain");
    });
    staticServer.route("/public", [](const httplib::Request&, httplib::Response& response) {
      response.set_header("Cache-Control", "max-age=600");
      response.set_content("public", "text/plain");
    });
    staticServer.respond("/broken", 500, "broken");
    staticServer.route("/same", [](const httplib::Request&, httplib::Response& response) {
      response.status = 302;
      response.set_header("Location", "/hello");
    });
    localServer.respond("/hello", 200, "local hello");
    // Taken now: the server's worker may outlive the other server, idle on its connection.
    staticServer.route("/cross", [location = localServer.baseURL("localhost") + "/hello"](
                                     const httplib::Request&, httplib::Response& response) {
      response.status = 302;
      response.set_header("Location", location);
    });
    configuration->setURLCache(cache);
    zk_registerProtocolClass(*configuration, ZKCustomDNSResolverURLProtocol::protocolClass());
    ZKCustomDNSResolverURLProtocol::registerDNSResolver(resolver, "Static.TEST");
  }
  void TearDown() override {
    ZKCustomDNSResolverURLProtocol::registerDNSResolver(nullptr, "static.test");
    ZKCustomDNSResolverURLProtocol::registerDNSResolver(nullptr, "localhost");
    SecTrustRemoveProcessAnchorCertificates();
    ASSERT_TRUE(pumpMainUntil([] { return ZKCustomDNSResolverURLProtocol::liveInstanceCount() == 0; }))
        << "finished instances are freed";
  }
  std::string staticURL(const LoopbackServer& server, const std::string& path) {
    return "https://static.test:" + std::to_string(server.port()) + path;
  }
  Ref<NSURLSession> session(Ref<RecordingDelegate> delegate = nullptr) {
    return NSURLSession::sessionWithConfiguration(configuration, delegate, NSOperationQueue::mainQueue());
  }

  NetworkFixture network;
  TempDir dir;
  TestCertificateAuthority authority{dir.path()};
  LoopbackServer staticServer{authority.leafFor("static.test")};
  LoopbackServer wrongServer{authority.leafFor("wrong.test")};
  LoopbackServer localServer{authority.leafFor("localhost")};
  Ref<FixedResolver> resolver = std::make_shared<FixedResolver>(std::vector<std::string>{"127.0.0.1"});
  Ref<NSURLCache> cache = std::make_shared<NSURLCache>(1 << 20, 0, std::string());
  Ref<NSURLSessionConfiguration> configuration = NSURLSessionConfiguration::ephemeralSessionConfiguration();
};

TEST_F(ZKCustomDNSResolverURLProtocolTest, TakesHttpsRequestsOfRegisteredHostsOnly) {
  struct Case {
    const char* url;
    bool taken;
  } cases[] = {
      {"https://static.test/", true},   {"HTTPS://STATIC.test:8443/a", true}, {"http://static.test/", false},
      {"ftp://static.test/", false},    {"https://other.test/", false},       {"https://127.0.0.1/", false},
  };
  for (const auto& c : cases) EXPECT_EQ(ZKCustomDNSResolverURLProtocol::canInitWithRequest(requestFor(c.url)), c.taken) << c.url;
  NSURLRequest carried = requestFor("https://other.test/");
  zk_setCustomDNSResolver(carried, resolver);
  EXPECT_TRUE(ZKCustomDNSResolverURLProtocol::canInitWithRequest(carried));
  auto canonical = ZKCustomDNSResolverURLProtocol::canonicalRequestForRequest(requestFor("https://static.test/"));
  EXPECT_EQ(zk_customDNSResolver(canonical), resolver);
  NSURLRequest withHost = requestFor("https://static.test/");
  withHost.setValueForHTTPHeaderField("static.test", "Host");
  EXPECT_TRUE(ZKCustomDNSResolverURLProtocol::requestIsCacheEquivalent(requestFor("https://static.test/"), canonical));
  EXPECT_FALSE(ZKCustomDNSResolverURLProtocol::requestIsCacheEquivalent(requestFor("https://static.test/"), withHost));
  auto plain = NSURLSessionConfiguration::ephemeralSessionConfiguration();
  EXPECT_FALSE(zk_registerProtocolClass(*plain, nullptr));
  zk_registerProtocolClass(*plain, ZKCustomDNSResolverURLProtocol::protocolClass());
  zk_registerProtocolClass(*plain, ZKCustomDNSResolverURLProtocol::protocolClass());
  EXPECT_EQ(plain->protocolClasses().size(), 2u);
  zk_unregisterProtocolClass(*plain, ZKCustomDNSResolverURLProtocol::protocolClass());
  EXPECT_TRUE(plain->protocolClasses().empty());
}

TEST_F(ZKCustomDNSResolverURLProtocolTest, ResolvedRequestsReachTheAddressAndCheckTheName) {
  auto result = fetch(session(), requestFor(staticURL(staticServer, "/hello")));
  ASSERT_EQ(result.error, nullptr) << result.error->description();
  EXPECT_EQ(result.body, "hello");
  EXPECT_EQ(resolver->asked, std::vector<std::string>{"static.test"});
  ASSERT_EQ(staticServer.requestCount(), 1u);
  EXPECT_EQ(staticServer.requests().front().header("Host"), "static.test");

  auto wrong = fetch(session(), requestFor(staticURL(wrongServer, "/")));
  ASSERT_NE(wrong.error, nullptr);
  EXPECT_EQ(wrong.error->code(), NSURLErrorServerCertificateUntrusted);
  EXPECT_EQ(wrongServer.requestCount(), 0u);
}

TEST_F(ZKCustomDNSResolverURLProtocolTest, PlainHttpSkipsTheResolver) {
  LoopbackServer plain;
  plain.respond("/", 200, "plain");
  ZKCustomDNSResolverURLProtocol::registerDNSResolver(resolver, "localhost");
  auto result = fetch(session(), requestFor("http://localhost:" + std::to_string(plain.port()) + "/"));
  EXPECT_EQ(result.body, "plain");
  EXPECT_EQ(resolver->askedCount(), 0u);
}

TEST_F(ZKCustomDNSResolverURLProtocolTest, AFailedResolutionSendsTheRequestOnceUnchanged) {
  auto failing = std::make_shared<FixedResolver>(std::nullopt);
  ZKCustomDNSResolverURLProtocol::registerDNSResolver(failing, "localhost");
  auto result = fetch(session(), requestFor(localServer.baseURL("localhost") + "/hello"));
  ASSERT_EQ(result.error, nullptr) << result.error->description();
  EXPECT_EQ(result.body, "local hello");
  EXPECT_EQ(failing->askedCount(), 1u);
  EXPECT_EQ(localServer.requestCount(), 1u);
}

TEST_F(ZKCustomDNSResolverURLProtocolTest, OnlyCacheableAnswersAreCached) {
  auto delegate = std::make_shared<RecordingDelegate>();
  delegate->followRedirects = false;
  auto s = session(delegate);
  struct Case {
    const char* path;
    bool cached;
  } cases[] = {{"/public", true}, {"/private", false}, {"/broken", false}, {"/same", false}};
  for (const auto& c : cases) {
    auto request = requestFor(staticURL(staticServer, c.path));
    auto task = s->dataTaskWithRequest(request);
    task->resume();
    ASSERT_TRUE(pumpMainUntil([&] { return task->state() == NSURLSessionTaskState::Completed; })) << c.path;
    EXPECT_EQ(cache->cachedResponseForRequest(request) != nullptr, c.cached) << c.path;
  }
  s->invalidateAndCancel();
}

TEST_F(ZKCustomDNSResolverURLProtocolTest, StoppingBeforeTheAnswerMakesNoTask) {
  auto holding = std::make_shared<FixedResolver>(std::vector<std::string>{"127.0.0.1"}, true);
  ZKCustomDNSResolverURLProtocol::registerDNSResolver(holding, "static.test");
  auto delegate = std::make_shared<RecordingDelegate>();
  auto s = session(delegate);
  auto task = s->dataTaskWithRequest(requestFor(staticURL(staticServer, "/hello")));
  task->resume();
  ASSERT_TRUE(pumpMainUntil([&] { return holding->askedCount() == 1; }));
  task->cancel();
  ASSERT_TRUE(delegate->waitForCompletion());
  holding->release();
  pumpMainUntil([] { return false; }, 0.2);
  EXPECT_EQ(staticServer.requestCount(), 0u);
  EXPECT_EQ(delegate->events(), std::vector<std::string>{"complete -999"});
  s->invalidateAndCancel();
}

TEST_F(ZKCustomDNSResolverURLProtocolTest, RedirectsKeepOrDropTheRequestedHost) {
  auto same = fetch(session(), requestFor(staticURL(staticServer, "/same")));
  EXPECT_EQ(same.body, "hello");
  EXPECT_EQ(same.response->URL()->host(), "127.0.0.1");
  ASSERT_EQ(staticServer.requestCount(), 2u);
  EXPECT_EQ(staticServer.requests().back().header("Host"), "static.test");
  EXPECT_EQ(resolver->askedCount(), 2u);

  auto cross = fetch(session(), requestFor(staticURL(staticServer, "/cross")));
  ASSERT_EQ(cross.error, nullptr) << cross.error->description();
  EXPECT_EQ(cross.body, "local hello");
  EXPECT_EQ(localServer.requests().back().header("Host"), "localhost:" + std::to_string(localServer.port()));
  EXPECT_EQ(resolver->askedCount(), 3u);
}

TEST_F(ZKCustomDNSResolverURLProtocolTest, RequestsOfOneResolverShareOneInnerSession) {
  size_t before = ZKCustomDNSResolverURLProtocol::innerSessionCount();
  auto s = session();
  for (int i = 0; i < 20; ++i) {
    auto result = fetch(s, requestFor(staticURL(staticServer, "/hello")));
    ASSERT_EQ(result.error, nullptr) << result.error->description();
    EXPECT_EQ(result.body, "hello");
  }
  EXPECT_EQ(resolver->askedCount(), 20u);
  EXPECT_EQ(staticServer.requestCount(), 20u);
  EXPECT_EQ(ZKCustomDNSResolverURLProtocol::innerSessionCount(), before + 1);

  // Concurrent requests keep their own answers apart.
  std::vector<Ref<NSURLSessionDataTask>> tasks;
  std::vector<std::string> bodies(8);
  int done = 0;
  for (int i = 0; i < 8; ++i) {
    const char* path = i % 2 ? "/public" : "/hello";
    tasks.push_back(s->dataTaskWithRequest(requestFor(staticURL(staticServer, path)),
                                           [&, i](const Data& data, const Ref<NSURLResponse>&, const Ref<NSError>&) {
                                             bodies[i] = data.toString();
                                             ++done;
                                           }));
  }
  for (auto& task : tasks) task->resume();
  ASSERT_TRUE(pumpMainUntil([&] { return done == 8; }));
  for (int i = 0; i < 8; ++i) EXPECT_EQ(bodies[i], i % 2 ? "public" : "hello") << i;
  EXPECT_EQ(ZKCustomDNSResolverURLProtocol::innerSessionCount(), before + 1);
}

TEST_F(ZKCustomDNSResolverURLProtocolTest, TheInnerSessionEndsWithItsResolver) {
  auto s = session();
  size_t before = ZKCustomDNSResolverURLProtocol::innerSessionCount();
  {
    auto passing = std::make_shared<FixedResolver>(std::vector<std::string>{"127.0.0.1"});
    ZKCustomDNSResolverURLProtocol::registerDNSResolver(passing, "localhost");
    auto result = fetch(s, requestFor(localServer.baseURL("localhost") + "/hello"));
    ASSERT_EQ(result.error, nullptr) << result.error->description();
    EXPECT_EQ(ZKCustomDNSResolverURLProtocol::innerSessionCount(), before + 1);
    ZKCustomDNSResolverURLProtocol::registerDNSResolver(nullptr, "localhost");
  }
  // Finished requests let the resolver go as their instances go.
  ASSERT_TRUE(pumpMainUntil([&] { return ZKCustomDNSResolverURLProtocol::innerSessionCount() == before; }));
  // The next request of any resolver ends the sessions of resolvers that are gone.
  auto result = fetch(s, requestFor(staticURL(staticServer, "/hello")));
  ASSERT_EQ(result.error, nullptr) << result.error->description();
  EXPECT_EQ(ZKCustomDNSResolverURLProtocol::innerSessionCount(), before + 1);
}

TEST_F(ZKCustomDNSResolverURLProtocolTest, TwoHostsAtOneAddressGetTheirOwnAnswers) {
  // One server, one address, a certificate naming both hosts.
  LoopbackServer shared{authority.leafFor("static.test,DNS:other.test")};
  shared.route("/page", [](const httplib::Request& request, httplib::Response& response) {
    response.set_header("Cache-Control", "max-age=600");
    response.set_content("page of " + request.get_header_value("Host"), "text/plain");
  });
  ZKCustomDNSResolverURLProtocol::registerDNSResolver(resolver, "other.test");
  auto s = session();
  std::string port = std::to_string(shared.port());
  auto first = fetch(s, requestFor("https://static.test:" + port + "/page"));
  ASSERT_EQ(first.error, nullptr) << first.error->description();
  EXPECT_EQ(first.body, "page of static.test");
  auto second = fetch(s, requestFor("https://other.test:" + port + "/page"));
  ASSERT_EQ(second.error, nullptr) << second.error->description();
  EXPECT_EQ(second.body, "page of other.test");
  EXPECT_EQ(shared.requestCount(), 2u);
  ZKCustomDNSResolverURLProtocol::registerDNSResolver(nullptr, "other.test");
}

}  // namespace
