#pragma once

#include <string>

#include "platform/foundation/NSObject.h"
#include "platform/dispatch/Ref.h"

// The app's preferences. It keeps no state: every property reads and writes the
// standard user defaults, so a value set anywhere is seen everywhere and
// survives restarts. A key never written reads NO.
class LXConf : public NSObject {
 public:
  static Ref<LXConf> init();

  // A request to reset the app's data at the next start ("ClearNextTime").
  bool clearNextTime() const;
  void setClearNextTime(bool clearNextTime);
  // The reader keeps the device from locking ("AutoLockDisabledInReader").
  bool isAutoLockDisabledInReader() const;
  void setAutoLockDisabledInReader(bool disabled);
  // Push notifications switched off ("PushNotificationDisabled"). The only
  // observable property: changes are announced as "isPushNotificationDisabled".
  bool isPushNotificationDisabled() const;
  void setPushNotificationDisabled(bool disabled);

  Value valueForKey(const std::string& key) const override;
};
