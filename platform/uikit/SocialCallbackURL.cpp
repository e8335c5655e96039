/*
 * Splits a link into scheme, host and query values, and makes the random state a request can carry
 * to match its answer. parse() works left to right on views of the caller's text and copies out
 * only the pieces it keeps, so the result does not depend on that text afterwards.
 */
#include "platform/uikit/SocialCallbackURL.h"

#include <cctype>
#include <cstdint>

#include "platform/foundation/Data.h"
#include "platform/foundation/SecureRandom.h"

namespace {

// Gives 0 to 15 for a hex digit of either case, -1 for any other character; 'b' gives 11.
int socialCallbackHexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A malformed escape stays as it stands rather than swallowing the characters after it.
std::string socialCallbackPercentDecoded(std::string_view text) {
  std::string decoded;
  decoded.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '+') {
      decoded += ' ';
      continue;
    }
    // Both digits must lie inside the text: "%41" becomes "A", while a trailing "%4" is copied
    // unchanged.
    if (text[i] == '%' && i + 2 < text.size()) {
      int high = socialCallbackHexDigit(text[i + 1]);
      int low = socialCallbackHexDigit(text[i + 2]);
      if (high >= 0 && low >= 0) {
        decoded += static_cast<char>(high * 16 + low);
        i += 2;
        continue;
      }
    }
    decoded += text[i];
  }
  return decoded;
}

}  // namespace

std::optional<SocialCallbackURL> SocialCallbackURL::parse(std::string_view url) {
  size_t colon = url.find("://");
  if (colon == std::string_view::npos || colon == 0) return std::nullopt;
  SocialCallbackURL parsed;
  for (char c : url.substr(0, colon)) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return std::nullopt;
    parsed.scheme += c;
  }
  parsed.scheme = lowercased(std::move(parsed.scheme));
  std::string_view rest = url.substr(colon + 3);
  // The fragment goes first, so that a '?' or '&' behind '#' is not read as part of the query.
  size_t fragment = rest.find('#');
  if (fragment != std::string_view::npos) rest = rest.substr(0, fragment);
  size_t question = rest.find('?');
  std::string_view authority = rest.substr(0, question);
  size_t slash = authority.find('/');
  parsed.host = std::string(authority.substr(0, slash));
  if (question == std::string_view::npos) return parsed;
  std::string_view query = rest.substr(question + 1);
  while (!query.empty()) {
    size_t amp = query.find('&');
    std::string_view pair = query.substr(0, amp);
    size_t equals = pair.find('=');
    // Splitting comes before decoding, so an escaped "%26" or "%3D" ends up inside a key or value
    // and does not divide it. Only the first '=' separates: "a=b=c" gives "a" the value "b=c".
    std::string key = socialCallbackPercentDecoded(pair.substr(0, equals));
    std::string value = equals == std::string_view::npos ? "" : socialCallbackPercentDecoded(pair.substr(equals + 1));
    // The first of a repeated key counts, so a value appended later cannot replace it.
    if (!key.empty()) parsed.query.emplace(std::move(key), std::move(value));
    if (amp == std::string_view::npos) break;
    query = query.substr(amp + 1);
  }
  return parsed;
}

std::string SocialCallbackURL::value(std::string_view key) const {
  auto found = query.find(key);
  return found == query.end() ? std::string() : found->second;
}

std::string SocialCallbackURL::makeState() {
  uint8_t bytes[16];
  if (!secureRandomBytes(bytes, sizeof bytes)) return {};
  return Data(bytes, sizeof bytes).hexString();
}

std::string SocialCallbackURL::lowercased(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}
