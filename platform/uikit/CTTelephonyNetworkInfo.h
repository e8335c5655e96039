#pragma once

#include <string>

#include "platform/foundation/NSObject.h"
#include "platform/dispatch/Ref.h"

// The subscriber's cellular provider. This machine has no cellular link, so
// there is never a provider and callers fall back to their empty carrier name.
class CTCarrier : public NSObject {
 public:
  explicit CTCarrier(std::string name) : carrierName_(std::move(name)) {}
  const std::string& carrierName() const { return carrierName_; }

 private:
  std::string carrierName_;
};

class CTTelephonyNetworkInfo : public NSObject {
 public:
  // nullptr: no SIM, no provider.
  Ref<CTCarrier> subscriberCellularProvider() const { return nullptr; }
};
