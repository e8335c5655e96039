/*
 * Delivers the content of a zip entry through a stream whose status decides what each call may do.
 * A read goes to the stored or the deflate path; both pass their output through produced(), which
 * advances the running CRC and length, and end in finish(), which allows the AtEnd status only
 * when both match. Failures go through fail(), which logs, records the error and supplies the -1
 * that read() returns.
 */
#include "foundation/ZKZipEntryInputStream.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "foundation/HVKLogger.h"
#include "foundation/ZKFatal.h"

namespace {

constexpr uint64_t kMaximumZlibLength = std::numeric_limits<uInt>::max();

}  // namespace

ZKZipEntryInputStream::ZKZipEntryInputStream(Data compressed, uint16_t method, uint64_t decompressedSize,
                                             uint32_t crc32)
    : compressed_(std::move(compressed)),
      method_(method),
      decompressedSize_(decompressedSize),
      expectedCrc32_(crc32),
      crc32_(::crc32(0, nullptr, 0)) {
  // Refusing other methods here lets read() treat whatever is not 0 as deflate.
  if (method_ != 0 && method_ != 8) ZKFatal("Unknown compression method.");
  if (method_ == 8) {
    // Negative window bits select raw deflate, without zlib's header and trailing checksum, so
    // finish() has to check the content itself.
    int result = inflateInit2(&zStream_, -MAX_WBITS);
    if (result != Z_OK) ZKFatal("inflateInit2 failed, due to \"%s\".", zStream_.msg ? zStream_.msg : zError(result));
  }
}

ZKZipEntryInputStream::~ZKZipEntryInputStream() {
  NSStreamStatus status = streamStatus();
  // AtEnd and Error count as unclosed too: a stream read to its end still needs close() before it
  // is destroyed.
  if (status != NSStreamStatusNotOpen && status != NSStreamStatusClosed) {
    ZKFatal("An unclosed stream is being deallocated.");
  }
  if (method_ == 8) {
    int result = inflateEnd(&zStream_);
    if (result != Z_OK) ZKFatal("inflateEnd failed, due to \"%s\".", zStream_.msg ? zStream_.msg : zError(result));
  }
}

void ZKZipEntryInputStream::open() {
  if (streamStatus() != NSStreamStatusNotOpen) ZKFatal("Reopening stream is prohibited.");
  setStreamStatus(NSStreamStatusOpen);
}

void ZKZipEntryInputStream::close() {
  NSStreamStatus status = streamStatus();
  if (status == NSStreamStatusNotOpen || status == NSStreamStatusClosed) {
    ZKFatal("Attempting to close a closed stream is prohibited.");
  }
  setStreamStatus(NSStreamStatusClosed);
}

int64_t ZKZipEntryInputStream::read(uint8_t* buffer, uint64_t maxLength) {
  NSStreamStatus status = streamStatus();
  if (status == NSStreamStatusAtEnd) return 0;
  if (status != NSStreamStatusOpening && status != NSStreamStatusOpen) {
    HVKLogger::sharedLogger()->logWithLevel(3, "The underlying has not been opened, or an error has been encountered.");
    return -1;
  }
  // A zero-length request returns 0 without touching the status, so 0 marks the end only when
  // maxLength was positive.
  if (maxLength == 0) return 0;
  return method_ == 0 ? readStored(buffer, maxLength) : readDeflated(buffer, maxLength);
}

int64_t ZKZipEntryInputStream::readStored(uint8_t* buffer, uint64_t maxLength) {
  // An entry of 10,000 bytes read 4,096 at a time gives 4,096, 4,096 and 1,808, and the third read
  // runs finish().
  uint64_t count = std::min(maxLength, decompressedSize_ - outputLength_);
  std::memcpy(buffer, compressed_.bytes() + inputOffset_, static_cast<size_t>(count));
  inputOffset_ += count;
  produced(buffer, count);
  // A failed check turns the last chunk into -1 although its bytes are already in the buffer; an
  // empty entry is checked on its first read.
  if (outputLength_ == decompressedSize_ && !finish()) return -1;
  return static_cast<int64_t>(count);
}

int64_t ZKZipEntryInputStream::readDeflated(uint8_t* buffer, uint64_t maxLength) {
  uint64_t total = 0;
  while (total < maxLength && streamStatus() != NSStreamStatusAtEnd) {
    // avail_in is narrower than 64 bits, so long input is handed over in chunks, the next one only
    // after zlib has used up the last.
    if (zStream_.avail_in == 0 && inputOffset_ < compressed_.size()) {
      uint64_t chunk = std::min<uint64_t>(compressed_.size() - inputOffset_, kMaximumZlibLength);
      zStream_.next_in = const_cast<Bytef*>(compressed_.bytes() + inputOffset_);
      zStream_.avail_in = static_cast<uInt>(chunk);
      inputOffset_ += chunk;
    }
    // One byte of room past the declared size is enough to notice content
    // that is longer than the entry says, without ever inflating much of it.
    uint64_t room = std::min({maxLength - total, decompressedSize_ - outputLength_ + 1, kMaximumZlibLength});
    uint8_t* destination = buffer + total;
    zStream_.next_out = destination;
    zStream_.avail_out = static_cast<uInt>(room);
    // Called even when all input is in: the inflater may still hold output
    // that did not fit the caller's buffer last time.
    int result = inflate(&zStream_, Z_NO_FLUSH);
    uint64_t count = room - zStream_.avail_out;
    produced(destination, count);
    total += count;
    // With 10 bytes declared and 10 delivered, room is 1: a sound stream ends with count 0, while
    // an eleventh byte fails here. This comes before the stream-end test, so finish() does not see
    // an overrun.
    if (outputLength_ > decompressedSize_) {
      return fail(ZKZipErrorSize, "Entry data is longer than its declared size.");
    }
    if (result == Z_STREAM_END) {
      if (!finish()) return -1;
      break;
    }
    // Truncated data may still return Z_OK while its last input is taken in; the following pass
    // then makes no progress and ends here instead of looping.
    if (result == Z_BUF_ERROR && count == 0) {
      return fail(ZKZipErrorUnexpectedEnd, "Unexpected end of deflated data.");
    }
    if (result != Z_OK && result != Z_BUF_ERROR) {
      if (result == Z_NEED_DICT) result = Z_DATA_ERROR;
      return fail(ZKZipErrorInflating, "Inflating error.", zStream_.msg ? zStream_.msg : zError(result));
    }
  }
  // The buffer may fill before zlib reports the end of the stream. The next read then produces 0
  // bytes and runs finish().
  return static_cast<int64_t>(total);
}

void ZKZipEntryInputStream::produced(const uint8_t* bytes, uint64_t length) {
  // zlib answers a null buffer with the initial checksum, so empty chunks are kept away from the
  // running value.
  if (length == 0) return;
  crc32_ = crc32_z(crc32_, bytes, static_cast<z_size_t>(length));
  outputLength_ += length;
}

bool ZKZipEntryInputStream::finish() {
  if (outputLength_ != decompressedSize_) {
    fail(ZKZipErrorSize, "Entry data is shorter than its declared size.");
    return false;
  }
  if (crc32_ != expectedCrc32_) {
    fail(ZKZipErrorChecksum, "Entry data does not match its CRC-32.");
    return false;
  }
  setStreamStatus(NSStreamStatusAtEnd);
  return true;
}

int64_t ZKZipEntryInputStream::fail(int64_t code, const char* description, const char* reason) {
  Value info;
  info.set(NSLocalizedDescriptionKey, description);
  if (reason) {
    info.set(NSLocalizedFailureReasonErrorKey, reason);
    HVKLogger::sharedLogger()->logWithLevel(3, "An error occured when inflating, due to \"%s\", \"%s\".", description,
                                            reason);
  } else {
    HVKLogger::sharedLogger()->logWithLevel(3, "%s", description);
  }
  failWithError(NSError::create(ZKZipErrorDomain, code, std::move(info)));
  return -1;
}
