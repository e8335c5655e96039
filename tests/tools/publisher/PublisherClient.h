#pragma once

#include <string>

#include "platform/foundation/Data.h"
#include "platform/foundation/Value.h"
#include "platform/net/NSJSONSerialization.h"

// What a test needs to talk to the publisher server as the app does: the
// client the server knows, and the JSON of a reply's body.

inline const std::string kClientID = "7e2b9d41c08a5f36e1d4b7a29c5f0e83";
inline const std::string kClientSecret = "c3e07d92ab41f6e8";

// The body as JSON; a string no reply holds when it is not JSON, so that
// comparisons fail with the body in sight.
inline Value json(const std::string& text) {
  return NSJSONSerialization::JSONObjectWithData(Data(text)).value_or(Value("<not JSON>"));
}
