#pragma once

#include <cstdint>
#include <cstring>

// The zip structures the archive reads: signatures, fixed sizes and field
// offsets. Every field is little-endian and unaligned.
namespace ZKZipFormat {

inline uint16_t read16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t read32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}
inline uint64_t read64(const uint8_t* p) { return read32(p) | (static_cast<uint64_t>(read32(p + 4)) << 32); }

// End of central directory record.
inline constexpr uint32_t kEndSignature = 0x06054b50;
inline constexpr uint64_t kEndSize = 22;
inline constexpr int kEndThisDisk = 4, kEndDirectoryDisk = 6, kEndRecordsOnDisk = 8, kEndTotalRecords = 10,
                     kEndDirectorySize = 12, kEndDirectoryOffset = 16, kEndCommentLength = 20;

// ZIP64 end of central directory locator, right before the end record.
inline constexpr uint32_t kZip64LocatorSignature = 0x07064b50;
inline constexpr uint64_t kZip64LocatorSize = 20;
inline constexpr int kZip64LocatorRecordDisk = 4, kZip64LocatorRecordOffset = 8, kZip64LocatorTotalDisks = 16;

// ZIP64 end of central directory record (fixed part).
inline constexpr uint32_t kZip64EndSignature = 0x06064b50;
inline constexpr uint64_t kZip64EndSize = 56;
inline constexpr int kZip64EndThisDisk = 16, kZip64EndDirectoryDisk = 20, kZip64EndRecordsOnDisk = 24,
                     kZip64EndTotalRecords = 32, kZip64EndDirectorySize = 40, kZip64EndDirectoryOffset = 48;

// Central directory file header.
inline constexpr uint32_t kCentralSignature = 0x02014b50;
inline constexpr uint64_t kCentralSize = 46;
inline constexpr int kCentralVersionMadeBy = 4, kCentralVersionNeeded = 6, kCentralFlags = 8, kCentralMethod = 10,
                     kCentralTime = 12, kCentralDate = 14, kCentralCrc32 = 16, kCentralCompressedSize = 20,
                     kCentralUncompressedSize = 24, kCentralNameLength = 28, kCentralExtraLength = 30,
                     kCentralCommentLength = 32, kCentralDiskStart = 34, kCentralExternalAttributes = 38,
                     kCentralLocalHeaderOffset = 42;

// Local file header.
inline constexpr uint32_t kLocalSignature = 0x04034b50;
inline constexpr uint64_t kLocalSize = 30;
inline constexpr int kLocalVersionNeeded = 4, kLocalFlags = 6, kLocalMethod = 8, kLocalTime = 10, kLocalDate = 12,
                     kLocalCrc32 = 14, kLocalCompressedSize = 18, kLocalUncompressedSize = 22, kLocalNameLength = 26,
                     kLocalExtraLength = 28;

// Data descriptor, after the data when flag bit 3 is set.
inline constexpr uint32_t kDescriptorSignature = 0x08074b50;
inline constexpr uint64_t kDescriptorSize = 16;
inline constexpr int kDescriptorCrc32 = 4, kDescriptorCompressedSize = 8, kDescriptorUncompressedSize = 12;

// Info-ZIP Unicode Path extra field: version 1, the CRC-32 of the stored name,
// then the name in UTF-8.
inline constexpr uint16_t kExtraUnicodePath = 0x7075;
inline constexpr uint64_t kExtraHeaderSize = 4, kUnicodePathHeaderSize = 5;

inline constexpr uint16_t kFlagEncrypted = 1 << 0, kFlagDataDescriptor = 1 << 3, kFlagUtf8 = 1 << 11;

}  // namespace ZKZipFormat
