/*
 * Recovers a NAT64 prefix from a resolved address and embeds IPv4 addresses under it. Both
 * directions take the byte positions from one layout table, so what is recognised at a position is
 * later written at that same position.
 */
#include "net/kit/ZKIPv6SynthesisPrefix.h"

#include <array>
#include <cstring>

#include "foundation/ZKFatal.h"
#include "net/kit/ZKIPAddress.h"

namespace {

struct Layout {
  uint64_t kind;
  std::array<int, 4> bytes;  // where the four IPv4 bytes stand; byte 8 is reserved
};

// For length 48 the IPv4 bytes stand at 6, 7, 9 and 10, stepping over byte 8. The order of the
// rows is the order in which discovery tries the lengths.
constexpr Layout kLayouts[] = {
    {32, {4, 5, 6, 7}}, {40, {5, 6, 7, 9}}, {48, {6, 7, 9, 10}},
    {56, {7, 9, 10, 11}}, {64, {9, 10, 11, 12}}, {96, {12, 13, 14, 15}},
};

const Layout* layoutOf(uint64_t kind) {
  for (const auto& layout : kLayouts)
    if (layout.kind == kind) return &layout;
  return nullptr;
}

}  // namespace

ZKIPv6SynthesisPrefix::ZKIPv6SynthesisPrefix(const in6_addr* prefixAddress, uint64_t prefixKind)
    : address_(*prefixAddress), kind_(prefixKind) {}

std::optional<ZKIPv6SynthesisPrefix> ZKIPv6SynthesisPrefix::prefixWithResolvedRFC7050WellKnownIPv6Address(
    const in6_addr* address) {
  static const uint8_t kWellKnown[2][4] = {{0xc0, 0x00, 0x00, 0xaa}, {0xc0, 0x00, 0x00, 0xab}};
  const uint8_t* bytes = address->s6_addr;
  for (const auto& wellKnown : kWellKnown) {
    for (const auto& layout : kLayouts) {
      bool match = true;
      for (int i = 0; i < 4 && match; ++i) match = bytes[layout.bytes[i]] == wellKnown[i];
      if (!match) continue;
      in6_addr prefix{};
      // For 64:ff9b::c000:aa the match is at bytes 12 to 15, so the length is 96 and 12 bytes are
      // copied. The rest stays zero, which operator== relies on because it compares all 16 bytes.
      std::memcpy(prefix.s6_addr, bytes, layout.kind / 8);
      return ZKIPv6SynthesisPrefix(&prefix, layout.kind);
    }
  }
  return std::nullopt;
}

in6_addr ZKIPv6SynthesisPrefix::synthesizedIPv6AddressFromIPv4Address(const in_addr* address) const {
  const Layout* layout = layoutOf(kind_);
  // The constructor accepts any length, so an unsupported one shows up only here.
  if (!layout) ZKFatal("Unrecognized prefix kind \"%lu\".", static_cast<unsigned long>(kind_));
  in6_addr result = address_;
  // s_addr is in network byte order, so its bytes in memory follow the written order: 192, 0, 2, 1
  // for 192.0.2.1.
  const auto* ipv4 = reinterpret_cast<const uint8_t*>(&address->s_addr);
  for (int i = 0; i < 4; ++i) result.s6_addr[layout->bytes[i]] = ipv4[i];
  return result;
}

std::string ZKIPv6SynthesisPrefix::description() const {
  return "<ZKIPv6SynthesisPrefix: [" + zk_stringFromIPv6Address(&address_).value_or("") + "/" + std::to_string(kind_) + "]";
}

bool ZKIPv6SynthesisPrefix::operator==(const ZKIPv6SynthesisPrefix& other) const {
  return kind_ == other.kind_ && std::memcmp(&address_, &other.address_, sizeof address_) == 0;
}
