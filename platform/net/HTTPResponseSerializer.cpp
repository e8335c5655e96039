#include "platform/net/HTTPResponseSerializer.h"

#include "platform/net/NSJSONSerialization.h"
#include "platform/net/NSURLError.h"

bool HTTPResponseSerializer::validateResponse(const Ref<NSURLResponse>& response, Ref<NSError>* error) const {
  auto http = std::dynamic_pointer_cast<NSHTTPURLResponse>(response);
  if (!http) return true;
  int64_t status = http->statusCode();
  if (status >= 200 && status <= 299) return true;
  if (error) {
    Value info;
    info.set(NSLocalizedDescriptionKey, "Request failed with HTTP status " + std::to_string(status) + ".");
    info.set(HTTPResponseStatusCodeKey, status);
    if (http->URL()) info.set(NSURLErrorFailingURLStringErrorKey, http->URL()->absoluteString());
    *error = NSError::create(NSURLErrorDomain, NSURLErrorBadServerResponse, std::move(info));
  }
  return false;
}

Value HTTPResponseSerializer::responseObjectForResponse(const Ref<NSURLResponse>& response, const Data& data,
                                                        Ref<NSError>* error) const {
  validateResponse(response, error);
  return data.empty() ? Value() : Value(data);
}

Value JSONResponseSerializer::responseObjectForResponse(const Ref<NSURLResponse>& response, const Data& data,
                                                        Ref<NSError>* error) const {
  Ref<NSError> statusError;
  validateResponse(response, &statusError);
  if (error) *error = statusError;
  bool blank = true;
  for (uint8_t byte : data) {
    if (byte != ' ' && byte != '\t' && byte != '\r' && byte != '\n') {
      blank = false;
      break;
    }
  }
  if (blank) return Value();
  Ref<NSError> parseError;
  auto object = NSJSONSerialization::JSONObjectWithData(data, &parseError);
  if (!object) {
    if (error && !statusError)
      *error = parseError ? parseError : NSError::withDescription(NSCocoaErrorDomain, 3840, "The reply is not JSON.");
    return Value();
  }
  return std::move(*object);
}
