/*
 * Publishes works' manifests and package bytes, linked by signed addresses that expire.
 * serveManifest writes addresses into its reply for the packages a reader may have; servePackage
 * checks the address and nothing else about the reader, so access is decided when the manifest is
 * handed out. Content sits in works_ under mutex_, beside the switches that cut or hold transfers
 * or announce another length. servePackage gathers what it needs under the lock and sends without
 * it, and a held transfer waits in waitOutHold.
 */
#include "tools/publisher/DownloadRoutes.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <chrono>

#include "net/shared/HVKDigest.h"
#include "platform/foundation/Data.h"
#include "platform/foundation/SecureRandom.h"
#include "tools/loopback/LoopbackByteRanges.h"
#include "tools/loopback/LoopbackHTTPServer.h"
#include "tools/publisher/PublisherReplies.h"

using publisher::decimalID;
using publisher::fail;
using publisher::reply;

namespace {

// Addresses stay good for a day: long enough for any resumed transfer of a test or a demo.
constexpr int64_t kAddressLifetimeSeconds = 24 * 3600;

// Aborts when no random bytes can be had, since a predictable key would let anybody sign
// addresses. The key is the 64 hex characters, not the 32 raw bytes.
std::string newSecret() {
  uint8_t bytes[32];
  if (!secureRandomBytes(bytes, sizeof bytes)) std::abort();
  return Data(bytes, sizeof bytes).hexString();
}

int64_t nowSeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// Reads the raw target without percent-decoding, and the first match wins:
// "/p?expires=5&signature=ab" gives "5" for expires. A missing parameter and an empty one both
// come back empty.
std::string queryValue(const std::string& target, const std::string& name) {
  size_t query = target.find('?');
  if (query == std::string::npos) return {};
  std::string needle = name + "=";
  size_t at = query + 1;
  while (at < target.size()) {
    size_t end = target.find('&', at);
    if (end == std::string::npos) end = target.size();
    if (target.compare(at, needle.size(), needle) == 0) return target.substr(at + needle.size(), end - at - needle.size());
    at = end + 1;
  }
  return {};
}

}  // namespace

// Each instance makes its own key, so addresses signed by an earlier one are refused after a
// restart.
DownloadRoutes::DownloadRoutes(std::string baseURL) : baseURL_(std::move(baseURL)), secret_(newSecret()) {}

// Reads the manifest, then one file per listed package, named by its id, and stores them as works
// 1. An unreadable package fails the load before setWorksContent, so the stored content stays as
// it was.
bool DownloadRoutes::loadSampleBook(const std::string& bookDirectory, std::string* error) {
  bool ok = false;
  Data manifestBytes = Data::contentsOfFile(bookDirectory + "/manifest", &ok);
  auto manifest = ok ? NSJSONSerialization::JSONObjectWithData(manifestBytes) : std::nullopt;
  if (!manifest || !manifest->isDictionary()) {
    if (error) *error = "cannot read the sample book's manifest in " + bookDirectory;
    return false;
  }
  WorksContent content{*manifest, {}, std::nullopt};
  for (const Value& package : (*manifest)["packages"].arrayIf() ? (*manifest)["packages"].arrayItems() : Value::Array()) {
    uint64_t id = package["id"].asUInt64();
    Data bytes = Data::contentsOfFile(bookDirectory + "/" + std::to_string(id), &ok);
    if (!ok) {
      if (error) *error = "cannot read the sample book's package " + std::to_string(id);
      return false;
    }
    content.packages[id] = std::string(bytes.view());
  }
  // The optional archive lies beside the book's directory, not in it: "samples/book" leads to
  // "samples/composite.zip".
  size_t slash = bookDirectory.find_last_of('/');
  std::string parent = slash == std::string::npos ? "." : bookDirectory.substr(0, slash);
  Data composite = Data::contentsOfFile(parent + "/composite.zip", &ok);
  if (ok) content.composite = std::string(composite.view());
  setWorksContent(1, std::move(content));
  return true;
}

void DownloadRoutes::setWorksContent(uint64_t worksID, WorksContent content) {
  Stored stored;
  stored.manifest = std::move(content.manifest);
  // Shared ownership lets servePackage keep the bytes after it drops the lock, even if this works
  // is replaced meanwhile. Hashing and moving happen before the lock is taken, so they hold up no
  // request.
  for (auto& [id, bytes] : content.packages) stored.packages[id] = std::make_shared<const std::string>(std::move(bytes));
  if (content.composite) {
    stored.compositeEtag = "composite-" + hvk_sha256(*content.composite).substr(0, 16);
    stored.composite = std::make_shared<const std::string>(std::move(*content.composite));
  }
  std::lock_guard lock(mutex_);
  works_[worksID] = std::move(stored);
}

bool DownloadRoutes::servesWorks(uint64_t worksID) const {
  std::lock_guard lock(mutex_);
  return works_.count(worksID) != 0;
}

// No value means unknown works; an empty array means works without packages.
std::optional<Value> DownloadRoutes::packageEtags(uint64_t worksID) const {
  std::lock_guard lock(mutex_);
  auto found = works_.find(worksID);
  if (found == works_.end()) return std::nullopt;
  Value etags = Value::Array();
  const Value& packages = found->second.manifest["packages"];
  for (const Value& package : packages.arrayIf() ? packages.arrayItems() : Value::Array()) etags.append(package["etag"]);
  return etags;
}

// The count goes down with GETs that find their bytes; a HEAD or a 404 leaves it alone.
void DownloadRoutes::dropTransfers(uint64_t afterBytes, int count) {
  std::lock_guard lock(mutex_);
  dropAfter_ = afterBytes;
  dropCount_ = count;
}

void DownloadRoutes::holdTransfers(uint64_t afterBytes) {
  std::lock_guard lock(mutex_);
  holdAfter_ = afterBytes;
}

// Clearing holdAfter_ is what lets the waiters go; the notification only wakes them sooner. Holds
// set by holdEachPackageOnce are not ended by it.
void DownloadRoutes::releaseTransfers() {
  std::lock_guard lock(mutex_);
  holdAfter_.reset();
  released_.notify_all();
}

// Clearing heldPaths_ starts a new round in which a path can be held once more. Without seconds
// such a hold has no time limit: it lasts until the client leaves or stop is called.
void DownloadRoutes::holdEachPackageOnce(uint64_t afterBytes, std::function<void(const std::string&)> report,
                                         std::optional<double> seconds) {
  std::lock_guard lock(mutex_);
  holdEachOnceAfter_ = afterBytes;
  holdEachOnceSeconds_ = seconds;
  heldPaths_.clear();
  report_ = std::move(report);
}

// Held transfers are abandoned, not completed: waitOutHold returns false once stopping_ is set.
void DownloadRoutes::stop() {
  std::lock_guard lock(mutex_);
  stopping_ = true;
  released_.notify_all();
}

void DownloadRoutes::setAnnouncedLength(std::optional<uint64_t> length) {
  std::lock_guard lock(mutex_);
  announcedLength_ = length;
}

std::string DownloadRoutes::packagePath(uint64_t worksID, const std::string& package) {
  return std::string(kPathPrefix) + std::to_string(worksID) + "/" + package;
}

// Path and expiry are signed together, so changing either invalidates the address. This must not
// take mutex_, because serveManifest reaches it through packageURL with that lock held.
std::string DownloadRoutes::signature(const std::string& path, const std::string& expires) const {
  std::string message = path + "?expires=" + expires;
  uint8_t digest[EVP_MAX_MD_SIZE];
  unsigned length = 0;
  HMAC(EVP_sha256(), secret_.data(), static_cast<int>(secret_.size()), reinterpret_cast<const uint8_t*>(message.data()),
       message.size(), digest, &length);
  return Data(digest, length).hexString();
}

std::string DownloadRoutes::packageURL(uint64_t worksID, const std::string& package) const {
  std::string path = packagePath(worksID, package);
  std::string expires = std::to_string(nowSeconds() + kAddressLifetimeSeconds);
  return baseURL_ + path + "?expires=" + expires + "&signature=" + signature(path, expires);
}

bool DownloadRoutes::serveManifest(const std::vector<std::string>& segments, const httplib::Request& request,
                                   httplib::Response& response, const Access& access) {
  if (segments.size() != 3 || segments[0] != "works" || segments[2] != "manifest") return false;
  if (request.method != "POST") {
    reply(response, 405, Value::dictionary({{"message", "POST only"}}));
    return true;
  }
  auto body = NSJSONSerialization::JSONObjectWithData(Data(request.body));
  if (!body || (*body)["format"] != Value("json") || !(*body)["version"].isNumber() || (*body)["version"].asInt64() != 3) {
    fail(response, 125, "format \"json\" and version 3 are required");
    return true;
  }
  auto id = decimalID(segments[1]);
  std::lock_guard lock(mutex_);
  // An id that does not parse is treated like an unknown one, so both get the 404.
  auto found = id ? works_.find(*id) : works_.end();
  if (found == works_.end()) {
    reply(response, 404, Value::dictionary({{"message", "no such works"}}));
    return true;
  }
  const Stored& stored = found->second;
  Value manifest = stored.manifest;
  if (!manifest.isDictionary()) {
    reply(response, 200, manifest);
    return true;
  }
  // A reader gets addresses only for what is theirs or free, and is told so,
  // whatever the stored manifest says.
  bool partial = false;
  auto packages = manifest.dictionaryItems().find("packages");
  if (packages != manifest.dictionaryItems().end() && packages->second.isArray())
    for (Value& package : packages->second.arrayItems()) {
      if (!package.isDictionary()) continue;
      const uint64_t packageID = package["id"].asUInt64();
      if (!access.whole && !access.packages.count(packageID)) {
        partial = true;
        continue;
      }
      // A package listed without stored bytes gets no new address, yet does not make the manifest
      // partial.
      if (stored.packages.count(packageID)) package.set("url", packageURL(*id, std::to_string(packageID)));
    }
  manifest.set("has_owned", access.owned);
  // The copy is a gift to this reader alone: its giver and message are nobody else's.
  manifest.dictionaryItems().erase("gift");
  if (access.gift.isDictionary()) manifest.set("gift", access.gift);
  manifest.set("is_partial", partial);
  if (!access.owned) manifest.dictionaryItems().erase("last_purchase_time");
  // The archive holds every package: only for a reader who may fetch them all.
  if (stored.composite && !partial)
    manifest.set("composite", Value::dictionary({{"url", packageURL(*id, "composite")}, {"etag", stored.compositeEtag}}));
  reply(response, 200, manifest);
  return true;
}

bool DownloadRoutes::servePackage(const httplib::Request& request, httplib::Response& response) {
  const std::string& path = request.path;
  if (path.rfind(kPathPrefix, 0) != 0) return false;
  if (request.method != "GET" && request.method != "HEAD") {
    reply(response, 405, Value::dictionary({{"message", "GET or HEAD only"}}));
    return true;
  }
  std::string expires = queryValue(request.target, "expires");
  std::string given = queryValue(request.target, "signature");
  std::string expected = signature(path, expires);
  // Sizes are compared first because CRYPTO_memcmp reads the same number of bytes from both sides.
  // Its running time does not reveal where they differ.
  bool signedRight = !expires.empty() && given.size() == expected.size() &&
                     CRYPTO_memcmp(given.data(), expected.data(), given.size()) == 0;
  // The expiry is parsed only once the signature holds. An address still works in the very second
  // it expires.
  if (!signedRight || std::strtoll(expires.c_str(), nullptr, 10) < nowSeconds()) {
    reply(response, 403, Value::dictionary({{"message", "the address is not signed or has expired"}}));
    return true;
  }
  std::string rest = path.substr(std::string(kPathPrefix).size());
  size_t slash = rest.find('/');
  auto worksID = decimalID(rest.substr(0, slash == std::string::npos ? rest.size() : slash));
  std::string package = slash == std::string::npos ? std::string() : rest.substr(slash + 1);
  std::shared_ptr<const std::string> body;
  std::string etag;
  uint64_t dropAfter = 0;
  std::optional<uint64_t> announced;
  {
    std::lock_guard lock(mutex_);
    auto works = worksID ? works_.find(*worksID) : works_.end();
    if (works != works_.end()) {
      if (package == "composite") {
        body = works->second.composite;
        etag = works->second.compositeEtag;
      } else if (auto id = decimalID(package)) {
        auto found = works->second.packages.find(*id);
        if (found != works->second.packages.end()) {
          body = found->second;
          // The manifest's etag wins, so the header matches what the reader was told there; a hash
          // of the bytes is used when the manifest gives none.
          for (const Value& entry : works->second.manifest["packages"].arrayIf()
                                        ? works->second.manifest["packages"].arrayItems()
                                        : Value::Array())
            if (entry["id"].asUInt64() == *id && entry["etag"].isString()) etag = entry["etag"].string();
          if (etag.empty()) etag = hvk_sha256(*body).substr(0, 16);
        }
      }
    }
    if (body && request.method == "GET" && dropCount_ > 0) {
      dropAfter = dropAfter_;
      --dropCount_;
    }
    announced = announcedLength_;
  }
  if (!body) {
    reply(response, 404, Value::dictionary({{"message", "no such package"}}));
    return true;
  }
  // Only a HEAD gets the announced length; a GET goes on to the stored bytes, so the two can be
  // made to disagree.
  if (announced && request.method == "HEAD") {
    response.status = 200;
    response.set_header("ETag", "\"" + etag + "\"");
    response.set_header("Content-Length", std::to_string(*announced));
    return true;
  }
  serveByteRanges(request, response, body, "\"" + etag + "\"", dropAfter);
  if (request.method != "GET") return true;
  std::optional<uint64_t> hold;
  bool untilReleased = false;
  std::optional<double> holdSeconds;
  std::function<void(const std::string&)> report;
  {
    std::lock_guard lock(mutex_);
    report = report_;
    // Only a reply with bytes left to send after the hold can be held (not a 416, nor a shorter reply).
    if (response.content_provider_ && !stopping_) {
      // A hold from holdTransfers takes precedence and leaves heldPaths_ untouched. In the other
      // branch the insert comes last, so a reply too short to be held does not use up the path's
      // one hold. The path has no query, so a newly signed address counts as the same path.
      if (holdAfter_) {
        hold = holdAfter_;
        untilReleased = true;
      } else if (holdEachOnceAfter_ && *holdEachOnceAfter_ < response.content_length_ && heldPaths_.insert(path).second) {
        hold = holdEachOnceAfter_;
        holdSeconds = holdEachOnceSeconds_;
      }
    }
  }
  // Called with the lock dropped, so the callback can use methods that take mutex_.
  if (report) {
    std::string range = request.get_header_value("Range");
    report("GET " + path + (range.empty() ? "" : " Range: " + range) + " -> " + std::to_string(response.status) +
           (hold && *hold < response.content_length_ ? ", held after " + std::to_string(*hold) + " bytes" : ""));
  }
  if (!hold) return true;
  auto provider = response.content_provider_;
  // Stops the sending exactly at the hold: with a hold at 1000, a call for offset 800 and length
  // 500 is cut to 200 bytes, and a call at 1000 waits first. The lambda captures this, so the
  // object must outlive its transfers.
  response.content_provider_ = [this, provider, hold = *hold, untilReleased, holdSeconds, local = request.local_port,
                                remote = request.remote_port](size_t offset, size_t length, httplib::DataSink& sink) {
    if (offset >= hold) {
      if (!waitOutHold(untilReleased, holdSeconds, local, remote)) return false;
    } else {
      length = std::min<size_t>(length, hold - offset);
    }
    return provider(offset, length, sink);
  };
  return true;
}

// Returns true to go on sending and false to end the transfer. A hold from holdTransfers goes on
// when released or after 10 seconds, a timed one after its seconds; stop overrides both.
bool DownloadRoutes::waitOutHold(bool untilReleased, std::optional<double> seconds, int localPort, int remotePort) {
  // The server library tells a waiting handler nothing of its client, so the
  // connection is looked at now and then.
  constexpr auto kLook = std::chrono::milliseconds(50);
  const auto start = std::chrono::steady_clock::now();
  const auto deadline = start + std::chrono::seconds(10);
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    if (untilReleased && (!holdAfter_ || std::chrono::steady_clock::now() >= deadline)) return true;
    if (seconds && std::chrono::steady_clock::now() - start >= std::chrono::duration<double>(*seconds)) return true;
    released_.wait_for(lock, kLook);
    // The lock is dropped while the connection is checked, so releaseTransfers and other requests
    // need not wait. The loop then tests the state anew, as it may have changed.
    lock.unlock();
    const bool gone = loopbackClientHasGone(localPort, remotePort);
    lock.lock();
    if (gone) return false;
  }
  return false;
}
