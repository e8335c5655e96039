/*
 * Opens the user's API session for command-line use, keeps the user runtime alive around a
 * command, and puts session, storage and server trouble into words. Building a QorUserRuntime
 * restores the session, waits for user refreshes to end and reports problems on stderr; destroying
 * it drains the main queue and clears the runtime. Most text helpers return a string for the
 * caller to print, and the storage checks return an empty one when there is nothing to report.
 */
#include "tools/qor/ApiSession.h"

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "app/LXEnvProduction.h"
#include "app/LXFileRouter.h"
#include "app/LXKeychain.h"
#include "app/LXLevelDB.h"
#include "app/LXPersistantAPISessionStorage.h"
#include "app/LXUser.h"
#include "data/LXLocalUserRuntime.h"
#include "net/shared/HVKSharedUDID.h"
#include "reader/core/chapter/LXWorksContext.h"
#include "platform/dispatch/PumpMain.h"
#include "platform/foundation/AppHome.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSUUID.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/net/NSURLRequest.h"

Ref<LXAPISession> openSession(const std::optional<std::string>& identifier) {
  std::string bundleID = NSBundle::mainBundle()->bundleIdentifier();
  auto keychain = LXKeychain::initWithServiceName(bundleID, bundleID);
  // sessionStoreProblem looks for stores under this same "sessions" folder, so the two paths must
  // change together.
  auto storage = LXPersistantAPISessionStorage::initWithKeychain(keychain, documentsDirectory() + "/sessions", identifier);
  return LXAPISession::initWithUDID(HVKSharedUDID::sharedUDID(), LXEnvProduction::sharedEnv(), storage);
}

// Copies the value and hides secrets at any depth. Keys match whole and without regard to case,
// and a match hides its entire value, even a dictionary or array: {"user": {"Password": "x", "id":
// 3}} keeps the id and shows "[redacted]" for the password.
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

// Shapes the error to follow a colon in a longer sentence: "Request failed." with the reason
// "timed out" becomes "request failed: timed out". A null error stands for an expired session.
std::string errorText(const Ref<NSError>& error) {
  if (!error) return "the session expired";
  std::string text = error->localizedDescription();
  // Dropped so that a reason or further text can follow; both edits check for empty text first, as
  // back() and [0] need a character.
  if (!text.empty() && text.back() == '.') text.pop_back();
  if (!text.empty()) text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
  if (std::string reason = error->localizedFailureReason(); !reason.empty()) text += ": " + reason;
  return text;
}

// Status 0 means no HTTP answer came, and then the error is what gets described. Otherwise the
// server's own "message" is quoted if it is non-empty text, else the status stands alone.
std::string refusalText(int64_t status, const Value& reply, const Ref<NSError>& error) {
  const Value* message = reply.isDictionary() ? reply.find("message") : nullptr;
  if (status != 0 && message && message->stringIf() && !message->string().empty())
    return "the server refused it (HTTP " + std::to_string(status) + "): " + message->string();
  if (status != 0) return "the server refused it (HTTP " + std::to_string(status) + ")";
  return "no answer from the server: " + errorText(error);
}

std::optional<std::string> sessionIdentifier(const QorArguments& args) {
  std::string identifier;
  Value saved = NSUserDefaults::standardUserDefaults()->objectForKey(kSessionIDKey);
  // The option wins over the saved id even when it is malformed: a bad --session gives nullopt and
  // doesn't fall back to the saved session.
  if (auto given = args.options.find("--session"); given != args.options.end())
    identifier = given->second;
  else if (saved.stringIf())
    identifier = saved.string();
  if (!NSUUID::fromString(identifier)) return std::nullopt;
  return identifier;
}

std::string notSignedIn(const Ref<LXAppContext>& context, const std::string& text) {
  return notSignedIn(context->apiSession(), text);
}

std::string notSignedIn(const Ref<LXAPISession>& session, const std::string& text) {
  // Without a session there is no storage to blame, so the caller's text is returned unchanged.
  auto problem = session ? session->storage()->problem() : LXAPISessionStorageProblem::none;
  if (problem == LXAPISessionStorageProblem::none) return text;
  // Its tokens are lost: there is no session to keep.
  if (problem == LXAPISessionStorageProblem::keyStoreDamaged) return describeSessionStorageProblem(problem);
  return std::string(describeSessionStorageProblem(problem)) + "; the session is kept";
}

std::string userStorageRefusal(const Ref<LXAppContext>& context) {
  Ref<LXFileRouter> router = LXFileRouter::init();
  // The router's paths depend on the user, so the id is set before any path is asked for.
  router->setUserID(context->userID());
  std::vector<std::string> paths = {router->sessionRootPath(), libraryDirectory() + "/Keychains"};
  // The home and database paths are optional and are left out of the check when absent.
  if (router->homePath()) paths.push_back(*router->homePath());
  if (std::optional<std::string> database = router->sqlitePath()) paths.push_back(*database);
  return qorStorageRefusal(paths);
}

std::string withStorageCause(const std::string& text, const Ref<LXAppContext>& context) {
  const std::string refusal = userStorageRefusal(context);
  return refusal.empty() ? text : text + ": " + refusal;
}

// Tries to open the session store ahead of the app and returns why it can't be used, or an empty
// string. No identifier, no store folder, a store that opens and a damaged one all give the empty
// string.
std::string sessionStoreProblem(const QorArguments& args) {
  const std::optional<std::string> identifier = sessionIdentifier(args);
  if (!identifier) return "";
  const std::string path = documentsDirectory() + "/sessions/" + sessionStoreDirectoryName(*identifier);
  // A store not made yet is the app's to make.
  std::error_code error;
  // With the error_code form a path that can't be examined counts as no directory instead of
  // throwing.
  if (!std::filesystem::is_directory(path, error)) return "";
  LXLevelDBOpenFailure failure = LXLevelDBOpenFailure::none;
  // The result isn't kept: this is a trial, and the reference goes away with the statement.
  if (LXLevelDB::initWithPath(path, &failure)) return "";
  // A disk that takes no writes is read from a copy: the session opens, unsaved.
  const bool unwritable = failure == LXLevelDBOpenFailure::diskFull || failure == LXLevelDBOpenFailure::notWritable;
  // If the copy can't be made either, the switch below names the disk problem.
  if (unwritable && LXLevelDB::initMemoryCopyWithPath(path)) return "";
  switch (failure) {
    case LXLevelDBOpenFailure::busy:
      return describeSessionStorageProblem(LXAPISessionStorageProblem::busy);
    case LXLevelDBOpenFailure::diskFull:
      return describeSessionStorageProblem(LXAPISessionStorageProblem::diskFull);
    case LXLevelDBOpenFailure::notWritable:
      return describeSessionStorageProblem(LXAPISessionStorageProblem::notWritable);
    default:
      // A damaged store is the app's to repair or rebuild.
      return "";
  }
}

// Runs the main queue until the user has no refresh in flight, or until the time limit passes,
// which callers aren't told. The user is fetched anew at each test because it may go away while
// the queue runs, and that ends the wait too.
void settle(const Ref<LXAppContext>& context) {
  pumpMainUntil(
      [&] {
        auto user = context->user();
        return !user || user->refreshesInFlight() == 0;
      },
      kRequestWallSeconds);
}


namespace {

Ref<LXAppContext> restoredContext() {
  // As the app does at launch: the runtime's sync and download work may ask the
  // shelf for a works context at once, and a context made before the reader's
  // maker is in place stays a plain one that reads nothing.
  LXWorksContext::registerWithShelf();
  auto context = LXAppContext::sharedContext();
  context->restorePreviousAPISession();
  // Comes after the restore, so that refreshes in flight by then are finished before a command
  // reads the user.
  settle(context);
  return context;
}

}  // namespace

// Goes to stderr, which keeps the notice out of a command's printed result. A null session says
// nothing.
void tellUnsavedChanges(const Ref<LXAPISession>& session) {
  auto unsaved = session ? session->storage()->unsavedBecause() : LXAPISessionStorageProblem::none;
  if (unsaved != LXAPISessionStorageProblem::none) std::fprintf(stderr, "qor: %s\n", describeUnsavedSessionStorage(unsaved));
}

// The context is restored and settled in the initializer, so the checks in the body see its final
// state.
QorUserRuntime::QorUserRuntime() : context_(restoredContext()) {
  // A database the storage would not let us migrate, or one kept aside, is
  // news the user must hear even from a command about something else; so is a
  // disk that keeps nothing the command changes.
  if (!context_->preferencesDamage().empty()) std::fprintf(stderr, "qor: %s\n", context_->preferencesDamage().c_str());
  const std::string told = context_->userDatabaseOpening().message();
  if (!told.empty()) std::fprintf(stderr, "qor: %s\n", told.c_str());
  tellUnsavedChanges(context_->apiSession());
  // Asked separately, because tellUnsavedChanges reads unsavedBecause() and not problem().
  if (auto session = context_->apiSession();
      session && session->storage()->problem() == LXAPISessionStorageProblem::keyStoreDamaged)
    std::fprintf(stderr, "qor: %s\n", describeSessionStorageProblem(LXAPISessionStorageProblem::keyStoreDamaged));
}

QorUserRuntime::~QorUserRuntime() {
  // Drained first, so work already queued still runs with the user runtime in place.
  pumpMainUntilIdle();
  context_->clearUserRuntime();
}

// Returns the rows still unsent afterwards. With discard nothing is sent and the counts show what
// would be lost; nothing is deleted here.
LXUnsentRowCounts sendUnsentRows(const Ref<LXAppContext>& context, bool discard) {
  if (!discard) {
    bool sent = false;
    lx_sendUnsentRows(context, kRequestWallSeconds, [&] { sent = true; });
    // Waits a second longer than the limit given to the send, so that its callback has time to
    // arrive while `sent`, which it holds by reference, still exists.
    pumpMainUntil([&] { return sent; }, kRequestWallSeconds + 1);
  }
  return context->unsentRows();
}

std::string unsentRowsRefusal(StorageFault fault, const LXUnsentRowCounts& unsent) {
  return std::string(describeStorageFault(fault)) +
         ": the notes, bookmarks and positions not yet saved to the account cannot be kept (" + unsent.description() +
         ")";
}

// Prints nothing when no rows are left. whereKept completes the sentence for kept rows and is
// ignored for discarded ones, which read "dropped".
void printUnsentRows(const LXUnsentRowCounts& unsent, bool discarded, const char* whereKept) {
  if (!unsent.any()) return;
  std::printf("Not yet saved to the account, %s: %s.\n", discarded ? "dropped" : whereKept,
              unsent.description().c_str());
}
