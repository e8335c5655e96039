#pragma once

#include <cstdint>

#include "platform/foundation/Data.h"
#include "platform/foundation/NSError.h"
#include "platform/foundation/NSObject.h"
#include "platform/foundation/Value.h"
#include "platform/net/NSURLResponse.h"

// The user-info key of a status error holding the HTTP status.
inline constexpr const char* HTTPResponseStatusCodeKey = "HTTPResponseStatusCode";

// Turns a reply into a loose value. This one checks the status only (200-299
// are accepted) and hands the body over as data.
class HTTPResponseSerializer : public NSObject {
 public:
  static Ref<HTTPResponseSerializer> serializer() { return std::make_shared<HTTPResponseSerializer>(); }

  // False with *error (NSURLErrorBadServerResponse, the status under
  // HTTPResponseStatusCodeKey) when the response is an HTTP one with an
  // unaccepted status.
  bool validateResponse(const Ref<NSURLResponse>& response, Ref<NSError>* error) const;
  // The decoded reply (null for none) with *error set on failure. A decoder
  // that refuses the status still decodes what it can of the body, so that
  // callers can read a server's error reply.
  virtual Value responseObjectForResponse(const Ref<NSURLResponse>& response, const Data& data,
                                          Ref<NSError>* error) const;
};

// Decodes JSON replies. An empty or all-white-space body is no reply and no
// error; a body that is not JSON is an error (the status error, when there is
// one, wins).
class JSONResponseSerializer : public HTTPResponseSerializer {
 public:
  static Ref<JSONResponseSerializer> serializer() { return std::make_shared<JSONResponseSerializer>(); }
  Value responseObjectForResponse(const Ref<NSURLResponse>& response, const Data& data,
                                  Ref<NSError>* error) const override;
};
