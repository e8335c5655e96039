/*
 * Encodes and decodes zero-delimited COBS frames, finds zero-terminated runs, and packs and
 * unpacks zlib and gzip streams. The compression functions differ only in the window bits and size
 * limit they pass to two shared loops, which let zlib write straight into a vector that grows when
 * full. Input that cannot be decoded gives nullopt.
 */
#include "net/shared/HVKDataAdditions.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <vector>

// Each block starts with a code byte one greater than its count of non-zero bytes, and a block
// ended by a zero leaves that zero out: 11 00 22 becomes 02 11 02 22, then the delimiter 00.
Data hvk_encodeCOBS(const Data& data) {
  if (data.size() == 0) return data;
  std::vector<uint8_t> out;
  out.reserve(data.size() + data.size() / 254 + 2);
  size_t codeAt = out.size();
  out.push_back(0);
  uint8_t code = 1;
  for (uint8_t byte : data) {
    if (byte != 0) {
      out.push_back(byte);
      ++code;
    }
    // Code 0xff marks a full block of 254 bytes with no zero implied after it, which is how the
    // decoder tells it from a block that a zero ended.
    if (byte == 0 || code == 0xff) {
      out[codeAt] = code;
      codeAt = out.size();
      out.push_back(0);
      code = 1;
    }
  }
  out[codeAt] = code;
  out.push_back(0);
  return Data(out.data(), out.size());
}

std::optional<Data> hvk_decodeCOBS(const Data& data) {
  if (data.size() == 0) return data;
  std::vector<uint8_t> out;
  out.reserve(data.size());
  size_t at = 0;
  bool zeroOwed = false;  // the zero ending the previous block, unless it was the frame's last
  while (at < data.size() && data[at] != 0) {
    if (zeroOwed) out.push_back(0);
    uint8_t code = data[at++];
    // The code is at least 1 here, since the loop stops at a zero, so the subtraction cannot wrap.
    if (code - 1u > data.size() - at) return std::nullopt;
    for (size_t n = 1; n < code; ++n) {
      if (data[at] == 0) return std::nullopt;  // a zero inside a block is a broken frame
      out.push_back(data[at++]);
    }
    zeroOwed = code != 0xff;
  }
  return Data(out.data(), out.size());
}

NSRange hvk_rangeOfNullTerminatedBytesFrom(const Data& data, int32_t start) {
  if (start < 0 || static_cast<size_t>(start) >= data.size()) return NSMakeRange(NSNotFound, 0);
  const void* zero = std::memchr(data.bytes() + start, 0, data.size() - static_cast<size_t>(start));
  if (!zero) return NSMakeRange(NSNotFound, 0);
  // A start that is itself on a zero gives a found range of length 0, not NSNotFound.
  return NSMakeRange(static_cast<uint64_t>(start), static_cast<const uint8_t*>(zero) - (data.bytes() + start));
}

namespace {

std::optional<Data> deflateWithWindowBits(const Data& data, int windowBits) {
  if (data.empty()) return data;
  z_stream stream{};
  if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    return std::nullopt;
  constexpr size_t kChunk = 16384;
  std::vector<uint8_t> out(kChunk);
  stream.next_in = const_cast<Bytef*>(data.bytes());
  stream.avail_in = static_cast<uInt>(data.size());
  int status = Z_OK;
  while (status == Z_OK) {
    if (stream.total_out >= out.size()) out.resize(out.size() + kChunk);
    // Set again on each round, because resize may have moved the buffer.
    stream.next_out = out.data() + stream.total_out;
    stream.avail_out = static_cast<uInt>(out.size() - stream.total_out);
    status = deflate(&stream, Z_FINISH);
  }
  out.resize(stream.total_out);
  deflateEnd(&stream);
  if (status != Z_STREAM_END) return std::nullopt;
  return Data(std::move(out));
}

std::optional<Data> inflateWithWindowBits(const Data& data, int windowBits, size_t maximumLength) {
  if (data.empty()) return data;
  z_stream stream{};
  if (inflateInit2(&stream, windowBits) != Z_OK) return std::nullopt;
  // Grows by half the input: a ratio bomb costs linear steps, not a quadratic copy.
  size_t step = std::max<size_t>(data.size() / 2, 1024);
  std::vector<uint8_t> out(data.size() + step);
  stream.next_in = const_cast<Bytef*>(data.bytes());
  stream.avail_in = static_cast<uInt>(data.size());
  int status = Z_OK;
  while (status == Z_OK) {
    if (stream.total_out > maximumLength) break;
    if (stream.total_out >= out.size()) {
      // With a limit of 3000 and 1000 bytes of input, the buffer starts at 2024 and grows to 3001
      // rather than 3048; filling it proves the excess.
      size_t grown = out.size() + std::max(step, out.size() / 2);
      // One byte past the limit is room enough to tell that the stream goes beyond it.
      if (maximumLength < grown) grown = std::max(maximumLength, out.size()) + 1;
      out.resize(grown);
    }
    stream.next_out = out.data() + stream.total_out;
    stream.avail_out = static_cast<uInt>(out.size() - stream.total_out);
    status = inflate(&stream, Z_SYNC_FLUSH);
  }
  out.resize(stream.total_out);
  // A cut-off stream runs out of input and leaves the loop with Z_BUF_ERROR, so it does not count
  // as ended.
  bool ended = status == Z_STREAM_END && stream.total_out <= maximumLength;
  if (inflateEnd(&stream) != Z_OK || !ended) return std::nullopt;
  return Data(std::move(out));
}

}  // namespace

// 15 is the largest window; adding 16 asks for the gzip wrapper (31), and adding 32 when inflating
// detects gzip or zlib by the header (47).
std::optional<Data> hvk_gzipDeflate(const Data& data) { return deflateWithWindowBits(data, 31); }
std::optional<Data> hvk_zlibDeflate(const Data& data) { return deflateWithWindowBits(data, 15); }
std::optional<Data> hvk_gzipInflate(const Data& data, size_t maximumLength) {
  return inflateWithWindowBits(data, 47, maximumLength);
}
std::optional<Data> hvk_zlibInflate(const Data& data) { return inflateWithWindowBits(data, 15, SIZE_MAX); }
