/*
 * Exercises a host-to-addresses cache directly, then the resolver that asks the system once and
 * answers from memory afterwards. Each test builds a NetworkFixture first, so lookups see a fake
 * hosts table. The expiry test moves a manual clock, while uncached resolver answers have to be
 * pumped for on the main thread.
 */
#include "net/kit/ZKDNSResolutionCache.h"

#include <gtest/gtest.h>

#include "net/kit/ZKLocalDNSResolver.h"
#include "platform/dispatch/ManualClock.h"
#include "tests/net/kit/FakeNetworkEnvironment.h"

namespace {

using Addresses = std::vector<std::string>;

TEST(ZKDNSResolutionCache, TimesToLiveOnThePlatformClock) {
  NetworkFixture network;
  ScopedManualClock clock;
  ZKDNSResolutionCache cache;
  cache.setAddresses(Addresses{"1.1.1.1"}, "forever.test", 0);
  cache.setAddresses(Addresses{"2.2.2.2"}, "second.test", 1);
  // The entry is still fresh here, so the miss comes from the capital letters alone: host names
  // are compared exactly.
  EXPECT_EQ(cache.addressesForHost("SECOND.test"), std::nullopt);
  clock.advance(1.0);
  EXPECT_EQ(cache.addressesForHost("second.test"), Addresses{"2.2.2.2"});
  // A lifetime of 1 second includes its last instant: found at 1.0, gone at 1.001. A lifetime of 0
  // means no expiry, as the jump of 1e9 seconds shows.
  clock.advance(0.001);
  EXPECT_EQ(cache.addressesForHost("second.test"), std::nullopt);
  clock.advance(1e9);
  EXPECT_EQ(cache.addressesForHost("forever.test"), Addresses{"1.1.1.1"});
  cache.setAddresses(std::nullopt, "forever.test", 0);
  EXPECT_EQ(cache.addressesForHost("forever.test"), std::nullopt);
}

TEST(ZKDNSResolutionCache, ANetworkChangeEmptiesIt) {
  NetworkFixture network;
  ZKDNSResolutionCache cache;
  cache.setAddresses(Addresses{"1.1.1.1"}, "a.test", 0);
  NetworkFixture::simulateNetworkChange();
  EXPECT_EQ(cache.addressesForHost("a.test"), std::nullopt);
}

TEST(ZKLocalDNSResolver, AsksTheSystemOnceWithinAnHour) {
  NetworkFixture network;
  network.environment->hosts["static.test"] = {"127.0.0.1", "::1", "127.0.0.1"};
  auto resolver = std::make_shared<ZKLocalDNSResolver>();
  std::optional<std::optional<Addresses>> answer;
  resolver->resolveAddressesForHost("static.test", [&](auto addresses) { answer.emplace(addresses); });
  EXPECT_FALSE(answer);
  ASSERT_TRUE(pumpMainUntil([&] { return answer.has_value(); }));
  EXPECT_EQ(*answer, (Addresses{"127.0.0.1", "::1"}));
  // With the hosts gone, another system lookup could not produce these addresses, so the next
  // answer can only come from the cache.
  network.environment->hosts.clear();
  answer.reset();
  resolver->resolveAddressesForHost("static.test", [&](auto addresses) { answer.emplace(addresses); });
  ASSERT_TRUE(answer) << "a cached answer comes at once";
  EXPECT_EQ(*answer, (Addresses{"127.0.0.1", "::1"}));
  answer.reset();
  resolver->resolveAddressesForHost("missing.test", [&](auto addresses) { answer.emplace(addresses); });
  ASSERT_TRUE(pumpMainUntil([&] { return answer.has_value(); }));
  EXPECT_EQ(*answer, std::nullopt);
  EXPECT_NE(network.log().find("getaddrinfo: "), std::string::npos);
}

TEST(ZKLocalDNSResolver, AnAnswerForAGoneResolverIsDropped) {
  NetworkFixture network;
  network.environment->hosts["static.test"] = {"127.0.0.1"};
  bool called = false;
  {
    auto resolver = std::make_shared<ZKLocalDNSResolver>();
    resolver->resolveAddressesForHost("static.test", [&](auto) { called = true; });
  }
  // The condition is never true, so this waits the full 0.2 seconds and gives a late answer its
  // chance to arrive.
  pumpMainUntil([] { return false; }, 0.2);
  EXPECT_FALSE(called);
}

}  // namespace
