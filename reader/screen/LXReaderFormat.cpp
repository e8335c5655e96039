/*
 * Fills the slots in one pass from left to right, so a percent sign inside an argument is copied
 * as it is and never expanded.
 */
#include "reader/screen/LXReaderFormat.h"

#include <string_view>

std::string LXReaderFormat(const std::string& format, const std::vector<std::string>& arguments) {
  std::string out;
  size_t next = 0;
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%') {
      out += format[i];
      continue;
    }
    const std::string_view rest = std::string_view(format).substr(i + 1);
    size_t slot = 0;
    if (rest.starts_with("@")) {
      slot = 1;
    } else if (rest.starts_with("lu")) {
      slot = 2;
    } else if (rest.starts_with("%")) {
      out += '%';
      ++i;
      continue;
    } else {
      // An unknown slot stays as text: "%d" comes out as "%d".
      out += '%';
      continue;
    }
    if (next < arguments.size()) out += arguments[next];
    ++next;
    // Skips the slot's letters; the loop's own step passes the percent sign.
    i += slot;
  }
  return out;
}
