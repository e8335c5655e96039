#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "foundation/ZKHandoffLock.h"
#include "platform/foundation/NSObject.h"

// Addresses by host name (exactly as given), each with a time to live read on
// the platform clock. Emptied at every change of the shared reachability. Any thread.
class ZKDNSResolutionCache : public NSObject {
 public:
  ZKDNSResolutionCache();
  ~ZKDNSResolutionCache() override;

  // nullopt when there is no entry or it has expired (which removes it).
  std::optional<std::vector<std::string>> addressesForHost(const std::string& host);
  // Stores a new entry (a time to live of 0 or less never expires); nullopt removes it.
  void setAddresses(std::optional<std::vector<std::string>> addresses, const std::string& host, double timeToLive);

  void _networkReachabilityStatusDidChangeNotification();

 private:
  struct Entry {
    std::vector<std::string> addresses;
    double timeToLive;
    double timeOfCreation;
    bool isValid() const;
  };
  ZKHandoffLock handoffLock_{0};
  std::map<std::string, Entry> entries_;
};
