#include "foundation/ZKZipFileArchive.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "foundation/HVKLogger.h"
#include "foundation/ZKFatal.h"
#include "foundation/ZKZipFormat.h"

using namespace ZKZipFormat;

namespace {

// Owns one read-only mapping; the last Data or stream sharing it unmaps it.
struct ZKZipMapping {
  ZKZipMapping(void* address, size_t size) : address(address), size(size) {}
  ZKZipMapping(const ZKZipMapping&) = delete;
  ZKZipMapping& operator=(const ZKZipMapping&) = delete;
  void* address;
  size_t size;
  ~ZKZipMapping() {
    if (::munmap(address, size) != 0) ZKFatal("munmap failed, %s", std::strerror(errno));
  }
};

}  // namespace

Ref<ZKZipFileArchive> ZKZipFileArchive::archiveWithContentsOfFile(const std::string& path) {
  HVKLogger& log = *HVKLogger::sharedLogger();
  if (path.empty()) {
    log.logWithLevel(3, "Invalid \"path\".");
    return nullptr;
  }
  auto archive = std::make_shared<ZKZipFileArchive>(PrivateTag());
  if (!archive->mapContentsOfFile(path)) {
    log.logWithLevel(3, "Failed to map conntents of file \"%s\".", path.c_str());
    return nullptr;
  }
  if (!archive->loadEntries()) {
    log.logWithLevel(3, "Failed to load entries from file \"%s\".", path.c_str());
    return nullptr;
  }
  return archive;
}

bool ZKZipFileArchive::mapContentsOfFile(const std::string& path) {
  HVKLogger& log = *HVKLogger::sharedLogger();
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    log.logWithLevel(7, "open failed, %s", std::strerror(errno));
    return false;
  }
  // Entries are read where they lie, so reading ahead would waste the cache.
  ::posix_fadvise(fd, 0, 0, POSIX_FADV_RANDOM);
  off_t size = ::lseek(fd, 0, SEEK_END);
  if (size < 0) {
    log.logWithLevel(7, "lseek failed, %s", std::strerror(errno));
    ::close(fd);
    return false;
  }
  void* address = ::mmap(nullptr, static_cast<size_t>(size), PROT_READ, MAP_SHARED, fd, 0);
  if (address == MAP_FAILED) {
    log.logWithLevel(7, "mmap failed, %s", std::strerror(errno));
    ::close(fd);
    return false;
  }
  ::close(fd);
  mapping_ = std::make_shared<ZKZipMapping>(address, static_cast<size_t>(size));
  mappedAddress_ = static_cast<const uint8_t*>(address);
  mappedSize_ = static_cast<uint64_t>(size);
  return true;
}

const uint8_t* ZKZipFileArchive::endOfCentralDirectoryRecord() const {
  if (!mappedAddress_ || mappedSize_ < kEndSize) return nullptr;
  // The comment length is 16 bits, so no record can start before this.
  uint64_t lowest = mappedSize_ > kEndSize + 0xFFFF ? mappedSize_ - kEndSize - 0xFFFF : 0;
  for (uint64_t position = mappedSize_ - kEndSize + 1; position-- > lowest;) {
    const uint8_t* record = mappedAddress_ + position;
    if (read32(record) != kEndSignature) continue;
    if (read16(record + kEndCommentLength) != mappedSize_ - position - kEndSize) continue;
    if (read16(record + kEndThisDisk) != 0 || read16(record + kEndDirectoryDisk) != 0) continue;
    uint16_t total = read16(record + kEndTotalRecords);
    if (read16(record + kEndRecordsOnDisk) != total) continue;
    if (read32(record + kEndDirectoryOffset) + kCentralSize * total > position) continue;
    return record;
  }
  return nullptr;
}

bool ZKZipFileArchive::loadEntries() {
  HVKLogger& log = *HVKLogger::sharedLogger();
  const uint8_t* record = endOfCentralDirectoryRecord();
  if (!record) {
    log.logWithLevel(3, "Failed to locate end of central directory record.");
    return false;
  }
  uint64_t recordPosition = static_cast<uint64_t>(record - mappedAddress_);
  uint64_t directoryOffset = read32(record + kEndDirectoryOffset);
  uint16_t directoryDisk = read16(record + kEndDirectoryDisk);
  uint16_t total = read16(record + kEndTotalRecords);
  auto self = selfAs<ZKZipFileArchive>();
  std::vector<Ref<ZKZipFileArchiveEntry>> entries;
  entries.reserve(total);
  uint64_t position = directoryOffset;
  for (uint16_t index = 0; index < total; ++index) {
    const uint8_t* central = mappedAddress_ + position;
    // Everything a header holds must lie before the end record.
    bool fits = position + kCentralSize <= recordPosition;
    uint64_t next = 0;
    if (fits) {
      next = position + kCentralSize + read16(central + kCentralNameLength) + read16(central + kCentralExtraLength) +
             read16(central + kCentralCommentLength);
      fits = next <= recordPosition;
    }
    uint64_t localOffset = fits ? read32(central + kCentralLocalHeaderOffset) : 0;
    if (!fits || read32(central) != kCentralSignature || read16(central + kCentralDiskStart) != directoryDisk ||
        localOffset + kLocalSize > directoryOffset) {
      log.logWithLevel(3, "Malformed central directory header at %hu.", index);
      return false;
    }
    const uint8_t* local = mappedAddress_ + localOffset;
    if (read32(local) != kLocalSignature) {
      log.logWithLevel(3, "Malformed local file header at %hu.", index);
      return false;
    }
    Ref<ZKZipFileArchiveEntry> entry = ZKZipFileArchiveEntry::initWithArchive(self, central, local);
    if (!entry) {
      log.logWithLevel(3, "Invalid or unsupported entry at %hu.", index);
      return false;
    }
    entries.push_back(std::move(entry));
    position = next;
  }
  entries_ = std::move(entries);
  // Built here rather than on first request, so readers on several threads
  // never race to build it.
  for (const Ref<ZKZipFileArchiveEntry>& entry : entries_) {
    std::optional<std::string> name = entry->filename();
    if (name && !name->empty()) dictionaryOfEntries_[*name] = entry;
  }
  return true;
}
