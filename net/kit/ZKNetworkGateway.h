#pragma once

#include <functional>
#include <string>

// The device's default gateways (IPv4 and IPv6) from the routing table.
class ZKNetworkGateway {
 public:
  ZKNetworkGateway() = delete;
  // Calls `block` with (interface name, gateway address, stop) per default route,
  // in the kernel's order, on the calling thread, until it sets *stop.
  static void enumerateDefaultGatewaysUsingBlock(
      const std::function<void(const std::string& interfaceName, const std::string& gateway, bool* stop)>& block);
  // The same for the routes of one interface (exact name), without the name.
  static void enumerateDefaultGatewaysForInterfaceNamed(
      const std::string& interfaceName, const std::function<void(const std::string& gateway, bool* stop)>& block);
};

// The name servers the system resolver is configured with.
class ZKNetworkNameServer {
 public:
  ZKNetworkNameServer() = delete;
  // Calls `block` with (server address, stop) per server, in order, until it sets *stop.
  static void enumerateLocalNameServersUsingBlock(const std::function<void(const std::string& server, bool* stop)>& block);
};
