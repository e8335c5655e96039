#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Value.h"
#include "platform/net/HTTPSessionManager.h"

// The account service's profile updates, sent to its own host outside the
// API session: a fresh session manager with the app's common headers and the
// signed-in session's bearer token, replies decoded as JSON whatever their
// type. Main thread.

// nullptr when the current session holds no access token: nothing may go out
// as "Bearer" without one.
Ref<HTTPSessionManager> LXAccountUpdateSessionManager();
// The account host's base URL and `path` ("/account/update_profile").
std::string LXAccountUpdateURLString(std::string_view path);
// The code of a refusal: only a 400 reply whose body is an object with a
// numeric "code"; nothing for any other failure.
std::optional<int64_t> LXAccountRefusalCode(const Ref<NSURLSessionDataTask>& task, const Value& body);
// The HTTP status of the task's reply; 0 without one.
int64_t LXAccountReplyStatus(const Ref<NSURLSessionDataTask>& task);
