#pragma once

#include <netinet/in.h>
#include <sys/socket.h>

#include <optional>
#include <string>
#include <string_view>

// Address text to numbers and back. A string that is simply not an address is
// no failure and is not logged; system-call failures are logged at level 3.

// Whether the whole string is an address of that family; fills `address`.
bool zk_scanIPv4Address(std::string_view string, in_addr* address);
bool zk_scanIPv6Address(std::string_view string, in6_addr* address);
bool zk_isIPv4Address(std::string_view string);
bool zk_isIPv6Address(std::string_view string);
bool zk_isIPAddress(std::string_view string);

// Presentation text; nullopt on failure.
std::optional<std::string> zk_stringFromIPv4Address(const in_addr* address);
std::optional<std::string> zk_stringFromIPv6Address(const in6_addr* address);
// The text of the IPv4 or IPv6 address inside a socket address; nullopt for any
// other family.
std::optional<std::string> zk_stringFromIPAddress(const sockaddr* address);
