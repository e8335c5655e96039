/*
 * Answers version checks and package downloads from zips kept in memory, and can stop a download
 * partway for tests. loadVersions zips folders and passes them to offer; serve then reads what
 * offer stored. One mutex guards the shared state, and a download copies what it needs under it
 * and sends without it. Held downloads wait in waitOutHold on holdChanged_, which also wakes
 * whoever waits for the held count.
 */
#include "tools/publisher/TemplateRoutes.h"

#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>

#include "net/shared/HVKDigest.h"
#include "platform/foundation/Data.h"
#include "platform/net/NSJSONSerialization.h"
#include "tools/loopback/LoopbackHTTPServer.h"
#include "tools/publisher/PublisherReplies.h"
#include "tools/publisher/StoredZip.h"

namespace fs = std::filesystem;
using publisher::reply;

std::string TemplateRoutes::zipDirectory(const std::string& directory) {
  std::vector<std::string> paths;
  std::error_code error;
  // With the error_code forms a folder that can't be opened, or a failing step, ends the walk
  // instead of throwing; a missing folder gives an empty zip.
  for (auto it = fs::recursive_directory_iterator(directory, error); it != fs::recursive_directory_iterator();
       it.increment(error)) {
    if (it->is_regular_file()) paths.push_back(fs::path(it->path()).lexically_relative(directory).string());
  }
  // Directory order is unspecified; sorting gives the same files the same zip, and so the same
  // sha256.
  std::sort(paths.begin(), paths.end());
  std::vector<std::pair<std::string, std::string>> entries;
  for (const auto& path : paths) {
    bool ok = false;
    Data contents = Data::contentsOfFile(directory + "/" + path, &ok);
    entries.emplace_back(path, std::string(contents.view()));
  }
  return storedZip(entries);
}

TemplateRoutes::TemplateRoutes(std::string baseURL) : baseURL_(std::move(baseURL)) {}

void TemplateRoutes::loadVersions(const std::string& directory) {
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(directory, error)) {
    if (!entry.is_directory()) continue;
    offer(entry.path().filename().string(), zipDirectory(entry.path().string()));
  }
}

void TemplateRoutes::offer(const std::string& version, std::string zip) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Offering a version again swaps the pointer, so a download under way keeps the old bytes
  // through its own shared_ptr.
  packages_[version] = std::make_shared<const std::string>(std::move(zip));
  // Names compare as text, not as numbers: "1.9" ranks above "1.10". A lower version is stored and
  // can be downloaded while the offered one stays.
  if (offered_.empty() || version > offered_) offered_ = version;
}

void TemplateRoutes::scriptCheckReply(std::string body) {
  std::lock_guard<std::mutex> lock(mutex_);
  scriptedReply_ = std::move(body);
}

void TemplateRoutes::holdDownloads(uint64_t afterBytes) {
  std::lock_guard<std::mutex> lock(mutex_);
  holdAfter_ = afterBytes;
}

void TemplateRoutes::releaseDownloads() {
  std::lock_guard<std::mutex> lock(mutex_);
  holdAfter_.reset();
  holdChanged_.notify_all();
}

int TemplateRoutes::heldDownloads() {
  std::lock_guard<std::mutex> lock(mutex_);
  return held_;
}

// The mutex is released during the wait, so downloads can raise held_. False means the cap passed
// first.
bool TemplateRoutes::waitForHeldDownloads(int count, double capSeconds) {
  std::unique_lock<std::mutex> lock(mutex_);
  return holdChanged_.wait_for(lock, std::chrono::duration<double>(capSeconds), [&] { return held_ >= count; });
}

void TemplateRoutes::setDownloadReport(std::function<void(const std::string&)> report) {
  std::lock_guard<std::mutex> lock(mutex_);
  report_ = std::move(report);
}

void TemplateRoutes::stop() {
  std::lock_guard<std::mutex> lock(mutex_);
  stopping_ = true;
  holdChanged_.notify_all();
}

bool TemplateRoutes::serve(const httplib::Request& request, httplib::Response& response) {
  if (request.path == kCheckPath) {
    if (request.method != "POST") {
      reply(response, 405, Value::dictionary({{"message", "POST only"}}));
      return true;
    }
    // Held until the reply is built, so two checks at once can't both take the scripted reply, and
    // the version matches its package.
    std::lock_guard<std::mutex> lock(mutex_);
    if (scriptedReply_) {
      response.set_content(*scriptedReply_, "application/json");
      scriptedReply_.reset();
      return true;
    }
    auto body = NSJSONSerialization::JSONObjectWithData(Data(std::string_view(request.body)));
    const Value* version = body && body->isDictionary() ? body->find("version") : nullptr;
    // A body that isn't a dictionary, or has no text "version", counts as an empty version and so
    // as outdated once a package is offered.
    std::string current = version && version->isString() ? version->string() : "";
    // Before the first offer this finds nothing, and the reply is "latest".
    auto package = packages_.find(offered_);
    if (package == packages_.end() || current == offered_) {
      reply(response, 200, Value::dictionary({{"status", "latest"}}));
      return true;
    }
    reply(response, 200,
          Value::dictionary({{"status", "outdated"},
                             {"cdn_url", baseURL_ + kPackagePrefix + offered_ + ".zip"},
                             {"version", offered_},
                             {"sha256", hvk_sha256(*package->second)}}));
    return true;
  }
  if (request.path.rfind(kPackagePrefix, 0) != 0) return false;
  std::string name = request.path.substr(std::string(kPackagePrefix).size());
  // Asks for at least one character before the suffix: "a.zip" passes, ".zip" does not.
  if (name.size() < 5 || name.compare(name.size() - 4, 4, ".zip") != 0) return false;
  std::shared_ptr<const std::string> package;
  std::optional<uint64_t> hold;
  std::function<void(const std::string&)> report;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = packages_.find(name.substr(0, name.size() - 4));
    if (found != packages_.end()) package = found->second;
    // Once the server is stopping, new downloads run through without a hold.
    if (!stopping_) hold = holdAfter_;
    report = report_;
  }
  // Called without the mutex, which isn't recursive, so the report may call back into this object.
  if (report) {
    report("GET " + request.path + " -> " + (package ? "200" : "404") +
           (package && hold && *hold < package->size() ? ", held after " + std::to_string(*hold) + " bytes" : ""));
  }
  if (!package) {
    reply(response, 404, Value::dictionary({{"message", "no such package"}}));
    return true;
  }
  // A hold at or past the package's end would hold nothing, so the package goes out whole.
  if (!hold || *hold >= package->size()) {
    response.set_content(*package, "application/zip");
    return true;
  }
  // The library calls this provider after serve has returned, so the package is captured by value
  // to keep its bytes alive, and this object must outlive the download.
  response.set_content_provider(
      package->size(), "application/zip",
      [this, package, hold = *hold, local = request.local_port, remote = request.remote_port](
          size_t offset, size_t length, httplib::DataSink& sink) {
        // Cut so that a chunk never crosses the hold point: with a hold of 1000, the bytes before
        // 1000 go out at once and the call at offset 1000 waits. A hold of 0 waits before the
        // first byte.
        if (offset < hold) {
          length = std::min<size_t>(length, hold - offset);
        } else if (!waitOutHold(local, remote)) {
          // Returning false makes the library drop the transfer unfinished.
          return false;
        }
        return sink.write(package->data() + offset, length);
      });
  return true;
}

bool TemplateRoutes::waitOutHold(int localPort, int remotePort) {
  // The server library tells a waiting handler nothing of its client, so the
  // connection is looked at now and then.
  constexpr auto kLook = std::chrono::milliseconds(50);
  std::unique_lock<std::mutex> lock(mutex_);
  // Counted before the first wait and announced at once, so waitForHeldDownloads sees this
  // download.
  ++held_;
  holdChanged_.notify_all();
  bool go = false;
  // Stopping is tested before release, so a download that finds both gives up.
  while (!stopping_) {
    if (!holdAfter_) {
      go = true;
      break;
    }
    holdChanged_.wait_for(lock, kLook);
    // The connection is looked at without the mutex, so other requests aren't kept waiting; the
    // loop then tests both flags afresh, since they may have changed meanwhile.
    lock.unlock();
    const bool gone = loopbackClientHasGone(localPort, remotePort);
    lock.lock();
    if (gone) break;
  }
  --held_;
  return go;
}
