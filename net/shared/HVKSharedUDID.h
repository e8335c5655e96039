#pragma once

#include <optional>
#include <string>

// Device identifiers kept in the key store, so they outlive the app's container:
// 40 lower-case hexadecimal characters each. Callable from any thread; each is
// determined once per process.
class HVKSharedUDID {
 public:
  // This app's identifier (sent as "X-UDID"), stored under the main bundle's identifier.
  static std::string sharedUDID();
  // The identifier every app of the maker sharing the key-store group reads.
  static std::string sharedUDIDForHalvikApplications();
  // The device's vendor identifier as UUID text, or nullopt where there is none.
  static std::optional<std::string> identifierForVendor();

  // Forgets both identifiers determined by this process (tests that start over).
  static void resetCachedIdentifiersForTesting();
};
