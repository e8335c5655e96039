/*
 * Sends store and library requests from the command line and prints what came back. Each command
 * checks its arguments, opens a CatalogueCall, passes that object's success and failure callbacks
 * to one Teleport request, and returns the status of `finish`. The callbacks only record the
 * answer; `finish` pumps the main queue until one has run and then prints. `open` must come before
 * the request, because it supplies the session and starts recording notifications.
 */
#include <cstdio>
#include <string>
#include <vector>

#include "app/LXAPISessionTeleport.h"
#include "app/LXCreditManager.h"
#include "data/LXJSONWorks.h"
#include "platform/dispatch/PumpMain.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/net/NSJSONSerialization.h"
#include "tools/qor/ApiSession.h"
#include "tools/qor/Command.h"

// The catalogue's commands: each sends one named call through the session
// `qor login` remembered and prints the reply, then every notification the
// call posted ("notification NAME USERINFO").

namespace catalogue_commands {
namespace {

// Everything printed as JSON passes through here, so values are redacted first. A value that
// cannot be serialised prints as "null".
std::string json(const Value& value) {
  return NSJSONSerialization::dataWithJSONObject(redacted(value)).value_or("null");
}

// One call through the remembered session, its reply and notifications printed.
class CatalogueCall {
 public:
  // Only the pointer is kept, so the name must outlive the call; the commands pass string
  // literals.
  explicit CatalogueCall(const char* command) : command_(command) {}

  // False (with the message printed) when there is no session to use.
  bool open(const QorArguments& args) {
    auto identifier = sessionIdentifier(args);
    if (!identifier) {
      qorFailure(command_, kNotSignedIn);
      return false;
    }
    session_ = openSession(*identifier);
    // The credit manager is shared and outlives this call, so its provider holds the session
    // weakly and yields null once the session is gone.
    Weak<LXAPISession> weak = session_;
    LXCreditManager::defaultManager()->setSessionProvider([weak] { return weak.lock(); });
    // Registered before the request is sent, so that no notification it posts is missed. The
    // object itself is the key under which the destructor removes the observer.
    NSNotificationCenter::defaultCenter()->addObserver(this, [this](const Ref<NSNotification>& note) {
      const std::string& name = note->name();
      // Two name prefixes and the balance update are kept, everything else is dropped. The line is
      // the name, a space and the JSON, with an empty dictionary where there is no user info;
      // balanceSeen relies on the name coming first.
      if (name.rfind("LXTeleport", 0) == 0 || name.rfind("LXUser", 0) == 0 || name == LXCreditManagerBalanceDidUpdateNotification)
        notifications_.push_back(name + " " + json(note->userInfo().isNull() ? Value(Value::Dictionary()) : note->userInfo()));
    });
    return true;
  }
  // The observer's block writes through `this`, so it must not stay registered after the object is
  // gone.
  ~CatalogueCall() { NSNotificationCenter::defaultCenter()->removeObserver(this); }

  const Ref<LXAPISession>& session() const { return session_; }
  Teleport::Success success() {
    return [this](const Ref<LXAPITask>&, const Ref<NSHTTPURLResponse>&, const Value& reply) {
      reply_ = reply;
      done_ = true;
    };
  }
  Teleport::Failure failure() {
    return [this](const Ref<LXAPITask>&, const Ref<NSError>& error, const Ref<NSHTTPURLResponse>& response,
                  const Value& reply) {
      reply_ = reply;
      error_ = error;
      // Status 0 marks a failure that came without an HTTP response.
      status_ = response ? response->statusCode() : 0;
      // `done_` is set on failure too, since the waits look at nothing else.
      failed_ = done_ = true;
    };
  }

  // Waits for the answer (and, when asked, the balance refresh it started),
  // prints, and returns the exit status.
  int finish(bool awaitBalance = false, const std::string& extra = {}) {
    if (!pumpMainUntil([&] { return done_; }, kRequestWallSeconds)) return qorFailure(command_, "no answer from the server");
    // A refused call skips this wait. Its result is ignored, so a balance that does not arrive in
    // time does not turn a completed purchase into a failure.
    if (awaitBalance && !failed_)
      pumpMainUntil([&] { return LXCreditManager::defaultManager()->balance().has_value() && balanceSeen(); }, kRequestWallSeconds);
    // Lets work already queued run, so that late notifications are recorded before the lines are
    // printed.
    pumpMainUntilIdle();
    // Reset ahead of the failure check, so that both outcomes detach the shared manager from this
    // session.
    LXCreditManager::defaultManager()->setSessionProvider(nullptr);
    if (failed_) return qorFailure(command_, refusalText(status_, reply_, error_));
    std::printf("%s\n", json(reply_).c_str());
    if (!extra.empty()) std::printf("%s\n", extra.c_str());
    for (const auto& line : notifications_) std::printf("notification %s\n", line.c_str());
    return 0;
  }
  const Value& reply() const { return reply_; }
  bool failed() const { return failed_; }
  // For a caller that has to look at the reply before `finish` prints it.
  bool wait() { return pumpMainUntil([&] { return done_; }, kRequestWallSeconds); }

 private:
  bool balanceSeen() const {
    for (const auto& line : notifications_)
      if (line.rfind(LXCreditManagerBalanceDidUpdateNotification, 0) == 0) return true;
    return false;
  }

  const char* command_;
  Ref<LXAPISession> session_;
  std::vector<std::string> notifications_;
  Value reply_;
  Ref<NSError> error_;
  int64_t status_ = 0;
  bool done_ = false;
  bool failed_ = false;
};

// A line of what the app reads from a profile, or why it cannot.
std::string worksSummary(const Value& profile) {
  Ref<NSError> error;
  auto works = LXJSONWorks::initWithDictionary(profile, &error);
  // A reply that cannot be read as a works gives a line with the reason, not a failed command: the
  // request itself succeeded.
  if (!works) return "works: not a works profile (" + error->localizedDescription() + ")";
  // The first match wins, so a works that is both serial and a gallery is called "serial".
  std::string kind = works->isSerial() ? "serial" : works->isColumn() ? "column" : works->isGallery() ? "gallery" : "general";
  // A full line reads: works: 12 "Title", serial, not owned, price none, 3 of 10 chapters written.
  // The chapter count appears only when there is a schedule.
  return "works: " + std::to_string(works->ID) + " \"" + works->title + "\", " + kind + ", " +
         (works->isOwned() ? "owned" : "not owned") + ", price " + works->currentPrice().value_or("none") +
         (works->schedule ? ", " + std::to_string(works->schedule->numberOfWrittenChapters) + " of " +
                                std::to_string(works->schedule->numberOfChapters) + " chapters written"
                          : std::string());
}

int profile(const QorArguments& args) {
  // The usage took one works id.
  const uint64_t id = *unsignedArgument(args[0]);
  CatalogueCall call("profile");
  if (!call.open(args)) return 1;
  std::vector<std::string> fields;
  if (auto given = args.options.find("--fields"); given != args.options.end()) {
    size_t start = 0;
    const std::string& text = given->second;
    // Splits at commas and skips empty pieces, so "a,,b" gives a and b. For "a,b" the second
    // search finds no comma and is capped at the size, 3; `start` then becomes 4 and ends the
    // loop.
    while (start <= text.size()) {
      size_t comma = std::min(text.find(',', start), text.size());
      if (comma > start) fields.push_back(text.substr(start, comma - start));
      start = comma + 1;
    }
  }
  Teleport::getWorksProfileWithID(call.session(), id, fields, call.success(), call.failure());
  // The summary below is an argument of `finish` and is computed before `finish` runs, so the
  // reply must have arrived by now.
  if (!call.wait()) return call.finish();
  // Summarised only when no fields were named, since a reply cut down to chosen fields need not
  // hold what the works is built from.
  return call.finish(false, fields.empty() && !call.failed() ? worksSummary(call.reply()) : std::string());
}

int library(const QorArguments& args) {
  CatalogueCall call("library");
  if (!call.open(args)) return 1;
  Teleport::getMyWorksWithStart(call.session(), 0, call.success(), call.failure());
  return call.finish();
}

int search(const QorArguments& args) {
  CatalogueCall call("search");
  if (!call.open(args)) return 1;
  if (args.hasFlag("--mine"))
    Teleport::searchMyWorksWithWord(call.session(), args[0], 0, call.success(), call.failure());
  else
    Teleport::searchWorksWithWord(call.session(), args[0], 0, call.success(), call.failure());
  return call.finish();
}

int buy(const QorArguments& args) {
  const uint64_t id = *unsignedArgument(args[0]);
  CatalogueCall call("buy");
  if (!call.open(args)) return 1;
  Teleport::purchaseWorksWithID(call.session(), id, args.hasFlag("--secretly"), call.success(), call.failure());
  // A purchase changes the balance, so this waits for the refreshed one and its notification is
  // printed too.
  return call.finish(true);
}

int gift(const QorArguments& args) {
  const uint64_t id = *unsignedArgument(args[0]);
  // `at` throws when the option is absent; this counts on --quantity being required, as the usage
  // marks it by leaving it outside the brackets.
  const std::string& quantityText = args.options.at("--quantity");
  const uint64_t quantity = *unsignedArgument(quantityText);
  // Refused before a session is opened, so nothing has been sent or bought.
  if (quantity == 0) return qorMisuse("gift", "'" + quantityText + "' is not a number of copies (from 1) (--quantity)");
  std::string message = args.options.count("--message") ? args.options.at("--message") : std::string();
  CatalogueCall call("gift");
  if (!call.open(args)) return 1;
  Teleport::purchasePublicationGiftWithID(call.session(), id, quantity, message, ~uint64_t{0}, call.success(),
                                          call.failure());
  return call.finish(true);
}

int review(const QorArguments& args) {
  const uint64_t id = *unsignedArgument(args[0]);
  const std::string& ratingText = args.options.at("--rating");
  const uint64_t rating = *unsignedArgument(ratingText);
  // The value is unsigned, so only the upper end needs a test; 0 is a valid rating.
  if (rating > 5) return qorMisuse("review", "'" + ratingText + "' is not a rating (0 to 5) (--rating)");
  // An empty text would wipe the review written before.
  if (args[1].find_first_not_of(" \t\r\n") == std::string::npos) return qorMisuse("review", "the review's text is empty");
  CatalogueCall call("review");
  if (!call.open(args)) return 1;
  Teleport::writeReviewWithComment(call.session(), args[1], id, rating, false, false, call.success(), call.failure());
  return call.finish();
}

// These objects exist for what their constructors do. The last two strings list the options that
// take a value and then the plain flags, so an option the code reads must also stand in the right
// list.
QorCommandRegistration profileRegistration({"profile", "[--session ID] WORKS_ID [--fields a,b]",
                                            "Print a works profile (only the fields listed) and what the app reads from it",
                                            profile, "--session --fields", ""});
QorCommandRegistration libraryRegistration({"library", "[--session ID]", "Print the signed-in user's purchased works",
                                            library, "--session", ""});
QorCommandRegistration searchRegistration({"search", "[--session ID] [--mine] WORD",
                                           "Search the store (or, with --mine, the user's works)", search, "--session",
                                           "--mine"});
QorCommandRegistration buyRegistration({"buy", "[--session ID] [--secretly] WORKS_ID",
                                        "Buy a works with credits; prints the reply and the notifications posted", buy,
                                        "--session", "--secretly"});
QorCommandRegistration giftRegistration({"gift", "[--session ID] WORKS_ID --quantity N [--message TEXT]",
                                         "Buy copies of a works as a gift with credits", gift,
                                         "--session --quantity --message", ""});
QorCommandRegistration reviewRegistration({"review", "[--session ID] WORKS_ID --rating N TEXT",
                                           "Write a review of a works", review, "--session --rating", ""});

}  // namespace
}  // namespace catalogue_commands
