/*
 * Implements input streams over memory or a file and output streams to memory or a file, which the
 * factories at the end return as base-class references. The shared status steers them: reads and
 * writes return -1 unless the stream is open, except that reading at the end returns 0. A failed
 * system call stores its error and moves the stream to the error status. File streams open their
 * descriptor in open(), not when created, so a bad path shows up there.
 */
#include "platform/foundation/NSStream.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

void NSStream::open() {
  // Works only from the initial status, so a closed or failed stream cannot be opened again.
  if (status_ == NSStreamStatusNotOpen) status_ = NSStreamStatusOpen;
}

void NSStream::close() {
  // Closing a stream that was never opened changes nothing, and it can still be opened later. A
  // failed stream becomes closed but keeps its error_.
  if (status_ != NSStreamStatusNotOpen) status_ = NSStreamStatusClosed;
}

void NSStream::failWithError(Ref<NSError> error) {
  error_ = std::move(error);
  status_ = NSStreamStatusError;
}

bool NSInputStream::getBuffer(const uint8_t**, uint64_t*) { return false; }

bool NSOutputStream::hasSpaceAvailable() const {
  NSStreamStatus status = streamStatus();
  return status == NSStreamStatusOpen;
}

Data NSOutputStream::dataWrittenToMemory() const { return {}; }

namespace {

class DataInputStream final : public NSInputStream {
 public:
  explicit DataInputStream(Data data) : data_(std::move(data)) {}

  int64_t read(uint8_t* buffer, uint64_t maxLength) override {
    NSStreamStatus status = streamStatus();
    if (status == NSStreamStatusAtEnd) return 0;
    if (status != NSStreamStatusOpen) return -1;
    // position_ never passes the size, so the subtraction cannot wrap. With 10 bytes and position_
    // at 8, a request for 4 yields 2.
    size_t count = static_cast<size_t>(std::min<uint64_t>(maxLength, data_.size() - position_));
    if (count == 0) {
      // Taking the last byte leaves the stream open; the end is noted only when a later, non-empty
      // request finds nothing.
      if (maxLength > 0) setStreamStatus(NSStreamStatusAtEnd);
      return 0;
    }
    std::memcpy(buffer, data_.bytes() + position_, count);
    position_ += count;
    return static_cast<int64_t>(count);
  }

  // Lends a pointer to the unread rest without moving position_, so a following read returns the
  // same bytes. Once all is read but the end is not yet noted, it succeeds with length 0.
  bool getBuffer(const uint8_t** buffer, uint64_t* length) override {
    if (streamStatus() != NSStreamStatusOpen) return false;
    *buffer = data_.bytes() + position_;
    *length = data_.size() - position_;
    return true;
  }

  bool hasBytesAvailable() const override { return streamStatus() == NSStreamStatusOpen && position_ < data_.size(); }

 private:
  Data data_;
  size_t position_ = 0;
};

// Owns a descriptor opened by the subclass and closes it with the stream.
class FileDescriptorHolder {
 public:
  ~FileDescriptorHolder() { closeDescriptor(); }
  void closeDescriptor() {
    if (fd_ >= 0) ::close(fd_);
    // Resetting the descriptor keeps the destructor from closing it a second time after an
    // explicit close.
    fd_ = -1;
  }

 protected:
  int fd_ = -1;
};

class FileInputStream final : public NSInputStream, private FileDescriptorHolder {
 public:
  explicit FileInputStream(std::string path) : path_(std::move(path)) {}

  void open() override {
    if (streamStatus() != NSStreamStatusNotOpen) return;
    fd_ = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) return failWithError(NSError::posix(errno, path_));
    setStreamStatus(NSStreamStatusOpen);
  }

  void close() override {
    closeDescriptor();
    NSInputStream::close();
  }

  int64_t read(uint8_t* buffer, uint64_t maxLength) override {
    NSStreamStatus status = streamStatus();
    if (status == NSStreamStatusAtEnd) return 0;
    if (status != NSStreamStatusOpen) return -1;
    if (maxLength == 0) return 0;
    ssize_t n;
    do {
      // The count is capped because the result must fit in ssize_t. A call interrupted by a signal
      // before any data arrived is simply repeated.
      n = ::read(fd_, buffer, static_cast<size_t>(std::min<uint64_t>(maxLength, SSIZE_MAX)));
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
      failWithError(NSError::posix(errno, path_));
      return -1;
    }
    if (n == 0) setStreamStatus(NSStreamStatusAtEnd);
    return n;
  }

  // Stays true at the end of the file until a read returns 0, so callers must expect an empty read
  // after it.
  bool hasBytesAvailable() const override { return streamStatus() == NSStreamStatusOpen; }

 private:
  std::string path_;
};

class MemoryOutputStream final : public NSOutputStream {
 public:
  int64_t write(const uint8_t* buffer, uint64_t length) override {
    if (streamStatus() != NSStreamStatusOpen) return -1;
    bytes_.append(buffer, static_cast<size_t>(length));
    return static_cast<int64_t>(length);
  }

  // Checks no status, so the bytes can still be collected after the stream is closed.
  Data dataWrittenToMemory() const override { return bytes_.copy(); }

 private:
  MutableData bytes_;
};

class FileOutputStream final : public NSOutputStream, private FileDescriptorHolder {
 public:
  FileOutputStream(std::string path, bool append) : path_(std::move(path)), append_(append) {}

  void open() override {
    if (streamStatus() != NSStreamStatusNotOpen) return;
    // Without append_, an existing file is emptied here, even if nothing is ever written.
    int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (append_ ? O_APPEND : O_TRUNC);
    fd_ = ::open(path_.c_str(), flags, 0644);
    if (fd_ < 0) return failWithError(NSError::posix(errno, path_));
    setStreamStatus(NSStreamStatusOpen);
  }

  void close() override {
    closeDescriptor();
    NSOutputStream::close();
  }

  int64_t write(const uint8_t* buffer, uint64_t length) override {
    if (streamStatus() != NSStreamStatusOpen) return -1;
    uint64_t written = 0;
    // One call may take only part of the buffer, so the loop goes on until all is written. If a
    // later call fails, the result is -1 although earlier parts are already in the file.
    while (written < length) {
      ssize_t n = ::write(fd_, buffer + written, static_cast<size_t>(std::min<uint64_t>(length - written, SSIZE_MAX)));
      if (n < 0) {
        if (errno == EINTR) continue;
        failWithError(NSError::posix(errno, path_));
        return -1;
      }
      written += static_cast<uint64_t>(n);
    }
    return static_cast<int64_t>(written);
  }

 private:
  std::string path_;
  bool append_;
};

}  // namespace

Ref<NSInputStream> NSInputStream::inputStreamWithData(Data data) {
  return std::make_shared<DataInputStream>(std::move(data));
}

Ref<NSInputStream> NSInputStream::inputStreamWithFileAtPath(const std::string& path) {
  return std::make_shared<FileInputStream>(path);
}

Ref<NSOutputStream> NSOutputStream::outputStreamToMemory() { return std::make_shared<MemoryOutputStream>(); }

Ref<NSOutputStream> NSOutputStream::outputStreamToFileAtPath(const std::string& path, bool append) {
  return std::make_shared<FileOutputStream>(path, append);
}
