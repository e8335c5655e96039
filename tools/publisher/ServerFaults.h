#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/foundation/Value.h"

// A fault put on the publisher server's requests: `qor serve --fail/--hold`
// and `qor app`'s `server` lines. A failure answers its status in place of
// the route's reply; a hold keeps the request waiting (for `seconds`, or until
// its client leaves or the faults are cleared) and then lets it go on.
struct ServerFault {
  std::string method;  // "*" matches every method
  std::string path;    // a prefix of the request path
  bool hold = false;
  int status = 500;
  std::string body;    // a failure's JSON ("" for {"message": "failure"})
  int count = -1;      // matches a failure answers, -1 for every one
  double seconds = 0;  // a hold's time, 0 for until the client leaves
  uint64_t id = 0;     // given by the server that took it, so that its setter can take it back

  // The path the fault is given with: one without a leading "/" is under the API ("works/1/rec").
  static std::string requestPath(const std::string& path);
  bool matches(const std::string& requestMethod, const std::string& requestPath) const;
  // "METHOD PATH=STATUS[ JSON][ xN]"; nullopt with *error set when it is not that.
  static std::optional<ServerFault> failureFromText(const std::string& text, std::string* error);
  // "METHOD PATH[=S]".
  static std::optional<ServerFault> holdFromText(const std::string& text, std::string* error);
  // As the live controls carry it.
  Value json() const;
  static std::optional<ServerFault> fromJSON(const Value& json);
  // "POST /api/v2/works/1/rec=500 x1", for the server's own output.
  std::string description() const;
};

// The live controls of a `qor serve`: POST kServerControlPath with the key
// the server left for its port in a directory only its user can enter, in the
// header kServerControlKeyHeader, and a JSON body {"fail": FAULT},
// {"hold": FAULT} (answered with the fault's "id"), {"remove": [ID, ...]}
// (those faults go, as a `qor app` takes back its own when it exits),
// {"clear": true} or {"balance": USER} (which answers that user's credits
// in cents).
inline constexpr const char* kServerControlPath = "/_qor/faults";
inline constexpr const char* kServerControlKeyHeader = "X-Qor-Control";
bool writeServerControlKey(int port, const std::string& key, std::string* error);
std::optional<std::string> readServerControlKey(int port, std::string* error);
void removeServerControlKey(int port);
