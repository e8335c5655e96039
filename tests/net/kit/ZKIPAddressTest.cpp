/*
 * Checks how address text is recognised and formatted, and how default gateways and name servers
 * are listed. Most tests fill a fake environment with routes and servers and collect what the
 * enumeration blocks receive; those blocks run before the call returns, so the results are
 * compared without pumping. The last test installs no fixture and therefore reads the machine's
 * own network settings.
 */
#include "net/kit/ZKIPAddress.h"

#include <gtest/gtest.h>

#include "net/kit/ZKNetworkGateway.h"
#include "tests/net/kit/FakeNetworkEnvironment.h"

namespace {

TEST(ZKIPAddress, ScansOnlyWholeAddressesOfTheirFamily) {
  NetworkFixture network;
  struct Case {
    const char* text;
    bool ipv4;
    bool ipv6;
  } cases[] = {
      {"192.168.1.1", true, false}, {"::1", false, true}, {"64:ff9b::c000:2aa", false, true},
      {"1.2.3", false, false},      {"", false, false},   {"192.168.1.1 ", false, false},
      {"static.test", false, false}, {"::ffff:127.0.0.1", false, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(zk_isIPv4Address(c.text), c.ipv4) << c.text;
    EXPECT_EQ(zk_isIPv6Address(c.text), c.ipv6) << c.text;
    EXPECT_EQ(zk_isIPAddress(c.text), c.ipv4 || c.ipv6) << c.text;
  }
  // The explicit length of 8 keeps the zero byte after the seven characters of the address. A scan
  // that stopped at the first zero, as C strings do, would accept this text, so the length has to
  // be checked too.
  EXPECT_FALSE(zk_isIPv4Address(std::string("1.2.3.4\0", 8)));
  // Text that is no address is an ordinary answer, not a system error, so nothing about inet_pton
  // may be logged for it.
  EXPECT_EQ(network.log().find("inet_pton"), std::string::npos);
}

TEST(ZKIPAddress, FormatsSocketAddressesOfTheTwoFamiliesOnly) {
  auto v4 = FakeNetworkEnvironment::address("10.0.0.1");
  EXPECT_EQ(zk_stringFromIPAddress(reinterpret_cast<sockaddr*>(&v4)), "10.0.0.1");
  auto v6 = FakeNetworkEnvironment::address("64:ff9b::cb00:7105");
  EXPECT_EQ(zk_stringFromIPAddress(reinterpret_cast<sockaddr*>(&v6)), "64:ff9b::cb00:7105");
  // A family other than IPv4 and IPv6 gives no string at all, rather than an empty one.
  sockaddr_storage other{};
  other.ss_family = AF_UNIX;
  EXPECT_EQ(zk_stringFromIPAddress(reinterpret_cast<sockaddr*>(&other)), std::nullopt);
}

TEST(ZKNetworkGateway, DefaultGatewaysByInterface) {
  NetworkFixture network;
  network.environment->addRoute("en0", "192.168.1.1");
  network.environment->addRoute("pdp_ip0", "10.64.0.1");
  network.environment->addRoute("en0", "fe80::1");
  // A route without an interface name is left out of the listing, so only three of these four
  // routes are expected below. One interface may still appear twice, as en0 does with an IPv4 and
  // an IPv6 gateway.
  network.environment->addRoute("", "10.0.0.1");
  std::vector<std::string> all, en0, first;
  ZKNetworkGateway::enumerateDefaultGatewaysUsingBlock(
      [&](const std::string& name, const std::string& gateway, bool*) { all.push_back(name + " " + gateway); });
  EXPECT_EQ(all, (std::vector<std::string>{"en0 192.168.1.1", "pdp_ip0 10.64.0.1", "en0 fe80::1"}));
  ZKNetworkGateway::enumerateDefaultGatewaysForInterfaceNamed("en0", [&](const std::string& gateway, bool*) { en0.push_back(gateway); });
  EXPECT_EQ(en0, (std::vector<std::string>{"192.168.1.1", "fe80::1"}));
  // Setting the flag ends the enumeration after the current gateway, so one of the three named
  // routes is seen.
  ZKNetworkGateway::enumerateDefaultGatewaysUsingBlock([&](const std::string&, const std::string& gateway, bool* stop) {
    first.push_back(gateway);
    *stop = true;
  });
  EXPECT_EQ(first.size(), 1u);
}

TEST(ZKNetworkGateway, NoRouteOrAFailedReadCallsNothing) {
  NetworkFixture network;
  int calls = 0;
  ZKNetworkGateway::enumerateDefaultGatewaysUsingBlock([&](const std::string&, const std::string&, bool*) { ++calls; });
  // The first call found an empty route table; now the read itself fails. Both look the same to
  // the caller: the block is not called.
  network.environment->routesFail = true;
  ZKNetworkGateway::enumerateDefaultGatewaysUsingBlock([&](const std::string&, const std::string&, bool*) { ++calls; });
  EXPECT_EQ(calls, 0);
}

TEST(ZKNetworkNameServer, ServersInOrderUntilStopped) {
  NetworkFixture network;
  network.environment->addNameServer("192.168.1.1");
  network.environment->addNameServer("2001:db8::53");
  std::vector<std::string> servers;
  ZKNetworkNameServer::enumerateLocalNameServersUsingBlock([&](const std::string& server, bool*) { servers.push_back(server); });
  EXPECT_EQ(servers, (std::vector<std::string>{"192.168.1.1", "2001:db8::53"}));
  int calls = 0;
  ZKNetworkNameServer::enumerateLocalNameServersUsingBlock([&](const std::string&, bool* stop) {
    ++calls;
    *stop = true;
  });
  EXPECT_EQ(calls, 1);
}

TEST(ZKNetworkEnvironment, TheSystemsAnswersAreWellFormed) {
  // The real machine: whatever it has, enumerations finish and name only addresses.
  ZKNetworkGateway::enumerateDefaultGatewaysUsingBlock([](const std::string& name, const std::string& gateway, bool*) {
    // These checks run once for each gateway found, so a machine without a network passes with no
    // calls.
    EXPECT_FALSE(name.empty());
    EXPECT_TRUE(zk_isIPAddress(gateway)) << gateway;
  });
  ZKNetworkNameServer::enumerateLocalNameServersUsingBlock(
      [](const std::string& server, bool*) { EXPECT_TRUE(zk_isIPAddress(server)) << server; });
}

}  // namespace
