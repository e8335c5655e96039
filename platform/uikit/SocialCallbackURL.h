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
};
