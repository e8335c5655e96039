/*
 * Unpacks archives into temporary directories and inspects the result with lstat and readlink, so
 * that links are examined themselves and not their targets. Some archives are fixtures, others are
 * made on the spot with the zip command. The tests cover contents, modes, dates and links, then
 * archives that must be refused because of their names, links, file types or sizes, and last
 * damaged data and bad destinations. Refusals are matched against the captured log as well as the
 * return value, so a failure for another reason does not pass.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <filesystem>

#include "foundation/ZKZipFileArchive.h"
#include "tests/foundation/ZipTestArchives.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;

namespace {

// Uses lstat so that a link is reported as a link. When the call fails the mode becomes 0, which
// equals none of the expected modes, so a missing file fails the comparison.
struct stat lstatOf(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) st.st_mode = 0;
  return st;
}

// readlink does not end its result with a zero byte, so the string is built from the returned
// length. An empty result means that the path is missing or is no link.
std::string linkTarget(const std::string& path) {
  char buffer[4096];
  ssize_t n = ::readlink(path.c_str(), buffer, sizeof buffer);
  return n < 0 ? "" : std::string(buffer, n);
}

// Every path below `root`, relative, sorted.
std::vector<std::string> listing(const std::string& root) {
  std::vector<std::string> paths;
  if (!fs::exists(root)) return paths;
  for (const auto& item : fs::recursive_directory_iterator(root)) paths.push_back(fs::relative(item.path(), root));
  std::sort(paths.begin(), paths.end());
  return paths;
}

}  // namespace

TEST(ZKUnzipTest, ExtractsFilesDirectoriesAndLinksWithTheirModesAndDates) {
  TempDir dir;
  // Neither of the two directories exists yet, so unpacking has to create the destination together
  // with its parent.
  std::string out = dir.file("missing/destination");
  ASSERT_TRUE(ZKZipFileArchive::unzipContentsOfFile(zipTestArchive("basic.zip"), out));
  EXPECT_EQ(readTextFile(out + "/stored.txt"), "stored content\n");
  EXPECT_EQ(fs::file_size(out + "/deflated.txt"), 212000u);
  EXPECT_EQ(readTextFile(out + "/empty.txt"), "");
  EXPECT_EQ(readTextFile(out + "/empty-deflated.txt"), "");
  EXPECT_EQ(readTextFile(out + "/dir/inner.txt"), "inner\n");
  EXPECT_EQ(readTextFile(out + "/deep/er/path/file.txt"), "made with its parents\n");
  EXPECT_EQ(readTextFile(out + "/caf\xC3\xA9.txt"), "utf-8 name\n");

  struct stat file = lstatOf(out + "/stored.txt");
  // The whole mode is compared, file type included, so stray set-id or sticky bits would fail here
  // too.
  EXPECT_EQ(file.st_mode, S_IFREG | 0644);
  EXPECT_EQ(file.st_mtime, kFixtureEntryTime);
  EXPECT_EQ(lstatOf(out + "/run.sh").st_mode, S_IFREG | 0755);
  struct stat directory = lstatOf(out + "/dir");
  EXPECT_EQ(directory.st_mode, S_IFDIR | 0750);
  // Only the type is checked for this parent directory, not its permissions.
  EXPECT_EQ(lstatOf(out + "/deep/er").st_mode & S_IFMT, S_IFDIR);

  EXPECT_TRUE(S_ISLNK(lstatOf(out + "/link-to-stored").st_mode));
  EXPECT_EQ(linkTarget(out + "/link-to-stored"), "stored.txt");
  EXPECT_EQ(linkTarget(out + "/dir/link-up"), "../run.sh");
  // Reading follows the link: "../run.sh" is resolved from inside "dir" and reaches the script in
  // the destination.
  EXPECT_EQ(readTextFile(out + "/dir/link-up"), "#!/bin/sh\necho hi\n");
}

TEST(ZKUnzipTest, ExtractsArchivesOfTheZipCommand) {
  TempDir dir;
  std::string content(100000, 'x');
  writeTextFile(dir.file("big.txt"), content);
  // The option -y stores the link itself and not the file behind it. The second archive goes
  // through a pipe, where zip cannot seek back to fill in sizes, so they follow the data.
  ASSERT_EQ(runCommand("cd " + dir.path() +
                       " && chmod 600 big.txt && mkdir d && ln -s ../big.txt d/l"
                       " && zip -qry a.zip big.txt d && zip -q - big.txt | cat > streamed.zip"),
            0);
  for (const char* name : {"a.zip", "streamed.zip"}) {
    SCOPED_TRACE(name);
    std::string out = dir.file(std::string("out-") + name);
    ASSERT_TRUE(ZKZipFileArchive::unzipContentsOfFile(dir.file(name), out));
    EXPECT_EQ(readTextFile(out + "/big.txt"), content);
    // The mode 0600 was set before packing and differs from the usual 0644, so it must have come
    // from the archive.
    EXPECT_EQ(lstatOf(out + "/big.txt").st_mode & 07777, 0600u);
  }
  // Checked outside the loop because only the first archive was given the directory "d".
  EXPECT_EQ(linkTarget(dir.file("out-a.zip/d/l")), "../big.txt");
}

TEST(ZKUnzipTest, ExtractsNonAsciiNamesOfTheZipCommand) {
  TempDir dir;
  const std::string name = "\u7ae0\u8282";
  ASSERT_EQ(::mkdir(dir.file("in").c_str(), 0755), 0);
  ASSERT_EQ(::mkdir(dir.file("in/" + name).c_str(), 0755), 0);
  // The same non-ASCII name is used for the directory and the file, so both parts of the entry
  // path must decode correctly.
  writeTextFile(dir.file("in/" + name + "/" + name + ".txt"), "chapter\n");
  ASSERT_EQ(runCommand("cd " + dir.file("in") + " && zip -qr ../n.zip ."), 0);
  ASSERT_TRUE(ZKZipFileArchive::unzipContentsOfFile(dir.file("n.zip"), dir.file("out")));
  EXPECT_EQ(readTextFile(dir.file("out/" + name + "/" + name + ".txt")), "chapter\n");
}

TEST(ZKUnzipTest, ExistingFilesAreOverwritten) {
  TempDir dir;
  writeTextFile(dir.file("stored.txt"), "a much longer text that was there before");
  auto archive = ZKZipFileArchive::archiveWithContentsOfFile(zipTestArchive("dos.zip"));
  ASSERT_NE(archive, nullptr);
  ASSERT_TRUE(archive->unzipToDirectory(dir.path()));
  // By now readonly.txt has mode 0444 from the first pass, and the second pass must still succeed.
  ASSERT_TRUE(archive->unzipToDirectory(dir.path())) << "unpacking twice overwrites";
  EXPECT_EQ(readTextFile(dir.file("plain.txt")), "plain\n");
  EXPECT_EQ(lstatOf(dir.file("folder")).st_mode, S_IFDIR | 0755);
  EXPECT_EQ(lstatOf(dir.file("readonly.txt")).st_mode, S_IFREG | 0444);
}

// Where an entry has permission bits but no file type, the bits are kept, as with 0600 and 0700.
// Without any attributes a file gets 0644 and a directory 0755.
TEST(ZKUnzipTest, EntriesWithoutAFileTypeArePlainFiles) {
  TempDir dir;
  std::string out = dir.file("out");
  ASSERT_TRUE(ZKZipFileArchive::unzipContentsOfFile(zipTestArchive("typeless.zip"), out));
  EXPECT_EQ(readTextFile(out + "/permissions-only.txt"), "six hundred\n");
  EXPECT_EQ(lstatOf(out + "/permissions-only.txt").st_mode, S_IFREG | 0600);
  EXPECT_EQ(readTextFile(out + "/nothing.txt"), "no attributes\n");
  EXPECT_EQ(lstatOf(out + "/nothing.txt").st_mode, S_IFREG | 0644);
  EXPECT_EQ(lstatOf(out + "/bare-dir").st_mode, S_IFDIR | 0755);
  EXPECT_EQ(readTextFile(out + "/bare-dir/inside.txt"), "inside\n");
  EXPECT_EQ(lstatOf(out + "/private-dir").st_mode, S_IFDIR | 0700);

  LogCapture log;
  ASSERT_TRUE(ZKZipFileArchive::unzipContentsOfFile(zipTestArchive("other-host.zip"), dir.file("other")));
  EXPECT_EQ(readTextFile(dir.file("other/macfile")), "x");
  EXPECT_EQ(lstatOf(dir.file("other/macfile")).st_mode, S_IFREG | 0644);
}

// Only the nine permission bits survive: the file ends up as 0755 and the directory as 0777,
// without the special bits.
TEST(ZKUnzipTest, SetIdAndStickyBitsAreDropped) {
  TempDir dir;
  ASSERT_TRUE(ZKZipFileArchive::unzipContentsOfFile(zipTestArchive("setuid.zip"), dir.file("out")));
  EXPECT_EQ(lstatOf(dir.file("out/suid")).st_mode, S_IFREG | 0755);
  EXPECT_EQ(lstatOf(dir.file("out/sticky")).st_mode, S_IFDIR | 0777);
}

TEST(ZKUnzipTest, RefusedArchivesWriteNothingOutsideTheDestination) {
  struct Case {
    const char* archive;
    const char* message;
  };
  // The type numbers are the S_IFMT part of the mode in decimal, so 4096 is S_IFIFO, 8192 S_IFCHR,
  // 24576 S_IFBLK and 49152 S_IFSOCK. In "c/../../.." the first step down is undone by the first
  // "..", so the target lies two levels above the link's directory.
  const Case cases[] = {
      {"traversal-dotdot.zip",
       "Refusing zip entry \"sub/../../evil.txt\", whose name is absolute, climbs out with \"..\" or holds a zero "
       "byte."},
      {"traversal-absolute.zip",
       "Refusing zip entry \"/tmp/qor-absolute-evil.txt\", whose name is absolute, climbs out with \"..\" or holds a "
       "zero byte."},
      {"zero-in-name.zip", "whose name is absolute, climbs out with \"..\" or holds a zero byte."},
      {"link-escape.zip", "to \"../../outside\", which leaves the destination."},
      {"link-absolute.zip", "to \"/etc\", which leaves the destination."},
      {"link-climb.zip", "to \"c/../../..\", which leaves the destination."},
      {"write-through-link.zip", "Refusing to write through the symbolic link"},
      {"overwrite-link.zip", "Failed to open file to write at"},
      {"fifo.zip", "Unsupported file \"special\" with type 4096."},
      {"char-device.zip", "Unsupported file \"special\" with type 8192."},
      {"block-device.zip", "Unsupported file \"special\" with type 24576."},
      {"socket.zip", "Unsupported file \"special\" with type 49152."},
      {"undecodable-name.zip", "has a name that does not decode."},
      {"unicode-path-escape.zip",
       "Refusing zip entry \"../evil.txt\", whose name is absolute, climbs out with \"..\" or holds a zero byte."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.archive);
    TempDir dir;
    std::string out = dir.file("out");
    // Declared inside the loop, so a message from an earlier archive cannot satisfy a later case.
    LogCapture log;
    EXPECT_FALSE(ZKZipFileArchive::unzipContentsOfFile(zipTestArchive(c.archive), out));
    EXPECT_TRUE(log.contains(c.message)) << log.text();
    // rfind with position 0 matches only at the start, so this asks that the path begin with
    // "out". Files inside the destination are allowed, since a refusal may come after some entries
    // were written.
    for (const std::string& path : listing(dir.path())) EXPECT_EQ(path.rfind("out", 0), 0u) << path;
  }
  // The absolute name points outside the temporary directory, where the listing above would not
  // see it.
  EXPECT_FALSE(fs::exists("/tmp/qor-absolute-evil.txt"));
}

TEST(ZKUnzipTest, ALinkTheArchiveMadeIsNeverWrittenThrough) {
  TempDir dir;
  std::string out = dir.file("out");
  EXPECT_FALSE(ZKZipFileArchive::unzipContentsOfFile(zipTestArchive("write-through-link.zip"), out));
  // The listing is empty both when the directory has no content and when it does not exist, and
  // either is a good result.
  EXPECT_EQ(listing(out + "/inside"), std::vector<std::string>{});
  EXPECT_FALSE(ZKZipFileArchive::unzipContentsOfFile(zipTestArchive("overwrite-link.zip"), dir.file("out2")));
  // The old text shows that the entry sharing the link's name did not replace the content of the
  // link's target.
  EXPECT_EQ(readTextFile(dir.file("out2/target.txt")), "original");
}

TEST(ZKUnzipTest, ALinkPlantedOutsideTheArchiveIsNotFollowedEither) {
  TempDir dir;
  TempDir elsewhere;
  std::string out = dir.file("out");
  ASSERT_EQ(::mkdir(out.c_str(), 0755), 0);
  // The link takes the place of "dir", where basic.zip puts inner.txt. Following it would drop
  // that file into the other temporary directory.
  ASSERT_EQ(::symlink(elsewhere.path().c_str(), (out + "/dir").c_str()), 0);
  EXPECT_FALSE(ZKZipFileArchive::unzipContentsOfFile(zipTestArchive("basic.zip"), out));
  EXPECT_EQ(listing(elsewhere.path()), std::vector<std::string>{});
}

// The total is compared with the limit before the destination is made, which is why the directory
// must not exist after the refusal.
TEST(ZKUnzipTest, ZipBombFailsBeforeWritingAnything) {
  TempDir dir;
  auto archive = ZKZipFileArchive::archiveWithContentsOfFile(zipTestArchive("bomb.zip"));
  ASSERT_NE(archive, nullptr);
  EXPECT_EQ(archive->maximumUnzippedSize(), ZKZipFileArchive::kDefaultMaximumUnzippedSize);
  archive->setMaximumUnzippedSize(10'000'000);
  LogCapture log;
  EXPECT_FALSE(archive->unzipToDirectory(dir.file("out")));
  EXPECT_TRUE(log.contains("Refusing to unzip 12000000 bytes into"));
  EXPECT_FALSE(fs::exists(dir.file("out")));
  // The limit is inclusive: 12000000 bytes pass under a limit of exactly 12000000.
  archive->setMaximumUnzippedSize(12'000'000);
  EXPECT_TRUE(archive->unzipToDirectory(dir.file("out")));
}

TEST(ZKUnzipTest, AnEntryPastItsBoundFailsBeforeWritingAnything) {
  TempDir dir;
  auto archive = ZKZipFileArchive::archiveWithContentsOfFile(zipTestArchive("bomb.zip"));
  ASSERT_NE(archive, nullptr);
  // By default an entry has no bound of its own, so only the limit on the total applies until one
  // is set.
  EXPECT_EQ(archive->maximumUnzippedEntrySize(), UINT64_MAX);
  // One byte less than the 4000000 of the first entry, to check the edge; raising the bound by
  // that byte lets the archive through.
  archive->setMaximumUnzippedEntrySize(3'999'999);
  LogCapture log;
  EXPECT_FALSE(archive->unzipToDirectory(dir.file("out")));
  EXPECT_TRUE(log.contains("Refusing to unzip entry \"zeros-0.bin\" of 4000000 bytes into"));
  EXPECT_TRUE(log.contains("more than the limit of 3999999 bytes an entry."));
  EXPECT_FALSE(fs::exists(dir.file("out")));
  archive->setMaximumUnzippedEntrySize(4'000'000);
  EXPECT_TRUE(archive->unzipToDirectory(dir.file("out")));
}

// Unlike the size limits, damage shows up only while data is being read, so a file may already be
// there when the extraction fails.
TEST(ZKUnzipTest, DamagedContentFailsTheExtraction) {
  struct Case {
    const char* archive;
    const char* file;
  };
  const Case cases[] = {
      {"truncated-deflate.zip", "cut.txt"},
      {"bad-crc-stored.zip", "file.txt"},
      {"bad-crc-deflated.zip", "file.txt"},
      {"lying-size.zip", "zeros.bin"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.archive);
    TempDir dir;
    LogCapture log;
    EXPECT_FALSE(ZKZipFileArchive::unzipContentsOfFile(zipTestArchive(c.archive), dir.path()));
    // The text stops after "0x" because an address that changes from run to run follows.
    EXPECT_TRUE(log.contains("Failed to read from input stream for zip entry \"<ZKZipFileArchiveEntry: 0x"))
        << log.text();
    // The file keeps no more than the entry declares.
    auto archive = ZKZipFileArchive::archiveWithContentsOfFile(zipTestArchive(c.archive));
    // The declared size is taken from the archive's first entry. file_size throws when the file is
    // missing, so this also requires that the file was created.
    EXPECT_LE(fs::file_size(dir.file(c.file)), archive->entries()[0]->decompressedSize());
  }
}

TEST(ZKUnzipTest, DestinationThatIsAFileIsRefused) {
  TempDir dir;
  writeTextFile(dir.file("file"), "x");
  LogCapture log;
  EXPECT_FALSE(ZKZipFileArchive::unzipContentsOfFile(zipTestArchive("basic.zip"), dir.file("file")));
  EXPECT_TRUE(log.contains("<Error>: \"" + dir.file("file") + "\" exists where it is not a directory."));
  // An archive that does not exist gives the same plain false as a refused destination.
  EXPECT_FALSE(ZKZipFileArchive::unzipContentsOfFile(dir.file("no-such.zip"), dir.file("out")));
}
