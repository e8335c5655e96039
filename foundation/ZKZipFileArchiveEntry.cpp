/*
 * Checks a zip entry's central and local headers against each other, then answers questions about
 * the entry straight from the mapped bytes. initWithArchive is the gate: the accessors check
 * neither bounds nor consistency, so they count on it having passed. Names, sizes, dates and modes
 * come from the central header; after that check the local header serves to find where the data
 * begins. The archive is held weakly, and header reads first pass through archive(), which stops
 * the process when the archive is gone. rawData() and stream() hand out the archive's shared
 * mapping, so what they return does not need the archive itself.
 */
#include "foundation/ZKZipFileArchiveEntry.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <string_view>

#include "foundation/HVKLogger.h"
#include "foundation/ZKFatal.h"
#include "foundation/ZKZipEntryInputStream.h"
#include "foundation/ZKZipFileArchive.h"
#include "foundation/ZKZipFormat.h"
#include "platform/foundation/Unicode.h"

using namespace ZKZipFormat;

namespace {

// The message goes through "%s", so a percent sign in it is not taken for a format.
void logError(unsigned level, const char* message) { HVKLogger::sharedLogger()->logWithLevel(level, "%s", message); }

// Without the cast, bytes from 0x80 up would be negative where char is signed and would pass as
// ASCII. An empty name counts as ASCII.
bool isAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) <= 0x7F; });
}

// The name in the central header's Unicode Path extra field, when the field
// was written for the stored name (its CRC matches) rather than for a name an
// archiver changed later.
std::optional<std::string> unicodePath(const uint8_t* header, std::string_view storedName) {
  // The extra block follows the name: with a 5-byte name it starts at 46 + 5 = 51.
  const uint8_t* extra = header + kCentralSize + read16(header + kCentralNameLength);
  uint64_t extraLength = read16(header + kCentralExtraLength);
  // The condition keeps the 4-byte field header inside the block. Advancing before the checks lets
  // "continue" move on to the next field.
  for (uint64_t at = 0; at + kExtraHeaderSize <= extraLength;) {
    uint16_t id = read16(extra + at);
    uint64_t size = read16(extra + at + 2);
    const uint8_t* body = extra + at + kExtraHeaderSize;
    at += kExtraHeaderSize + size;
    // A field that claims to run past the block ends the search before its body is read.
    if (at > extraLength) break;
    // The size test must come before body[0], since a field of size 0 has no body byte to read.
    if (id != kExtraUnicodePath || size < kUnicodePathHeaderSize || body[0] != 1) continue;
    uint32_t storedCrc = static_cast<uint32_t>(
        ::crc32(0, reinterpret_cast<const Bytef*>(storedName.data()), static_cast<uInt>(storedName.size())));
    if (read32(body + 1) != storedCrc) continue;
    // A field of size 14 holds 5 leading bytes and a 9-byte name.
    return std::string(reinterpret_cast<const char*>(body + kUnicodePathHeaderSize), size - kUnicodePathHeaderSize);
  }
  return std::nullopt;
}

}  // namespace

// The fixed parts of both headers are read without a bounds check, so the caller must already know
// that they lie inside the mapping.
Ref<ZKZipFileArchiveEntry> ZKZipFileArchiveEntry::initWithArchive(const Ref<ZKZipFileArchive>& archive,
                                                                  const uint8_t* central, const uint8_t* local) {
  uint16_t flags = read16(central + kCentralFlags);
  uint16_t method = read16(central + kCentralMethod);
  uint64_t compressedSize = read32(central + kCentralCompressedSize);
  // The local lengths count here, since the local extra field may differ in length from the
  // central one. A local header at 1000 with an 8-byte name and a 28-byte extra field puts the
  // data at 1000 + 30 + 8 + 28 = 1066.
  uint64_t dataStart = static_cast<uint64_t>(local - archive->mappedAddress_) + kLocalSize +
                       read16(local + kLocalNameLength) + read16(local + kLocalExtraLength);
  uint64_t dataEnd = dataStart + compressedSize;
  bool hasDescriptor = flags & kFlagDataDescriptor;
  // The data and its descriptor must lie inside the file before either is read.
  if (dataEnd > archive->mappedSize_ || (hasDescriptor && dataEnd + kDescriptorSize > archive->mappedSize_)) {
    logError(3, "Malformed entry.");
    return nullptr;
  }
  if (flags & kFlagEncrypted) {
    logError(3, "Encrypted entry is not supported.");
    return nullptr;
  }
  // The CRC and the sizes are compared from one place: the local header, or the descriptor when
  // the flag is set. In the second case the local fields are not looked at, as a streaming
  // archiver leaves them unfilled.
  const uint8_t* sizes = local;
  int crcField = kLocalCrc32, compressedField = kLocalCompressedSize, uncompressedField = kLocalUncompressedSize;
  if (hasDescriptor) {
    const uint8_t* descriptor = archive->mappedAddress_ + dataEnd;
    if (read32(descriptor) != kDescriptorSignature) {
      logError(3, "Invalid data descriptor signature.");
      return nullptr;
    }
    sizes = descriptor;
    crcField = kDescriptorCrc32;
    compressedField = kDescriptorCompressedSize;
    uncompressedField = kDescriptorUncompressedSize;
  }
  if (method != 0 && method != 8) {
    HVKLogger::sharedLogger()->logWithLevel(4, "Compression method %hu is not supported.", method);
    return nullptr;
  }
  // The accessors later trust the central values alone, so a disagreement is settled here by
  // refusing the entry. Extra field lengths are left out because they may rightly differ. A stored
  // entry must also have equal sizes.
  bool consistent = read16(central + kCentralVersionNeeded) == read16(local + kLocalVersionNeeded) &&
                    flags == read16(local + kLocalFlags) && method == read16(local + kLocalMethod) &&
                    read16(central + kCentralTime) == read16(local + kLocalTime) &&
                    read16(central + kCentralDate) == read16(local + kLocalDate) &&
                    read32(central + kCentralCrc32) == read32(sizes + crcField) &&
                    compressedSize == read32(sizes + compressedField) &&
                    read32(central + kCentralUncompressedSize) == read32(sizes + uncompressedField) &&
                    read16(central + kCentralNameLength) == read16(local + kLocalNameLength) &&
                    (method != 0 || compressedSize == read32(central + kCentralUncompressedSize));
  if (!consistent) {
    logError(3, "Malformed entry.");
    return nullptr;
  }
  return std::make_shared<ZKZipFileArchiveEntry>(PrivateTag(), archive, central, local);
}

// The archive owns its entries, so a strong reference back would form a cycle and neither would be
// freed.
ZKZipFileArchiveEntry::ZKZipFileArchiveEntry(PrivateTag, const Ref<ZKZipFileArchive>& archive,
                                             const uint8_t* centralDirectoryHeader, const uint8_t* localFileHeader)
    : archive_(archive), centralDirectoryHeader_(centralDirectoryHeader), localFileHeader_(localFileHeader) {}

Ref<ZKZipFileArchive> ZKZipFileArchiveEntry::archive() const {
  Ref<ZKZipFileArchive> archive = archive_.lock();
  if (!archive) ZKFatal("Underlying archive instance has been deallocated.");
  return archive;
}

const uint8_t* ZKZipFileArchiveEntry::centralHeader() const {
  // Called just for its check that the archive is alive.
  archive();
  return centralDirectoryHeader_;
}

std::optional<std::string> ZKZipFileArchiveEntry::filename() const {
  const uint8_t* header = centralHeader();
  std::string name(reinterpret_cast<const char*>(header + kCentralSize), read16(header + kCentralNameLength));
  if (read16(header + kCentralFlags) & kFlagUtf8) {
    // A flagged name that is not UTF-8 fails at once; the extra field is not tried.
    if (!isValidUtf8(name)) return std::nullopt;
    return name;
  }
  if (isAscii(name)) return name;
  // Info-ZIP on Unix stores UTF-8 names unflagged, with the name again in a
  // Unicode Path field; other archivers leave the field out.
  if (std::optional<std::string> unicode = unicodePath(header, name); unicode && isValidUtf8(*unicode)) return unicode;
  if (isValidUtf8(name)) return name;
  return std::nullopt;
}

Date ZKZipFileArchiveEntry::lastModifiedDate() const {
  const uint8_t* header = centralHeader();
  uint16_t date = read16(header + kCentralDate);
  uint16_t time = read16(header + kCentralTime);
  std::tm tm{};
  // The date packs 7 bits of years since 1980, 4 of month and 5 of day: 0x5921 gives 44, 9 and 1,
  // which is 1 September 2024. A zero field gives month -1 and day 0, which mktime turns into 30
  // November 1979.
  tm.tm_year = 80 + (date >> 9);
  tm.tm_mon = ((date >> 5) & 15) - 1;
  tm.tm_mday = date & 31;
  tm.tm_hour = time >> 11;
  tm.tm_min = (time >> 5) & 63;
  // Seconds are stored halved: time 0x6C4F is 13:34 with 15, so 13:34:30.
  tm.tm_sec = (time & 31) * 2;
  // Lets mktime work out daylight saving; the zero from tm{} would mean standard time and shift
  // summer dates.
  tm.tm_isdst = -1;
  return Date(static_cast<double>(std::mktime(&tm)));
}

uint16_t ZKZipFileArchiveEntry::compressionMethod() const { return read16(centralHeader() + kCentralMethod); }

uint64_t ZKZipFileArchiveEntry::crc32() const { return read32(centralHeader() + kCentralCrc32); }

uint64_t ZKZipFileArchiveEntry::compressedSize() const { return read32(centralHeader() + kCentralCompressedSize); }

uint64_t ZKZipFileArchiveEntry::decompressedSize() const { return read32(centralHeader() + kCentralUncompressedSize); }

uint16_t ZKZipFileArchiveEntry::fileMode() const {
  const uint8_t* header = centralHeader();
  uint32_t attributes = read32(header + kCentralExternalAttributes);
  switch (read16(header + kCentralVersionMadeBy) >> 8) {
    case 3:  // Unix
      // The upper half is the mode: 0x81A40000 gives 0100644, a regular file.
      return static_cast<uint16_t>(attributes >> 16);
    case 0:     // MS-DOS
    case 10: {  // Windows NTFS
      // Volume labels count as directories, as the archivers that write them do.
      uint16_t mode = (attributes & 0x18) ? 040755 : 0100644;
      // The read-only bit takes away the owner's write permission: 0100644 becomes 0100444.
      if (attributes & 0x01) mode &= ~0200;
      return mode;
    }
    default:
      logError(4, "Unsupported file attribute compatibility.");
      return 0;
  }
}

// Must stay the same sum as in initWithArchive, whose bounds check is what covers this offset.
uint64_t ZKZipFileArchiveEntry::dataOffset() const {
  Ref<ZKZipFileArchive> archive = this->archive();
  return static_cast<uint64_t>(localFileHeader_ - archive->mappedAddress_) + kLocalSize +
         read16(localFileHeader_ + kLocalNameLength) + read16(localFileHeader_ + kLocalExtraLength);
}

Data ZKZipFileArchiveEntry::rawData() const {
  Ref<ZKZipFileArchive> archive = this->archive();
  // Passing mapping_ along ties the bytes' lifetime to the mapping, so the Data may outlive the
  // archive.
  return Data::noCopy(archive->mappedAddress_ + dataOffset(), compressedSize(), archive->mapping_);
}

Ref<NSInputStream> ZKZipFileArchiveEntry::stream() const {
  return std::make_shared<ZKZipEntryInputStream>(rawData(), compressionMethod(), decompressedSize(),
                                                 static_cast<uint32_t>(crc32()));
}

std::string ZKZipFileArchiveEntry::description() const {
  char text[64];
  std::snprintf(text, sizeof text, "<ZKZipFileArchiveEntry: %p>", static_cast<const void*>(this));
  return text;
}
