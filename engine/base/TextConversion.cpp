/*
 * Holds the parts of the UTF-16 conversions that need no template: turning one code point into
 * UTF-8 bytes, and logging a surrogate that has no partner.
 */
#include "engine/base/TextConversion.h"

#include <sstream>

#include "engine/base/Logger.h"

namespace veltrix::unicode::detail {

size_t encode_utf8(uint32_t code_point, char bytes[4]) {
  if (code_point >= 0x110000) code_point = 0xfffd;
  if (code_point < 0x80) {
    bytes[0] = static_cast<char>(code_point);
    return 1;
  }
  if (code_point < 0x800) {
    bytes[0] = static_cast<char>(0xc0 | (code_point >> 6));
    bytes[1] = static_cast<char>(0x80 | (code_point & 0x3f));
    return 2;
  }
  // Surrogate values are not replaced, so a lone 0xd800 comes out as ED A0 80. For U+20AC the
  // three payloads are 2, 2 and 0x2c, giving E2 82 AC.
  if (code_point < 0x10000) {
    bytes[0] = static_cast<char>(0xe0 | (code_point >> 12));
    bytes[1] = static_cast<char>(0x80 | ((code_point >> 6) & 0x3f));
    bytes[2] = static_cast<char>(0x80 | (code_point & 0x3f));
    return 3;
  }
  bytes[0] = static_cast<char>(0xf0 | (code_point >> 18));
  bytes[1] = static_cast<char>(0x80 | ((code_point >> 12) & 0x3f));
  bytes[2] = static_cast<char>(0x80 | ((code_point >> 6) & 0x3f));
  bytes[3] = static_cast<char>(0x80 | (code_point & 0x3f));
  return 4;
}

uint32_t report_lone_surrogate(const char* conversion, const uint16_t* units, size_t count, size_t index) {
  uint16_t unit = units[index];
  std::ostringstream message;
  message << conversion << ": ";
  // The caller passes only unpaired surrogates, so a unit from 0xdc00 up is a low one and the rest
  // are high ones.
  if (unit >= 0xdc00)
    message << "UTF-16 surrogate values are illegal in UTF-32, ";
  else if (index + 1 == count)
    message << "source was exhausted, an unpaired high surrogate was encountered, ";
  else
    message << "an unpaired high surrogate was encountered, ";
  message << "value = 0x" << std::hex << unit;
  utility::Logger::default_logger()->log(4, "%s", message.str().c_str());
  return unit;
}

}  // namespace veltrix::unicode::detail
