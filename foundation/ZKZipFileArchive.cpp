/*
 * Opens a zip file by mapping it read-only, finding its central directory from the end of the
 * file, and building one entry per directory header plus a lookup by name. Mapping has to come
 * first, since the later steps read through the mapped address and size. If a step fails the
 * half-built archive is dropped, so a caller gets a fully loaded archive or nullptr.
 */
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
  // A copy would unmap the same range a second time.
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
  // The archive must be owned by a shared pointer before loadEntries(), which takes a shared
  // reference to it for the entries.
  auto archive = std::make_shared<ZKZipFileArchive>(PrivateTag());
  if (!archive->mapContentsOfFile(path)) {
    log.logWithLevel(3, "Failed to map the contents of file \"%s\".", path.c_str());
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
  // An empty file stops here, because mmap refuses a length of zero.
  void* address = ::mmap(nullptr, static_cast<size_t>(size), PROT_READ, MAP_SHARED, fd, 0);
  if (address == MAP_FAILED) {
    log.logWithLevel(7, "mmap failed, %s", std::strerror(errno));
    ::close(fd);
    return false;
  }
  ::close(fd);
  // The mapping stays valid after its descriptor is closed. mappedAddress_ is a plain pointer into
  // it and is good only while something holds the mapping.
  mapping_ = std::make_shared<ZKZipMapping>(address, static_cast<size_t>(size));
  mappedAddress_ = static_cast<const uint8_t*>(address);
  mappedSize_ = static_cast<uint64_t>(size);
  return true;
}

bool ZKZipFileArchive::locateCentralDirectory(CentralDirectory& directory) const {
  // Without this size check the subtractions below would wrap for a file shorter than an end
  // record.
  if (!mappedAddress_ || mappedSize_ < kEndSize) return false;
  // The comment length is 16 bits, so no record can start before this.
  uint64_t lowest = mappedSize_ > kEndSize + 0xFFFF ? mappedSize_ - kEndSize - 0xFFFF : 0;
  // The decrement sits in the condition, so the body sees the last possible position first and
  // `lowest` last, with no wrap at zero: a file of kEndSize + 2 bytes is tried at 2, 1 and 0.
  for (uint64_t position = mappedSize_ - kEndSize + 1; position-- > lowest;) {
    const uint8_t* record = mappedAddress_ + position;
    if (read32(record) != kEndSignature) continue;
    // The comment must run exactly to the end of the file, which weeds out signature bytes that
    // merely occur in a comment or in data. With a 5-byte comment, only mappedSize_ - kEndSize - 5
    // passes.
    if (read16(record + kEndCommentLength) != mappedSize_ - position - kEndSize) continue;
    // With a ZIP64 locator before it, the fields of this record may be
    // placeholders; the ZIP64 record holds the real ones.
    if (position >= kZip64LocatorSize &&
        read32(mappedAddress_ + position - kZip64LocatorSize) == kZip64LocatorSignature) {
      // When the ZIP64 record is refused the search moves on, rather than falling back to fields
      // that may be placeholders.
      if (zip64CentralDirectory(position - kZip64LocatorSize, directory)) return true;
      continue;
    }
    if (read16(record + kEndThisDisk) != 0 || read16(record + kEndDirectoryDisk) != 0) continue;
    uint16_t total = read16(record + kEndTotalRecords);
    if (read16(record + kEndRecordsOnDisk) != total) continue;
    // Each header takes at least kCentralSize bytes, so a count that cannot fit between the
    // directory's offset and this record is refused before loadEntries() reserves memory for it.
    if (read32(record + kEndDirectoryOffset) + kCentralSize * total > position) continue;
    directory.offset = read32(record + kEndDirectoryOffset);
    directory.entries = total;
    directory.end = position;
    return true;
  }
  return false;
}

bool ZKZipFileArchive::zip64CentralDirectory(uint64_t locatorPosition, CentralDirectory& directory) const {
  const uint8_t* locator = mappedAddress_ + locatorPosition;
  if (read32(locator + kZip64LocatorRecordDisk) != 0 || read32(locator + kZip64LocatorTotalDisks) > 1) return false;
  uint64_t recordPosition = read64(locator + kZip64LocatorRecordOffset);
  // The order matters: the first test keeps the subtraction in the second from wrapping. Together
  // they place the whole record before the locator, so its fields can be read.
  if (recordPosition > locatorPosition || locatorPosition - recordPosition < kZip64EndSize) return false;
  const uint8_t* record = mappedAddress_ + recordPosition;
  if (read32(record) != kZip64EndSignature) return false;
  if (read32(record + kZip64EndThisDisk) != 0 || read32(record + kZip64EndDirectoryDisk) != 0) return false;
  uint64_t total = read64(record + kZip64EndTotalRecords);
  if (read64(record + kZip64EndRecordsOnDisk) != total) return false;
  // The count is checked against the room the directory has before anything
  // is allocated for it.
  uint64_t offset = read64(record + kZip64EndDirectoryOffset);
  // Dividing the room avoids multiplying a 64-bit count from the file, which could wrap. Room for
  // two and a half headers gives 2, so a count of 3 is refused.
  if (offset > recordPosition || total > (recordPosition - offset) / kCentralSize) return false;
  directory.offset = offset;
  directory.entries = total;
  // The headers have to end before the ZIP64 record, which lies ahead of the locator and the
  // ordinary end record.
  directory.end = recordPosition;
  return true;
}

bool ZKZipFileArchive::loadEntries() {
  HVKLogger& log = *HVKLogger::sharedLogger();
  CentralDirectory directory;
  if (!locateCentralDirectory(directory)) {
    log.logWithLevel(3, "Failed to locate end of central directory record.");
    return false;
  }
  uint64_t recordPosition = directory.end;
  uint64_t directoryOffset = directory.offset;
  uint64_t total = directory.entries;
  auto self = selfAs<ZKZipFileArchive>();
  // Entries collect in a local vector and reach entries_ only once the whole directory has passed.
  std::vector<Ref<ZKZipFileArchiveEntry>> entries;
  entries.reserve(total);
  uint64_t position = directoryOffset;
  for (uint64_t index = 0; index < total; ++index) {
    const uint8_t* central = mappedAddress_ + position;
    // Everything a header holds must lie before the end record.
    bool fits = position + kCentralSize <= recordPosition;
    uint64_t next = 0;
    // The check has two stages: the fixed part must fit before its three length fields are read,
    // and then the name, extra field and comment they describe must fit as well.
    if (fits) {
      next = position + kCentralSize + read16(central + kCentralNameLength) + read16(central + kCentralExtraLength) +
             read16(central + kCentralCommentLength);
      fits = next <= recordPosition;
    }
    // When the header does not fit, nothing is read from it: the offset becomes 0 and the
    // condition below stops at !fits. The local header must end before the directory starts, which
    // keeps the signature read after it inside the mapping.
    uint64_t localOffset = fits ? read32(central + kCentralLocalHeaderOffset) : 0;
    if (!fits || read32(central) != kCentralSignature || read16(central + kCentralDiskStart) != 0 ||
        localOffset + kLocalSize > directoryOffset) {
      log.logWithLevel(3, "Malformed central directory header at %llu.", static_cast<unsigned long long>(index));
      return false;
    }
    const uint8_t* local = mappedAddress_ + localOffset;
    if (read32(local) != kLocalSignature) {
      log.logWithLevel(3, "Malformed local file header at %llu.", static_cast<unsigned long long>(index));
      return false;
    }
    Ref<ZKZipFileArchiveEntry> entry = ZKZipFileArchiveEntry::initWithArchive(self, central, local);
    // One entry that cannot be used refuses the whole archive instead of being skipped.
    if (!entry) {
      log.logWithLevel(3, "Invalid or unsupported entry at %llu.", static_cast<unsigned long long>(index));
      return false;
    }
    entries.push_back(std::move(entry));
    // next was held to recordPosition above, so the following pass starts no later than the end of
    // the directory.
    position = next;
  }
  // A count that wrapped at 65,535 (an archiver that writes no ZIP64 records)
  // would otherwise answer for part of the archive.
  if (position + 4 <= recordPosition && read32(mappedAddress_ + position) == kCentralSignature) {
    // For example, 65,540 entries counted in 16 bits wrap to 4, and a fifth header signature is
    // found after the fourth entry.
    log.logWithLevel(3, "The central directory holds more entries than its end record counts.");
    return false;
  }
  entries_ = std::move(entries);
  // Built here rather than on first request, so readers on several threads
  // never race to build it.
  for (const Ref<ZKZipFileArchiveEntry>& entry : entries_) {
    std::optional<std::string> name = entry->filename();
    // When names repeat, the later entry wins the lookup. Entries whose name is empty or does not
    // decode stay in entries_ but cannot be found by name.
    if (name && !name->empty()) dictionaryOfEntries_[*name] = entry;
  }
  return true;
}
