#pragma once

#include <string>
#include <string_view>

#include "platform/foundation/NSBundle.h"

// A text of the app's own string table; the key itself when it has no entry.
inline std::string lx_localizedString(std::string_view key) {
  return NSBundle::mainBundle()->localizedStringForKey(key, "");
}

// A text of the app's own string table with its first "%@" filled by `value`.
inline std::string lx_localizedFormat(std::string_view key, std::string_view value) {
  std::string format = lx_localizedString(key);
  if (size_t at = format.find("%@"); at != std::string::npos) format.replace(at, 2, value);
  return format;
}
