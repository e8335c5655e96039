#include "net/shared/HVKMappedFile.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <mutex>

#include "foundation/ZKStringUtilities.h"
#include "platform/net/NSURL.h"

namespace {

// Start address -> length of every live mapping, so that a Data can be told to
// be the start of one.
struct MappingRegistry {
  std::mutex mutex;
  std::map<const void*, size_t> lengths;

  static MappingRegistry& shared() {
    static auto* registry = new MappingRegistry();
    return *registry;
  }
};

void unmap(void* start) {
  auto& registry = MappingRegistry::shared();
  size_t length = 0;
  {
    std::lock_guard<std::mutex> lock(registry.mutex);
    auto it = registry.lengths.find(start);
    if (it == registry.lengths.end()) return;
    length = it->second;
    registry.lengths.erase(it);
  }
  munmap(start, length);
}

std::optional<HVKModifiableMappedData> mapFile(const std::string& path, bool modifiable) {
  // Non-blocking so that a FIFO at the path cannot hang the open; the type check
  // below refuses it anyway.
  int fd = open(path.c_str(), (modifiable ? O_RDWR : O_RDONLY) | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size <= 0) {
    close(fd);
    return std::nullopt;
  }
  auto length = static_cast<size_t>(info.st_size);
  void* start = mmap(nullptr, length, PROT_READ | (modifiable ? PROT_WRITE : 0), MAP_SHARED, fd, 0);
  close(fd);  // the mapping keeps the file
  if (start == MAP_FAILED) return std::nullopt;
  {
    auto& registry = MappingRegistry::shared();
    std::lock_guard<std::mutex> lock(registry.mutex);
    registry.lengths[start] = length;
  }
  std::shared_ptr<const void> owner(start, [](const void* p) { unmap(const_cast<void*>(p)); });
  return HVKModifiableMappedData{Data::noCopy(start, length, std::move(owner)), static_cast<uint8_t*>(start)};
}

std::string filePath(const NSURL& url) { return zk_stringByRemovingPercentEncoding(url.path()).value_or(url.path()); }

}  // namespace

std::optional<Data> hvk_dataWithMappedContentsOfFile(const std::string& path) {
  auto mapped = mapFile(path, false);
  if (!mapped) return std::nullopt;
  return std::move(mapped->data);
}

std::optional<Data> hvk_dataWithMappedContentsOfURL(const NSURL& url) {
  return hvk_dataWithMappedContentsOfFile(filePath(url));
}

std::optional<HVKModifiableMappedData> hvk_modifiableDataWithMappedContentsOfFile(const std::string& path) {
  return mapFile(path, true);
}

std::optional<HVKModifiableMappedData> hvk_modifiableDataWithMappedContentsOfURL(const NSURL& url) {
  return mapFile(filePath(url), true);
}

bool hvk_synchronizeMappedFile(const Data& data) {
  if (data.empty()) return false;
  auto& registry = MappingRegistry::shared();
  std::lock_guard<std::mutex> lock(registry.mutex);
  auto it = registry.lengths.find(data.bytes());
  if (it == registry.lengths.end()) return false;
  // Under the lock, so that the mapping cannot be unmapped during the flush.
  return msync(const_cast<void*>(it->first), it->second, MS_SYNC | MS_INVALIDATE) == 0;
}
