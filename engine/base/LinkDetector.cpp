#include "engine/base/LinkDetector.h"

#include <algorithm>
#include <cstring>

namespace veltrix::unicode {

// What counts as a link, matched from the first unit on (anchored) and only over
// ASCII (any other character ends a link, so a URL followed directly by Chinese
// text stops where the Chinese begins):
//
//   e-mail   local "@" domain, or "mailto:" local "@" domain (any case).
//            local: letters, digits and . _ % + - , not starting with ".".
//   URL      scheme "://" host [":" port] [rest], scheme http, https or ftp (any case);
//            "www." host [":" port] [rest];
//            host [":" port] [rest] when the host's last label is a common
//            top-level domain (com, org, net, edu, gov, info, io, cn …).
//   domain   two or more labels of letters, digits and "-" (not at either end of
//            a label) joined by "."; the last label is letters only, 2 or more.
//   host     a domain; after a scheme also "localhost" or a dotted IPv4 address.
//   rest     "/", "?" or "#" and then every URL character (letters, digits and
//            - . _ ~ : / ? # [ ] @ ! $ & ' ( ) * + , ; = %).
// Punctuation that ends sentences ( . , ; : ! ? ' " ) is dropped from the end of
// a link, and so is a ")" that closes no "(" inside it.
// An address takes precedence over a URL: "a.b@example.com" is an e-mail address.

namespace {

struct Scanner {
  const uint16_t* text;
  size_t count;  // already bounded by kMaxLinkLength

  int at(size_t i) const { return i < count && text[i] < 0x80 ? text[i] : -1; }
  static bool is_alpha(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
  static bool is_digit(int c) { return c >= '0' && c <= '9'; }
  static bool is_alnum(int c) { return is_alpha(c) || is_digit(c); }
  static int lower(int c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; }

  // Case-insensitive literal at i.
  bool literal(size_t i, const char* word) const {
    for (size_t k = 0; word[k]; ++k)
      if (lower(at(i + k)) != word[k]) return false;
    return true;
  }

  // One domain label from i; its end, or i when there is none.
  size_t label(size_t i) const {
    size_t end = i;
    while (is_alnum(at(end)) || at(end) == '-') ++end;
    while (end > i && at(end - 1) == '-') --end;  // a label does not end with "-"
    if (end > i && at(i) == '-') return i;
    return end;
  }

  // A domain from i: its end (0 when none) and where its last label starts.
  size_t domain(size_t i, size_t* last_label = nullptr) const {
    size_t end = label(i);
    if (end == i) return 0;
    size_t labels = 1;
    size_t last = i;
    while (at(end) == '.') {
      size_t next = label(end + 1);
      if (next == end + 1) break;
      last = end + 1;
      end = next;
      ++labels;
    }
    // The top-level label is letters only; fall back label by label until it is.
    while (labels >= 2) {
      bool letters = end - last >= 2;
      for (size_t k = last; letters && k < end; ++k) letters = is_alpha(at(k));
      if (letters) break;
      end = last - 1;
      --labels;
      size_t previous = last - 1;
      while (previous > i && at(previous - 1) != '.') --previous;
      last = previous;
    }
    if (labels < 2) return 0;
    if (last_label) *last_label = last;
    return end;
  }

  size_t ipv4(size_t i) const {
    size_t end = i;
    for (int part = 0; part < 4; ++part) {
      if (part > 0) {
        if (at(end) != '.') return 0;
        ++end;
      }
      size_t digits = 0;
      while (is_digit(at(end)) && digits < 3) ++end, ++digits;
      if (digits == 0) return 0;
    }
    return is_digit(at(end)) ? 0 : end;
  }

  size_t port(size_t i) const {
    if (at(i) != ':' || !is_digit(at(i + 1))) return i;
    size_t end = i + 1;
    while (is_digit(at(end)) && end - i <= 5) ++end;
    return end;
  }

  static bool is_url_character(int c) {
    return c > 0 && (is_alnum(c) || std::strchr("-._~:/?#[]@!$&'()*+,;=%", c) != nullptr);
  }

  // Host end → link end: port, rest, then the trailing punctuation trimmed.
  size_t finish_url(size_t start, size_t host_end) const {
    size_t end = port(host_end);
    if (at(end) == '/' || at(end) == '?' || at(end) == '#')
      while (is_url_character(at(end))) ++end;
    return trim(start, end);
  }

  size_t trim(size_t start, size_t end) const {
    for (;;) {
      if (end <= start) return end;
      int c = at(end - 1);
      if (c > 0 && std::strchr(".,;:!?'\"", c)) {
        --end;
        continue;
      }
      if (c == ')') {
        long depth = 0;
        for (size_t k = start; k < end; ++k) depth += at(k) == '(' ? 1 : at(k) == ')' ? -1 : 0;
        if (depth < 0) {
          --end;
          continue;
        }
      }
      return end;
    }
  }

  bool common_top_level_domain(size_t begin, size_t end) const {
    static const char* const kDomains[] = {"com", "org", "net", "edu", "gov", "mil", "int", "info", "biz", "io",
                                           "cn",  "hk",  "tw",  "jp",  "kr",  "uk",  "us",  "de",   "fr",  "me"};
    for (const char* domain : kDomains)
      if (std::strlen(domain) == end - begin && literal(begin, domain)) return true;
    return false;
  }

  // An address from i: its end, or 0.
  size_t email(size_t i) const {
    if (at(i) == '.') return 0;
    size_t end = i;
    while (is_alnum(at(end)) || (at(end) > 0 && std::strchr("._%+-", at(end)))) ++end;
    if (end == i || at(end) != '@') return 0;
    size_t domain_end = domain(end + 1);
    return domain_end ? domain_end : 0;
  }

  size_t url(size_t i) const {
    static const char* const kSchemes[] = {"https://", "http://", "ftp://"};
    for (const char* scheme : kSchemes) {
      if (!literal(i, scheme)) continue;
      size_t host = i + std::strlen(scheme);
      size_t end = domain(host);
      if (!end) end = ipv4(host);
      if (!end && literal(host, "localhost")) end = host + 9;
      return end ? finish_url(i, end) : 0;
    }
    if (literal(i, "www.")) {
      size_t end = domain(i + 4);
      return end ? finish_url(i, end) : 0;
    }
    size_t last = 0;
    size_t end = domain(i, &last);
    if (end && common_top_level_domain(last, end)) return finish_url(i, end);
    return 0;
  }
};

void report(bool* is_url, bool* is_email, size_t* length, bool url, bool email, size_t size) {
  if (is_url) *is_url = url;
  if (is_email) *is_email = email;
  if (length) *length = size;
}

}  // namespace

bool detect_url_or_email(const uint16_t* text, size_t count, bool want_url, bool want_email, bool* is_url,
                         bool* is_email, size_t* length) {
  report(is_url, is_email, length, false, false, 0);
  if (!text || count == 0 || !Scanner::is_alnum(text[0] < 0x80 ? text[0] : -1)) return false;
  Scanner scanner{text, std::min(count, kMaxLinkLength)};

  size_t mailto = scanner.literal(0, "mailto:") ? 7 : 0;
  if (size_t end = scanner.email(mailto)) {
    if (!want_email) return false;
    report(is_url, is_email, length, false, true, end);
    return true;
  }
  if (mailto) return false;
  if (size_t end = scanner.url(0)) {
    if (!want_url) return false;
    report(is_url, is_email, length, true, false, end);
    return true;
  }
  return false;
}

}  // namespace veltrix::unicode
