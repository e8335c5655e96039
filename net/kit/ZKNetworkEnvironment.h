#pragma once

#include <netinet/in.h>
#include <sys/socket.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/dispatch/Ref.h"

// One default route: the interface it leaves by and its gateway.
struct ZKNetworkDefaultRoute {
  std::string interfaceName;
  sockaddr_storage gateway;
};

// Where the kit learns about the network it is on: default routes, the
// resolver's name servers, IPv6 look-ups and reachability flags. The system's
// answers come from netlink, res_ninit and getaddrinfo; tests install their
// own, so that nothing leaves the machine.
class ZKNetworkEnvironment {
 public:
  virtual ~ZKNetworkEnvironment() = default;

  // The environment in use (the system's until another is installed).
  static Ref<ZKNetworkEnvironment> current();
  // Installs `environment` (nullptr: the system's) and returns the previous one.
  static Ref<ZKNetworkEnvironment> install(Ref<ZKNetworkEnvironment> environment);

  // The default routes of IPv4 and IPv6 in the kernel's order; false (and the
  // failure logged) when the routing table cannot be read.
  virtual bool defaultRoutes(std::vector<ZKNetworkDefaultRoute>* routes);
  // At most three configured name servers; false (and the failure logged) when
  // the resolver configuration cannot be read.
  virtual bool nameServers(std::vector<sockaddr_storage>* servers);
  // getaddrinfo of `host` for IPv6 stream addresses with the default flags;
  // returns getaddrinfo's code and fills `addresses` on success.
  virtual int resolveIPv6(const std::string& host, std::vector<in6_addr>* addresses);
  // getaddrinfo of `host` for every family; returns getaddrinfo's code.
  virtual int resolve(const std::string& host, std::vector<sockaddr_storage>* addresses);
  // The reachability flags of the system for the default route: Reachable (0x2)
  // with a default route, IsWWAN (0x40000) too when it leaves by the cellular
  // interface; 0 without one.
  virtual uint32_t reachabilityFlags();
  // Calls `changed` (on any thread) whenever routes or links change, until the
  // returned token is destroyed.
  virtual Ref<void> observeChanges(std::function<void()> changed);
};

// The names and service the kit is configured with.
struct ZKNetworkSettings {
  std::string wifiInterfaceName = "en0";
  std::string cellularInterfaceName = "pdp_ip0";
  // The HTTP DNS service: an IPv4 literal, its port and the account number.
  std::string httpDNSServiceAddress;
  int httpDNSServicePort = 80;
  uint64_t httpDNSAccount = 0;

  static ZKNetworkSettings current();
  static void setCurrent(const ZKNetworkSettings& settings);
};
