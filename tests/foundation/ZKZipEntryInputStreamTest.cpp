/*
 * Reads stored and deflated entry data through the input stream, partly from fixture archives and
 * partly from streams built directly out of bytes, a method number, a declared size and a CRC-32.
 * Building a stream directly lets a test falsify one of those inputs and check which error
 * follows. A stream has to be opened once, read, and closed once before it is destroyed; the death
 * tests pin down what breaking that order does.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include "foundation/ZKZipEntryInputStream.h"
#include "foundation/ZKZipFileArchive.h"
#include "tests/foundation/ZipTestArchives.h"

namespace {

// Gives null when the archive cannot be opened, whereas an unknown entry name throws from at().
// This function's own reference to the archive ends on return unless `keep` takes a copy.
Ref<NSInputStream> openedStream(const std::string& archiveName, const std::string& entryName,
                                Ref<ZKZipFileArchive>* keep = nullptr) {
  auto archive = ZKZipFileArchive::archiveWithContentsOfFile(zipTestArchive(archiveName));
  if (!archive) return nullptr;
  if (keep) *keep = archive;
  auto stream = archive->dictionaryOfEntries().at(entryName)->stream();
  stream->open();
  return stream;
}

// Reads to the end or the first failure; the total delivered and the last result.
std::pair<uint64_t, int64_t> drain(NSInputStream& stream, uint64_t chunk = 4096) {
  std::vector<uint8_t> buffer(chunk);
  uint64_t total = 0;
  int64_t n;
  while ((n = stream.read(buffer.data(), chunk)) > 0) total += static_cast<uint64_t>(n);
  // A last result of 0 means the end and a negative one a failure; bytes delivered before a
  // failure still count in the total.
  return {total, n};
}

Data deflateRaw(const std::string& text) {
  z_stream z{};
  // Negative window bits make zlib write bare deflate data without its own header and checksum,
  // which is the form a ZIP entry holds.
  deflateInit2(&z, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  // deflateBound covers the worst case for these settings, so one Z_FINISH call can write
  // everything; the surplus is cut off afterwards using total_out.
  std::vector<uint8_t> out(deflateBound(&z, text.size()));
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  z.avail_in = static_cast<uInt>(text.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return Data(std::move(out));
}

uint32_t crcOf(const std::string& text) {
  return static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(text.data()), static_cast<uInt>(text.size())));
}

}  // namespace

TEST(ZKZipEntryInputStreamTest, ReadingPastTheEndGivesZeroAndStaysAtEnd) {
  auto stream = openedStream("basic.zip", "deflated.txt");
  ASSERT_NE(stream, nullptr);
  auto [total, last] = drain(*stream);
  // The entry holds 4000 lines of 53 bytes each, hence 212000.
  EXPECT_EQ(total, 212000u);
  EXPECT_EQ(last, 0);
  EXPECT_EQ(stream->streamStatus(), NSStreamStatusAtEnd);
  uint8_t byte;
  EXPECT_EQ(stream->read(&byte, 1), 0);
  EXPECT_EQ(stream->streamStatus(), NSStreamStatusAtEnd);
  // Still true at the end, so a reading loop has to stop on the result of read and not on this
  // call.
  EXPECT_TRUE(stream->hasBytesAvailable());
  const uint8_t* bytes;
  uint64_t length;
  EXPECT_FALSE(stream->getBuffer(&bytes, &length));
  stream->close();
  EXPECT_EQ(stream->streamStatus(), NSStreamStatusClosed);
}

TEST(ZKZipEntryInputStreamTest, DamagedEntriesEndInAnError) {
  struct Case {
    const char* archive;
    const char* entry;
    int64_t code;
    const char* description;
    // An upper bound and not an exact count, because bytes may reach the reader before the fault
    // shows: a CRC-32 can be judged only after the whole content has passed.
    uint64_t maximumDelivered;
  };
  const Case cases[] = {
      {"truncated-deflate.zip", "cut.txt", ZKZipErrorUnexpectedEnd, "Unexpected end of deflated data.", 212000},
      {"bad-crc-stored.zip", "file.txt", ZKZipErrorChecksum, "Entry data does not match its CRC-32.", 212000},
      {"bad-crc-deflated.zip", "file.txt", ZKZipErrorChecksum, "Entry data does not match its CRC-32.", 212000},
      {"lying-size.zip", "zeros.bin", ZKZipErrorSize, "Entry data is longer than its declared size.", 1001},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.archive);
    LogCapture log;
    auto stream = openedStream(c.archive, c.entry);
    ASSERT_NE(stream, nullptr);
    auto [total, last] = drain(*stream);
    EXPECT_EQ(last, -1);
    EXPECT_LE(total, c.maximumDelivered);
    EXPECT_EQ(stream->streamStatus(), NSStreamStatusError);
    ASSERT_NE(stream->streamError(), nullptr);
    EXPECT_EQ(stream->streamError()->domain(), ZKZipErrorDomain);
    EXPECT_EQ(stream->streamError()->code(), c.code);
    EXPECT_EQ(stream->streamError()->localizedDescription(), c.description);
    EXPECT_TRUE(log.contains(std::string("<Error>: ") + c.description));
    // Reading again after a failure gives the same result and the same log message as reading a
    // stream that was never opened.
    uint8_t byte;
    EXPECT_EQ(stream->read(&byte, 1), -1) << "a failed stream stays failed";
    EXPECT_TRUE(log.contains("The underlying has not been opened, or an error has been encountered."));
    stream->close();
  }
}

TEST(ZKZipEntryInputStreamTest, CorruptDeflateDataIsAnInflatingError) {
  std::string text(5000, 'z');
  Data deflated = deflateRaw(text);
  std::vector<uint8_t> bytes(deflated.begin(), deflated.end());
  // Deflate takes bits from the low end of a byte: the first bit of 0xFF marks the last block and
  // the next two, 11, give type 3.
  bytes[0] = 0xFF;  // block type 3 does not exist
  // Size and CRC-32 are those of the true text, so the damaged byte is the only thing that can
  // fail.
  ZKZipEntryInputStream stream(Data(std::move(bytes)), 8, text.size(), crcOf(text));
  stream.open();
  auto [total, last] = drain(stream);
  EXPECT_EQ(last, -1);
  ASSERT_NE(stream.streamError(), nullptr);
  EXPECT_EQ(stream.streamError()->code(), ZKZipErrorInflating);
  EXPECT_EQ(stream.streamError()->localizedDescription(), "Inflating error.");
  EXPECT_EQ(stream.streamError()->localizedFailureReason(), "invalid block type");
  stream.close();
}

TEST(ZKZipEntryInputStreamTest, ContentShorterThanDeclaredIsAnError) {
  std::string text = "short";
  // The data and its CRC-32 agree; only the size is off, 15 declared against 5 inflated, so the
  // error has to be the size error.
  ZKZipEntryInputStream stream(deflateRaw(text), 8, text.size() + 10, crcOf(text));
  stream.open();
  auto [total, last] = drain(stream);
  EXPECT_EQ(last, -1);
  EXPECT_EQ(stream.streamError()->code(), ZKZipErrorSize);
  stream.close();
}

TEST(ZKZipEntryInputStreamTest, EveryReadSizeDeliversTheWholeContent) {
  std::string text;
  // The largest product, 19999 * 7919 = 158372081, fits a 32-bit int. For example, i = 2 gives
  // 15838 % 10007 = 5831, followed by a space; multiples of 13 end in a newline.
  for (int i = 0; i < 20000; ++i) text += std::to_string(i * 7919 % 10007) + (i % 13 ? " " : "\n");
  Data deflated = deflateRaw(text);
  for (uint64_t chunk : {1u, 2u, 4095u, 4096u, 65536u}) {
    // Each size needs a stream of its own, since opening one a second time is fatal.
    ZKZipEntryInputStream stream(deflated, 8, text.size(), crcOf(text));
    stream.open();
    std::string out;
    std::vector<uint8_t> buffer(chunk);
    int64_t n;
    while ((n = stream.read(buffer.data(), chunk)) > 0) out.append(reinterpret_cast<char*>(buffer.data()), n);
    // Tells a proper end from a failure that comes after the last byte was delivered, which
    // comparing the text alone would miss.
    EXPECT_EQ(n, 0) << "chunk " << chunk;
    EXPECT_EQ(out, text) << "chunk " << chunk;
    stream.close();
  }
}

TEST(ZKZipEntryInputStreamTest, ReadingBeforeOpenFails) {
  LogCapture log;
  ZKZipEntryInputStream stream(Data(std::string_view("abc")), 0, 3, crcOf("abc"));
  uint8_t buffer[4];
  // The early read fails without spoiling the stream: opening it afterwards still works and the
  // content arrives.
  EXPECT_EQ(stream.read(buffer, sizeof buffer), -1);
  EXPECT_TRUE(log.contains("The underlying has not been opened, or an error has been encountered."));
  stream.open();
  // A request for no bytes gives 0 although content is left, so 0 means the end only when the
  // requested length was above zero.
  EXPECT_EQ(stream.read(buffer, 0), 0);
  EXPECT_EQ(stream.read(buffer, sizeof buffer), 3);
  stream.close();
}

// EXPECT_DEATH runs its statement in a child process and matches the error output against a
// regular expression, which is why the final dots are escaped.
TEST(ZKZipEntryInputStreamDeathTest, MisusedLifecyclesAreFatal) {
  EXPECT_DEATH(
      {
        ZKZipEntryInputStream stream(Data(), 0, 0, 0);
        stream.open();
        stream.open();
      },
      "!!! ZKFatal: Reopening stream is prohibited\\.");
  EXPECT_DEATH(
      {
        ZKZipEntryInputStream stream(Data(), 0, 0, 0);
        stream.open();
        stream.close();
        stream.close();
      },
      "!!! ZKFatal: Attempting to close a closed stream is prohibited\\.");
  EXPECT_DEATH(
      {
        ZKZipEntryInputStream stream(Data(), 0, 0, 0);
        stream.close();
      },
      "!!! ZKFatal: Attempting to close a closed stream is prohibited\\.");
  // Leaving the scope destroys a stream that is still open, and that is fatal; this is why tests
  // close even a stream that has failed.
  EXPECT_DEATH(
      {
        ZKZipEntryInputStream stream(Data(), 8, 0, 0);
        stream.open();
      },
      "!!! ZKFatal: An unclosed stream is being deallocated\\.");
  EXPECT_DEATH(ZKZipEntryInputStream(Data(), 12, 0, 0), "!!! ZKFatal: Unknown compression method\\.");
}
