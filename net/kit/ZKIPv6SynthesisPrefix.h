#pragma once

#include <netinet/in.h>

#include <cstdint>
#include <optional>
#include <string>

// One NAT64 prefix: the address bytes of the prefix (zero beyond it) and its
// length in bits, one of 32, 40, 48, 56, 64 and 96. A value.
class ZKIPv6SynthesisPrefix {
 public:
  ZKIPv6SynthesisPrefix(const in6_addr* prefixAddress, uint64_t prefixKind);

  // The prefix that a resolved address of "ipv4only.arpa" reveals: the
  // well-known address 192.0.0.170, else 192.0.0.171, found at the places each
  // length puts an IPv4 address, lengths tried from 32 up; nullopt when neither is.
  static std::optional<ZKIPv6SynthesisPrefix> prefixWithResolvedRFC7050WellKnownIPv6Address(const in6_addr* address);
  // The prefix with an IPv4 address embedded where its length puts it.
  in6_addr synthesizedIPv6AddressFromIPv4Address(const in_addr* address) const;

  const in6_addr& prefixAddress() const { return address_; }
  uint64_t prefixKind() const { return kind_; }
  // "<ZKIPv6SynthesisPrefix: [64:ff9b::/96]" (sic: no closing bracket).
  std::string description() const;
  bool operator==(const ZKIPv6SynthesisPrefix& other) const;

 private:
  in6_addr address_;
  uint64_t kind_;
};
