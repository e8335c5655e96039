/*
 * Keeps images by key in two layers: decoded ones in a memory cache with a count limit, and the
 * bytes handed in with them as files named by a digest of the key. A lookup tries memory, then
 * disk, and an image decoded from disk is put back in memory; storing fills memory first and then
 * writes the file. Lookups, stores and removals run on the calling thread, while the calls that
 * take a completion do their cleaning or clearing on one serial queue and then report on main.
 * Disk errors are not passed on: a failed read simply counts as a miss.
 */
#include "platform/imageloading/ImageCache.h"

#include <openssl/evp.h>

#include <chrono>
#include <filesystem>
#include <system_error>

#include "platform/foundation/AppHome.h"
#include "platform/foundation/AppNotifications.h"
#include "platform/foundation/FileIO.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/CompilerWorkarounds.h"

// String concatenations here trip GCC 12's bogus -Wrestrict (GCC bug 105651).
QOR_BEGIN_IGNORING_GCC_BUG_105651

namespace fs = std::filesystem;

namespace {

constexpr uint64_t kMemoryCountLimit = 100;

// SHA-256 as 64 lowercase hex digits, high half of each byte first (0xaf gives "af"). Slashes,
// queries and long addresses in a key thus become one flat file name of fixed length.
std::string hexDigest(const std::string& text) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha256(), nullptr);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  for (unsigned int i = 0; i < length; ++i) {
    hex += kHex[digest[i] >> 4];
    hex += kHex[digest[i] & 15];
  }
  return hex;
}

// The image's pixel scale, read from an "@2x" or "@3x" before the key's extension.
double scaleForKey(const std::string& key) {
  std::string name = key.substr(0, key.find_first_of("?#"));
  name = name.substr(name.find_last_of('/') + 1);
  name = name.substr(0, name.rfind('.'));
  for (int scale : {2, 3}) {
    const std::string suffix = "@" + std::to_string(scale) + "x";
    // The length test comes first: for a name shorter than the suffix the unsigned subtraction
    // would wrap and compare would throw.
    if (name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
      return scale;
  }
  return 1;
}

}  // namespace

ImageCache::ImageCache(std::string directory)
    : directory_(std::move(directory)),
      memory_(std::make_shared<NSCache<std::string, UIImage>>()),
      ioQueue_(DispatchQueue::createSerial("imagecache.io", QualityOfService::Utility)) {
  memory_->setCountLimit(kMemoryCountLimit);
}

Ref<ImageCache> ImageCache::sharedImageCache() {
  static std::mutex mutex;
  static Ref<ImageCache>* shared = nullptr;
  static bool observing = false;
  const std::string directory = cachesDirectory() + "/ImageCache";
  std::lock_guard lock(mutex);
  if (!shared) shared = new Ref<ImageCache>();  // never destroyed: loads may finish during exit
  // A changed caches directory replaces the shared cache; callers that still hold the old one keep
  // it alive and go on using the old directory.
  if (!*shared || (*shared)->directory() != directory) *shared = std::make_shared<ImageCache>(directory);
  // Registered once, not once per cache: the handler looks up the current cache each time it runs,
  // so it also serves later replacements.
  if (!observing) {
    observing = true;
    // Decoded images are the cheapest to make again: their bytes stay on disk.
    NSNotificationCenter::defaultCenter()->addObserver(
        shared,
        [](const Ref<NSNotification>&) {
          Ref<ImageCache> cache;
          {
            std::lock_guard inner(mutex);
            // The copied reference keeps the cache alive while it is cleared, and clearing after
            // the lock is released doesn't hold up callers of sharedImageCache.
            cache = *shared;
          }
          if (cache) cache->clearMemory();
        },
        UIApplicationDidReceiveMemoryWarningNotification);
  }
  return *shared;
}

double ImageCache::maxCacheAge() const {
  std::lock_guard lock(mutex_);
  return maxCacheAge_;
}

void ImageCache::setMaxCacheAge(double seconds) {
  std::lock_guard lock(mutex_);
  maxCacheAge_ = seconds;
}

std::string ImageCache::cachePathForKey(const std::string& key) const { return directory_ + "/" + hexDigest(key); }

Ref<UIImage> ImageCache::imageFromMemoryCacheForKey(const std::string& key) { return memory_->objectForKey(key); }

Data ImageCache::dataFromDiskCacheForKey(const std::string& key) {
  std::error_code error;
  const std::string path = cachePathForKey(key);
  // symlink_status doesn't follow links, so a link in the file's place is a miss, as is a missing
  // file.
  if (!fs::is_regular_file(fs::symlink_status(path, error))) return {};
  std::vector<uint8_t> bytes;
  if (!readWholeFile(path, bytes)) return {};
  return Data(bytes.data(), bytes.size());
}

Ref<UIImage> ImageCache::imageFromDiskCacheForKey(const std::string& key) {
  if (Ref<UIImage> image = imageFromMemoryCacheForKey(key)) return image;
  Data bytes = dataFromDiskCacheForKey(key);
  if (bytes.empty()) return nullptr;
  Ref<UIImage> image = UIImage::imageWithData(bytes, scaleForKey(key));
  // Bytes that don't decode are not remembered: the file stays and the next lookup tries it again.
  if (image) memory_->setObject(image, key);
  return image;
}

void ImageCache::storeImage(const Ref<UIImage>& image, const Data& bytes, const std::string& key) {
  if (!image) return;
  memory_->setObject(image, key);
  // With empty bytes a file stored earlier under the key is left as it is.
  if (bytes.empty()) return;
  std::error_code error;
  // Needed at each store, since clearDisk removes the directory itself and not just its files.
  fs::create_directories(directory_, error);
  // Not flushed: a lost image is only downloaded again.
  writeFileAtomically(cachePathForKey(key), bytes.bytes(), bytes.size(), 0644, false);
}

void ImageCache::removeImageForKey(const std::string& key) {
  memory_->removeObjectForKey(key);
  std::error_code error;
  fs::remove(cachePathForKey(key), error);
}

void ImageCache::clearMemory() { memory_->removeAllObjects(); }

void ImageCache::clearDisk() {
  std::error_code error;
  fs::remove_all(directory_, error);
}

void ImageCache::cleanDisk() {
  const auto now = fs::file_time_type::clock::now();
  // Seconds become ticks of the file clock, so ages compare directly. With the default of 604800
  // s, a file written 8 days ago (691200 s) goes, and one exactly at the limit stays.
  const auto maxAge = std::chrono::duration_cast<fs::file_time_type::duration>(std::chrono::duration<double>(maxCacheAge()));
  std::error_code error;
  // A missing directory sets `error` and the loop never starts. Entries report into an error of
  // their own, so one that can't be read or removed doesn't end the walk.
  for (fs::directory_iterator it(directory_, error), end; !error && it != end; it.increment(error)) {
    std::error_code entryError;
    const fs::file_status status = it->symlink_status(entryError);
    if (entryError) continue;
    // Only this cache writes here: anything but a plain file is a stray and goes.
    if (!fs::is_regular_file(status)) {
      fs::remove_all(it->path(), entryError);
      continue;
    }
    const auto written = fs::last_write_time(it->path(), entryError);
    if (!entryError && now - written > maxAge) fs::remove(it->path(), entryError);
  }
}

uint64_t ImageCache::diskSize() {
  uint64_t size = 0;
  std::error_code error;
  for (fs::directory_iterator it(directory_, error), end; !error && it != end; it.increment(error)) {
    std::error_code entryError;
    if (!fs::is_regular_file(it->symlink_status(entryError))) continue;
    const auto bytes = it->file_size(entryError);
    // A file removed since its status was read fails here and adds nothing, where the error value
    // of file_size would spoil the sum.
    if (!entryError) size += bytes;
  }
  return size;
}

uint64_t ImageCache::diskCount() {
  uint64_t count = 0;
  std::error_code error;
  for (fs::directory_iterator it(directory_, error), end; !error && it != end; it.increment(error)) {
    std::error_code entryError;
    if (fs::is_regular_file(it->symlink_status(entryError))) ++count;
  }
  return count;
}

void ImageCache::cleanDiskWithCompletion(std::function<void()> completion) {
  // The captured reference keeps the cache alive until the queued work has run. The queue is
  // serial, so cleaning and clearing asked for this way run one at a time, in the order asked.
  Ref<ImageCache> self = selfAs<ImageCache>();
  ioQueue_->async([self, completion = std::move(completion)] {
    self->cleanDisk();
    if (completion) DispatchQueue::main()->async(completion);
  });
}

void ImageCache::clearDiskWithCompletion(std::function<void()> completion) {
  Ref<ImageCache> self = selfAs<ImageCache>();
  ioQueue_->async([self, completion = std::move(completion)] {
    self->clearDisk();
    if (completion) DispatchQueue::main()->async(completion);
  });
}

QOR_END_IGNORING_GCC_BUG_105651
