#include "tools/publisher/ServerFaults.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "foundation/ZKStringUtilities.h"
#include "platform/foundation/Data.h"
#include "platform/net/NSJSONSerialization.h"

namespace {

constexpr const char* kFaultAPIPrefix = "/api/v2/";
constexpr double kLongestFaultHoldSeconds = 3600;

std::string faultTrimmed(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return std::string(text);
}

// "METHOD PATH" of both forms; false when either is missing or the path holds a blank.
bool splitMethodAndPath(const std::string& text, ServerFault& fault) {
  const std::string whole = faultTrimmed(text);
  const size_t space = whole.find(' ');
  if (space == std::string::npos) return false;
  fault.method = whole.substr(0, space);
  const std::string path = faultTrimmed(std::string_view(whole).substr(space + 1));
  if (path.empty() || path.find(' ') != std::string::npos) return false;
  fault.path = ServerFault::requestPath(path);
  return true;
}

// The private folder of this user's servers' keys: made 0700, and used only
// while it is a real directory of the user's that nobody else can enter.
std::optional<std::string> controlKeyDirectory(std::string* error) {
  const char* temporary = std::getenv("TMPDIR");
  const std::string directory =
      std::string(temporary && *temporary ? temporary : "/tmp") + "/qor-serve-" + std::to_string(::getuid());
  if (::mkdir(directory.c_str(), 0700) != 0 && errno != EEXIST) {
    if (error) *error = "cannot make " + directory;
    return std::nullopt;
  }
  struct stat status {};
  if (::lstat(directory.c_str(), &status) != 0 || !S_ISDIR(status.st_mode) || status.st_uid != ::getuid() ||
      (status.st_mode & 077) != 0) {
    if (error) *error = directory + " is not a private directory of this user";
    return std::nullopt;
  }
  return directory;
}

std::optional<std::string> controlKeyPath(int port, std::string* error) {
  auto directory = controlKeyDirectory(error);
  if (!directory) return std::nullopt;
  return *directory + "/" + std::to_string(port) + ".key";
}

}  // namespace

std::string ServerFault::requestPath(const std::string& path) {
  return !path.empty() && path.front() == '/' ? path : kFaultAPIPrefix + path;
}

bool ServerFault::matches(const std::string& requestMethod, const std::string& path) const {
  return (method == "*" || method == requestMethod) && path.compare(0, this->path.size(), this->path) == 0;
}

std::optional<ServerFault> ServerFault::failureFromText(const std::string& text, std::string* error) {
  auto refuse = [&] {
    if (error) *error = "a failure is \"METHOD PATH=STATUS[ JSON][ xN]\", not \"" + text + "\"";
    return std::nullopt;
  };
  const size_t equals = text.find('=');
  ServerFault fault;
  if (equals == std::string::npos || !splitMethodAndPath(text.substr(0, equals), fault)) return refuse();
  std::string rest = faultTrimmed(std::string_view(text).substr(equals + 1));
  const size_t statusEnd = std::min(rest.find(' '), rest.size());
  uint64_t status = 0;
  if (!zk_scanUnsignedIntegerValue(rest.substr(0, statusEnd), &status) || status < 100 || status > 599) return refuse();
  fault.status = static_cast<int>(status);
  rest = faultTrimmed(std::string_view(rest).substr(statusEnd));
  // A last word "xN" counts the matches answered.
  const size_t lastSpace = rest.rfind(' ');
  const std::string last = lastSpace == std::string::npos ? rest : rest.substr(lastSpace + 1);
  uint64_t count = 0;
  if (last.size() > 1 && last[0] == 'x' && zk_scanUnsignedIntegerValue(last.substr(1), &count)) {
    if (count == 0 || count > 1'000'000) return refuse();
    fault.count = static_cast<int>(count);
    rest = lastSpace == std::string::npos ? "" : faultTrimmed(std::string_view(rest).substr(0, lastSpace));
  }
  if (!rest.empty() && !NSJSONSerialization::JSONObjectWithData(Data(rest))) return refuse();
  fault.body = rest;
  return fault;
}

std::optional<ServerFault> ServerFault::holdFromText(const std::string& text, std::string* error) {
  auto refuse = [&] {
    if (error) *error = "a hold is \"METHOD PATH[=S]\" (0 < S <= 3600), not \"" + text + "\"";
    return std::nullopt;
  };
  const size_t equals = text.find('=');
  ServerFault fault;
  fault.hold = true;
  if (!splitMethodAndPath(text.substr(0, equals), fault)) return refuse();
  if (equals != std::string::npos) {
    if (!zk_scanCGFloatValue(faultTrimmed(std::string_view(text).substr(equals + 1)), &fault.seconds) ||
        !(fault.seconds > 0) || fault.seconds > kLongestFaultHoldSeconds)
      return refuse();
  }
  return fault;
}

Value ServerFault::json() const {
  Value json = Value::dictionary({{"method", method}, {"path", path}});
  if (hold) {
    json.set("seconds", seconds);
  } else {
    json.set("status", status);
    json.set("count", count);
    if (!body.empty()) json.set("body", body);
  }
  return json;
}

std::optional<ServerFault> ServerFault::fromJSON(const Value& json) {
  const std::string* method = json["method"].stringIf();
  const std::string* path = json["path"].stringIf();
  if (!method || method->empty() || !path || path->empty() || path->front() != '/') return std::nullopt;
  ServerFault fault;
  fault.method = *method;
  fault.path = *path;
  if (json["seconds"].isNumber()) {
    fault.hold = true;
    fault.seconds = json["seconds"].asDouble();
    if (!(fault.seconds >= 0) || fault.seconds > kLongestFaultHoldSeconds) return std::nullopt;
    return fault;
  }
  const int64_t status = json["status"].asInt64();
  const int64_t count = json["count"].isNumber() ? json["count"].asInt64() : -1;
  if (status < 100 || status > 599 || count == 0 || count < -1 || count > 1'000'000) return std::nullopt;
  fault.status = static_cast<int>(status);
  fault.count = static_cast<int>(count);
  if (const std::string* body = json["body"].stringIf()) {
    if (!body->empty() && !NSJSONSerialization::JSONObjectWithData(Data(*body))) return std::nullopt;
    fault.body = *body;
  }
  return fault;
}

std::string ServerFault::description() const {
  std::string text = method + " " + path;
  if (hold) {
    if (!(seconds > 0)) return text + " held until its client leaves";
    char held[64];
    std::snprintf(held, sizeof held, " held for %g s", seconds);
    return text + held;
  }
  text += " fails with " + std::to_string(status);
  if (!body.empty()) text += " " + body;
  return text + (count < 0 ? ", every time" : ", " + std::to_string(count) + " times");
}

bool writeServerControlKey(int port, const std::string& key, std::string* error) {
  auto path = controlKeyPath(port, error);
  if (!path) return false;
  const int file = ::open(path->c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (file < 0) {
    if (error) *error = "cannot write " + *path;
    return false;
  }
  const bool written = ::fchmod(file, 0600) == 0 && ::write(file, key.data(), key.size()) == static_cast<ssize_t>(key.size());
  ::close(file);
  if (!written && error) *error = "cannot write " + *path;
  return written;
}

std::optional<std::string> readServerControlKey(int port, std::string* error) {
  auto path = controlKeyPath(port, error);
  if (!path) return std::nullopt;
  const int file = ::open(path->c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (file < 0) {
    if (error) *error = "no qor serve of this user serves port " + std::to_string(port);
    return std::nullopt;
  }
  char buffer[128];
  const ssize_t length = ::read(file, buffer, sizeof buffer);
  ::close(file);
  if (length <= 0) {
    if (error) *error = "cannot read " + *path;
    return std::nullopt;
  }
  return std::string(buffer, static_cast<size_t>(length));
}

void removeServerControlKey(int port) {
  if (auto path = controlKeyPath(port, nullptr)) ::unlink(path->c_str());
}
