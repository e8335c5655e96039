#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/foundation/Data.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/NSObject.h"
#include "platform/foundation/NSStream.h"

class ZKZipFileArchive;

// One entry of a ZKZipFileArchive. It owns no bytes: every member reads the
// mapped headers, and reading them after the archive is gone is a programming
// error that stops the process. Data and streams it hands out keep the
// mapping alive on their own.
class ZKZipFileArchiveEntry : public NSObject {
  struct PrivateTag {
    explicit PrivateTag() = default;
  };

 public:
  // The entry of the two headers, or nullptr (logged) when it is encrypted,
  // uses another method than stored or deflated, its data descriptor lacks its
  // signature, its headers disagree, or its data lies outside the file.
  static Ref<ZKZipFileArchiveEntry> initWithArchive(const Ref<ZKZipFileArchive>& archive,
                                                    const uint8_t* centralDirectoryHeader,
                                                    const uint8_t* localFileHeader);
  ZKZipFileArchiveEntry(PrivateTag, const Ref<ZKZipFileArchive>& archive, const uint8_t* centralDirectoryHeader,
                        const uint8_t* localFileHeader);

  // The name in UTF-8; nullopt when its bytes do not decode. A flagged name
  // must be UTF-8. An unflagged one is taken as it stands when it is ASCII,
  // else from a Unicode Path extra field written for it, else as it stands
  // when it is UTF-8.
  std::optional<std::string> filename() const;
  // The DOS date and time, in the current time zone.
  Date lastModifiedDate() const;
  uint16_t compressionMethod() const;
  uint64_t crc32() const;
  uint64_t compressedSize() const;
  uint64_t decompressedSize() const;
  // A POSIX mode (type and permission bits) from the host's attributes; 0 for
  // hosts other than Unix, MS-DOS and NTFS.
  uint16_t fileMode() const;
  bool isDirectory() const { return fileMode() & 0x4000; }
  // The stored bytes (compressed for deflated entries), not copied.
  Data rawData() const;
  // A new, unopened stream of the content (see ZKZipEntryInputStream).
  Ref<NSInputStream> stream() const;
  // "<ZKZipFileArchiveEntry: 0x…>"
  std::string description() const;

 private:
  // The archive, checked to be alive.
  Ref<ZKZipFileArchive> archive() const;
  const uint8_t* centralHeader() const;
  uint64_t dataOffset() const;

  Weak<ZKZipFileArchive> archive_;
  const uint8_t* centralDirectoryHeader_;
  const uint8_t* localFileHeader_;
};
