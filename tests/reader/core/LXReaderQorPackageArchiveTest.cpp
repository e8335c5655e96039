/*
 * Opens zip archives through a package and reads their entries as streams. The tests settle who
 * keeps an archive alive: the package by default, the caller alone when the package declines
 * caching, and a stream for as long as it is being read. Failures return null, leave a log message
 * and are not remembered.
 */
#include "reader/core/chapter/LXReaderQorPackageArchive.h"

#include <gtest/gtest.h>

#include "tests/reader/core/ChapterFixtures.h"

namespace {

// Stands in for a package with a chosen path and caching answer, where nullopt means no opinion
// and is treated as permission to keep the archive.
class TestPackage : public LXReaderQorPackage {
 public:
  TestPackage(std::string path, std::optional<bool> allowsCache) : path_(std::move(path)), allows_(allowsCache) {}
  std::string packagePath() const override { return path_; }
  std::optional<bool> allowsPackageCache() const override { return allows_; }
  std::string path_;

 private:
  std::optional<bool> allows_;
};

// Opens and closes the stream itself, so it is given one that has not been opened. The 7-byte
// buffer makes longer entries take several reads, and the loop ends on zero or a negative count.
std::string readAll(NSInputStream& stream) {
  stream.open();
  std::string bytes;
  uint8_t buffer[7];
  int64_t count;
  while ((count = stream.read(buffer, sizeof buffer)) > 0) bytes.append(reinterpret_cast<char*>(buffer), count);
  stream.close();
  return bytes;
}

}  // namespace

TEST(LXReaderQorPackageArchiveTest, APackageKeepsItsArchiveUnlessItSaysNo) {
  TempDir dir;
  writeStoredZip(dir.file("p.zip"), {{"content", "[]"}});
  TestPackage kept(dir.file("p.zip"), std::nullopt);
  auto first = LXReaderQorPackageGetArchive(kept);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(LXReaderQorPackageGetArchive(kept), first);

  TestPackage fresh(dir.file("p.zip"), false);
  auto a = LXReaderQorPackageGetArchive(fresh);
  auto b = LXReaderQorPackageGetArchive(fresh);
  ASSERT_NE(a, nullptr);
  EXPECT_NE(a, b);
  // A count of one means that a is the sole owner, so the archive goes away with it.
  EXPECT_EQ(a.use_count(), 1) << "the package keeps no reference";
}

TEST(LXReaderQorPackageArchiveTest, FailuresAreLoggedAndRetried) {
  TempDir dir;
  ReaderLogCapture log;
  TestPackage empty("", std::nullopt);
  EXPECT_EQ(LXReaderQorPackageGetArchive(empty), nullptr);
  EXPECT_TRUE(log.contains("\"packagePath\" is not valid."));

  writeTextFile(dir.file("not.zip"), "not a zip");
  TestPackage broken(dir.file("not.zip"), std::nullopt);
  EXPECT_EQ(LXReaderQorPackageGetArchive(broken), nullptr);
  EXPECT_TRUE(log.contains("Failed to create ZKZipFileArchive instance with contents of file at \"" +
                           dir.file("not.zip") + "\"."));
  // Puts a real zip at the same path and asks the same package object again, which shows that the
  // earlier null was not cached.
  writeStoredZip(dir.file("not.zip"), {{"content", "[]"}});
  EXPECT_NE(LXReaderQorPackageGetArchive(broken), nullptr) << "a failed open is tried again";
}

TEST(LXReaderQorPackageArchiveTest, EntryStreamsByExactName) {
  TempDir dir;
  writeStoredZip(dir.file("p.zip"), {{"content", "the content"}, {"image/", ""}, {"image/1", "png"}});
  TestPackage package(dir.file("p.zip"), std::nullopt);
  ReaderLogCapture log;
  EXPECT_EQ(LXReaderQorPackageGetEntryStream(package, "Content"), nullptr);
  EXPECT_TRUE(log.contains("Entry \"Content\" does not exist."));
  EXPECT_EQ(LXReaderQorPackageGetEntryStream(package, "image/"), nullptr);
  EXPECT_TRUE(log.contains("Entry \"image/\" is a directory."));

  auto one = LXReaderQorPackageGetEntryStream(package, "content");
  auto two = LXReaderQorPackageGetEntryStream(package, "content");
  ASSERT_NE(one, nullptr);
  ASSERT_NE(two, nullptr);
  one->open();
  uint8_t head[4];
  // Four bytes are taken from the first stream before the second is read, so a shared read
  // position would make the second start at "content".
  ASSERT_EQ(one->read(head, 4), 4);
  EXPECT_EQ(readAll(*two), "the content") << "streams read independently";
  one->close();
}

TEST(LXReaderQorPackageArchiveTest, AStreamOutlivesItsPackageAndArchive) {
  TempDir dir;
  std::string content(100000, 'z');
  writeStoredZip(dir.file("p.zip"), {{"content", content}});
  // Covers both ownership cases: an archive the package kept, and one it never held.
  for (std::optional<bool> allows : {std::optional<bool>(), std::optional<bool>(false)}) {
    Ref<NSInputStream> stream;
    {
      // The package is destroyed at the end of this block, before anything is read, so the stream
      // has to hold whatever it needs to deliver all 100000 bytes.
      auto package = std::make_unique<TestPackage>(dir.file("p.zip"), allows);
      stream = LXReaderQorPackageGetEntryStream(*package, "content");
    }
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(readAll(*stream), content);
  }
}
