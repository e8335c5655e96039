#pragma once

#include <string>
#include <string_view>

#include "platform/foundation/NSBundle.h"

// A text of the app's own string table; the key itself when it has no entry.
inline std::string lx_localizedString(std::string_view key) {
  return NSBundle::mainBundle()->localizedStringForKey(key, "");
}
