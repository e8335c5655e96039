/*
 * Checks the archive reader on fixture archives and on archives made by the zip command. An opened
 * archive offers its entries as an ordered list and as a dictionary by name, and an entry gives
 * its metadata, its raw bytes and a stream that a helper drains into a string. An archive that
 * cannot be accepted comes back as null, with the reason captured from the log. The closing tests
 * cover threads and lifetimes, where raw data and streams outlive the archive but an entry's own
 * properties do not.
 */
#include <gtest/gtest.h>

#include <ctime>
#include <thread>

#include "foundation/ZKZipFileArchive.h"
#include "tests/foundation/ZipTestArchives.h"
#include "tests/support/TempDir.h"

namespace {

// The whole content of an entry, read in chunks of `chunk` bytes; nullopt
// when the stream fails.
std::optional<std::string> contentOf(const ZKZipFileArchiveEntry& entry, uint64_t chunk = 4096) {
  Ref<NSInputStream> stream = entry.stream();
  stream->open();
  std::string content;
  std::string buffer(chunk, '\0');
  int64_t n;
  while ((n = stream->read(reinterpret_cast<uint8_t*>(buffer.data()), chunk)) > 0) content.append(buffer.data(), n);
  // Closing comes before the failure return, since destroying an unclosed stream is fatal. On
  // failure the content gathered so far is dropped.
  stream->close();
  if (n < 0) return std::nullopt;
  return content;
}

// Has to match the fixture's deflated.txt byte for byte. A line takes 53 bytes, which fits the
// buffer with its terminator, so the text is 4000 * 53 = 212000 bytes long.
std::string deflatedText() {
  std::string text;
  char line[64];
  for (int i = 0; i < 4000; ++i) {
    std::snprintf(line, sizeof line, "line %06d of the deflated entry, repeated a little\n", i);
    text += line;
  }
  return text;
}

}  // namespace

TEST(ZKZipFileArchiveTest, ReadsEveryOrdinaryKindOfEntry) {
  auto archive = ZKZipFileArchive::archiveWithContentsOfFile(zipTestArchive("basic.zip"));
  ASSERT_NE(archive, nullptr) << "a 100-byte archive comment is fine";
  struct Expected {
    const char* name;
    uint16_t method;
    // A Unix mode in octal, with the file type above the permissions: 0100644 is a regular file,
    // 040750 a directory and 0120777 a symbolic link.
    uint16_t mode;
    std::string content;
  };
  // The rows stand in archive order, because row i is compared with entries()[i]; an entry added
  // to the fixture needs its row at the same position.
  const Expected expected[] = {
      {"stored.txt", 0, 0100644, "stored content\n"},
      {"deflated.txt", 8, 0100644, deflatedText()},
      {"empty.txt", 0, 0100644, ""},
      {"empty-deflated.txt", 8, 0100644, ""},
      {"dir/", 0, 040750, ""},
      {"dir/inner.txt", 8, 0100644, "inner\n"},
      {"deep/er/path/file.txt", 8, 0100644, "made with its parents\n"},
      {"run.sh", 8, 0100755, "#!/bin/sh\necho hi\n"},
      {"caf\xC3\xA9.txt", 8, 0100644, "utf-8 name\n"},
      {"link-to-stored", 0, 0120777, "stored.txt"},
      {"dir/link-up", 0, 0120777, "../run.sh"},
  };
  ASSERT_EQ(archive->entries().size(), std::size(expected));
  for (size_t i = 0; i < std::size(expected); ++i) {
    const ZKZipFileArchiveEntry& entry = *archive->entries()[i];
    SCOPED_TRACE(expected[i].name);
    EXPECT_EQ(entry.filename(), expected[i].name);
    EXPECT_EQ(entry.compressionMethod(), expected[i].method);
    EXPECT_EQ(entry.fileMode(), expected[i].mode);
    // The mask keeps the type bits alone: 040750 leaves 040000, a directory, while 0100644 leaves
    // 0100000 and 0120777 leaves 0120000.
    EXPECT_EQ(entry.isDirectory(), (expected[i].mode & 0xF000) == 040000);
    EXPECT_EQ(entry.decompressedSize(), expected[i].content.size());
    EXPECT_EQ(entry.lastModifiedDate(), Date(static_cast<double>(kFixtureEntryTime)));
    EXPECT_EQ(contentOf(entry), expected[i].content);
    // Method 0 keeps the content as it is, so the raw bytes can be compared directly. For deflated
    // entries the raw data is checked by length alone.
    if (expected[i].method == 0) {
      EXPECT_EQ(entry.rawData().toString(), expected[i].content);
    }
    EXPECT_EQ(entry.rawData().size(), entry.compressedSize());
    // Compares addresses: list and dictionary must share one entry object, not hold equal copies.
    EXPECT_EQ(archive->dictionaryOfEntries().at(expected[i].name).get(), &entry);
  }
}

TEST(ZKZipFileArchiveTest, ContentIsTheSameWhateverTheReadSize) {
  auto archive = ZKZipFileArchive::archiveWithContentsOfFile(zipTestArchive("basic.zip"));
  ASSERT_NE(archive, nullptr);
  const auto& entry = *archive->dictionaryOfEntries().at("deflated.txt");
  // Small reads leave output inside the inflater after all input was handed over.
  for (uint64_t chunk : {1u, 7u, 4096u, 16384u, 1u << 20}) {
    // The sizes range from 1, which takes 212000 reads to deliver the text, to 1048576, which is
    // larger than the whole content.
    EXPECT_EQ(contentOf(entry, chunk), deflatedText()) << "chunk " << chunk;
  }
}

TEST(ZKZipFileArchiveTest, DataDescriptorsWithTheirSignatureAreRead) {
  auto archive = ZKZipFileArchive::archiveWithContentsOfFile(zipTestArchive("descriptor.zip"));
  ASSERT_NE(archive, nullptr);
  ASSERT_EQ(archive->entries().size(), 2u);
  EXPECT_EQ(contentOf(*archive->dictionaryOfEntries().at("streamed.txt")), deflatedText());
  // Stored data has no end mark of its own, unlike deflate, so this content comes out right only
  // if its length is known from outside the data.
  EXPECT_EQ(contentOf(*archive->dictionaryOfEntries().at("streamed-stored.txt")), "streamed stored\n");
}

TEST(ZKZipFileArchiveTest, ArchivesOfTheZipCommandAreRead) {
  TempDir dir;
  writeTextFile(dir.file("a.txt"), "alpha\n");
  writeTextFile(dir.file("b.txt"), deflatedText());
  // The y flag stores the link itself. Without it zip would follow sub/link and store the content
  // of a.txt, and the checks on the link's type and target would fail.
  ASSERT_EQ(runCommand("cd " + dir.path() +
                       " && mkdir sub && ln -s ../a.txt sub/link && zip -qry files.zip a.txt b.txt sub"
                       " && zip -q - a.txt b.txt | cat > streamed.zip"),
            0);
  auto files = ZKZipFileArchive::archiveWithContentsOfFile(dir.file("files.zip"));
  ASSERT_NE(files, nullptr);
  EXPECT_EQ(contentOf(*files->dictionaryOfEntries().at("b.txt")), deflatedText());
  EXPECT_TRUE(files->dictionaryOfEntries().at("sub/")->isDirectory());
  const auto& link = *files->dictionaryOfEntries().at("sub/link");
  // 0xA000 is 0120000 in octal, the symbolic link type. The permission bits are masked away, as
  // those of a link differ between systems.
  EXPECT_EQ(link.fileMode() & 0xF000, 0xA000);
  EXPECT_EQ(contentOf(link), "../a.txt");

  // Written to a pipe, zip puts each entry's sizes in a data descriptor.
  auto streamed = ZKZipFileArchive::archiveWithContentsOfFile(dir.file("streamed.zip"));
  ASSERT_NE(streamed, nullptr);
  EXPECT_EQ(contentOf(*streamed->dictionaryOfEntries().at("a.txt")), "alpha\n");
  EXPECT_EQ(contentOf(*streamed->dictionaryOfEntries().at("b.txt")), deflatedText());
}

TEST(ZKZipFileArchiveTest, EmptyArchiveHasNoEntries) {
  auto archive = ZKZipFileArchive::archiveWithContentsOfFile(zipTestArchive("empty-archive.zip"));
  // No entries is still a valid archive and not null, unlike a file of zero bytes, which is
  // refused.
  ASSERT_NE(archive, nullptr);
  EXPECT_TRUE(archive->entries().empty());
  EXPECT_TRUE(archive->dictionaryOfEntries().empty());
}

TEST(ZKZipFileArchiveTest, MsDosAttributesBecomeModes) {
  auto archive = ZKZipFileArchive::archiveWithContentsOfFile(zipTestArchive("dos.zip"));
  ASSERT_NE(archive, nullptr);
  // MS-DOS attributes carry no Unix permissions, so the reader has to supply them: 0755 for the
  // directory, 0444 and 0644 for the two files.
  EXPECT_EQ(archive->entries()[0]->fileMode(), 040755);
  EXPECT_TRUE(archive->entries()[0]->isDirectory());
  EXPECT_EQ(archive->entries()[1]->fileMode(), 0100444);
  EXPECT_EQ(archive->entries()[2]->fileMode(), 0100644);
}

TEST(ZKZipFileArchiveTest, OtherHostsGiveModeZero) {
  LogCapture log;
  auto archive = ZKZipFileArchive::archiveWithContentsOfFile(zipTestArchive("other-host.zip"));
  ASSERT_NE(archive, nullptr);
  // A mode of 0 stands for unknown attributes. It has no type bits, so the entry does not count as
  // a directory, and the archive still opens with just a warning.
  EXPECT_EQ(archive->entries()[0]->fileMode(), 0);
  EXPECT_FALSE(archive->entries()[0]->isDirectory());
  EXPECT_TRUE(log.contains("<Warning>: Unsupported file attribute compatibility."));
}

TEST(ZKZipFileArchiveTest, LaterOfTwoAlikeNamesWinsTheDictionary) {
  auto archive = ZKZipFileArchive::archiveWithContentsOfFile(zipTestArchive("duplicate.zip"));
  ASSERT_NE(archive, nullptr);
  EXPECT_EQ(archive->entries().size(), 2u);
  // Both entries stay in the list, but they share one key, so the earlier one can be reached only
  // through entries().
  EXPECT_EQ(archive->dictionaryOfEntries().size(), 1u);
  EXPECT_EQ(contentOf(*archive->dictionaryOfEntries().at("same.txt")), "second");
}

TEST(ZKZipFileArchiveTest, UndecodableNamesAreLeftOutOfTheDictionary) {
  auto archive = ZKZipFileArchive::archiveWithContentsOfFile(zipTestArchive("undecodable-name.zip"));
  ASSERT_NE(archive, nullptr);
  ASSERT_EQ(archive->entries().size(), 2u);
  // The name is optional, and code that walks entries() has to expect nullopt here. Such an entry
  // has no key, which is why the dictionary holds one entry fewer than the list.
  EXPECT_EQ(archive->entries()[0]->filename(), std::nullopt);
  EXPECT_EQ(archive->dictionaryOfEntries().size(), 1u);
  EXPECT_EQ(archive->dictionaryOfEntries().count("plain.txt"), 1u);
}

TEST(ZKZipFileArchiveTest, UnflaggedNamesBeyondAsciiDecodeAsUtf8OrThroughTheirUnicodePath) {
  struct Case {
    const char* archive;
    std::optional<std::string> name;
  };
  // The Unicode path field carries a CRC-32 of the stored name it was written for, which lets a
  // reader notice that the field belongs to another name.
  const Case cases[] = {
      {"unflagged-utf8.zip", "\u7ae0\u8282.txt"},  // raw UTF-8, as Info-ZIP stores it on Unix
      {"unicode-path.zip", "caf\u00e9.txt"},        // code page 437 bytes, the field's UTF-8 name
      {"unicode-path-stale.zip", std::nullopt},     // the field was written for another name
      {"unicode-path-ascii.zip", "plain.txt"},      // an ASCII name stands as stored
      {"undecodable-name.zip", std::nullopt},       // code page 437 bytes and no field
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.archive);
    auto archive = ZKZipFileArchive::archiveWithContentsOfFile(zipTestArchive(c.archive));
    ASSERT_NE(archive, nullptr);
    EXPECT_EQ(archive->entries()[0]->filename(), c.name);
    // Rows without a name are skipped because dereferencing an empty optional is undefined, and
    // such an entry has no dictionary key to look up.
    if (c.name) {
      EXPECT_EQ(contentOf(*archive->dictionaryOfEntries().at(*c.name)), "x");
    }
  }
}

TEST(ZKZipFileArchiveTest, UnreadableArchivesAreRefusedWithTheirReason) {
  TempDir dir;
  // The end record's signature and ten more bytes make 14, short of the 22 that the smallest end
  // record takes, so finding the signature alone must not be enough.
  writeTextFile(dir.file("short.zip"), "PK\x05\x06 too short");
  // An empty file fails before any search for the end record, as mmap rejects a length of zero.
  writeTextFile(dir.file("empty.zip"), "");
  struct Case {
    std::string path;
    // Fragments that must all occur in the log; their order is not checked and further lines do no
    // harm.
    std::vector<std::string> log;
  };
  auto loadFailure = [](const std::string& path) { return "Failed to load entries from file \"" + path + "\"."; };
  auto located = "<Error>: Failed to locate end of central directory record.";
  const Case cases[] = {
      {dir.file("short.zip"), {located, loadFailure(dir.file("short.zip"))}},
      {dir.file("empty.zip"), {"mmap failed, Invalid argument", "Failed to map the contents of file"}},
      {dir.file("missing.zip"), {"<Debug>: open failed, No such file or directory", "Failed to map the contents of file"}},
      {zipTestArchive("comment-mismatch.zip"), {located}},
      {zipTestArchive("cut-short.zip"), {located}},
      {zipTestArchive("truncated-directory.zip"), {located}},
      {zipTestArchive("zip64-huge-count.zip"), {located}},
      {zipTestArchive("descriptor-unsigned.zip"),
       {"<Error>: Invalid data descriptor signature.", "<Error>: Invalid or unsupported entry at 0."}},
      {zipTestArchive("encrypted.zip"),
       {"<Error>: Encrypted entry is not supported.", "Invalid or unsupported entry at 0."}},
      {zipTestArchive("bzip2.zip"),
       {"<Warning>: Compression method 12 is not supported.", "Invalid or unsupported entry at 0."}},
      {zipTestArchive("headers-disagree.zip"), {"<Error>: Malformed entry.", "Invalid or unsupported entry at 0."}},
      {"", {"<Error>: Invalid \"path\"."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // Made anew for each case and before the archive is opened, so a line logged by an earlier
    // case cannot satisfy this one.
    LogCapture log;
    // Refusal covers the whole archive: a single encrypted or unsupported entry gives null and is
    // not skipped, whereas an undecodable name leaves the archive readable.
    EXPECT_EQ(ZKZipFileArchive::archiveWithContentsOfFile(c.path), nullptr);
    for (const std::string& line : c.log) EXPECT_TRUE(log.contains(line)) << line << "\nin\n" << log.text();
  }
}

TEST(ZKZipFileArchiveTest, Zip64EndRecordsCountEveryEntry) {
  auto archive = ZKZipFileArchive::archiveWithContentsOfFile(zipTestArchiveWithManyEntries("many-entries.zip"));
  ASSERT_NE(archive, nullptr);
  // The plain end record counts entries in 16 bits, at most 65535, so a count of 70000 has to come
  // from the ZIP64 records.
  ASSERT_EQ(archive->entries().size(), 70000u);
  EXPECT_EQ(archive->dictionaryOfEntries().size(), 70000u);
  EXPECT_EQ(archive->entries().front()->filename(), "entry-00000.txt");
  EXPECT_EQ(contentOf(*archive->dictionaryOfEntries().at("entry-69999.txt")), "69999\n");

  // Archivers that always write the ZIP64 records leave placeholders in the
  // plain end record.
  auto small = ZKZipFileArchive::archiveWithContentsOfFile(zipTestArchive("zip64-small.zip"));
  ASSERT_NE(small, nullptr);
  ASSERT_EQ(small->entries().size(), 2u);
  EXPECT_EQ(contentOf(*small->dictionaryOfEntries().at("b.txt")), "b");
}

// In 16 bits, 70000 wraps to 4464 or saturates at 65535. Either count falls short of the entries
// present, and going by it would lose the rest without notice, so the archive is refused instead.
TEST(ZKZipFileArchiveTest, AnEndRecordThatCountsTooFewEntriesIsRefused) {
  for (const char* name : {"many-wrapped-count.zip", "many-saturated-count.zip"}) {
    SCOPED_TRACE(name);
    LogCapture log;
    EXPECT_EQ(ZKZipFileArchive::archiveWithContentsOfFile(zipTestArchiveWithManyEntries(name)), nullptr);
    EXPECT_TRUE(log.contains("<Error>: The central directory holds more entries than its end record counts."))
        << log.text();
  }
}

TEST(ZKZipFileArchiveTest, EntryDataOutlivesTheArchive) {
  Data raw;
  Ref<NSInputStream> stream;
  {
    auto archive = ZKZipFileArchive::archiveWithContentsOfFile(zipTestArchive("basic.zip"));
    ASSERT_NE(archive, nullptr);
    raw = archive->dictionaryOfEntries().at("stored.txt")->rawData();
    stream = archive->dictionaryOfEntries().at("deflated.txt")->stream();
    // Opened while the archive lives but read only after its last reference here is gone, so the
    // stream, like the raw data, must itself keep the bytes it needs.
    stream->open();
  }
  EXPECT_EQ(raw.toString(), "stored content\n");
  std::string content;
  uint8_t buffer[4096];
  int64_t n;
  while ((n = stream->read(buffer, sizeof buffer)) > 0) content.append(reinterpret_cast<char*>(buffer), n);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(content, deflatedText());
  stream->close();
}

TEST(ZKZipFileArchiveTest, EntriesAreReadFromSeveralThreads) {
  auto archive = ZKZipFileArchive::archiveWithContentsOfFile(zipTestArchive("basic.zip"));
  ASSERT_NE(archive, nullptr);
  std::vector<std::thread> threads;
  // The workers only count, and the total is checked after the joins; wrong content and a failed
  // stream both show as a total below 4.
  std::atomic<int> matches{0};
  for (int t = 0; t < 4; ++t) {
    // Each worker reads through its own stream and buffers, and shares just the archive and its
    // entry. Capturing by reference works because the threads are joined before these locals end.
    threads.emplace_back([&] {
      if (contentOf(*archive->dictionaryOfEntries().at("deflated.txt")) == deflatedText()) ++matches;
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(matches, 4);
}

TEST(ZKZipFileArchiveDeathTest, ReadingAnEntryAfterItsArchiveIsGoneIsFatal) {
  Ref<ZKZipFileArchiveEntry> entry;
  {
    auto archive = ZKZipFileArchive::archiveWithContentsOfFile(zipTestArchive("basic.zip"));
    ASSERT_NE(archive, nullptr);
    entry = archive->entries()[0];
  }
  // Holding an entry does not keep its archive alive, and the entry needs the archive to answer.
  // Whoever keeps entries has to keep the archive as well.
  EXPECT_DEATH(entry->filename(), "!!! ZKFatal: Underlying archive instance has been deallocated\\.");
}
