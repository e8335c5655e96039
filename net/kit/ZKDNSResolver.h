#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/NSObject.h"

// A name resolver: asynchronously answers a host name with address strings, or
// nullopt when it cannot. The handler runs exactly once while the resolver
// lives: at once on the caller's thread for a cached answer, else later on the
// main thread. A pending resolution holds its resolver weakly.
class ZKDNSResolver : public NSObject {
 public:
  using Addresses = std::vector<std::string>;
  using CompletionHandler = std::function<void(std::optional<Addresses>)>;
  virtual void resolveAddressesForHost(const std::string& host, CompletionHandler completionHandler) = 0;
};
