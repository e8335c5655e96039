#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/ZKZipFileArchiveEntry.h"
#include "platform/foundation/NSObject.h"

// A zip file opened read-only through a memory mapping. The central directory
// is checked and indexed once when the archive opens; entry data is read only
// when asked for. Single-disk archives, with the ZIP64 end records where more
// than 65,535 entries need them (entries themselves stay below 4 GiB), stored
// and deflated entries, no encryption, data descriptors only with their
// signature. An archive is read whole or refused.
// Immutable once open, so its entries can be read from several threads.
class ZKZipFileArchive : public NSObject {
  struct PrivateTag {
    explicit PrivateTag() = default;
  };

 public:
  // Unpacking stops before writing anything when the entries together declare
  // more than this many bytes (4 GiB unless set otherwise).
  static constexpr uint64_t kDefaultMaximumUnzippedSize = uint64_t{4} << 30;

  // The archive at path, or nullptr (with log lines) when it cannot be mapped
  // or its directory is malformed or unsupported.
  static Ref<ZKZipFileArchive> archiveWithContentsOfFile(const std::string& path);
  static Ref<ZKZipFileArchive> initWithContentsOfFile(const std::string& path) {
    return archiveWithContentsOfFile(path);
  }

  explicit ZKZipFileArchive(PrivateTag) {}

  // The entries in central-directory order.
  const std::vector<Ref<ZKZipFileArchiveEntry>>& entries() const { return entries_; }
  // The entries by file name as stored (a directory keeps its trailing slash);
  // the later of two alike names wins, and unnamed entries are left out.
  const std::unordered_map<std::string, Ref<ZKZipFileArchiveEntry>>& dictionaryOfEntries() const {
    return dictionaryOfEntries_;
  }

  // --- Unpacking (ZKUnzip.cpp) ----------------------------------------------

  // Extracts every entry below `destination` (made when missing): directories,
  // regular files with their permission bits and dates, and symbolic links.
  // Stops at the first failure with false and a log line. Entries are kept
  // inside the destination: absolute names, ".." components, links that point
  // outside and paths through links are refused; set-id and sticky bits are
  // dropped.
  bool unzipToDirectory(const std::string& destination) const;
  static bool unzipContentsOfFile(const std::string& path, const std::string& destination);

  uint64_t maximumUnzippedSize() const { return maximumUnzippedSize_; }
  void setMaximumUnzippedSize(uint64_t bytes) { maximumUnzippedSize_ = bytes; }
  // Unpacking stops before writing anything when one entry declares more than
  // this many bytes (no bound of its own unless set).
  uint64_t maximumUnzippedEntrySize() const { return maximumUnzippedEntrySize_; }
  void setMaximumUnzippedEntrySize(uint64_t bytes) { maximumUnzippedEntrySize_ = bytes; }

 private:
  friend class ZKZipFileArchiveEntry;

  // Where the central directory lies, as the end records tell (always on the
  // one disk).
  struct CentralDirectory {
    uint64_t offset = 0;
    uint64_t entries = 0;
    uint64_t end = 0;  // where the end records begin
  };

  bool mapContentsOfFile(const std::string& path);
  // Finds the end of central directory record (and the ZIP64 one it points
  // to); false when none describes a directory inside the file.
  bool locateCentralDirectory(CentralDirectory& directory) const;
  bool zip64CentralDirectory(uint64_t endPosition, CentralDirectory& directory) const;
  bool loadEntries();

  // Shared with every Data and stream made from the mapping, so they outlive
  // the archive safely.
  std::shared_ptr<const void> mapping_;
  const uint8_t* mappedAddress_ = nullptr;
  uint64_t mappedSize_ = 0;
  std::vector<Ref<ZKZipFileArchiveEntry>> entries_;
  std::unordered_map<std::string, Ref<ZKZipFileArchiveEntry>> dictionaryOfEntries_;
  uint64_t maximumUnzippedSize_ = kDefaultMaximumUnzippedSize;
  uint64_t maximumUnzippedEntrySize_ = UINT64_MAX;
};
