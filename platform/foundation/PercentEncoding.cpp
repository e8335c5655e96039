/*
 * Goes byte by byte, so a multi-byte UTF-8 character becomes several %XX groups.
 */
#include "platform/foundation/PercentEncoding.h"

std::string percentEncodedURLComponent(std::string_view text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (char ch : text) {
    // Unsigned, so that c >> 4 stays within 0 to 15 for bytes from 0x80 up: 0xC3 gives "%C3".
    auto c = static_cast<unsigned char>(ch);
    bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
                c == '.' || c == '~';
    if (keep) {
      out += ch;
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}
