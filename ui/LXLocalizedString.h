#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/NSBundle.h"

// A text of the app's own string table; the key itself when it has no entry.
inline std::string lx_localizedString(std::string_view key) {
  return NSBundle::mainBundle()->localizedStringForKey(key, "");
}

// `format` with each "%@" filled by the next of `values` in turn; a value is
// never read as a format, and a "%@" past the last value stays as it is.
inline std::string lx_filledFormat(std::string_view format, const std::vector<std::string>& values) {
  std::string out;
  size_t next = 0;
  for (size_t at = 0; at < format.size(); ++at) {
    if (format.compare(at, 2, "%@") == 0 && next < values.size()) {
      out += values[next++];
      ++at;
      continue;
    }
    out += format[at];
  }
  return out;
}

// A text of the app's own string table with its first "%@" filled by `value`.
inline std::string lx_localizedFormat(std::string_view key, std::string_view value) {
  std::string format = lx_localizedString(key);
  if (size_t at = format.find("%@"); at != std::string::npos) format.replace(at, 2, value);
  return format;
}
