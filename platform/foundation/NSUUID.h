#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// A 128-bit universally unique identifier; a value type.
class NSUUID {
 public:
  // A fresh random (version 4) identifier from the secure random source.
  NSUUID();
  explicit NSUUID(const std::array<uint8_t, 16>& bytes) : bytes_(bytes) {}
  static NSUUID UUID() { return NSUUID(); }
  // The identifier spelt "XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX" in hexadecimal
  // digits of either case, or nullopt for any other text.
  static std::optional<NSUUID> fromString(std::string_view text);

  // The canonical text, upper-case.
  std::string UUIDString() const;
  const std::array<uint8_t, 16>& bytes() const { return bytes_; }

  auto operator<=>(const NSUUID&) const = default;

 private:
  std::array<uint8_t, 16> bytes_{};
};
