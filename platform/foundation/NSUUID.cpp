/*
 * Makes random identifiers and converts them between 16 bytes and 36 characters of text. Parsing
 * takes either case but printing is upper-case, so text may come back spelt differently.
 */
#include "platform/foundation/NSUUID.h"

#include <cstdlib>

#include "platform/foundation/SecureRandom.h"

namespace {

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool isDashPosition(size_t i) { return i == 8 || i == 13 || i == 18 || i == 23; }

}  // namespace

NSUUID::NSUUID() {
  if (!secureRandomBytes(bytes_.data(), bytes_.size())) {
    // Without the kernel's randomness no identifier can be trusted to be unique.
    std::abort();
  }
  // The high half of byte 6 is replaced and the low half stays random: 0xAB becomes 0x4B.
  bytes_[6] = static_cast<uint8_t>((bytes_[6] & 0x0F) | 0x40);  // version 4
  bytes_[8] = static_cast<uint8_t>((bytes_[8] & 0x3F) | 0x80);  // RFC 4122 variant
}

std::optional<NSUUID> NSUUID::fromString(std::string_view text) {
  if (text.size() != 36) return std::nullopt;
  std::array<uint8_t, 16> bytes{};
  size_t nibble = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (isDashPosition(i)) {
      if (text[i] != '-') return std::nullopt;
      continue;
    }
    int d = hexDigit(text[i]);
    if (d < 0) return std::nullopt;
    // The digits "4f" give 0x04, then 0x4F. Four dashes out of 36 characters leave 32 digits, so
    // the index stays within 0 to 15.
    bytes[nibble / 2] = static_cast<uint8_t>(bytes[nibble / 2] << 4 | d);
    ++nibble;
  }
  return NSUUID(bytes);
}

std::string NSUUID::UUIDString() const {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(36);
  for (size_t i = 0; i < bytes_.size(); ++i) {
    // These are byte indexes: 4 bytes print as 8 digits, so the first dash lands at text position
    // 8.
    if (i == 4 || i == 6 || i == 8 || i == 10) out.push_back('-');
    out.push_back(kDigits[bytes_[i] >> 4]);
    out.push_back(kDigits[bytes_[i] & 0x0F]);
  }
  return out;
}
