#pragma once

#include "platform/net/HTTPResponseSerializer.h"

// The API's reply decoder: a body that is an empty JSON string ("") followed
// only by white space or line breaks is no reply (a success when the status is
// accepted); anything else decodes as JSON, error bodies included.
class LXJSONResponseSerializer : public JSONResponseSerializer {
 public:
  static Ref<LXJSONResponseSerializer> serializer() { return std::make_shared<LXJSONResponseSerializer>(); }
  Value responseObjectForResponse(const Ref<NSURLResponse>& response, const Data& data,
                                  Ref<NSError>* error) const override;
};
