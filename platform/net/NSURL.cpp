/*
 * Builds immutable NSURL objects out of curl's URL parser. Each factory sets text on a temporary
 * curl handle, then passes it through fromHandle to NSURLBuilder, which copies the parts into an
 * object that no longer depends on the handle. Text that curl refuses ends as nullptr, so a caller
 * tests the result before use. URLs with an empty authority take a detour through a placeholder
 * host.
 */
#include "platform/net/NSURL.h"

#include <arpa/inet.h>

#include <cctype>
#include <memory>

#include "platform/net/CurlLibrary.h"

namespace {

struct HandleDeleter {
  void operator()(CURLU* handle) const { curlLibrary().url_cleanup(handle); }
};
using Handle = std::unique_ptr<CURLU, HandleDeleter>;

// An absent part and a failed lookup both come back as an empty string. curl allocates the text,
// so it is copied and then released with curl's own free.
std::string part(CURLU* handle, CURLUPart which, unsigned flags = 0) {
  char* text = nullptr;
  if (curlLibrary().url_get(handle, which, &text, flags) != CURLUE_OK || !text) return {};
  std::string result(text);
  curlLibrary().free(text);
  return result;
}

Ref<NSURL> fromHandle(CURLU* handle);

}  // namespace

// Friend-free construction: the fields are filled through a subclass-free helper.
struct NSURLBuilder {
  static Ref<NSURL> make(CURLU* handle) {
    auto url = std::make_shared<NSURL>();
    url->absolute_ = part(handle, CURLUPART_URL);
    if (url->absolute_.empty()) return nullptr;
    url->scheme_ = part(handle, CURLUPART_SCHEME);
    std::string host = part(handle, CURLUPART_HOST);
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    url->host_ = host;
    std::string port = part(handle, CURLUPART_PORT);
    if (!port.empty()) url->port_ = std::stoi(port);
    url->path_ = part(handle, CURLUPART_PATH);
    url->query_ = part(handle, CURLUPART_QUERY);
    return url;
  }
};

namespace {

Ref<NSURL> fromHandle(CURLU* handle) { return NSURLBuilder::make(handle); }

// Lets schemes that curl cannot transfer, such as the app's own, through the parser.
constexpr unsigned kParseFlags = CURLU_NON_SUPPORT_SCHEME;

}  // namespace

Ref<NSURL> NSURL::URLWithString(std::string_view string) {
  Handle handle(curlLibrary().url());
  std::string text(string);
  if (text.empty() || text.find('\0') != std::string::npos) return nullptr;
  // curl takes the first path segment of "scheme:///path" for the host, which
  // turns the app's own "qor:///profile/" into another address; an empty
  // authority stays empty (files keep curl's reading).
  const size_t colon = text.find(":///");
  if (colon != std::string::npos && colon > 0 && text.find_first_of("/?#") > colon) {
    std::string scheme = text.substr(0, colon);
    for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (scheme != "file" && scheme != "http" && scheme != "https") {
      static constexpr const char* kStandIn = "empty-authority.invalid";
      std::string standing = text.substr(0, colon) + "://" + kStandIn + text.substr(colon + 3);
      if (curlLibrary().url_set(handle.get(), CURLUPART_URL, standing.c_str(), kParseFlags) != CURLUE_OK) return nullptr;
      Ref<NSURL> url = fromHandle(handle.get());
      if (!url || url->host_ != kStandIn) return nullptr;
      url->host_.clear();
      url->absolute_.erase(url->absolute_.find(kStandIn), std::string_view(kStandIn).size());
      return url;
    }
  }
  if (curlLibrary().url_set(handle.get(), CURLUPART_URL, text.c_str(), kParseFlags) != CURLUE_OK) return nullptr;
  return fromHandle(handle.get());
}

Ref<NSURL> NSURL::URLWithString(std::string_view string, const NSURL& base) {
  Handle handle(curlLibrary().url());
  std::string text(string);
  if (text.find('\0') != std::string::npos) return nullptr;
  if (curlLibrary().url_set(handle.get(), CURLUPART_URL, base.absolute_.c_str(), kParseFlags) != CURLUE_OK) return nullptr;
  // The handle already holds the base, so curl resolves this text against it: base path "/a/b"
  // with "c" gives "/a/c". An absolute text replaces the base.
  if (curlLibrary().url_set(handle.get(), CURLUPART_URL, text.c_str(), kParseFlags) != CURLUE_OK) return nullptr;
  return fromHandle(handle.get());
}

int NSURL::effectivePort() const {
  if (port_) return *port_;
  if (scheme_ == "https") return 443;
  if (scheme_ == "http") return 80;
  return 0;
}

Ref<NSURL> NSURL::URLByReplacingHost(const std::string& host) const {
  Handle handle(curlLibrary().url());
  if (curlLibrary().url_set(handle.get(), CURLUPART_URL, absolute_.c_str(), kParseFlags) != CURLUE_OK) return nullptr;
  // A colon marks an IPv6 literal, which curl takes in brackets: "::1" becomes "[::1]". Only the
  // host part is set, so port, path and query carry over.
  std::string text = host.find(':') != std::string::npos ? "[" + host + "]" : host;
  if (curlLibrary().url_set(handle.get(), CURLUPART_HOST, text.c_str(), 0) != CURLUE_OK) return nullptr;
  return fromHandle(handle.get());
}

bool NSURLIsAddressLiteral(std::string_view host) {
  std::string text(host);
  unsigned char buffer[16];
  return inet_pton(AF_INET, text.c_str(), buffer) == 1 || inet_pton(AF_INET6, text.c_str(), buffer) == 1;
}
