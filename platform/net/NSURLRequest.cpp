/*
 * Implements case-insensitive header handling for requests and the test of whether a URL stays
 * within a request's origin. One ASCII folding function underlies both the header map's ordering
 * and the string comparisons, so they agree on which names are equal. The session load relies on
 * the origin test when it decides which fields a redirected request keeps.
 */
#include "platform/net/NSURLRequest.h"

#include <algorithm>

namespace {

// Folds only A to Z, whatever the locale; other bytes pass through unchanged.
char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

// Names differing only in case are equivalent here, so the map holds one entry for "Host" and
// "host".
bool NSHTTPHeaderNameLess::operator()(std::string_view a, std::string_view b) const {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                      [](char x, char y) { return lower(x) < lower(y); });
}

bool NSStringEqualsCaseInsensitive(std::string_view a, std::string_view b) {
  // Sizes are compared first because std::equal reads as many characters of b as a has.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lower(x) == lower(y); });
}

bool NSStringContainsCaseInsensitive(std::string_view text, std::string_view needle) {
  auto found = std::search(text.begin(), text.end(), needle.begin(), needle.end(),
                           [](char x, char y) { return lower(x) == lower(y); });
  // An empty needle is found even in empty text, where the search itself returns end.
  return found != text.end() || needle.empty();
}

namespace {

// The host a "Host" field names, without its port or brackets.
std::string hostOfField(std::string host) {
  // A colon with a ']' after it lies inside a bracketed address and is kept: "[a::b]:8080" becomes
  // "[a::b]", then "a::b".
  if (size_t colon = host.rfind(':'); colon != std::string::npos && host.find(']', colon) == std::string::npos)
    host.erase(colon);
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  return host;
}

std::string withoutBrackets(const std::string& host) {
  return host.size() >= 2 && host.front() == '[' && host.back() == ']' ? host.substr(1, host.size() - 2) : host;
}

}  // namespace

bool NSURLRequestSharesOrigin(const NSURLRequest& from, const NSURL& to) {
  if (!from.URL()) return false;
  const NSURL& url = *from.URL();
  // Scheme and port must match whichever host name is accepted below.
  if (!NSStringEqualsCaseInsensitive(url.scheme(), to.scheme()) || url.effectivePort() != to.effectivePort()) return false;
  const std::string host = withoutBrackets(to.host());
  if (NSStringEqualsCaseInsensitive(withoutBrackets(url.host()), host)) return true;
  // The field's own port is dropped and not compared; only its host counts.
  const std::string field = from.valueForHTTPHeaderField("Host");
  return !field.empty() && NSStringEqualsCaseInsensitive(hostOfField(field), host);
}

std::string NSURLRequest::valueForHTTPHeaderField(std::string_view name) const {
  auto found = headers_.find(name);
  return found == headers_.end() ? std::string() : found->second;
}

void NSURLRequest::setValueForHTTPHeaderField(std::string value, std::string_view name) {
  // Replacing a value keeps the spelling under which the name was first stored.
  auto found = headers_.find(name);
  if (found != headers_.end())
    found->second = std::move(value);
  else
    headers_.emplace(std::string(name), std::move(value));
}

void NSURLRequest::addValueForHTTPHeaderField(const std::string& value, std::string_view name) {
  auto found = headers_.find(name);
  if (found == headers_.end())
    headers_.emplace(std::string(name), value);
  else
    found->second += ", " + value;
}

void NSURLRequest::removeHTTPHeaderField(std::string_view name) {
  // Looking up first allows a string_view name and makes removing an absent field a no-op.
  auto found = headers_.find(name);
  if (found != headers_.end()) headers_.erase(found);
}
