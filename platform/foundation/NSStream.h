#pragma once

#include <cstdint>
#include <string>

#include "platform/foundation/Data.h"
#include "platform/foundation/NSError.h"
#include "platform/foundation/NSObject.h"
#include "platform/dispatch/Ref.h"

// The life of a stream. Callers compare against these numbers, so they are fixed.
enum NSStreamStatus : uint64_t {
  NSStreamStatusNotOpen = 0,
  NSStreamStatusOpening = 1,
  NSStreamStatusOpen = 2,
  NSStreamStatusReading = 3,
  NSStreamStatusWriting = 4,
  NSStreamStatusAtEnd = 5,
  NSStreamStatusClosed = 6,
  NSStreamStatusError = 7,
};

// A synchronous byte stream: opened once, used on one thread at a time, closed.
// Subclasses override open and close and keep status and error through the
// protected setters, or override streamStatus and streamError altogether.
class NSStream : public NSObject {
 public:
  // NotOpen becomes Open (or Error when the source cannot be opened); a stream
  // that was opened before is left as it is.
  virtual void open();
  // Releases the source; the status becomes Closed. Closing twice is harmless.
  virtual void close();
  virtual NSStreamStatus streamStatus() const { return status_; }
  // The failure that put the stream in the Error status, else nullptr.
  virtual Ref<NSError> streamError() const { return error_; }

 protected:
  NSStream() = default;
  void setStreamStatus(NSStreamStatus status) { status_ = status; }
  // Records the failure and moves to the Error status.
  void failWithError(Ref<NSError> error);

 private:
  NSStreamStatus status_ = NSStreamStatusNotOpen;
  Ref<NSError> error_;
};

class NSInputStream : public NSStream {
 public:
  // A stream of the bytes of `data` (shared, not copied).
  static Ref<NSInputStream> inputStreamWithData(Data data);
  // A stream of the file's bytes; a file that cannot be opened puts the stream
  // in the Error status at open.
  static Ref<NSInputStream> inputStreamWithFileAtPath(const std::string& path);

  // Reads up to maxLength bytes into buffer. Returns the count read, 0 at the
  // end (status AtEnd) and -1 on failure (status Error, streamError set) or
  // when the stream is not open.
  virtual int64_t read(uint8_t* buffer, uint64_t maxLength) = 0;
  // Points at the bytes the next read would return without copying them, when
  // the stream holds them in memory; false otherwise (then use read).
  virtual bool getBuffer(const uint8_t** buffer, uint64_t* length);
  // Whether a read may return bytes; true when that is only known by reading.
  virtual bool hasBytesAvailable() const = 0;
};

class NSOutputStream : public NSStream {
 public:
  // Collects the written bytes in memory (see dataWrittenToMemory).
  static Ref<NSOutputStream> outputStreamToMemory();
  // Writes to the file, created with mode 0644 when missing; it is truncated at
  // open unless `append`.
  static Ref<NSOutputStream> outputStreamToFileAtPath(const std::string& path, bool append);

  // Writes the bytes; returns the count written (all of them for the streams
  // above) or -1 on failure (status Error) or when the stream is not open.
  virtual int64_t write(const uint8_t* buffer, uint64_t length) = 0;
  virtual bool hasSpaceAvailable() const;
  // The bytes a memory stream has received so far; empty for other streams.
  virtual Data dataWrittenToMemory() const;
};
