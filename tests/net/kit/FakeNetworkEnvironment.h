#pragma once

#include <arpa/inet.h>
#include <netdb.h>

#include <atomic>
#include <cstring>
#include <map>
#include <mutex>

#include "foundation/HVKLogger.h"
#include "net/kit/ZKNetworkEnvironment.h"
#include "net/kit/ZKNetworkReachability.h"
#include "platform/dispatch/PumpMain.h"
#include "tests/support/TempDir.h"

// A network made up by the test: routes, name servers, the answer for
// "ipv4only.arpa" and reachability flags. Installed for the life of the object.
class FakeNetworkEnvironment : public ZKNetworkEnvironment {
 public:
  static sockaddr_storage address(const std::string& text) {
    sockaddr_storage storage{};
    if (text.find(':') == std::string::npos) {
      auto* v4 = reinterpret_cast<sockaddr_in*>(&storage);
      v4->sin_family = AF_INET;
      inet_pton(AF_INET, text.c_str(), &v4->sin_addr);
    } else {
      auto* v6 = reinterpret_cast<sockaddr_in6*>(&storage);
      v6->sin6_family = AF_INET6;
      inet_pton(AF_INET6, text.c_str(), &v6->sin6_addr);
    }
    return storage;
  }

  void addRoute(const std::string& interfaceName, const std::string& gateway) {
    std::lock_guard<std::mutex> lock(mutex);
    routes.push_back({interfaceName, address(gateway)});
  }
  void addNameServer(const std::string& server) {
    std::lock_guard<std::mutex> lock(mutex);
    servers.push_back(address(server));
  }
  // The answers of "ipv4only.arpa" over IPv6.
  void setWellKnownAnswers(std::vector<std::string> answers, int failure = 0) {
    std::lock_guard<std::mutex> lock(mutex);
    wellKnown.clear();
    for (const auto& answer : answers) {
      in6_addr parsed{};
      inet_pton(AF_INET6, answer.c_str(), &parsed);
      wellKnown.push_back(parsed);
    }
    wellKnownFailure = failure;
  }
  // An IPv4 network on "en0" or an IPv6-only one.
  void makeIPv4Network() {
    addRoute("en0", "192.168.1.1");
    addNameServer("192.168.1.1");
  }
  void makeIPv6OnlyNetwork() {
    addRoute("en0", "fe80::1");
    addNameServer("2001:db8::53");
    setWellKnownAnswers({"::ffff:192.0.0.170"});
  }

  bool defaultRoutes(std::vector<ZKNetworkDefaultRoute>* out) override {
    std::lock_guard<std::mutex> lock(mutex);
    if (routesFail) return false;
    *out = routes;
    return true;
  }
  bool nameServers(std::vector<sockaddr_storage>* out) override {
    std::lock_guard<std::mutex> lock(mutex);
    *out = servers;
    return true;
  }
  int resolveIPv6(const std::string& host, std::vector<in6_addr>* out) override {
    std::lock_guard<std::mutex> lock(mutex);
    ++wellKnownLookups;
    if (host != "ipv4only.arpa") return EAI_NONAME;
    if (wellKnownFailure) return wellKnownFailure;
    if (wellKnown.empty()) return EAI_NONAME;
    *out = wellKnown;
    return 0;
  }
  int resolve(const std::string& host, std::vector<sockaddr_storage>* out) override {
    std::lock_guard<std::mutex> lock(mutex);
    auto found = hosts.find(host);
    if (found == hosts.end()) return EAI_NONAME;
    for (const auto& text : found->second) out->push_back(address(text));
    return 0;
  }
  uint32_t reachabilityFlags() override { return flags.load(); }
  Ref<void> observeChanges(std::function<void()> changed) override {
    std::lock_guard<std::mutex> lock(mutex);
    ++observations;
    observers.push_back(changed);
    return std::make_shared<int>(0);
  }
  // What the system would do when the link changes.
  void changeFlags(uint32_t newFlags) {
    flags = newFlags;
    std::vector<std::function<void()>> copy;
    {
      std::lock_guard<std::mutex> lock(mutex);
      copy = observers;
    }
    for (auto& observer : copy) observer();
  }

  std::mutex mutex;
  std::vector<ZKNetworkDefaultRoute> routes;
  std::vector<sockaddr_storage> servers;
  std::vector<in6_addr> wellKnown;
  std::map<std::string, std::vector<std::string>> hosts;
  int wellKnownFailure = 0;
  int wellKnownLookups = 0;
  int observations = 0;
  bool routesFail = false;
  std::vector<std::function<void()>> observers;
  std::atomic<uint32_t> flags{0};
};

// Installs a fresh fake network, forgets what the kit learnt about the previous
// one (as a network change does) and collects the shared logger's lines.
class NetworkFixture {
 public:
  NetworkFixture() : environment(std::make_shared<FakeNetworkEnvironment>()) {
    // The system's environment would start watching netlink for the shared instance.
    previous_ = ZKNetworkEnvironment::install(environment);
    settings_ = ZKNetworkSettings::current();
    HVKLogger::sharedLogger()->addFileWithPath(logPath_);
    simulateNetworkChange();
  }
  ~NetworkFixture() {
    simulateNetworkChange();
    HVKLogger::sharedLogger()->removeFileWithPath(logPath_);
    ZKNetworkSettings::setCurrent(settings_);
    ZKNetworkEnvironment::install(previous_);
  }
  // A reachability change of the shared instance: caches and learnt state go.
  static void simulateNetworkChange() {
    static uint32_t next = 0;
    // Flags never seen before (high bits the status ignores), reachable via Wi-Fi.
    ZKNetworkReachability::sharedReachability()->_updateReachabilityFlags(0x2 | ((++next % 1000 + 1) << 20));
  }
  std::string log() const { return readTextFile(logPath_); }

  Ref<FakeNetworkEnvironment> environment;

 private:
  ScopedAppHome home_;
  TempDir dir_;
  std::string logPath_ = dir_.file("kit.log");
  Ref<ZKNetworkEnvironment> previous_;
  ZKNetworkSettings settings_;
};
