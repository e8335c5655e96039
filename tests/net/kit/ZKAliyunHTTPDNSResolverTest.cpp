#include "net/kit/ZKAliyunHTTPDNSResolver.h"

#include <gtest/gtest.h>

#include "platform/dispatch/ManualClock.h"
#include "tests/net/kit/FakeNetworkEnvironment.h"
#include "tests/support/LoopbackServer.h"

namespace {

using Addresses = std::vector<std::string>;

class ZKAliyunHTTPDNSResolverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ZKNetworkSettings settings;
    settings.httpDNSServiceAddress = "127.0.0.1";
    settings.httpDNSServicePort = stub.port();
    settings.httpDNSAccount = 139450;
    ZKNetworkSettings::setCurrent(settings);
    resolver->setAdditionalHTTPHeaderFields({{"Authorization", "Bearer secret"}, {"X-UDID", "0123"}});
  }
  void answer(int status, const std::string& body) { stub.respond("/139450/d", status, body, "application/json"); }
  // `waitCap` only bounds a hang: huge answers take long under the thread sanitizer on a busy machine.
  std::optional<Addresses> resolve(const std::string& host, double waitCap = 10.0) {
    std::optional<std::optional<Addresses>> result;
    resolver->resolveAddressesForHost(host, [&](std::optional<Addresses> addresses) { result.emplace(addresses); });
    EXPECT_TRUE(pumpMainUntil([&] { return result.has_value(); }, waitCap));
    return result.value_or(std::nullopt);
  }

  NetworkFixture network;
  LoopbackServer stub;
  Ref<ZKAliyunHTTPDNSResolver> resolver = std::make_shared<ZKAliyunHTTPDNSResolver>();
};

TEST_F(ZKAliyunHTTPDNSResolverTest, AnswersAndCachesWithoutSendingTheAppsHeaders) {
  network.environment->makeIPv4Network();
  answer(200, R"({"ips":["127.0.0.1"],"ttl":"600","host":"static.test"})");
  EXPECT_EQ(resolve("static.test"), Addresses{"127.0.0.1"});
  EXPECT_EQ(resolve("static.test"), Addresses{"127.0.0.1"});
  ASSERT_EQ(stub.requestCount(), 1u);
  auto request = stub.requests().front();
  EXPECT_EQ(request.target, "/139450/d?host=static.test");
  EXPECT_EQ(request.header("Authorization"), "");
  EXPECT_EQ(request.header("X-UDID"), "");
  // The host goes into the query escaped.
  resolve("a b&c=d.test");
  EXPECT_EQ(stub.requests().back().target, "/139450/d?host=a%20b%26c%3Dd.test");
  // A network change forgets the answer.
  NetworkFixture::simulateNetworkChange();
  resolve("static.test");
  EXPECT_EQ(stub.requestCount(), 3u);
}

TEST_F(ZKAliyunHTTPDNSResolverTest, TimesToLiveAreKeptWithinASecondAndAnHour) {
  network.environment->makeIPv4Network();
  ScopedManualClock clock;
  struct Case {
    const char* ttl;
    double kept;  // seconds the answer lives
  } cases[] = {{"0", 1}, {"86400", 3600}, {"\"600\"", 600}, {"600", 600}};
  for (const auto& c : cases) {
    NetworkFixture::simulateNetworkChange();
    answer(200, std::string(R"({"ips":["127.0.0.1"],"ttl":)") + c.ttl + "}");
    size_t before = stub.requestCount();
    ASSERT_EQ(resolve("static.test"), Addresses{"127.0.0.1"}) << c.ttl;
    clock.advance(c.kept);
    resolve("static.test");
    EXPECT_EQ(stub.requestCount(), before + 1) << c.ttl << " still cached at its end";
    clock.advance(0.001);
    resolve("static.test");
    EXPECT_EQ(stub.requestCount(), before + 2) << c.ttl << " gone after it";
  }
}

TEST_F(ZKAliyunHTTPDNSResolverTest, BadAnswersGiveNothingAndSayWhy) {
  network.environment->makeIPv4Network();
  struct Case {
    int status;
    const char* body;
    const char* logged;  // nullptr: nothing logged
  } cases[] = {
      {200, R"({"ips":["127.0.0.1"]})", "Invalid response data: "},
      {200, R"({"ips":[],"ttl":5})", "Invalid response data: "},
      {200, R"([1,2])", "Invalid response data: "},
      {200, R"(not json)", "Invalid response data: \"not json\""},
      {200, "", "Invalid response data."},
      {404, R"({"ips":["127.0.0.1"],"ttl":5})", "Invalid response: \"<NSHTTPURLResponse: "},
      {200, R"({"ips":["",5],"ttl":5})", nullptr},
  };
  for (const auto& c : cases) {
    NetworkFixture::simulateNetworkChange();
    answer(c.status, c.body);
    size_t logged = network.log().size();
    EXPECT_EQ(resolve("static.test"), std::nullopt) << c.body;
    std::string added = network.log().substr(logged);
    if (c.logged)
      EXPECT_NE(added.find(std::string("127.0.0.1: ") + c.logged), std::string::npos) << c.body << "\n" << added;
    else
      EXPECT_EQ(added, "") << c.body;
  }
}

TEST_F(ZKAliyunHTTPDNSResolverTest, HugeAndDeepAnswersAreHandled) {
  network.environment->makeIPv4Network();
  std::string ips;
  for (int i = 0; i < 100000; ++i) ips += (i ? ",\"10." : "\"10.") + std::to_string(i / 65536) + "." + std::to_string(i / 256 % 256) + "." + std::to_string(i % 256) + "\"";
  answer(200, "{\"ips\":[" + ips + "],\"ttl\":60}");
  auto addresses = resolve("static.test", 240.0);
  ASSERT_TRUE(addresses);
  EXPECT_EQ(addresses->size(), 100000u);
  EXPECT_EQ(addresses->back(), "10.1.134.159");
  NetworkFixture::simulateNetworkChange();
  answer(200, "{\"ips\":" + std::string(100000, '[') + std::string(100000, ']') + ",\"ttl\":60}");
  EXPECT_EQ(resolve("static.test", 240.0), std::nullopt);
}

TEST_F(ZKAliyunHTTPDNSResolverTest, IPv6OnlyNetworksReachTheServiceThroughItsSynthesisedAddress) {
  network.environment->makeIPv6OnlyNetwork();
  answer(200, R"({"ips":["127.0.0.1","10.0.0.1"],"ttl":60})");
  EXPECT_EQ(resolve("static.test"), (Addresses{"::ffff:127.0.0.1", "::ffff:10.0.0.1"}));
  ASSERT_EQ(stub.requestCount(), 1u);
  EXPECT_EQ(stub.requests().front().header("Host"), "[::ffff:127.0.0.1]:" + std::to_string(stub.port()));
}

TEST_F(ZKAliyunHTTPDNSResolverTest, AnUnreachableServiceFails) {
  network.environment->makeIPv4Network();
  ZKNetworkSettings settings = ZKNetworkSettings::current();
  {
    LoopbackServer gone;
    settings.httpDNSServicePort = gone.port();
  }
  ZKNetworkSettings::setCurrent(settings);
  EXPECT_EQ(resolve("static.test"), std::nullopt);
  EXPECT_NE(network.log().find("127.0.0.1: Error: "), std::string::npos);
}

}  // namespace
