/*
 * Follows an IPv4 address on its way to an IPv6-only network: a prefix is recovered from a
 * resolved well-known address, the coordinator classifies the network from its gateways and name
 * servers, and the address is then embedded in every distinct prefix found. The prefix manager
 * keeps prefixes for an hour, which a manual clock measures. The first answer on a network comes
 * later and needs the main queue pumped; once the status is known it comes within the call.
 */
#include "net/kit/ZKIPv6Synthesis.h"

#include <gtest/gtest.h>

#include "net/kit/ZKIPAddress.h"
#include "net/kit/ZKIPv6SynthesisPrefix.h"
#include "net/kit/ZKIPv6SynthesisPrefixManager.h"
#include "platform/dispatch/ManualClock.h"
#include "platform/foundation/DeviceProfile.h"
#include "tests/net/kit/FakeNetworkEnvironment.h"

namespace {

in6_addr ipv6(const std::string& text) {
  in6_addr address{};
  // A text that does not scan marks the test as failed but does not stop it, because the helper
  // returns a value and so cannot use an ASSERT macro.
  EXPECT_TRUE(zk_scanIPv6Address(text, &address)) << text;
  return address;
}

in_addr ipv4(const std::string& text) {
  in_addr address{};
  EXPECT_TRUE(zk_scanIPv4Address(text, &address)) << text;
  return address;
}

TEST(ZKIPv6SynthesisPrefix, FindsThePrefixAndEmbedsAddresses) {
  auto resolved = ipv6("64:ff9b::c000:aa");
  auto prefix = ZKIPv6SynthesisPrefix::prefixWithResolvedRFC7050WellKnownIPv6Address(&resolved);
  ASSERT_TRUE(prefix);
  EXPECT_EQ(prefix->prefixKind(), 96u);
  EXPECT_EQ(zk_stringFromIPv6Address(&prefix->prefixAddress()), "64:ff9b::");
  EXPECT_EQ(prefix->description(), "<ZKIPv6SynthesisPrefix: [64:ff9b::/96]");
  auto address = ipv4("203.0.113.5");
  auto synthesized = prefix->synthesizedIPv6AddressFromIPv4Address(&address);
  EXPECT_EQ(zk_stringFromIPv6Address(&synthesized), "64:ff9b::cb00:7105");
}

TEST(ZKIPv6SynthesisPrefix, EveryLengthPutsTheAddressInItsPlaces) {
  struct Case {
    const char* resolved;
    uint64_t kind;
    const char* embedding;  // 1.2.3.4 (or 10.1.2.3 for /32) in the prefix
  } cases[] = {
      {"2001:db8:c000:ab::", 32, "2001:db8:a01:203::"},
      {"2001:db8:1c0:0:aa::", 40, "2001:db8:101:203:4::"},
      {"2001:db8:122:c000:0:aa00::", 48, "2001:db8:122:102:3:400::"},
      {"2001:db8:122:3344:c0:0:aa00:0", 64, "2001:db8:122:3344:1:203:400:0"},
  };
  for (const auto& c : cases) {
    auto resolved = ipv6(c.resolved);
    auto prefix = ZKIPv6SynthesisPrefix::prefixWithResolvedRFC7050WellKnownIPv6Address(&resolved);
    ASSERT_TRUE(prefix) << c.resolved;
    EXPECT_EQ(prefix->prefixKind(), c.kind) << c.resolved;
    auto address = ipv4(c.kind == 32 ? "10.1.2.3" : "1.2.3.4");
    auto synthesized = prefix->synthesizedIPv6AddressFromIPv4Address(&address);
    EXPECT_EQ(zk_stringFromIPv6Address(&synthesized), c.embedding) << c.resolved;
    if (c.kind == 40) {
      EXPECT_EQ(synthesized.s6_addr[8], 0) << "the reserved byte keeps the prefix's value";
    }
  }
  auto none = ipv6("2001:db8:100:c000:aa::");  // the well-known address, but out of place
  EXPECT_FALSE(ZKIPv6SynthesisPrefix::prefixWithResolvedRFC7050WellKnownIPv6Address(&none));
  // Both well-known addresses at once: the first length that matches wins.
  auto twice = ipv6("64:ff9b:c000:aa::c000:aa");
  EXPECT_EQ(ZKIPv6SynthesisPrefix::prefixWithResolvedRFC7050WellKnownIPv6Address(&twice)->prefixKind(), 32u);
}

TEST(ZKIPv6Coordinator, ClassifiesGatewaysAndNameServers) {
  struct Case {
    bool v4Gateway, v4Server, v6Gateway, v6Server;
    uint64_t status;
    uint64_t statusOn84;
  } cases[] = {
      {true, true, false, false, 1, 1}, {true, true, true, false, 1, 1}, {true, true, false, true, 1, 1},
      {true, true, true, true, 3, 3},   {false, false, true, true, 2, 0}, {true, false, true, true, 2, 0},
      {false, false, false, false, 0, 0}, {true, false, false, true, 0, 0},
  };
  DeviceProfile old = DeviceProfile::current();
  old.systemVersion = "8.4";
  // A family counts only when it has both a gateway and a name server. IPv4 alone gives 1, IPv6
  // alone 2, both 3 and neither 0. Under system version 8.4 the IPv6-only case gives 0 instead,
  // while 1 and 3 stay the same.
  for (const auto& c : cases) {
    EXPECT_EQ(ZKIPv6Coordinator::statusFor(c.v4Gateway, c.v4Server, c.v6Gateway, c.v6Server), c.status);
    // The profile lasts to the end of this pass, so the first check of the next pass sees the
    // original one again.
    ScopedDeviceProfile profile(old);
    EXPECT_EQ(ZKIPv6Coordinator::statusFor(c.v4Gateway, c.v4Server, c.v6Gateway, c.v6Server), c.statusOn84);
  }
}

TEST(ZKIPv6Coordinator, IPv4NetworksKeepAddressesAsTheyAre) {
  NetworkFixture network;
  network.environment->makeIPv4Network();
  network.environment->addRoute("en0", "fe80::1");  // an IPv6 gateway alone changes nothing
  auto coordinator = std::make_shared<ZKIPv6Coordinator>();
  std::optional<std::pair<bool, std::vector<std::string>>> answer;
  coordinator->synthesizeAddressesFromAddress("203.0.113.5", [&](bool v6, std::vector<std::string> a) { answer.emplace(v6, a); });
  ASSERT_TRUE(pumpMainUntil([&] { return answer.has_value(); }));
  EXPECT_EQ(coordinator->status(), 1u);
  EXPECT_EQ(*answer, std::make_pair(false, std::vector<std::string>{"203.0.113.5"}));
  // A known status answers at once; an IPv6 literal is its own answer.
  answer.reset();
  coordinator->synthesizeAddressesFromAddress("2001:db8::1", [&](bool v6, std::vector<std::string> a) { answer.emplace(v6, a); });
  ASSERT_TRUE(answer);
  EXPECT_EQ(*answer, std::make_pair(true, std::vector<std::string>{"2001:db8::1"}));
  // The status belongs to one network, so a change puts it back to 0, unknown, and the
  // classification has to be made again.
  NetworkFixture::simulateNetworkChange();
  EXPECT_EQ(coordinator->status(), 0u);
}

TEST(ZKIPv6Coordinator, IPv6OnlyNetworksGetSynthesisedAddresses) {
  NetworkFixture network;
  network.environment->makeIPv6OnlyNetwork();
  network.environment->setWellKnownAnswers({"64:ff9b::c000:aa", "64:ff9b::c000:ab", "2001:db8::c000:aa"});
  auto coordinator = std::make_shared<ZKIPv6Coordinator>();
  std::optional<std::pair<bool, std::vector<std::string>>> answer;
  coordinator->synthesizeAddressesFromAddress("203.0.113.5", [&](bool v6, std::vector<std::string> a) { answer.emplace(v6, a); });
  ASSERT_TRUE(pumpMainUntil([&] { return answer.has_value(); }));
  EXPECT_EQ(coordinator->status(), 2u);
  EXPECT_EQ(*answer, std::make_pair(true, std::vector<std::string>{"64:ff9b::cb00:7105", "2001:db8::cb00:7105"}));
  // A host name is not an address: the call returns false and the block is not run.
  EXPECT_FALSE(ZKIPv6Synthesis::synthesizeIPv6AddressesFromAddress("static.test", [](auto) { ADD_FAILURE(); }));
}

TEST(ZKIPv6SynthesisPrefixManager, KeepsPrefixesForAnHourAndLogsFailures) {
  NetworkFixture network;
  ScopedManualClock clock;
  network.environment->setWellKnownAnswers({"64:ff9b::c000:aa"});
  auto manager = ZKIPv6SynthesisPrefixManager::sharedManager();
  std::optional<std::optional<ZKIPv6SynthesisPrefixManager::Prefixes>> answer;
  auto ask = [&] {
    // Clearing the old answer first makes the pump wait for this request's callback instead of
    // returning at once on the previous one.
    answer.reset();
    manager->retirevePrefixesWithCompletionHandler([&](auto prefixes) { answer.emplace(prefixes); });
    return pumpMainUntil([&] { return answer.has_value(); });
  };
  ASSERT_TRUE(ask());
  ASSERT_TRUE(*answer);
  EXPECT_EQ((*answer)->size(), 1u);
  EXPECT_EQ(network.environment->wellKnownLookups, 1);
  // Exactly 3600 seconds later the prefixes are still valid, so the lookup count stays at 1. One
  // second more and the system is asked again.
  clock.advance(3600);
  ASSERT_TRUE(ask());
  EXPECT_EQ(network.environment->wellKnownLookups, 1);
  clock.advance(1);
  network.environment->setWellKnownAnswers({}, EAI_AGAIN);
  ASSERT_TRUE(ask());
  // When the new lookup fails the caller gets no prefixes; the expired ones are not handed out as
  // a substitute.
  EXPECT_FALSE(*answer);
  EXPECT_NE(network.log().find("getaddrinfo: "), std::string::npos);
}

}  // namespace
