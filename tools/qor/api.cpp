#include <cstdio>
#include <iostream>
#include <string>

#include "app/LXAPISession.h"
#include "platform/dispatch/PumpMain.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/net/NSJSONSerialization.h"
#include "tools/qor/ApiSession.h"
#include "tools/qor/Command.h"

namespace {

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
  auto identifier = sessionIdentifier(args);
  if (!identifier) return qorFailure("api", "no session: give --session ID from `qor login`");

  auto session = openSession(*identifier);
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
