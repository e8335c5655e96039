/*
 * Answers a body of two quotes and trailing white space with an empty Value and the status check's
 * error, and leaves every other body to the base JSON decoder.
 */
#include "app/LXJSONResponseSerializer.h"

namespace {

bool isEmptyJSONString(const Data& data) {
  if (data.size() < 2 || data[0] != '"' || data[1] != '"') return false;
  for (size_t i = 2; i < data.size(); ++i) {
    uint8_t c = data[i];
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != '\v' && c != '\f') return false;
  }
  return true;
}

}  // namespace

Value LXJSONResponseSerializer::responseObjectForResponse(const Ref<NSURLResponse>& response, const Data& data,
                                                          Ref<NSError>* error) const {
  if (isEmptyJSONString(data)) {
    // An empty string answers success only; a refused status stays a failure.
    Ref<NSError> statusError;
    validateResponse(response, &statusError);
    // Assigned even when the check set nothing, so an earlier error in the caller's variable does
    // not outlast a success.
    if (error) *error = statusError;
    return Value();
  }
  return JSONResponseSerializer::responseObjectForResponse(response, data, error);
}
