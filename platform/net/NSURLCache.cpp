/*
 * Keeps replies to GET requests in two tiers, a memory list and a directory of files, each with
 * its own byte limit. A store has to pass the key, policy and header checks, then goes into each
 * tier whose size limit it meets; a lookup tries memory, then the file. Each tier pairs a list in
 * eviction order with an index of iterators and a running byte total, and the three have to change
 * together. mutex_ guards all of this, and loadDiskIndex and removeLocked expect it to be held
 * already.
 */
#include "platform/net/NSURLCache.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstdio>

#include "platform/dispatch/Clock.h"
#include "platform/foundation/AppHome.h"
#include "platform/foundation/FileIO.h"
#include "platform/foundation/NSFileManager.h"

namespace {

constexpr mode_t kEntryMode = 0600;

std::mutex& sharedMutex() {
  static std::mutex mutex;
  return mutex;
}

Ref<NSURLCache>& sharedSlot() {
  static auto* cache = new Ref<NSURLCache>();  // never destroyed: transfers may end during exit
  return *cache;
}

// The flat 512 gives even an empty body a cost, so the limit also bounds the number of entries: 4
// MB holds at most 8192. Header sizes are not counted.
uint64_t costOf(const NSCachedURLResponse& cached) { return cached.data().size() + 512; }

// Gives the file name for a key. The result has to stay the same from run to run, or loadDiskIndex
// would delete the earlier files as mismatched, and the zero padding to 16 digits is what the name
// length test there relies on.
std::string fnvHex(const std::string& text) {
  uint64_t hash = 1469598103934665603ull;
  for (unsigned char c : text) hash = (hash ^ c) * 1099511628211ull;
  char buffer[17];
  std::snprintf(buffer, sizeof buffer, "%016llx", static_cast<unsigned long long>(hash));
  return buffer;
}

// The file form: a line "qor-url-cache 1", the key, the status, the storage
// time, the header count, "name\tvalue" lines, then the body.
std::string encode(const std::string& key, const NSCachedURLResponse& cached) {
  auto http = std::dynamic_pointer_cast<NSHTTPURLResponse>(cached.response());
  std::string text = "qor-url-cache 1\n" + key + "\n";
  text += std::to_string(http ? http->statusCode() : 0) + "\n";
  char stored[64];
  std::snprintf(stored, sizeof stored, "%.6f\n", cached.storedAt());
  text += stored;
  const NSHTTPHeaderFields empty;
  const NSHTTPHeaderFields& headers = http ? http->allHeaderFields() : empty;
  text += std::to_string(headers.size()) + "\n";
  for (const auto& [name, value] : headers) text += name + "\t" + value + "\n";
  text.append(cached.data().view());
  return text;
}

// Whether the exchange may be kept at all. One that carries a credential
// would put it, or what it unlocked, in a file that outlives the sign-in;
// "no-store" from either side and a reply that sets a cookie say the same.
bool mayStore(const NSURLRequest& request, const NSCachedURLResponse& cached) {
  for (const char* field : NSURLRequestCredentialFields)
    if (request.hasHTTPHeaderField(field)) return false;
  if (NSStringContainsCaseInsensitive(request.valueForHTTPHeaderField("Cache-Control"), "no-store")) return false;
  auto http = std::dynamic_pointer_cast<NSHTTPURLResponse>(cached.response());
  if (!http) return true;
  if (NSStringContainsCaseInsensitive(http->valueForHTTPHeaderField("Cache-Control"), "no-store")) return false;
  return http->valueForHTTPHeaderField("Set-Cookie").empty();
}

// Takes one line off the front of text, without its newline. With no newline left it returns false
// and changes nothing, which is how a header cut short is noticed.
bool readLine(std::string_view& text, std::string& line) {
  size_t end = text.find('\n');
  if (end == std::string_view::npos) return false;
  line = std::string(text.substr(0, end));
  text.remove_prefix(end + 1);
  return true;
}

Ref<NSCachedURLResponse> decode(const std::string& key, const Data& file) {
  std::string_view text = file.view();
  std::string line;
  if (!readLine(text, line) || line != "qor-url-cache 1") return nullptr;
  // Two keys can hash to one file name, so the stored key has to match before the reply is used.
  if (!readLine(text, line) || line != key) return nullptr;
  if (!readLine(text, line)) return nullptr;
  int64_t status = std::strtoll(line.c_str(), nullptr, 10);
  if (!readLine(text, line)) return nullptr;
  double storedAt = std::strtod(line.c_str(), nullptr);
  if (!readLine(text, line)) return nullptr;
  unsigned long count = std::strtoul(line.c_str(), nullptr, 10);
  NSHTTPHeaderFields headers;
  for (unsigned long i = 0; i < count; ++i) {
    if (!readLine(text, line)) return nullptr;
    size_t tab = line.find('\t');
    if (tab == std::string::npos) return nullptr;
    headers[line.substr(0, tab)] = line.substr(tab + 1);
  }
  auto url = NSURL::URLWithString(key.substr(key.find(' ') + 1));
  if (!url) return nullptr;
  auto response = std::make_shared<NSHTTPURLResponse>(url, status, std::move(headers));
  // Whatever the header lines left over is the body, newlines included: with 180 of 300 bytes
  // left, it starts at offset 120.
  return std::make_shared<NSCachedURLResponse>(response, file.subdata(file.size() - text.size(), text.size()),
                                               NSURLCacheStoragePolicy::Allowed, storedAt);
}

}  // namespace

bool NSURLCacheIsCacheableStatusCode(int64_t statusCode) {
  switch (statusCode) {
    case 200: case 203: case 206: case 301: case 304: case 404: case 410: return true;
    default: return false;
  }
}

// diskPath is tested before it is moved from, which holds because members are initialised in
// declaration order and diskCapacity_ comes before diskPath_.
NSURLCache::NSURLCache(uint64_t memoryCapacity, uint64_t diskCapacity, std::string diskPath)
    : memoryCapacity_(memoryCapacity), diskCapacity_(diskPath.empty() ? 0 : diskCapacity), diskPath_(std::move(diskPath)) {}

NSURLCache::~NSURLCache() = default;

Ref<NSURLCache> NSURLCache::sharedURLCache() {
  std::lock_guard<std::mutex> lock(sharedMutex());
  // Also true after setSharedURLCache(nullptr), so the next call then builds a fresh default
  // cache.
  if (!sharedSlot())
    sharedSlot() = std::make_shared<NSURLCache>(4u << 20, 20u << 20, cachesDirectory() + "/NSURLCache");
  return sharedSlot();
}

void NSURLCache::setSharedURLCache(Ref<NSURLCache> cache) {
  std::lock_guard<std::mutex> lock(sharedMutex());
  sharedSlot() = std::move(cache);
}

std::string NSURLCache::keyForRequest(const NSURLRequest& request) {
  if (!request.URL() || request.HTTPMethod() != "GET") return {};
  return "GET " + request.URL()->absoluteString();
}

std::string NSURLCache::fileForKey(const std::string& key) const { return diskPath_ + "/" + fnvHex(key); }

void NSURLCache::loadDiskIndex() {
  if (diskIndexLoaded_ || diskCapacity_ == 0) return;
  // Set before the directory is opened, so a missing directory is not tried again; later stores
  // add their own entries to the index.
  diskIndexLoaded_ = true;
  DIR* directory = opendir(diskPath_.c_str());
  if (!directory) return;
  while (dirent* item = readdir(directory)) {
    std::string name = item->d_name;
    if (name.size() != 16) continue;
    std::string path = diskPath_ + "/" + name;
    bool ok = false;
    Data file = Data::contentsOfFile(path, &ok);
    std::string_view text = file.view();
    std::string line, key;
    if (!ok || !readLine(text, line) || line != "qor-url-cache 1" || !readLine(text, key) || fnvHex(key) != name) {
      std::remove(path.c_str());
      continue;
    }
    ::chmod(path.c_str(), kEntryMode);  // entries written before they were private
    // Files found here go to the back, so they are evicted before entries stored later. Among
    // themselves they stand in readdir's order, which says nothing about age.
    disk_.push_back({key, file.size()});
    diskIndex_[key] = std::prev(disk_.end());
    diskUsage_ += file.size();
  }
  closedir(directory);
}

Ref<NSCachedURLResponse> NSURLCache::cachedResponseForRequest(const NSURLRequest& request) {
  std::string key = keyForRequest(request);
  if (key.empty()) return nullptr;
  std::lock_guard<std::mutex> lock(mutex_);
  auto found = memoryIndex_.find(key);
  if (found != memoryIndex_.end()) {
    // splice moves the node without invalidating iterators, so memoryIndex_ needs no update.
    memory_.splice(memory_.begin(), memory_, found->second);
    return found->second->response;
  }
  loadDiskIndex();
  if (diskIndex_.find(key) == diskIndex_.end()) return nullptr;
  bool ok = false;
  Data file = Data::contentsOfFile(fileForKey(key), &ok);
  auto cached = ok ? decode(key, file) : nullptr;
  if (!cached) removeLocked(key);
  return cached;
}

void NSURLCache::storeCachedResponse(const Ref<NSCachedURLResponse>& cachedResponse, const NSURLRequest& request) {
  std::string key = keyForRequest(request);
  if (key.empty() || !cachedResponse || cachedResponse->storagePolicy() == NSURLCacheStoragePolicy::NotAllowed) return;
  if (!mayStore(request, *cachedResponse)) {
    // Has to run before mutex_ is taken: the call locks it itself, and std::mutex is not
    // recursive.
    removeCachedResponseForRequest(request);
    return;
  }
  // A storage time of zero or less counts as unset; a new object then gets the current time, and
  // the caller's object stays as it was.
  auto cached = cachedResponse->storedAt() > 0
                    ? cachedResponse
                    : std::make_shared<NSCachedURLResponse>(cachedResponse->response(), cachedResponse->data(),
                                                            cachedResponse->storagePolicy(), Clock::currentTime());
  std::lock_guard<std::mutex> lock(mutex_);
  removeLocked(key);
  uint64_t cost = costOf(*cached);
  // With the default 4 MB this admits a cost up to 209715, a body of 209203 bytes. As the new
  // entry at the front is that small, the loop below stops before evicting it.
  if (cost <= memoryCapacity_ / 20) {
    memory_.push_front({key, cached, cost});
    memoryIndex_[key] = memory_.begin();
    memoryUsage_ += cost;
    while (memoryUsage_ > memoryCapacity_) {
      memoryUsage_ -= memory_.back().cost;
      memoryIndex_.erase(memory_.back().key);
      memory_.pop_back();
    }
  }
  if (cached->storagePolicy() != NSURLCacheStoragePolicy::Allowed || diskCapacity_ == 0) return;
  loadDiskIndex();
  std::string text = encode(key, *cached);
  // Measured on the whole encoded file, headers included; the default 20 MB gives a limit of
  // 1048576 bytes.
  if (text.size() > diskCapacity_ / 20) return;
  NSFileManager::defaultManager()->createDirectoryAtPath(diskPath_, true);
  // Replies may be about the user: only the user reads them.
  if (!writeFileAtomically(fileForKey(key), text.data(), text.size(), kEntryMode, false)) return;
  // The entry is indexed only after the write succeeded, so a failed write adds nothing to the
  // total.
  disk_.push_front({key, text.size()});
  diskIndex_[key] = disk_.begin();
  diskUsage_ += text.size();
  while (diskUsage_ > diskCapacity_) {
    std::remove(fileForKey(disk_.back().key).c_str());
    diskUsage_ -= disk_.back().size;
    diskIndex_.erase(disk_.back().key);
    disk_.pop_back();
  }
}

void NSURLCache::removeLocked(const std::string& key) {
  auto inMemory = memoryIndex_.find(key);
  if (inMemory != memoryIndex_.end()) {
    // The cost is read and the list node erased through the index iterator, so the index slot has
    // to go last.
    memoryUsage_ -= inMemory->second->cost;
    memory_.erase(inMemory->second);
    memoryIndex_.erase(inMemory);
  }
  auto onDisk = diskIndex_.find(key);
  if (onDisk != diskIndex_.end()) {
    std::remove(fileForKey(key).c_str());
    diskUsage_ -= onDisk->second->size;
    disk_.erase(onDisk->second);
    diskIndex_.erase(onDisk);
  }
}

void NSURLCache::removeCachedResponseForRequest(const NSURLRequest& request) {
  std::string key = keyForRequest(request);
  if (key.empty()) return;
  std::lock_guard<std::mutex> lock(mutex_);
  // Without the index, a file left by an earlier run would not be found and would survive the
  // removal.
  loadDiskIndex();
  removeLocked(key);
}

void NSURLCache::removeAllCachedResponses() {
  std::lock_guard<std::mutex> lock(mutex_);
  loadDiskIndex();
  // Copies: removing the entry frees the key it would otherwise be looked up by.
  while (!memory_.empty()) removeLocked(std::string(memory_.front().key));
  while (!disk_.empty()) removeLocked(std::string(disk_.front().key));
}

uint64_t NSURLCache::currentMemoryUsage() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return memoryUsage_;
}

uint64_t NSURLCache::currentDiskUsage() const {
  std::lock_guard<std::mutex> lock(mutex_);
  // Counts files from earlier runs too, even when nothing has been looked up or stored yet.
  const_cast<NSURLCache*>(this)->loadDiskIndex();
  return diskUsage_;
}
