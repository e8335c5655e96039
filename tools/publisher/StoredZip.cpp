/*
 * Writes a zip in one pass over the entries. Each entry's local header, name and bytes go straight
 * to the output, while its directory record gathers in a second string. That string follows the
 * last entry, and the end record closes the archive with its size and position.
 */
#include "tools/publisher/StoredZip.h"

#include <zlib.h>

#include <cstdint>

namespace {

// Low byte first, as zip wants: 0x04034b50 comes out as the bytes 50 4b 03 04.
void put16(std::string& out, uint32_t value) {
  out += char(value & 0xff);
  out += char((value >> 8) & 0xff);
}
void put32(std::string& out, uint32_t value) {
  put16(out, value & 0xffff);
  put16(out, value >> 16);
}

}  // namespace

std::string storedZip(const std::vector<std::pair<std::string, std::string>>& entries) {
  std::string zip;
  std::string central;
  for (const auto& [path, contents] : entries) {
    uint32_t crc = static_cast<uint32_t>(
        ::crc32(0, reinterpret_cast<const Bytef*>(contents.data()), static_cast<uInt>(contents.size())));
    // Taken before the local header is written, because the directory record must point at the
    // header's start. An entry with a 5-byte name and 10 bytes of contents takes 30 + 5 + 10, so
    // the one after a first such entry starts at 45.
    uint32_t offset = static_cast<uint32_t>(zip.size());
    put32(zip, 0x04034b50);
    put16(zip, 10);  // version needed
    put16(zip, 0x0800);  // UTF-8 names
    put16(zip, 0);  // stored
    put16(zip, 0);
    put16(zip, 0x21);  // 1980-01-01
    put32(zip, crc);
    // Compressed and plain size, equal because the bytes are stored as they are.
    put32(zip, static_cast<uint32_t>(contents.size()));
    put32(zip, static_cast<uint32_t>(contents.size()));
    put16(zip, static_cast<uint32_t>(path.size()));
    put16(zip, 0);
    zip += path;
    zip += contents;

    put32(central, 0x02014b50);
    put16(central, 0x031e);  // made by Unix
    put16(central, 10);
    put16(central, 0x0800);
    put16(central, 0);
    put16(central, 0);
    put16(central, 0x21);
    put32(central, crc);
    put32(central, static_cast<uint32_t>(contents.size()));
    put32(central, static_cast<uint32_t>(contents.size()));
    put16(central, static_cast<uint32_t>(path.size()));
    put16(central, 0);
    put16(central, 0);
    put16(central, 0);
    put16(central, 0);
    // A regular file with mode 0644; the Unix mode sits in the upper 16 bits.
    put32(central, 0100644u << 16);
    put32(central, offset);
    central += path;
  }
  // Must be read before the directory is appended. With no entries it is 0 and the archive is the
  // 22-byte end record alone.
  uint32_t centralOffset = static_cast<uint32_t>(zip.size());
  zip += central;
  put32(zip, 0x06054b50);
  put16(zip, 0);
  put16(zip, 0);
  put16(zip, static_cast<uint32_t>(entries.size()));
  put16(zip, static_cast<uint32_t>(entries.size()));
  put32(zip, static_cast<uint32_t>(central.size()));
  put32(zip, centralOffset);
  put16(zip, 0);
  return zip;
}
