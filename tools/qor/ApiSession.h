#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "app/LXAPISession.h"
#include "app/LXAppContext.h"
#include "platform/foundation/NSError.h"
#include "platform/foundation/Value.h"
#include "tools/qor/Command.h"

// What the commands that talk to the API server share.

// The user-defaults key of the session `qor login` made last.
inline constexpr const char* kSessionIDKey = "sessionID";
// Why a command that needs a user cannot go on, the one wording of it.
inline constexpr const char* kNotSignedIn = "not signed in: sign in with `qor login`";
// Requests wait this long of real time for their callbacks.
inline constexpr double kRequestWallSeconds = 120;

// The session of that identifier (a new one for nullopt), on the persistent storage.
Ref<LXAPISession> openSession(const std::optional<std::string>& identifier);
// The identifier given with --session, else the one `qor login` remembered;
// nullopt when neither is a UUID (the identifier names a directory).
std::optional<std::string> sessionIdentifier(const QorArguments& args);
// Credentials never reach the output, whatever a reply holds.
Value redacted(const Value& value);
// An error's description as part of a sentence, with its reason when it has one:
// "the sign-in was refused: wrong user name or password".
std::string errorText(const Ref<NSError>& error);
// Why a request failed, with the server's own words when its reply has them:
// "the server refused it (HTTP 400): already owned"; else why no answer came.
std::string refusalText(int64_t status, const Value& reply, const Ref<NSError>& error);

// Why nobody is signed in: what keeps the restored session's store closed
// (busy, a full disk), else `text`.
std::string notSignedIn(const Ref<LXAppContext>& context, const std::string& text = kNotSignedIn);
// The same for a session of the command's own.
std::string notSignedIn(const Ref<LXAPISession>& session, const std::string& text = kNotSignedIn);

// Tells the user (on stderr, once per command) that the session's disk keeps
// no change, when it does not.
void tellUnsavedChanges(const Ref<LXAPISession>& session);

// Opens the saved session's store and lets it go again, waiting for another
// process as the app's own open does: "" when it opens or no session is saved,
// else what keeps it shut (busy, a full disk).
std::string sessionStoreProblem(const QorArguments& args);

// Why the signed-in user's storage would refuse a change (the session store,
// the key store, the user's home or database); "" when it would not.
std::string userStorageRefusal(const Ref<LXAppContext>& context);
// What could not be saved, and why when the storage says: "the bookmark could
// not be saved: the disk is full".
std::string withStorageCause(const std::string& text, const Ref<LXAppContext>& context);

// Waits until the user's profile and unread-count requests answered, so the
// process ends with none under way.
void settle(const Ref<LXAppContext>& context);

// Sign-out and purge: sends what the server lacks first (a sync round, unless
// the rows are to be dropped) and answers what is still unsent after it.
LXUnsentRowCounts sendUnsentRows(const Ref<LXAppContext>& context, bool discard);
// "CAUSE: the notes, bookmarks and positions not yet saved to the account cannot be kept (notes N, …)"
std::string unsentRowsRefusal(StorageFault fault, const LXUnsentRowCounts& unsent);
// The line that says what became of the unsent rows; nothing when there were none.
void printUnsentRows(const LXUnsentRowCounts& unsent, bool discarded, const char* whereKept);

// The signed-in user's runtime for one command: the shared context with the
// session the app restores at start ("sessionID") and, while a user is signed
// in, the user's runtime, once the user's first refreshes answered. Only
// warnings and errors reach the terminal. Leaving tears the runtime down
// (bookmark stores flushed, sync stopped, database closed) once what the command
// started on main ran: every command that restores the session holds one, so
// that no sync or download work outlives the command.
class QorUserRuntime {
 public:
  QorUserRuntime();
  ~QorUserRuntime();
  QorUserRuntime(const QorUserRuntime&) = delete;
  QorUserRuntime& operator=(const QorUserRuntime&) = delete;

  // nullptr when nobody is signed in (or the server withdrew the sign-in).
  Ref<LXLocalShelfManager> shelf() const { return context_->shelfManager(); }
  const Ref<LXAppContext>& context() const { return context_; }

 private:
  Ref<LXAppContext> context_;
};
