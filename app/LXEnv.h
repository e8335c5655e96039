#pragma once

#include <string>

#include "platform/foundation/NSObject.h"
#include "platform/net/NSURL.h"
#include "platform/net/NSURLRequest.h"

// Where the API lives and who calls it: the URLs of the API tree, the token
// endpoint and anonymous registration, the OAuth2 client credentials and the
// extra headers of every API request.
class LXEnv : public NSObject {
 public:
  // The OAuth2 token endpoint (password, openid and refresh_token grants).
  virtual Ref<NSURL> APIAuthURL() const = 0;
  // The anonymous device registration endpoint.
  virtual Ref<NSURL> APIAnonymousAuthURL() const = 0;
  // The base every API path is relative to.
  virtual Ref<NSURL> APIBaseURL() const = 0;
  // Also the "key" of anonymous registration.
  virtual std::string APIClientID() const = 0;
  // Also the "secret" of anonymous registration; never logged.
  virtual std::string APIClientSecret() const = 0;
  virtual NSHTTPHeaderFields APIAdditionalHeaders() const = 0;
  // The publisher's image host (the default avatar lives there).
  virtual std::string imageHost() const = 0;
};
