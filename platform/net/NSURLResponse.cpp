/*
 * Derives a response's MIME type and expected length from its HTTP header fields, and formats
 * responses for logs.
 */
#include "platform/net/NSURLResponse.h"

std::string NSURLResponse::description() const {
  return "<NSURLResponse: " + (url_ ? url_->absoluteString() : std::string("(no URL)")) + ">";
}

// Both lambdas read headerFields while the base class is being built, which happens before the
// members, so the move into headers_ comes after they are done.
NSHTTPURLResponse::NSHTTPURLResponse(Ref<NSURL> url, int64_t statusCode, NSHTTPHeaderFields headerFields)
    : NSURLResponse(std::move(url), [&] {
        auto found = headerFields.find("Content-Type");
        std::string type = found == headerFields.end() ? std::string() : found->second;
        // Drops parameters: "text/html; charset=utf-8" gives "text/html". Without a ';' the whole
        // value is kept.
        return type.substr(0, type.find(';'));
      }(),
                    [&]() -> int64_t {
                      auto found = headerFields.find("Content-Length");
                      if (found == headerFields.end()) return -1;
                      char* end = nullptr;
                      long long length = std::strtoll(found->second.c_str(), &end, 10);
                      // Trailing characters or a negative number make the length unknown: "12x"
                      // and "-5" both give -1.
                      return (end && *end == '\0' && length >= 0) ? length : -1;
                    }()),
      statusCode_(statusCode),
      headers_(std::move(headerFields)) {}

std::string NSHTTPURLResponse::valueForHTTPHeaderField(std::string_view name) const {
  auto found = headers_.find(name);
  return found == headers_.end() ? std::string() : found->second;
}

std::string NSHTTPURLResponse::description() const {
  return "<NSHTTPURLResponse: " + (URL() ? URL()->absoluteString() : std::string("(no URL)")) +
         " { Status Code: " + std::to_string(statusCode_) + " }>";
}
