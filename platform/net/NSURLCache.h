#pragma once

#include <cstdint>
#include <list>
#include <mutex>
#include <string>
#include <unordered_map>

#include "platform/foundation/NSObject.h"
#include "platform/net/NSURLRequest.h"
#include "platform/net/NSURLResponse.h"

// Whether a response of this status may be kept at all (200, 203, 206, 301,
// 304, 404 and 410).
bool NSURLCacheIsCacheableStatusCode(int64_t statusCode);

// Responses kept for GET requests, keyed by URL: in memory up to memoryCapacity
// bytes and in files below diskPath up to diskCapacity bytes, least recently
// used first out. An entry larger than a twentieth of a capacity is not kept
// there. Any thread.
class NSURLCache : public NSObject {
 public:
  // An empty diskPath keeps nothing on disk.
  NSURLCache(uint64_t memoryCapacity, uint64_t diskCapacity, std::string diskPath);
  ~NSURLCache() override;

  // 4 MB in memory, 20 MB in "<caches>/NSURLCache".
  static Ref<NSURLCache> sharedURLCache();
  static void setSharedURLCache(Ref<NSURLCache> cache);

  Ref<NSCachedURLResponse> cachedResponseForRequest(const NSURLRequest& request);
  // Keeps the response as its storage policy allows (nothing for NotAllowed or a
  // request that is not a GET). Nothing is kept, and an older entry goes, when
  // the request carries a credential (Authorization, Proxy-Authorization,
  // Cookie), either side says "no-store" or the reply sets a cookie. Entry
  // files are readable by the user alone (0600).
  void storeCachedResponse(const Ref<NSCachedURLResponse>& cachedResponse, const NSURLRequest& request);
  void removeCachedResponseForRequest(const NSURLRequest& request);
  void removeAllCachedResponses();

  uint64_t memoryCapacity() const { return memoryCapacity_; }
  uint64_t diskCapacity() const { return diskCapacity_; }
  uint64_t currentMemoryUsage() const;
  uint64_t currentDiskUsage() const;
  const std::string& diskPath() const { return diskPath_; }

 private:
  struct MemoryEntry {
    std::string key;
    Ref<NSCachedURLResponse> response;
    uint64_t cost;
  };
  struct DiskEntry {
    std::string key;
    uint64_t size;
  };
  static std::string keyForRequest(const NSURLRequest& request);
  std::string fileForKey(const std::string& key) const;
  void loadDiskIndex();
  void removeLocked(const std::string& key);

  const uint64_t memoryCapacity_;
  const uint64_t diskCapacity_;
  const std::string diskPath_;
  mutable std::mutex mutex_;
  std::list<MemoryEntry> memory_;  // most recently used first
  std::unordered_map<std::string, std::list<MemoryEntry>::iterator> memoryIndex_;
  uint64_t memoryUsage_ = 0;
  std::list<DiskEntry> disk_;  // most recently stored first
  std::unordered_map<std::string, std::list<DiskEntry>::iterator> diskIndex_;
  uint64_t diskUsage_ = 0;
  bool diskIndexLoaded_ = false;
};
