/*
 * Runs the publisher server in this process until SIGINT or SIGTERM. The options are first turned
 * into plain values, the signals are blocked and the descriptor limit is raised; only then does
 * the server start, since its threads inherit the signal mask. The faults, twists, holds and
 * request log are then installed on the running server, and its address and accounts are printed.
 * After that the main thread only waits, while reports come through callbacks that write to
 * standard output or the log file. Leaving serve destroys the server and then closes the log.
 */
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <sys/resource.h>

#include "foundation/ZKISO8601DateFormatting.h"
#include "foundation/ZKStringUtilities.h"
#include "platform/foundation/DateCalendar.h"
#include "tools/publisher/CatalogueRoutes.h"
#include "tools/publisher/DownloadRoutes.h"
#include "tools/publisher/PublisherServer.h"
#include "tools/publisher/ServerFaults.h"
#include "tools/publisher/StatsCollectorRoutes.h"
#include "tools/publisher/TemplateRoutes.h"
#include "tools/qor/Command.h"

namespace serve_command {
namespace {

// serve needs the command for its usage error and the command needs serve's address; this
// declaration lets them name each other.
const QorCommand& serveCommand();

// The calendar of --date: its start, then as far on as real time ran since.
double serverCalendarStart = 0;
// A steady clock, so that setting the machine's clock while the server runs does not make its
// calendar jump.
std::chrono::steady_clock::time_point serverClockStart;
// A plain function with its state in the two variables above, as it is handed to
// date_calendar::set by name. With a start of 2016-05-01T12:00:00+0000, which is 1462104000, a
// call 90 seconds later gives 1462104090.
double serverCalendar() {
  return serverCalendarStart + std::chrono::duration<double>(std::chrono::steady_clock::now() - serverClockStart).count();
}

// Serves the publisher API on 127.0.0.1 until interrupted. The accounts are
// listed without their passwords, and no token is ever printed.
int serve(const QorArguments& args) {
  if (!args.empty()) return qorUsageError(serveCommand());
  PublisherServerOptions options;
  if (auto port = args.options.find("--port"); port != args.options.end()) {
    char* end = nullptr;
    long value = std::strtol(port->second.c_str(), &end, 10);
    // An empty text needs its own test: strtol returns 0 for it and leaves end on the terminator,
    // just as for a good number. "80x" stops on 'x', and a number too large for long comes back as
    // the largest long, which the upper bound refuses.
    if (port->second.empty() || *end != '\0' || value < 0 || value > 65535)
      return qorFailure("serve", "the port must be a number from 0 to 65535");
    options.port = static_cast<int>(value);
  }
  if (auto data = args.options.find("--data"); data != args.options.end()) options.dataDirectory = data->second;
  if (auto date = args.options.find("--date"); date != args.options.end()) {
    const std::optional<Date> start = zk_dateByParsingISO8601Representation(date->second);
    if (!start) return qorFailure("serve", "--date takes a time as 2016-05-01T12:00:00+0000, not '" + date->second + "'");
    // Both variables are filled before the calendar is installed, because serverCalendar reads
    // them from its first call on. All this comes before the server starts, so no stamp of its own
    // carries the real date.
    serverCalendarStart = start->timeIntervalSince1970();
    serverClockStart = std::chrono::steady_clock::now();
    date_calendar::set(serverCalendar);
  }
  options.https = args.hasFlag("--https");
  // A byte count option: absent, given, or false when it is no count.
  auto byteCount = [&args](const char* name, std::optional<uint64_t>& count) {
    auto given = args.options.find(name);
    // An absent option is a success that leaves count empty. The result therefore tells only
    // whether the text was valid, and callers look at the optional to learn whether the option was
    // given. The library size and the upload numbers are read through here as well.
    if (given == args.options.end()) return true;
    uint64_t bytes = 0;
    if (!zk_scanUnsignedIntegerValue(given->second, &bytes)) return false;
    count = bytes;
    return true;
  };
  std::optional<uint64_t> holdAfter;
  if (!byteCount("--hold-package-after", holdAfter)) return qorFailure("serve", "--hold-package-after takes a byte count");
  std::optional<double> holdSeconds;
  if (auto given = args.options.find("--hold-seconds"); given != args.options.end()) {
    double seconds = 0;
    // --hold-seconds means nothing without a byte count to hold after, so it is refused alone.
    // Written as !(seconds > 0), the test turns down NaN along with zero and negative numbers.
    if (!holdAfter || !zk_scanCGFloatValue(given->second, &seconds) || !(seconds > 0) || seconds > 3600)
      return qorFailure("serve", "--hold-seconds takes 0 < S <= 3600 seconds, with --hold-package-after");
    holdSeconds = seconds;
  }
  std::optional<uint64_t> librarySize;
  if (!byteCount("--library-size", librarySize) || (librarySize && *librarySize > 100000))
    return qorFailure("serve", "--library-size takes a number of works up to 100000");
  if (librarySize) options.librarySize = static_cast<size_t>(*librarySize);
  std::optional<uint64_t> holdTemplatesAfter;
  if (!byteCount("--hold-templates-after", holdTemplatesAfter))
    return qorFailure("serve", "--hold-templates-after takes a byte count");

  // Attachment uploads are numbered from 1 as they arrive.
  PublisherServer::UploadSwitches uploads;
  // Each option name is paired with the field it fills, so one loop reads both numbers. Zero is
  // refused because a zero in these fields is what the code below takes as no such upload.
  for (auto [name, number] : {std::pair{"--fail-upload", &uploads.failing}, std::pair{"--upload-without-id", &uploads.withoutID}}) {
    std::optional<uint64_t> given;
    if (!byteCount(name, given) || (given && *given == 0))
      return qorFailure("serve", std::string(name) + " takes an upload's number, from 1");
    if (given) *number = *given;
  }
  uploads.reordered = args.hasFlag("--reorder-uploads");

  // The faults are read before the server starts, so a mistyped one ends the command with nothing
  // served. They are handed over once it runs. Every --fail comes before every --hold in the list,
  // whatever their order on the command line.
  std::vector<ServerFault> faults;
  for (const char* option : {"--fail", "--hold"}) {
    auto given = args.optionLists.find(option);
    if (given == args.optionLists.end()) continue;
    for (const std::string& text : given->second) {
      std::string error;
      auto fault = std::string(option) == "--fail" ? ServerFault::failureFromText(text, &error)
                                                   : ServerFault::holdFromText(text, &error);
      if (!fault) return qorFailure("serve", std::string(option) + ": " + error);
      faults.push_back(std::move(*fault));
    }
  }

  // Declared before server, so it is destroyed after it: the request report below keeps the bare
  // FILE pointer and must not outlive the open file. The deleter is not called while the pointer
  // is null, as it is without --request-log.
  std::unique_ptr<FILE, int (*)(FILE*)> requestLog(nullptr, std::fclose);
  if (auto path = args.options.find("--request-log"); path != args.options.end()) {
    if (path->second.empty()) return qorEmptyPath("serve");
    // Opened for appending, so lines from earlier runs stay in the file.
    requestLog.reset(std::fopen(path->second.c_str(), "a"));
    if (!requestLog) return qorWriteFailure("serve", path->second, errno);
  }

  // The server's threads inherit the mask, so the signals reach only sigwait below.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  // Has to come before PublisherServer::start, as threads made earlier would not have this mask.
  // An interrupt that arrives while the server is still starting stays pending, and sigwait takes
  // it later.
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);

  std::string error;
  // Each connection holds a descriptor, waiting for its header or not: as many as the system lets this process have.
  if (rlimit files{}; ::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
    // A process may raise its soft limit up to the hard one without privileges: with 1024 and
    // 4096, it goes to 4096. If the system refuses, the former limit stays and the server starts
    // all the same.
    files.rlim_cur = files.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &files);
  }
  auto server = PublisherServer::start(options, &error);
  if (!server) return qorFailure("serve", error);
  std::printf("Serving the publisher API at %s\n", server->baseURL().c_str());
  if (options.https) std::printf("Certificate authority: %s\n", server->certificateAuthorityPath().c_str());
  // Scripts read the server's address as every address this output shows: the collector's is told by its path only.
  std::printf("Statistics collector: %s under that address (for QOR_STATS_URL)\n", StatsCollectorRoutes::kPath);
  // The sample reader's cart, so that the cart screen has lines to show.
  server->withCatalogue([](CatalogueRoutes& catalogue) {
    catalogue.fillSampleCart(1001);
    return 0;
  });
  // The live controls of `qor app`'s server lines: their key stays in a file only this user reads.
  std::string controlError;
  const std::string controlKey = randomToken();
  // The server gets the key only once the file holding it is written, so it never waits for a key
  // that nobody could read. Without the file it still serves, and the reason is printed. The file
  // goes by the server's port, which is also how it is found for removal at the end.
  if (writeServerControlKey(server->port(), controlKey, &controlError)) server->setControlKey(controlKey);
  else std::printf("No live faults: %s\n", controlError.c_str());
  server->setUploadSwitches(uploads);
  if (uploads.failing) std::printf("Upload %llu fails.\n", static_cast<unsigned long long>(uploads.failing));
  if (uploads.withoutID)
    std::printf("Upload %llu is answered without an id.\n", static_cast<unsigned long long>(uploads.withoutID));
  if (uploads.reordered) std::printf("Odd-numbered uploads are answered after the next one.\n");
  for (ServerFault& fault : faults) {
    // Described before the move, which may leave the fault with nothing to describe.
    std::printf("Fault: %s\n", fault.description().c_str());
    server->addFault(std::move(fault));
  }
  // The route acts (a purchase charges), then the connection closes before
  // its answer is whole: an answer lost on the way back, once.
  if (auto given = args.optionLists.find("--lose-answer"); given != args.optionLists.end()) {
    for (const std::string& text : given->second) {
      // The first space parts method from path, and neither may be empty: "POST orders" gives POST
      // and orders, while " orders" and "POST " are refused.
      const size_t space = text.find(' ');
      if (space == std::string::npos || space == 0 || space + 1 == text.size())
        return qorFailure("serve", "--lose-answer takes \"METHOD PATH\"");
      PublisherServer::ScriptedReply lost;
      lost.method = text.substr(0, space);
      // The path goes through the same requestPath that the printed twist lines use.
      lost.path = ServerFault::requestPath(text.substr(space + 1));
      lost.body = "{}";
      lost.drop = true;
      lost.afterRoute = true;
      std::printf("Lost answer: %s %s\n", lost.method.c_str(), lost.path.c_str());
      server->scriptReply(lost);
    }
  }
  using Twist = PublisherServer::ReplyTwist;
  // Each option can be given several times, and each of its paths becomes a twist of its own.
  for (const auto& [option, twist] : {std::pair{"--reorder", Twist::Reorder}, std::pair{"--drop-count", Twist::DropCount},
                                      std::pair{"--garble-count", Twist::GarbleCount}}) {
    auto given = args.optionLists.find(option);
    if (given == args.optionLists.end()) continue;
    for (const std::string& path : given->second) {
      std::printf("Twist: %s %s\n", option, ServerFault::requestPath(path).c_str());
      server->addReplyTwist(twist, path);
    }
  }
  std::printf("Accounts:\n");
  for (const auto& account : server->accounts())
    std::printf("  %llu %s (type %d, %s)\n", static_cast<unsigned long long>(account.id), account.name.c_str(),
                account.type, account.signIn.c_str());
  std::printf("The fixture's passwords are listed in tools/publisher/make_fixture.py.\n");
  if (holdAfter) {
    // A fault for trying cancelled and resumed downloads: each package stalls once.
    if (holdSeconds)
      std::printf("Holding the first GET of each package after %llu bytes for %g seconds.\n",
                  static_cast<unsigned long long>(*holdAfter), *holdSeconds);
    else
      std::printf("Holding the first GET of each package after %llu bytes until its client goes away.\n",
                  static_cast<unsigned long long>(*holdAfter));
    // An empty holdSeconds means that the hold lasts until the client leaves. Each report is
    // flushed at once, because standard output is held back in blocks when it goes to a pipe or a
    // file and the line would otherwise show up long after the event.
    server->downloads().holdEachPackageOnce(
        *holdAfter,
        [](const std::string& line) {
          std::printf("package: %s\n", line.c_str());
          std::fflush(stdout);
        },
        holdSeconds);
  }
  if (holdTemplatesAfter) {
    // A fault for trying checks during a long template download.
    std::printf("Holding template package downloads after %llu bytes until their client goes away.\n",
                static_cast<unsigned long long>(*holdTemplatesAfter));
    server->templates().holdDownloads(*holdTemplatesAfter);
    // Flushed line by line, as the package reports are.
    server->templates().setDownloadReport([](const std::string& line) {
      std::printf("templates: %s\n", line.c_str());
      std::fflush(stdout);
    });
  }
  if (requestLog) {
    // What the server was asked, as its log keeps it: secrets redacted, a
    // bearer shown by its user and serial only.
    server->setRequestReport([file = requestLog.get()](const PublisherServer::LoggedRequest& request) {
      std::fprintf(file, "%s %s %d", request.method.c_str(), request.target.c_str(), request.status);
      if (request.tokenSerial)
        std::fprintf(file, " user %llu token #%llu", static_cast<unsigned long long>(request.userID),
                     static_cast<unsigned long long>(request.tokenSerial));
      // Uploads count from 1, so a zero here marks a request that is no upload.
      if (request.upload)
        std::fprintf(file, " upload %llu in flight %llu peak %llu", static_cast<unsigned long long>(request.upload),
                     static_cast<unsigned long long>(request.uploadsInFlight),
                     static_cast<unsigned long long>(request.uploadPeak));
      if (!request.uploadAnswer.empty()) std::fprintf(file, " %s", request.uploadAnswer.c_str());
      if (!request.statistics.empty()) std::fprintf(file, " %s", request.statistics.c_str());
      if (!request.body.empty()) std::fprintf(file, " body %s", requestLogBody(request).c_str());
      std::fprintf(file, "\n");
      // Flushed after every request, so the log can be followed while the server runs and keeps
      // its lines if the process is killed.
      std::fflush(file);
    });
  }
  // Nothing more may be printed for a long time, so the address and the rest are pushed out now; a
  // script reading through a pipe would otherwise wait for them.
  std::fflush(stdout);

  int received = 0;
  // Sleeps until one of the two blocked signals arrives and takes it without a handler, so the
  // lines below run as ordinary code and the destructors follow. Which signal it was makes no
  // difference.
  sigwait(&signals, &received);
  // Done while the server still exists, since the file is found by its port.
  removeServerControlKey(server->port());
  std::printf("Stopped.\n");
  return 0;
}

// Built on the first call and kept for the life of the process, so the reference stays good for
// the registration and for usage errors. After serve come the names of the options that take a
// value, then those of the plain flags. A new option belongs in one of these two strings as well
// as in the usage text.
const QorCommand& serveCommand() {
  static const QorCommand command{
      "serve",
      "[--port P] [--data DIR] [--https] [--date 2016-05-01T12:00:00+0000] [--hold-package-after BYTES [--hold-seconds S]] [--hold-templates-after BYTES] "
      "[--request-log FILE] [--library-size N] [--fail \"METHOD PATH=STATUS[ JSON][ xN]\"]… "
      "[--hold \"METHOD PATH[=S]\"]… [--reorder PATH]… [--drop-count PATH]… [--garble-count PATH]… [--fail-upload N] "
      "[--upload-without-id N] [--reorder-uploads] [--lose-answer \"METHOD PATH\"]…",
      "serve the publisher API on 127.0.0.1 until interrupted (--date: the server's calendar starts there, for what it stamps; --hold-package-after: the first GET of each download "
      "package stalls after BYTES until its client leaves, or for S seconds; --hold-templates-after: every template "
      "package download stalls after BYTES until its client leaves; --request-log: a line per request answered is "
      "added to FILE with its body as JSON, secrets redacted; --library-size: the reader owns N works, made up beyond "
      "the fixture's; --fail: requests whose method (\"*\" any) and path prefix (under /api/v2/ unless it starts "
      "with \"/\") match answer STATUS and the JSON, the first N of them or all; --hold: they wait S seconds, or "
      "until their client leaves, then go on; `qor app`'s server lines change both live; --reorder: JSON array replies "
      "under PATH come reversed; --drop-count: without \"X-Count\"; --garble-count: with an \"X-Count\" that is no number; "
      "attachment uploads, numbered from 1 as they arrive and logged with how many were in flight and the peak: "
      "--fail-upload: upload N answers 500; --upload-without-id: upload N is answered without its \"id\"; "
      "--reorder-uploads: each odd-numbered upload is answered after the next one, or 3 s late; --lose-answer: the first "
      "request of that method and path is served, then its connection closes before the answer is whole; the usage-statistics "
      "collector answers under /stats, which QOR_STATS_URL names, and logs each batch it takes; credit/deposit "
      "credits only receipts signed with QOR_STORE_RECEIPT_KEY, the key of the app's store, whose default both share)",
      serve,
      "--port --data --date --hold-package-after --hold-seconds --hold-templates-after --request-log --library-size --fail "
      "--hold --reorder --drop-count --garble-count --fail-upload --upload-without-id --lose-answer",
      "--https --reorder-uploads"};
  return command;
}

// Runs at program start. Calling the function here builds the command first, whatever the order of
// the definitions.
QorCommandRegistration registration(serveCommand());

}  // namespace
}  // namespace serve_command
