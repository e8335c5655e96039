#pragma once

#include <zlib.h>

#include <cstdint>

#include "platform/foundation/Data.h"
#include "platform/foundation/NSStream.h"

inline constexpr const char* ZKZipErrorDomain = "ZKZipErrorDomain";

enum : int64_t {
  ZKZipErrorUnexpectedEnd = -1,  // "Unexpected end of deflated data."
  ZKZipErrorInflating = -2,      // "Inflating error.", zlib's message as failure reason
  ZKZipErrorChecksum = -3,       // the content does not match the entry's CRC-32
  ZKZipErrorSize = -4,           // the content is longer or shorter than the entry says
};

// The content of one zip entry, stored (method 0) or inflated from raw deflate
// data (method 8) on the fly. It never yields more than the entry's declared
// size, and reaching the end checks the size and the CRC-32, so a damaged
// entry ends in an error instead of passing as content. The compressed bytes
// are shared with the archive's mapping, which stays alive with the stream.
//
// Opened once and closed once; opening again, closing twice or destroying the
// stream while it is open are programming errors that stop the process.
class ZKZipEntryInputStream final : public NSInputStream {
 public:
  ZKZipEntryInputStream(Data compressed, uint16_t method, uint64_t decompressedSize, uint32_t crc32);
  ~ZKZipEntryInputStream() override;

  void open() override;
  void close() override;
  // Up to maxLength bytes of content; 0 at the end (status AtEnd); -1 with
  // streamError set on damaged data, or when the stream is not open.
  int64_t read(uint8_t* buffer, uint64_t maxLength) override;
  bool getBuffer(const uint8_t**, uint64_t*) override { return false; }
  bool hasBytesAvailable() const override { return true; }

 private:
  // Each returns the bytes produced, or -1 after moving to the Error status.
  int64_t readStored(uint8_t* buffer, uint64_t maxLength);
  int64_t readDeflated(uint8_t* buffer, uint64_t maxLength);
  void produced(const uint8_t* bytes, uint64_t length);
  // Checks size and CRC-32 at the end of the content; false after failing.
  bool finish();
  int64_t fail(int64_t code, const char* description, const char* reason = nullptr);

  Data compressed_;
  uint16_t method_;
  uint64_t decompressedSize_;
  uint32_t expectedCrc32_;

  uint64_t inputOffset_ = 0;
  uint64_t outputLength_ = 0;
  uLong crc32_ = 0;
  z_stream zStream_{};
};
