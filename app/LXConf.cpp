/*
 * Passes each preference straight to the standard user defaults through read and write, one key
 * per property. The push notification setter also wraps its write in a change announcement, and
 * valueForKey answers for the announced name with the same stored value.
 */
#include "app/LXConf.h"

#include "platform/foundation/NSUserDefaults.h"

namespace {

constexpr const char* kClearNextTime = "ClearNextTime";
constexpr const char* kAutoLockDisabledInReader = "AutoLockDisabledInReader";
constexpr const char* kPushNotificationDisabled = "PushNotificationDisabled";
// The name observers use; the value itself is stored under the key above.
constexpr const char* kPushNotificationDisabledProperty = "isPushNotificationDisabled";

bool read(const char* key) { return NSUserDefaults::standardUserDefaults()->boolForKey(key); }
void write(bool value, const char* key) { NSUserDefaults::standardUserDefaults()->setBool(value, key); }

}  // namespace

Ref<LXConf> LXConf::init() { return std::make_shared<LXConf>(); }

bool LXConf::clearNextTime() const { return read(kClearNextTime); }
void LXConf::setClearNextTime(bool clearNextTime) { write(clearNextTime, kClearNextTime); }

bool LXConf::isAutoLockDisabledInReader() const { return read(kAutoLockDisabledInReader); }
void LXConf::setAutoLockDisabledInReader(bool disabled) { write(disabled, kAutoLockDisabledInReader); }

bool LXConf::isPushNotificationDisabled() const { return read(kPushNotificationDisabled); }
void LXConf::setPushNotificationDisabled(bool disabled) {
  // The write runs inside the announcement; calling write alone would change the stored value
  // without telling observers.
  changeValueForKey(kPushNotificationDisabledProperty, [&] { write(disabled, kPushNotificationDisabled); });
}

Value LXConf::valueForKey(const std::string& key) const {
  if (key == kPushNotificationDisabledProperty) return Value(isPushNotificationDisabled());
  return NSObject::valueForKey(key);
}
