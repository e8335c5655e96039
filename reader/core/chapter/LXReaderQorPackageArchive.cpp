/*
 * Opens a package's zip archive on demand and hands out streams over its entries. The archive is
 * kept in the package's own archiveSlot_, which is read and written here under one global lock.
 * LXReaderQorPackageGetEntryStream goes through LXReaderQorPackageGetArchive, so both share the
 * kept archive.
 */
#include "reader/core/chapter/LXReaderQorPackageArchive.h"

#include "foundation/ZKHandoffLock.h"
#include "reader/core/chapter/LXReaderQorWarning.h"

namespace {

// One lock for every package: opens are rare and short next to the reads.
ZKHandoffLock gPackageArchiveLock{0};

}  // namespace

Ref<ZKZipFileArchive> LXReaderQorPackageGetArchive(LXReaderQorPackage& package) {
  // Held across the test, the open and the store, so two threads asking for the same package
  // cannot both open it. Failures are not stored: the next call tries the file again.
  ZKHandoffLockGuard guard(gPackageArchiveLock);
  if (package.archiveSlot_) return package.archiveSlot_;
  std::string path = package.packagePath();
  if (path.empty()) {
    LXReaderQorLogWarning("\"packagePath\" is not valid.");
    return nullptr;
  }
  Ref<ZKZipFileArchive> archive = ZKZipFileArchive::initWithContentsOfFile(path);
  if (!archive) {
    LXReaderQorLogWarning("Failed to create ZKZipFileArchive instance with contents of file at \"%s\".", path.c_str());
    return nullptr;
  }
  std::optional<bool> allowsCache = package.allowsPackageCache();
  // An unanswered allowsPackageCache (nullopt) counts as consent, and an explicit false alone
  // leaves the slot empty.
  if (!allowsCache || *allowsCache) package.archiveSlot_ = archive;
  return archive;
}

Ref<NSInputStream> LXReaderQorPackageGetEntryStream(LXReaderQorPackage& package, const std::string& entryName,
                                                    uint64_t maximumLength) {
  // The lock is free again once this returns; the local reference keeps an archive that was not
  // cached alive during the lookup.
  Ref<ZKZipFileArchive> archive = LXReaderQorPackageGetArchive(package);
  if (!archive) return nullptr;
  const auto& entries = archive->dictionaryOfEntries();
  auto found = entries.find(entryName);
  if (found == entries.end()) {
    LXReaderQorLogWarning("Entry \"%s\" does not exist.", entryName.c_str());
    return nullptr;
  }
  if (found->second->isDirectory()) {
    LXReaderQorLogWarning("Entry \"%s\" is a directory.", entryName.c_str());
    return nullptr;
  }
  // Tested on the declared size before a stream is made; an entry of exactly maximumLength bytes
  // passes.
  if (uint64_t length = found->second->decompressedSize(); length > maximumLength) {
    LXReaderQorLogWarning("Entry \"%s\" holds %llu bytes, more than the bound of %llu bytes.", entryName.c_str(),
                          static_cast<unsigned long long>(length), static_cast<unsigned long long>(maximumLength));
    return nullptr;
  }
  // The entry's stream holds the archive's mapping, not the archive.
  return found->second->stream();
}
