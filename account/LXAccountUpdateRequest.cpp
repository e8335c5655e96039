/*
 * Prepares account updates sent outside the API session and reads their replies: the caller gets a
 * manager carrying the token, builds the URL, and passes the finished task to the status and
 * refusal functions.
 */
#include "account/LXAccountUpdateRequest.h"

#include "account/LXAccountCommonWebViewController.h"
#include "app/LXAPISession.h"
#include "app/LXAPISessionStorage.h"
#include "app/LXAppContext.h"
#include "app/LXEnvProduction.h"
#include "app/LXHTTPHeaderFields.h"
#include "platform/net/NSURLResponse.h"

Ref<HTTPSessionManager> LXAccountUpdateSessionManager() {
  Ref<LXAPISession> session = LXAppContext::sharedContext()->apiSession();
  Ref<LXAPISessionStorage> storage = session ? session->storage() : nullptr;
  std::optional<std::string> token = storage ? storage->accessToken() : std::nullopt;
  // A missing session, storage or token and an empty token all end here.
  if (!token || token->empty()) return nullptr;
  // The API's own loading: a save that trickles ends at its deadline.
  Ref<HTTPSessionManager> manager = LXAPISession::sessionManager();
  manager->setResponseSerializer(JSONResponseSerializer::serializer());
  const Ref<HTTPRequestSerializer> request = manager->requestSerializer();
  for (const auto& [name, value] : LXHTTPHeaderFields::allHTTPHeaderFields())
    request->setValueForHTTPHeaderField(value, name);
  // Set after the common headers, so none of them can replace the token.
  request->setValueForHTTPHeaderField("Bearer " + *token, "Authorization");
  return manager;
}

std::string LXAccountUpdateURLString(std::string_view path) {
  return LXAccountEnvironment().accountBaseURL() + std::string(path);
}

int64_t LXAccountReplyStatus(const Ref<NSURLSessionDataTask>& task) {
  if (!task) return 0;
  // A missing or non-HTTP response makes the cast null, which gives 0.
  auto http = std::dynamic_pointer_cast<NSHTTPURLResponse>(task->response());
  return http ? http->statusCode() : 0;
}

// A 400 with {"code": 7} gives 7; the same body with a 401, or "7" as a string, gives nothing.
std::optional<int64_t> LXAccountRefusalCode(const Ref<NSURLSessionDataTask>& task, const Value& body) {
  if (LXAccountReplyStatus(task) != 400 || !body.isDictionary()) return std::nullopt;
  const Value& code = body["code"];
  if (!code.isNumber()) return std::nullopt;
  return code.asInt64();
}
