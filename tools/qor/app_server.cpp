#include <fcntl.h>
#include <httplib.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "foundation/ZKStringUtilities.h"
#include "platform/foundation/Data.h"
#include "platform/net/NSJSONSerialization.h"
#include "platform/net/NSURL.h"
#include "tools/publisher/ServerFaults.h"
#include "tools/qor/AppServerLines.h"

namespace {

constexpr const char* kServerLineUsage =
    "server fail \"METHOD PATH\" STATUS [JSON] [N] | server hold \"METHOD PATH\" [S] | server clear | server balance USER";

// The faults this app's lines set, taken back when it exits, under their mutex:
// a stop by a signal takes them back from a thread of its own.
std::vector<uint64_t>& faultsSetHere() {
  static std::vector<uint64_t> ids;
  return ids;
}
std::mutex faultsMutex;

// SIGINT and SIGTERM stop the app as before, once the faults its lines set are
// taken back: the handler only wakes a thread, which may talk to the server.
int stopSignalPipe[2] = {-1, -1};

void onStopSignal(int signal) {
  const char number = static_cast<char>(signal);
  (void)!::write(stopSignalPipe[1], &number, 1);
}

void takeFaultsBackOnStopSignals() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (::pipe2(stopSignalPipe, O_CLOEXEC) != 0) return;
    std::thread([] {
      char number = 0;
      while (::read(stopSignalPipe[0], &number, 1) < 0 && errno == EINTR) {
      }
      qorAppServerLinesFinish();
      // Ended by the signal, as without this.
      std::signal(number, SIG_DFL);
      std::raise(number);
    }).detach();
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGINT, SIGTERM}) ::sigaction(signal, &action, nullptr);
  });
}

// Sends one command to the serving process's controls; "" when it took it.
std::string sendServerControl(const Value& command, bool quiet = false) {
  const char* server = std::getenv("QOR_SERVER");
  Ref<NSURL> url = server ? NSURL::URLWithString(server) : nullptr;
  // The key goes only to a plain loopback server, which is where `qor serve` listens.
  if (!url || url->scheme() != "http" || (url->host() != "127.0.0.1" && url->host() != "localhost") || !url->port())
    return "server lines need QOR_SERVER to be a qor serve at http://127.0.0.1:PORT";
  const int port = static_cast<int>(*url->port());
  std::string error;
  const std::optional<std::string> key = readServerControlKey(port, &error);
  if (!key) return error;
  httplib::Client client("127.0.0.1", port);
  client.set_connection_timeout(5);
  client.set_read_timeout(10);
  auto answer = client.Post(kServerControlPath, httplib::Headers{{kServerControlKeyHeader, *key}},
                            NSJSONSerialization::dataWithJSONObject(command).value_or("{}"), "application/json");
  if (!answer) return "the server at port " + std::to_string(port) + " did not answer";
  if (answer->status != 200) return "the server refused: " + std::to_string(answer->status) + " " + answer->body;
  Value reply = NSJSONSerialization::JSONObjectWithData(Data(answer->body)).value_or(Value());
  if (reply.isDictionary() && reply["id"].isNumber()) {
    {
      std::lock_guard lock(faultsMutex);
      faultsSetHere().push_back(reply["id"].asUInt64());
    }
    takeFaultsBackOnStopSignals();
    reply.dictionaryItems().erase("id");
  }
  if (!quiet) std::printf("server: %s\n", NSJSONSerialization::dataWithJSONObject(reply).value_or(answer->body).c_str());
  return "";
}

}  // namespace

void qorAppServerLinesFinish() {
  Value ids = Value::Array();
  {
    std::lock_guard lock(faultsMutex);
    if (faultsSetHere().empty()) return;
    for (uint64_t id : faultsSetHere()) ids.append(Value(static_cast<unsigned long long>(id)));
    faultsSetHere().clear();
  }
  const std::string failure = sendServerControl(Value::dictionary({{"remove", ids}}), true);
  if (!failure.empty()) std::fprintf(stderr, "qor app: the faults it set stay on the server: %s\n", failure.c_str());
}

bool qorAppServerLine(const std::string& verb, const std::vector<std::string>& words, std::string& failure) {
  if (verb != "server") return false;
  const std::string what = words.empty() ? "" : words[0];
  if (what == "clear" && words.size() == 1) {
    failure = sendServerControl(Value::dictionary({{"clear", true}}));
    return true;
  }
  if (what == "balance") {
    if (words.size() != 2 || words[1].empty()) return failure = kServerLineUsage, true;
    // A user by id, or by the name it signs in with.
    uint64_t user = 0;
    const Value who = zk_scanUnsignedIntegerValue(words[1], &user) ? Value(user) : Value(words[1]);
    failure = sendServerControl(Value::dictionary({{"balance", who}}));
    return true;
  }
  ServerFault fault;
  if ((what != "fail" && what != "hold") || words.size() < 2) return failure = kServerLineUsage, true;
  const size_t space = words[1].find(' ');
  if (space == std::string::npos) return failure = kServerLineUsage, true;
  fault.method = words[1].substr(0, space);
  fault.path = ServerFault::requestPath(words[1].substr(space + 1));
  if (what == "hold") {
    fault.hold = true;
    if (words.size() > 3 || (words.size() == 3 && (!zk_scanCGFloatValue(words[2], &fault.seconds) ||
                                                   !(fault.seconds > 0))))
      return failure = kServerLineUsage, true;
    failure = sendServerControl(Value::dictionary({{"hold", fault.json()}}));
    return true;
  }
  uint64_t status = 0, count = 0;
  if (words.size() < 3 || words.size() > 5 || !zk_scanUnsignedIntegerValue(words[2], &status))
    return failure = kServerLineUsage, true;
  fault.status = static_cast<int>(std::min<uint64_t>(status, 1000));
  size_t next = 3;
  // A word that is no count is the reply's JSON.
  if (next < words.size() && !(words.size() == next + 1 && zk_scanUnsignedIntegerValue(words[next], &count)))
    fault.body = words[next++];
  if (next < words.size() && (!zk_scanUnsignedIntegerValue(words[next], &count) || count == 0 || count > 1'000'000))
    return failure = kServerLineUsage, true;
  if (count) fault.count = static_cast<int>(count);
  failure = sendServerControl(Value::dictionary({{"fail", fault.json()}}));
  return true;
}
