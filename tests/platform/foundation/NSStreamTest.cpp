/*
 * Drives input and output streams through their states: not open, open, at end, closed and error.
 * Reads return a byte count, 0 at the end and -1 on failure; open returns nothing, so its failures
 * show in the status and in streamError. Memory and file streams go through the same calls, and
 * they differ in whether they can lend a buffer or hand back the written bytes. File errors carry
 * the system's own codes.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/foundation/NSStream.h"
#include "tests/support/TempDir.h"

namespace {

// Reads the stream to its end in chunks of `chunk` bytes.
std::string drain(NSInputStream& stream, uint64_t chunk, int64_t* last = nullptr) {
  std::string out;
  std::string buffer(chunk, '\0');
  int64_t n;
  while ((n = stream.read(reinterpret_cast<uint8_t*>(buffer.data()), chunk)) > 0) out.append(buffer.data(), n);
  // The loop stops on 0 as well as on a negative result, so the last value tells a normal end from
  // a failure.
  if (last) *last = n;
  return out;
}

}  // namespace

TEST(NSInputStreamTest, DataStreamDeliversItsBytesThenReportsTheEnd) {
  // The text has 13 bytes, so these sizes cover single bytes, a short final chunk (four times 3,
  // then 1) and a buffer larger than everything.
  for (uint64_t chunk : {1u, 3u, 4096u}) {
    auto stream = NSInputStream::inputStreamWithData(Data(std::string_view("hello, stream")));
    EXPECT_EQ(stream->streamStatus(), NSStreamStatusNotOpen);
    stream->open();
    EXPECT_EQ(stream->streamStatus(), NSStreamStatusOpen);
    EXPECT_TRUE(stream->hasBytesAvailable());
    // Starts at a value that cannot end the loop, so the 0 expected below must come from the final
    // read.
    int64_t last = 1;
    EXPECT_EQ(drain(*stream, chunk, &last), "hello, stream") << "chunk " << chunk;
    EXPECT_EQ(last, 0);
    EXPECT_EQ(stream->streamStatus(), NSStreamStatusAtEnd);
    EXPECT_FALSE(stream->hasBytesAvailable());
    uint8_t byte;
    EXPECT_EQ(stream->read(&byte, 1), 0) << "reading past the end keeps answering 0";
    stream->close();
    EXPECT_EQ(stream->streamStatus(), NSStreamStatusClosed);
    // A closed stream answers -1, not the 0 that stands for the end.
    EXPECT_EQ(stream->read(&byte, 1), -1);
  }
}

TEST(NSInputStreamTest, ReadingBeforeOpenFails) {
  auto stream = NSInputStream::inputStreamWithData(Data(std::string_view("x")));
  uint8_t byte;
  EXPECT_EQ(stream->read(&byte, 1), -1);
  // Reading too early is refused without moving the stream into the error state.
  EXPECT_EQ(stream->streamStatus(), NSStreamStatusNotOpen);
}

TEST(NSInputStreamTest, DataStreamLendsItsRemainingBytes) {
  auto stream = NSInputStream::inputStreamWithData(Data(std::string_view("abcdef")));
  const uint8_t* bytes = nullptr;
  uint64_t length = 0;
  EXPECT_FALSE(stream->getBuffer(&bytes, &length)) << "not open yet";
  stream->open();
  uint8_t two[2];
  ASSERT_EQ(stream->read(two, 2), 2);
  ASSERT_TRUE(stream->getBuffer(&bytes, &length));
  // The lent bytes start after the two already read, and their length is passed on because they
  // need not end in a zero byte.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes), length), "cdef");
  EXPECT_EQ(drain(*stream, 10), "cdef") << "lending consumes nothing";
}

TEST(NSInputStreamTest, FileStreamReadsTheFile) {
  TempDir dir;
  // The 10,004 bytes do not divide evenly by 4096, and the different ending would show a lost or
  // repeated last piece.
  std::string text(10000, 'q');
  text += "tail";
  writeTextFile(dir.file("in.txt"), text);
  auto stream = NSInputStream::inputStreamWithFileAtPath(dir.file("in.txt"));
  stream->open();
  ASSERT_EQ(stream->streamStatus(), NSStreamStatusOpen);
  const uint8_t* bytes;
  uint64_t length;
  // A file stream has no memory of its own to lend, so callers must be ready to fall back to read.
  EXPECT_FALSE(stream->getBuffer(&bytes, &length));
  EXPECT_EQ(drain(*stream, 4096), text);
  EXPECT_EQ(stream->streamStatus(), NSStreamStatusAtEnd);
  stream->close();
  EXPECT_EQ(stream->streamStatus(), NSStreamStatusClosed);
}

TEST(NSInputStreamTest, MissingFileEndsInTheErrorStatusWithAPosixError) {
  TempDir dir;
  auto stream = NSInputStream::inputStreamWithFileAtPath(dir.file("missing"));
  stream->open();
  EXPECT_EQ(stream->streamStatus(), NSStreamStatusError);
  ASSERT_NE(stream->streamError(), nullptr);
  EXPECT_EQ(stream->streamError()->domain(), NSPOSIXErrorDomain);
  EXPECT_EQ(stream->streamError()->code(), ENOENT);
  uint8_t byte;
  EXPECT_EQ(stream->read(&byte, 1), -1);
}

TEST(NSInputStreamTest, ReadingADirectoryFailsWithTheSystemsError) {
  TempDir dir;
  auto stream = NSInputStream::inputStreamWithFileAtPath(dir.path());
  stream->open();
  // POSIX lets a directory be opened for reading and fails at the read, so the status is checked
  // after reading, not after open.
  uint8_t byte;
  EXPECT_EQ(stream->read(&byte, 1), -1);
  EXPECT_EQ(stream->streamStatus(), NSStreamStatusError);
  ASSERT_NE(stream->streamError(), nullptr);
  EXPECT_EQ(stream->streamError()->code(), EISDIR);
}

TEST(NSOutputStreamTest, MemoryStreamCollectsWhatIsWritten) {
  auto stream = NSOutputStream::outputStreamToMemory();
  EXPECT_EQ(stream->write(reinterpret_cast<const uint8_t*>("no"), 2), -1) << "not open yet";
  stream->open();
  EXPECT_TRUE(stream->hasSpaceAvailable());
  EXPECT_EQ(stream->write(reinterpret_cast<const uint8_t*>("abc"), 3), 3);
  EXPECT_EQ(stream->write(reinterpret_cast<const uint8_t*>("de"), 2), 2);
  // The collected bytes can be fetched while the stream is still open, and they remain after
  // close; the refused "f" is not added.
  EXPECT_EQ(stream->dataWrittenToMemory().toString(), "abcde");
  stream->close();
  EXPECT_EQ(stream->write(reinterpret_cast<const uint8_t*>("f"), 1), -1);
  EXPECT_EQ(stream->dataWrittenToMemory().toString(), "abcde");
}

TEST(NSOutputStreamTest, FileStreamTruncatesOrAppends) {
  TempDir dir;
  std::string path = dir.file("out.txt");
  writeTextFile(path, "old contents");
  // The rounds share one file and depend on their order: the first replaces the old contents with
  // "new", the second extends that to "newmore".
  for (auto [append, expected] : {std::pair{false, "new"}, std::pair{true, "newmore"}}) {
    auto stream = NSOutputStream::outputStreamToFileAtPath(path, append);
    stream->open();
    ASSERT_EQ(stream->streamStatus(), NSStreamStatusOpen);
    std::string text = append ? "more" : "new";
    EXPECT_EQ(stream->write(reinterpret_cast<const uint8_t*>(text.data()), text.size()),
              static_cast<int64_t>(text.size()));
    // Bytes sent to a file are not kept for dataWrittenToMemory.
    EXPECT_TRUE(stream->dataWrittenToMemory().empty());
    // The file is read back after closing, so the check does not depend on when bytes reach it.
    stream->close();
    EXPECT_EQ(readTextFile(path), expected);
  }
}

// The stream does not create missing directories, and the failure already shows at open, before
// anything is written.
TEST(NSOutputStreamTest, FileInAMissingDirectoryFailsAtOpen) {
  TempDir dir;
  auto stream = NSOutputStream::outputStreamToFileAtPath(dir.file("no/such/file"), false);
  stream->open();
  EXPECT_EQ(stream->streamStatus(), NSStreamStatusError);
  ASSERT_NE(stream->streamError(), nullptr);
  EXPECT_EQ(stream->streamError()->code(), ENOENT);
  EXPECT_FALSE(stream->hasSpaceAvailable());
}

// A subclass only supplies read and hasBytesAvailable; status and error come
// from the base.
TEST(NSInputStreamTest, SubclassesKeepStatusAndErrorThroughTheBase) {
  class Failing : public NSInputStream {
   public:
    int64_t read(uint8_t*, uint64_t) override {
      // Sets both the status and the error in the base; the -1 still has to be returned here.
      failWithError(NSError::withDescription("Test", 9, "broken"));
      return -1;
    }
    bool hasBytesAvailable() const override { return true; }
  };
  auto stream = std::make_shared<Failing>();
  // The subclass does not override open, so the base alone moves it to the open state.
  stream->open();
  EXPECT_EQ(stream->streamStatus(), NSStreamStatusOpen);
  uint8_t byte;
  EXPECT_EQ(stream->read(&byte, 1), -1);
  EXPECT_EQ(stream->streamStatus(), NSStreamStatusError);
  EXPECT_EQ(stream->streamError()->code(), 9);
  stream->open();
  EXPECT_EQ(stream->streamStatus(), NSStreamStatusError) << "a failed stream does not reopen";
}
