#pragma once

#include <cstdint>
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

// A counted text of the app's string table: for one, the entry of the key with
// "[quantity=1]" appended; for any other count, the key's own entry with its
// "%lu" filled. A language without plural forms gives both the same wording.
inline std::string lx_localizedQuantity(std::string_view key, uint64_t quantity) {
  if (quantity == 1) return lx_localizedString(std::string(key) + "[quantity=1]");
  std::string text = lx_localizedString(key);
  if (size_t at = text.find("%lu"); at != std::string::npos) text.replace(at, 3, std::to_string(quantity));
  return text;
}
