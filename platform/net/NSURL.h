#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/dispatch/Ref.h"

// An absolute URL, parsed and normalised by curl's URL parser. Immutable.
class NSURL {
 public:
  // nullptr when the text is not an absolute URL (any scheme).
  static Ref<NSURL> URLWithString(std::string_view string);
  // `string` resolved against `base` (relative references, as a Location header holds).
  static Ref<NSURL> URLWithString(std::string_view string, const NSURL& base);

  const std::string& absoluteString() const { return absolute_; }
  // Lower case, as the parser normalises it.
  const std::string& scheme() const { return scheme_; }
  // The host without the brackets of an IPv6 literal; "" when there is none.
  const std::string& host() const { return host_; }
  std::optional<int> port() const { return port_; }
  // The port given, else the scheme's default (80, 443), else 0.
  int effectivePort() const;
  const std::string& path() const { return path_; }
  const std::string& query() const { return query_; }

  // The same URL with another host (an IPv6 literal is bracketed); nullptr when
  // the result does not parse.
  Ref<NSURL> URLByReplacingHost(const std::string& host) const;

  bool operator==(const NSURL& other) const { return absolute_ == other.absolute_; }

 private:
  friend struct NSURLBuilder;
  std::string absolute_;
  std::string scheme_;
  std::string host_;
  std::optional<int> port_;
  std::string path_;
  std::string query_;
};

// Whether the text is an IPv4 or IPv6 address literal (no brackets).
bool NSURLIsAddressLiteral(std::string_view host);
