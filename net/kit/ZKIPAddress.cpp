/*
 * Converts address text to binary and back through inet_pton and inet_ntop. The two private
 * helpers take the family as an argument and do the conversion, and the public functions fix the
 * family or, for a socket address, read it from the structure. The yes-or-no tests scan into a
 * scratch variable and drop the result.
 */
#include "net/kit/ZKIPAddress.h"

#include <arpa/inet.h>

#include <cerrno>
#include <cstring>

#include "foundation/HVKLogger.h"

namespace {

bool scan(std::string_view string, int family, void* address) {
  if (string.empty() || string.find('\0') != std::string_view::npos) return false;
  std::string text(string);
  int result = inet_pton(family, text.c_str(), address);
  if (result == 1) return true;
  if (result == 0) return false;
  if (result == -1)
    HVKLogger::sharedLogger()->logWithLevel(3, "inet_pton: %s (%d)", std::strerror(errno), errno);
  else
    HVKLogger::sharedLogger()->logWithLevel(3, "inet_pton: unknown error");
  return false;
}

std::optional<std::string> format(int family, const void* address) {
  char buffer[INET6_ADDRSTRLEN];
  // The buffer has room for the longer IPv6 form, while the size passed is the limit of the family
  // asked for.
  if (!inet_ntop(family, address, buffer, family == AF_INET ? INET_ADDRSTRLEN : INET6_ADDRSTRLEN)) {
    HVKLogger::sharedLogger()->logWithLevel(3, "inet_ntop: %s (%d)", std::strerror(errno), errno);
    return std::nullopt;
  }
  return std::string(buffer);
}

}  // namespace

bool zk_scanIPv4Address(std::string_view string, in_addr* address) { return scan(string, AF_INET, address); }
bool zk_scanIPv6Address(std::string_view string, in6_addr* address) { return scan(string, AF_INET6, address); }

bool zk_isIPv4Address(std::string_view string) {
  in_addr scratch;
  return zk_scanIPv4Address(string, &scratch);
}

bool zk_isIPv6Address(std::string_view string) {
  in6_addr scratch;
  return zk_scanIPv6Address(string, &scratch);
}

bool zk_isIPAddress(std::string_view string) { return zk_isIPv4Address(string) || zk_isIPv6Address(string); }

std::optional<std::string> zk_stringFromIPv4Address(const in_addr* address) { return format(AF_INET, address); }
std::optional<std::string> zk_stringFromIPv6Address(const in6_addr* address) { return format(AF_INET6, address); }

std::optional<std::string> zk_stringFromIPAddress(const sockaddr* address) {
  // The family field says which structure the pointer really addresses, so the caller's storage
  // must be large enough for that family.
  if (address->sa_family == AF_INET) return zk_stringFromIPv4Address(&reinterpret_cast<const sockaddr_in*>(address)->sin_addr);
  if (address->sa_family == AF_INET6)
    return zk_stringFromIPv6Address(&reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr);
  return std::nullopt;
}
