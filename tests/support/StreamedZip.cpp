/*
 * Writes zip archives from content that arrives piece by piece. Each entry goes out as a local
 * header with zero checksum and sizes, then its data, and then the header is written again over
 * the first with the real values. The records gathered on the way become the central directory and
 * its end record. The producers at the bottom feed the writer, which calls each one until it
 * answers false.
 */
#include "tests/support/StreamedZip.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

constexpr uint64_t kPieceSize = 1 << 20;

void put16(std::string& out, uint32_t value) {
  out.push_back(static_cast<char>(value & 0xFF));
  out.push_back(static_cast<char>((value >> 8) & 0xFF));
}
// Low half first, and put16 puts the low byte first, so 0x04034b50 becomes the bytes 50 4B 03 04.
void put32(std::string& out, uint32_t value) {
  put16(out, value & 0xFFFF);
  put16(out, value >> 16);
}

struct Written {
  std::string name;
  uint16_t method;
  uint32_t crc;
  uint32_t compressed;
  uint32_t uncompressed;
  uint32_t offset;
};

// The length depends on the name alone (30 bytes plus the name), so a second header with other
// sizes covers the first exactly and leaves the data behind it untouched.
std::string localHeader(const Written& entry) {
  std::string header;
  put32(header, 0x04034b50);
  put16(header, 20);
  put16(header, 0x0800);  // UTF-8 name
  put16(header, entry.method);
  put16(header, 0);
  put16(header, 0x21);  // 1980-01-01
  put32(header, entry.crc);
  put32(header, entry.compressed);
  put32(header, entry.uncompressed);
  put16(header, static_cast<uint32_t>(entry.name.size()));
  put16(header, 0);
  return header + entry.name;
}

}  // namespace

void writeStreamedZip(const std::string& path, const std::vector<StreamedZipEntry>& entries) {
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "wb"), std::fclose);
  ASSERT_TRUE(file) << path;
  FILE* out = file.get();
  auto write = [&](const std::string& bytes) {
    return std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
  };
  std::vector<Written> written;
  std::string piece, output(kPieceSize + 1024, '\0');
  for (const StreamedZipEntry& entry : entries) {
    Written record{entry.name, static_cast<uint16_t>(entry.deflated ? 8 : 0), 0, 0, 0,
                   static_cast<uint32_t>(std::ftell(out))};
    ASSERT_TRUE(write(localHeader(record)));
    z_stream z{};
    if (entry.deflated) {
      // Negative window bits make zlib emit raw deflate data without its own header and trailer,
      // which is the form a zip entry holds.
      ASSERT_EQ(deflateInit2(&z, Z_BEST_SPEED, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
    }
    uLong crc = crc32(0, nullptr, 0);
    uint64_t uncompressed = 0, compressed = 0;
    bool more = true;
    while (more) {
      piece.clear();
      more = entry.next(piece);
      // The checksum covers the uncompressed bytes, so it is updated before the stored and
      // deflated ways part.
      crc = crc32_z(crc, reinterpret_cast<const Bytef*>(piece.data()), piece.size());
      uncompressed += piece.size();
      if (!entry.deflated) {
        ASSERT_TRUE(write(piece));
        compressed += piece.size();
        continue;
      }
      z.next_in = reinterpret_cast<Bytef*>(piece.data());
      z.avail_in = static_cast<uInt>(piece.size());
      int result;
      // A full output buffer means deflate may have more to give, so it is called again. After the
      // last piece, which may be empty, the loop also goes on until the stream's end has been
      // written.
      do {
        z.next_out = reinterpret_cast<Bytef*>(output.data());
        z.avail_out = static_cast<uInt>(output.size());
        result = deflate(&z, more ? Z_NO_FLUSH : Z_FINISH);
        size_t produced = output.size() - z.avail_out;
        ASSERT_EQ(std::fwrite(output.data(), 1, produced, out), produced);
        compressed += produced;
      } while (z.avail_out == 0 || (!more && result != Z_STREAM_END));
    }
    if (entry.deflated) deflateEnd(&z);
    ASSERT_LT(uncompressed, uint64_t{1} << 32) << "no ZIP64 here";
    record.crc = static_cast<uint32_t>(crc);
    record.compressed = static_cast<uint32_t>(compressed);
    record.uncompressed = static_cast<uint32_t>(uncompressed);
    // The end is remembered because the rewrite moves the file position back to the header; the
    // next entry has to start after this one's data.
    long end = std::ftell(out);
    std::fseek(out, record.offset, SEEK_SET);
    ASSERT_TRUE(write(localHeader(record)));
    std::fseek(out, end, SEEK_SET);
    written.push_back(record);
  }
  uint32_t directoryOffset = static_cast<uint32_t>(std::ftell(out));
  std::string directory;
  for (const Written& entry : written) {
    put32(directory, 0x02014b50);
    put16(directory, 0x031E);  // made on Unix
    std::string local = localHeader(entry);
    // The 26 bytes after the signature have the same layout in both headers, up to and including
    // the extra field's length, so they are copied instead of built twice.
    directory += local.substr(4, 26);  // version needed … name length
    put16(directory, 0);               // comment length
    put16(directory, 0);               // disk
    put16(directory, 0);               // internal attributes
    put32(directory, 0100644u << 16);  // a regular file
    put32(directory, entry.offset);
    directory += entry.name;
  }
  uint32_t directorySize = static_cast<uint32_t>(directory.size());
  put32(directory, 0x06054b50);
  put16(directory, 0);
  put16(directory, 0);
  put16(directory, static_cast<uint32_t>(written.size()));
  put16(directory, static_cast<uint32_t>(written.size()));
  put32(directory, directorySize);
  put32(directory, directoryOffset);
  put16(directory, 0);
  ASSERT_TRUE(write(directory));
}

std::function<bool(std::string&)> repeatedContent(std::string prefix, char fill, uint64_t count, std::string suffix) {
  // The progress is held by shared pointers because the lambda's own captures are const. Copies of
  // the producer therefore continue one sequence, and a producer that has finished gives only the
  // suffix when called again.
  auto left = std::make_shared<uint64_t>(count);
  auto started = std::make_shared<bool>(false);
  return [=](std::string& piece) {
    if (!*started) {
      *started = true;
      piece += prefix;
    }
    // A count of 2.5 MiB comes as prefix and 1 MiB, then 1 MiB, then 0.5 MiB and suffix. A count
    // of 0 gives prefix and suffix in a single piece.
    uint64_t now = std::min(*left, kPieceSize);
    piece.append(static_cast<size_t>(now), fill);
    *left -= now;
    if (*left) return true;
    piece += suffix;
    return false;
  };
}

std::function<bool(std::string&)> wholeContent(std::string bytes) {
  return [bytes = std::move(bytes)](std::string& piece) {
    piece += bytes;
    return false;
  };
}
