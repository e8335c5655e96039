/*
 * Walks the routes and name servers that the installed ZKNetworkEnvironment reports and hands each
 * to a callback as address text. The environment is asked afresh on each call, and nothing is kept
 * here in between. Entries whose address has no text form are skipped without ending the walk.
 */
#include "net/kit/ZKNetworkGateway.h"

#include "net/kit/ZKIPAddress.h"
#include "net/kit/ZKNetworkEnvironment.h"

void ZKNetworkGateway::enumerateDefaultGatewaysUsingBlock(
    const std::function<void(const std::string&, const std::string&, bool*)>& block) {
  std::vector<ZKNetworkDefaultRoute> routes;
  if (!ZKNetworkEnvironment::current()->defaultRoutes(&routes)) return;
  bool stop = false;
  for (const auto& route : routes) {
    if (route.interfaceName.empty()) continue;
    auto gateway = zk_stringFromIPAddress(reinterpret_cast<const sockaddr*>(&route.gateway));
    if (!gateway) continue;
    block(route.interfaceName, *gateway, &stop);
    if (stop) return;
  }
}

void ZKNetworkGateway::enumerateDefaultGatewaysForInterfaceNamed(
    const std::string& interfaceName, const std::function<void(const std::string&, bool*)>& block) {
  // The caller's stop pointer is the outer walk's own, so setting it ends both; routes of other
  // interfaces leave it untouched.
  enumerateDefaultGatewaysUsingBlock([&](const std::string& name, const std::string& gateway, bool* stop) {
    if (name == interfaceName) block(gateway, stop);
  });
}

void ZKNetworkNameServer::enumerateLocalNameServersUsingBlock(const std::function<void(const std::string&, bool*)>& block) {
  std::vector<sockaddr_storage> servers;
  ZKNetworkEnvironment::current()->nameServers(&servers);
  bool stop = false;
  for (const auto& server : servers) {
    auto text = zk_stringFromIPAddress(reinterpret_cast<const sockaddr*>(&server));
    if (!text) continue;
    block(*text, &stop);
    if (stop) return;
  }
}
