#include <cstdio>
#include <iostream>
#include <string>

#include "app/LXAPISession.h"
#include "app/LXEnvProduction.h"
#include "app/LXKeychain.h"
#include "app/LXPersistantAPISessionStorage.h"
#include "net/shared/HVKSharedUDID.h"
#include "platform/dispatch/PumpMain.h"
#include "platform/foundation/AppHome.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSUUID.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/net/NSJSONSerialization.h"
#include "tools/qor/Command.h"

namespace {

// The user-defaults key of the session `qor login` made last.
constexpr const char* kSessionIDKey = "sessionID";
// Requests wait this long of real time for their callbacks.
constexpr double kRequestWallSeconds = 120;

Ref<LXAPISession> openSession(const std::optional<std::string>& identifier) {
  std::string bundleID = NSBundle::mainBundle()->bundleIdentifier();
  auto keychain = LXKeychain::initWithServiceName(bundleID, bundleID);
  auto storage = LXPersistantAPISessionStorage::initWithKeychain(keychain, documentsDirectory() + "/sessions", identifier);
  return LXAPISession::initWithUDID(HVKSharedUDID::sharedUDID(), LXEnvProduction::sharedEnv(), storage);
}

// Credentials never reach the output, whatever a reply holds.
Value redacted(const Value& value) {
  static const char* const kSecretKeys[] = {"access_token", "refresh_token", "password", "client_secret",
                                            "authorization", "secret"};
  if (const auto* array = value.arrayIf()) {
    Value::Array out;
    out.reserve(array->size());
    for (const auto& item : *array) out.push_back(redacted(item));
    return Value(std::move(out));
  }
  const auto* dictionary = value.dictionaryIf();
  if (!dictionary) return value;
  Value::Dictionary out;
  for (const auto& [key, item] : *dictionary) {
    bool secret = false;
    for (const char* name : kSecretKeys) secret = secret || NSStringEqualsCaseInsensitive(key, name);
    out.emplace(key, secret ? Value("[redacted]") : redacted(item));
  }
  return Value(std::move(out));
}

std::string errorText(const Ref<NSError>& error) {
  if (!error) return "no error object (the session expired)";
  std::string text = error->domain() + " " + std::to_string(error->code()) + ": " + error->localizedDescription();
  if (error->underlyingError())
    text += " (" + error->underlyingError()->domain() + " " + std::to_string(error->underlyingError()->code()) + ")";
  return text;
}

// --- login ----------------------------------------------------------------------

int login(const QorArguments& args) {
  bool anonymous = args.hasFlag("--anonymous");
  auto user = args.options.find("--user");
  if (!args.empty() || anonymous == (user != args.options.end()) || (!anonymous && !args.hasFlag("--password-stdin")))
    return qorFailure("login", "give --user NAME --password-stdin, or --anonymous");
  auto session = openSession(std::nullopt);
  bool done = false;
  Ref<NSError> failure;
  auto onSuccess = [&](const Value&) { done = true; };
  auto onFailure = [&](const Ref<NSError>& error) {
    failure = error;
    done = true;
  };
  if (anonymous) {
    session->authenticateAnonymousWithSucess(onSuccess, onFailure);
  } else {
    std::string password;
    std::getline(std::cin, password);
    if (!password.empty() && password.back() == '\r') password.pop_back();
    session->authenticateWithUsername(user->second, password, onSuccess, onFailure);
  }
  if (!pumpMainUntil([&] { return done; }, kRequestWallSeconds)) return qorFailure("login", "no answer from the server");
  if (failure) return qorFailure("login", "sign-in failed: " + errorText(failure));
  NSUserDefaults::standardUserDefaults()->setObject(session->identifier(), kSessionIDKey);
  NSUserDefaults::standardUserDefaults()->synchronize();
  std::printf("%s\n", session->identifier().c_str());
  return 0;
}

QorCommandRegistration loginRegistration({"login", "--user NAME --password-stdin | --anonymous",
                                          "Sign in to the API server (QOR_SERVER) and print the session identifier",
                                          login, "--user", "--password-stdin --anonymous"});

// --- api ------------------------------------------------------------------------

int api(const QorArguments& args) {
  if (args.size() < 2 || args.size() > 3) return qorFailure("api", "give METHOD PATH [JSON]");
  const std::string& method = args[0];
  if (method != "GET" && method != "POST" && method != "PUT" && method != "DELETE")
    return qorFailure("api", "METHOD is one of GET, POST, PUT, DELETE");
  Value parameters;
  if (args.size() == 3) {
    auto parsed = NSJSONSerialization::JSONObjectWithData(Data(std::string_view(args[2])));
    if (!parsed) return qorFailure("api", "the parameters are not JSON");
    parameters = std::move(*parsed);
  }
  std::string identifier;
  Value saved = NSUserDefaults::standardUserDefaults()->objectForKey(kSessionIDKey);
  if (auto given = args.options.find("--session"); given != args.options.end())
    identifier = given->second;
  else if (saved.stringIf())
    identifier = saved.string();
  if (!NSUUID::fromString(identifier)) return qorFailure("api", "no session: give --session ID from `qor login`");

  auto session = openSession(identifier);
  bool done = false;
  int64_t status = 0;
  Value reply;
  Ref<NSError> failure;
  bool failed = false;
  session->apiTaskWithMethod(
      method, args[1], parameters, {},
      [&](const Ref<LXAPITask>&, const Ref<NSHTTPURLResponse>& response, const Value& object) {
        status = response ? response->statusCode() : 0;
        reply = object;
        done = true;
      },
      [&](const Ref<LXAPITask>&, const Ref<NSError>& error, const Ref<NSHTTPURLResponse>& response, const Value& object) {
        status = response ? response->statusCode() : 0;
        reply = object;
        failure = error;
        failed = done = true;
      },
      true);
  if (!pumpMainUntil([&] { return done; }, kRequestWallSeconds)) return qorFailure("api", "no answer from the server");
  std::string text = reply.isNull() ? "" : NSJSONSerialization::dataWithJSONObject(redacted(reply)).value_or("");
  if (failed) {
    if (!text.empty()) std::fprintf(stderr, "%s\n", text.c_str());
    return qorFailure("api", "HTTP " + std::to_string(status) + ", " + errorText(failure));
  }
  std::printf("%s\n", text.c_str());
  return 0;
}

QorCommandRegistration apiRegistration({"api", "[--session ID] METHOD PATH [JSON]",
                                        "Send an API request through a signed-in session and print the JSON reply",
                                        api, "--session", ""});

}  // namespace
