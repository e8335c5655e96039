#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

// A link another app opened in ours to answer a request: "scheme://host?k=v&…".
// The scheme is lowercased (schemes compare without regard to case); query
// values are percent-decoded.
struct SocialCallbackURL {
  std::string scheme;
  std::string host;
  std::map<std::string, std::string, std::less<>> query;

  // nullopt for text that is not "scheme://…" with a scheme of letters, digits, '+', '-' or '.'.
  static std::optional<SocialCallbackURL> parse(std::string_view url);
  // The value under `key`, "" when absent.
  std::string value(std::string_view key) const;

  // A fresh state for a request whose answer comes back as such a link: 16
  // random bytes in hex, so that no other app can forge the answer; "" when
  // the system has no randomness to give.
  static std::string makeState();
  // ASCII letters lowercased, as schemes are compared.
  static std::string lowercased(std::string text);
};
