/*
 * Implements the commands that sign in and out, show the restored user and session, and send a
 * single API request. Each command builds its own QorUserRuntime and works on the context it
 * restores, so what one run leaves in the session is what the next one starts from. Requests are
 * asynchronous: login and api start one with callbacks that record the outcome in locals, pump the
 * main queue until `done` is set, settle the context and then print. Bad arguments end in
 * qorMisuse, while trouble met during the run ends in qorFailure.
 */
#include <cstdio>
#include <iostream>
#include <string>

#include "app/LXAPISession.h"
#include "app/LXAppContext.h"
#include "app/LXUser.h"
#include "foundation/HVKLogger.h"
#include "platform/dispatch/PumpMain.h"
#include "platform/foundation/NSUUID.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/net/NSJSONSerialization.h"
#include "tools/qor/ApiSession.h"
#include "tools/qor/Command.h"

namespace api_commands {
namespace {

// What the WeChat and Weibo sign-ins pass as the issuing application.
constexpr const char* kWeChatApplicationID = "wxqor";
constexpr const char* kWeiboApplicationKey = "weiboqor";
constexpr const char* kOpenIDSource = "qor";

// Takes the password or token from standard input, which keeps it out of the command's arguments.
// One line is read, and a trailing carriage return is dropped so that input with Windows line ends
// gives the same secret. End of input gives an empty string.
std::string readSecretLine() {
  std::string secret;
  std::getline(std::cin, secret);
  if (!secret.empty() && secret.back() == '\r') secret.pop_back();
  return secret;
}

// --- login ----------------------------------------------------------------------

int login(const QorArguments& args) {
  bool anonymous = args.hasFlag("--anonymous");
  auto user = args.options.find("--user");
  auto openID = args.options.find("--openid");
  auto openIDType = args.options.find("--openid-type");
  bool byPassword = user != args.options.end(), byOpenID = openID != args.options.end();
  // The usage lets one way of signing in through, with what it needs.
  int64_t method = LXUserLoginMethodPassword;
  // The type is dereferenced without a lookup check because the usage demands --openid-type along
  // with --openid. "110" selects WeChat and "104" Weibo, and other values stop here before a
  // runtime is made. For a password or anonymous sign-in `method` keeps its initial value, which
  // those branches do not read.
  if (byOpenID) {
    if (openIDType->second != "110" && openIDType->second != "104")
      return qorMisuse("login", "'" + openIDType->second + "' is not 110 (WeChat) or 104 (Weibo) (--openid-type)");
    method = openIDType->second == "110" ? LXUserLoginMethodWeChat : LXUserLoginMethodWeibo;
  }

  QorUserRuntime runtime;
  auto context = runtime.context();
  bool done = false;
  Ref<NSError> failure;
  auto onSuccess = [&] { done = true; };
  auto onFailure = [&](const Ref<NSError>& error) {
    failure = error ? error : NSError::create(LXAPISessionOAuthErrorDomain, 0);
    done = true;
  };
  // The anonymous branch does not touch standard input, so it never waits for a line to be typed.
  // The other two read one line each: the password for --user, the openid token for --openid.
  if (anonymous) {
    LXUser::anonymousLoginWithContext(context, onSuccess, onFailure);
  } else if (byPassword) {
    LXUser::loginWithContext(context, user->second, readSecretLine(), onSuccess, onFailure);
  } else {
    const char* application = method == LXUserLoginMethodWeChat ? kWeChatApplicationID : kWeiboApplicationKey;
    LXUser::loginWithContext(context, openID->second, readSecretLine(), application, openIDType->second, kOpenIDSource,
                             method, onSuccess, onFailure);
  }
  if (!pumpMainUntil([&] { return done; }, kRequestWallSeconds)) return qorFailure("login", "no answer from the server");
  settle(context);
  if (failure) {
    // The server granted it, but the device would not keep it: the cause is the news.
    const std::string unsaved = LXAPISessionUnsavedSignInCause(failure);
    return qorFailure("login", unsaved.empty() ? errorText(failure) : unsaved);
  }
  // This identifier is what `qor api --session` accepts.
  std::printf("%s\n", context->apiSession()->identifier().c_str());
  return 0;
}

// The last two strings separate the options that carry a value from the bare flags. login looks up
// the first kind in args.options and the second with hasFlag, so a new option has to be listed in
// the right string.
QorCommandRegistration loginRegistration(
    {"login", "--user NAME --password-stdin | --openid ID --openid-type 110|104 | --anonymous",
     "Sign in to the API server (QOR_SERVER) as the app does; print the session identifier (the openid token is read "
     "from stdin)",
     login, "--user --openid --openid-type", "--password-stdin --anonymous"});

// --- logout, whoami, session ---------------------------------------------------------

int logout(const QorArguments& args) {
  const bool discard = args.hasFlag("--discard-unsent");
  QorUserRuntime runtime;
  auto context = runtime.context();
  auto user = context->user();
  if (!user) return qorFailure("logout", notSignedIn(context));
  // A sign-out half done (data gone, the session still signed in, or the
  // reverse) is worse than none: a storage that would refuse it is told first.
  if (std::string refusal = userStorageRefusal(context); !refusal.empty())
    return qorFailure("logout", refusal + ": the user is still signed in and nothing was deleted");
  // Kept now because the closing message names the user after the sign-out.
  uint64_t id = user->ID();
  // Sending has to come before logoutWithContext, which deletes the local data. The counts are
  // kept for both endings: they explain a refused sign-out, and after a successful one they tell
  // what stayed on the device or was dropped.
  const LXUnsentRowCounts unsent = sendUnsentRows(context, discard);
  if (StorageFault fault = user->logoutWithContext(context, discard); fault != StorageFault::none)
    return qorFailure("logout", unsentRowsRefusal(fault, unsent) + "; the user is still signed in and nothing was deleted");
  std::printf("Signed out user %llu; session %s has no user.\n", static_cast<unsigned long long>(id),
              context->apiSession() ? context->apiSession()->identifier().c_str() : "(none)");
  printUnsentRows(unsent, discard, "kept on this device until this account signs in again");
  return 0;
}

QorCommandRegistration logoutRegistration(
    {"logout", "[--discard-unsent]",
     "Send what the server lacks, then sign the restored session's user out and delete the user's local data; the "
     "notes, bookmarks and positions the server did not take stay on the device for that account's next sign-in "
     "(--discard-unsent drops them)",
     logout, "", "--discard-unsent"});

// kNotLoaded marks a number that has not been fetched, so a printed 0 is a real zero.
std::string counter(uint64_t value) {
  return value == LXUser::kNotLoaded ? "not loaded" : std::to_string(value);
}

int whoami(const QorArguments&) {
  QorUserRuntime runtime;
  auto context = runtime.context();
  auto user = context->user();
  if (!user) return qorFailure("whoami", notSignedIn(context));
  // A type that is neither anonymous nor account prints as "not loaded", beside its raw number.
  const char* kind = user->type() == LXUser::kTypeAnonymous ? "anonymous"
                     : user->type() == LXUser::kTypeAccount ? "account"
                                                              : "not loaded";
  std::printf("id: %llu\ntype: %u (%s)\nname: %s\navatar: %s\n", static_cast<unsigned long long>(user->ID()),
              static_cast<unsigned>(user->type()), kind, user->name().c_str(), user->avatarURL().c_str());
  const std::pair<const char*, uint64_t> numbers[] = {
      {"credit", user->credit},
      {"deposit", user->CNYAmount},
      {"agent id", user->agentID},
      {"available coupons", user->numberOfAvailableCoupons},
      {"invalid coupons", user->numberOfInvalidCoupons},
      {"sent gifts", user->numberOfSentGifts},
      {"received gifts", user->numberOfReceivedGifts},
      {"unread notifications", user->numberOfUnreadNotifications},
      {"unread subscriptions", user->numberOfUnreadSubscriptions},
      {"unread feedback", user->numberOfUnreadFeedback},
      {"store cart items", user->numberOfStoreCartItems},
  };
  // Each value goes through counter(), so a field that was not fetched shows words and not the
  // marker's number.
  for (const auto& [label, value] : numbers) std::printf("%s: %s\n", label, counter(value).c_str());
  std::printf("badges: notifications %s, subscriptions %s, feedback %s, store cart %s\n",
              user->showsUnreadBadgeForNotifications() ? "on" : "off",
              user->showsUnreadBadgeForSubscriptions() ? "on" : "off",
              user->showsUnreadBadgeForFeedback() ? "on" : "off", user->showsBadgeForStoreCart() ? "on" : "off");
  return 0;
}

QorCommandRegistration whoamiRegistration({"whoami", "",
                                           "Print the restored session's user: profile, balances, counters and badges",
                                           whoami, "", ""});

int session(const QorArguments&) {
  QorUserRuntime runtime;
  auto context = runtime.context();
  auto current = context->apiSession();
  // Having no session is a valid answer here and exits with 0, whereas whoami and logout fail
  // without a user.
  if (!current) {
    std::printf("status: none\n");
    return 0;
  }
  // A store another process holds says nothing of the sign-in.
  if (current->storage()->problem() != LXAPISessionStorageProblem::none)
    return qorFailure("session", notSignedIn(context, ""));
  // The table's order must follow the numeric status values: 0 prints "expired" and 3
  // "authorized". The mask with 3 keeps the index inside the four entries.
  static const char* const kStatus[] = {"expired", "authenticating", "refreshing", "authorized"};
  std::printf("status: %s\nidentifier: %s\nuser id: %llu\n", kStatus[current->status() & 3],
              current->identifier().c_str(), static_cast<unsigned long long>(current->userID()));
  return 0;
}

QorCommandRegistration sessionRegistration({"session", "", "Print the restored session: status, identifier, user id",
                                            session, "", ""});

// --- api ------------------------------------------------------------------------

int api(const QorArguments& args) {
  // The positional arguments are the method, the path and an optional JSON body. With just two of
  // them `parameters` stays null. The body is parsed before the runtime is made, so malformed JSON
  // is reported without any session being restored.
  const std::string& method = args[0];
  Value parameters;
  if (args.size() == 3) {
    auto parsed = NSJSONSerialization::JSONObjectWithData(Data(std::string_view(args[2])));
    if (!parsed) return qorMisuse("api", "'" + args[2] + "' is not JSON");
    parameters = std::move(*parsed);
  }
  QorUserRuntime runtime;
  auto context = runtime.context();
  Ref<LXAPISession> session = context->apiSession();
  if (auto given = args.options.find("--session"); given != args.options.end()) {
    if (!NSUUID::fromString(given->second))
      return qorMisuse("api", "'" + given->second + "' is not a session identifier from `qor login` (--session)");
    // A given identifier equal to the restored session's reuses that object; another one is looked
    // up in the context. Without --session the restored session is used as it is.
    if (!session || session->identifier() != given->second) session = context->apiSessionWithIdentifier(given->second);
  }
  if (!session) return qorFailure("api", kNotSignedIn);
  // Sampled before the request so that the warning after it speaks just of changes this run could
  // not save. A session that was already unsaved gets no such warning here.
  const bool unsavedBefore = session->storage()->unsavedBecause() != LXAPISessionStorageProblem::none;
  bool done = false;
  int64_t status = 0;
  Value reply;
  Ref<NSError> failure;
  bool failed = false;
  session->apiTaskWithMethod(
      method, args[1], parameters, {},
      [&](const Ref<LXAPITask>&, const Ref<NSHTTPURLResponse>& response, const Value& object) {
        // Status 0 stands for no HTTP response at all, for example when the connection failed.
        status = response ? response->statusCode() : 0;
        reply = object;
        done = true;
      },
      [&](const Ref<LXAPITask>&, const Ref<NSError>& error, const Ref<NSHTTPURLResponse>& response, const Value& object) {
        status = response ? response->statusCode() : 0;
        reply = object;
        failure = error;
        // `failed` is separate from `failure` so that an error callback with a null error still
        // counts as a failure.
        failed = done = true;
      },
      true);
  if (!pumpMainUntil([&] { return done; }, kRequestWallSeconds)) return qorFailure("api", "no answer from the server");
  settle(context);
  // Tokens the server rotated that the disk did not take serve this run only.
  if (!unsavedBefore) tellUnsavedChanges(session);
  // The reply passes through redacted() before it becomes text, and both prints below use that
  // text. A null reply, or one that cannot be serialised, becomes an empty string.
  std::string text = reply.isNull() ? "" : NSJSONSerialization::dataWithJSONObject(redacted(reply)).value_or("");
  // The reply is the command's output, a refused one too; the sentence says why.
  if (failed) {
    // A refused request with no body prints nothing on standard output, while a successful one
    // with an empty reply still prints an empty line. refusalText then builds its sentence from
    // the status, the unredacted reply and the error.
    if (!text.empty()) std::printf("%s\n", text.c_str());
    return qorFailure("api", refusalText(status, reply, failure));
  }
  std::printf("%s\n", text.c_str());
  return 0;
}

// "--session" is listed as an option with a value, which is why api finds it in args.options and
// the positional count stays at two or three.
QorCommandRegistration apiRegistration({"api", "[--session ID] GET|POST|PUT|DELETE PATH [JSON]",
                                        "Send an API request through the restored (or the given) session and print the JSON reply",
                                        api, "--session", ""});

}  // namespace
}  // namespace api_commands
