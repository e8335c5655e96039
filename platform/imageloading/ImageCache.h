#pragma once

#include <cstdint>
#include <mutex>
#include <string>

#include "platform/dispatch/DispatchQueue.h"
#include "platform/foundation/Data.h"
#include "platform/foundation/NSCache.h"
#include "platform/uikit/UIImage.h"

// Where a loaded image came from.
enum class ImageCacheType : int { None = 0, Disk = 1, Memory = 2 };

// Decoded images in memory and their bytes on disk, one file per key in a
// directory of its own. Thread-safe; disk work runs on the cache's own queue
// when asked through the asynchronous calls.
class ImageCache : public NSObject {
 public:
  // Images older than this (by the time they were stored) are expired.
  static constexpr double kDefaultMaxCacheAge = 7 * 24 * 60 * 60;

  explicit ImageCache(std::string directory);

  // The cache under the caches directory ("ImageCache"); a new app home gets a new one.
  static Ref<ImageCache> sharedImageCache();

  const std::string& directory() const { return directory_; }
  double maxCacheAge() const;
  void setMaxCacheAge(double seconds);

  // The image in memory, or nullptr.
  Ref<UIImage> imageFromMemoryCacheForKey(const std::string& key);
  // The image in memory, else the one decoded from disk (then kept in memory), or nullptr.
  Ref<UIImage> imageFromDiskCacheForKey(const std::string& key);
  // The stored bytes, or empty.
  Data dataFromDiskCacheForKey(const std::string& key);
  // Keeps the image in memory and its bytes on disk (bytes may be empty: memory only).
  void storeImage(const Ref<UIImage>& image, const Data& bytes, const std::string& key);
  void removeImageForKey(const std::string& key);

  void clearMemory();
  // Removes every stored file.
  void clearDisk();
  // Removes the expired files only; links and directories met there are removed, never followed.
  void cleanDisk();
  // The summed sizes of the stored files, and their number.
  uint64_t diskSize();
  uint64_t diskCount();

  // The same on the cache's queue, then `completion` on main (may be empty).
  void cleanDiskWithCompletion(std::function<void()> completion);
  void clearDiskWithCompletion(std::function<void()> completion);

  // The file a key is stored in.
  std::string cachePathForKey(const std::string& key) const;

 private:
  const std::string directory_;
  Ref<NSCache<std::string, UIImage>> memory_;
  Ref<DispatchQueue> ioQueue_;
  mutable std::mutex mutex_;
  double maxCacheAge_ = kDefaultMaxCacheAge;
};
