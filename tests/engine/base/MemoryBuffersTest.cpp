#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/base/FileSystem.h"
#include "engine/base/IntrusivePtr.h"
#include "engine/base/Logger.h"
#include "engine/base/MappedFile.h"
#include "engine/base/PageBuffer.h"
#include "engine/base/TemporaryFileBuffer.h"
#include "tests/support/HeldPages.h"
#include "tests/support/TempDir.h"

using namespace veltrix::utility;

namespace {

const size_t kPage = static_cast<size_t>(::sysconf(_SC_PAGESIZE));

// Names in the temporary directory other than the engine's log folder.
int scratch_files() {
  int count = 0;
  DIR* dir = ::opendir(temp_directory_path().c_str());
  if (!dir) return 0;
  while (dirent* entry = ::readdir(dir)) {
    std::string name = entry->d_name;
    if (name != "." && name != ".." && name != "VeltrixLogs") ++count;
  }
  ::closedir(dir);
  return count;
}

}  // namespace

TEST(MappedFileTest, MapsTheWholeFile) {
  TempDir dir;
  writeTextFile(dir.file("font"), "glyph bytes");
  IntrusivePtr<MappedFile> file = make_intrusive<MappedFile>(dir.file("font").c_str(), false);
  ASSERT_FALSE(file->empty());
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(file->bytes()), file->length()), "glyph bytes");
}

TEST(MappedFileTest, AWritableMappingWritesThrough) {
  TempDir dir;
  writeTextFile(dir.file("entity"), "abc");
  {
    MappedFile file(dir.file("entity").c_str(), true);
    ASSERT_FALSE(file.empty());
    static_cast<char*>(file.address())[1] = 'X';
  }
  EXPECT_EQ(readTextFile(dir.file("entity")), "aXc");
}

TEST(MappedFileTest, MissingEmptyOrNullGiveAnEmptyMapping) {
  TempDir dir;
  writeTextFile(dir.file("empty"), "");
  for (const std::string& path : {dir.file("missing"), dir.file("empty")}) {
    MappedFile file(path.c_str(), false);
    EXPECT_TRUE(file.empty()) << path;
    EXPECT_EQ(file.length(), 0u);
  }
  EXPECT_TRUE(MappedFile(nullptr, false).empty());
}

TEST(TemporaryFileBufferTest, SizesAreWholePagesAndAResizeWithinThePageChangesNothing) {
  TemporaryFileBuffer buffer(1);
  ASSERT_NE(buffer.address(), nullptr);
  EXPECT_EQ(buffer.size(), kPage);
  void* address = buffer.address();
  static_cast<char*>(address)[0] = 'k';
  EXPECT_TRUE(buffer.resize(100));
  EXPECT_EQ(buffer.address(), address);
  EXPECT_EQ(buffer.size(), kPage);
}

TEST(TemporaryFileBufferTest, GrowingKeepsTheContents) {
  TemporaryFileBuffer buffer(kPage);
  ASSERT_NE(buffer.address(), nullptr);
  std::memset(buffer.address(), 'q', kPage);
  ASSERT_TRUE(buffer.resize(3 * kPage));
  EXPECT_EQ(buffer.size(), 3 * kPage);
  const char* bytes = static_cast<const char*>(buffer.address());
  EXPECT_EQ(bytes[0], 'q');
  EXPECT_EQ(bytes[kPage - 1], 'q');
  EXPECT_EQ(bytes[kPage], '\0');
  ASSERT_TRUE(buffer.resize(kPage / 2));
  EXPECT_EQ(static_cast<const char*>(buffer.address())[kPage - 1], 'q');
}

TEST(TemporaryFileBufferTest, ZeroMakesNoFileAndEmptiesTheBuffer) {
  TemporaryFileBuffer buffer(0);
  EXPECT_EQ(buffer.address(), nullptr);
  EXPECT_EQ(buffer.file_descriptor(), -1);
  EXPECT_TRUE(buffer.resize(0));
  ASSERT_TRUE(buffer.resize(10));
  EXPECT_GE(buffer.file_descriptor(), 0);
  EXPECT_TRUE(buffer.resize(0));
  EXPECT_EQ(buffer.file_descriptor(), -1);
  EXPECT_EQ(buffer.size(), 0u);
}

TEST(TemporaryFileBufferTest, TheBackingFileHasNoNameOnDisk) {
  int before = scratch_files();
  TemporaryFileBuffer buffer(5 * kPage);
  ASSERT_NE(buffer.address(), nullptr);
  EXPECT_EQ(scratch_files(), before);
}

namespace {

// The engine log file of this process, where warnings land.
std::string engine_log_file() {
  for (const auto& sink : Logger::default_logger()->sinks())
    if (auto* file = dynamic_cast<FileLogSink*>(sink.get())) return file->path();
  return "";
}

}  // namespace

TEST(TemporaryFileBufferTest, ABufferThatGetsNoFileStaysEmptyAndSaysWhy) {
  std::string log = engine_log_file();
  ASSERT_FALSE(log.empty());
  // The temporary directory's name taken by a plain file: no scratch file can be made.
  TempDir home;
  writeTextFile(home.file("tmp"), "");
  std::string previous = std::getenv("APP_HOME");
  ::setenv("APP_HOME", home.path().c_str(), 1);
  TemporaryFileBuffer buffer(kPage);
  ::setenv("APP_HOME", previous.c_str(), 1);
  EXPECT_EQ(buffer.address(), nullptr);
  EXPECT_EQ(buffer.size(), 0u);
  EXPECT_EQ(buffer.file_descriptor(), -1);
  std::string logged = readTextFile(log);
  EXPECT_NE(logged.find(" <Warning>: "), std::string::npos) << logged;
  EXPECT_NE(logged.find("TemporaryFileBuffer: Failed to open file descriptor at " + home.path() + "/tmp/"),
            std::string::npos)
      << logged;
}

TEST(PageBufferTest, RoundsToWholePages) {
  EXPECT_EQ(page_round(0), 0u);
  EXPECT_EQ(page_round(1), kPage);
  EXPECT_EQ(page_round(kPage), kPage);
  EXPECT_EQ(page_round(kPage + 1), 2 * kPage);
  PageBuffer buffer(kPage + 1);
  ASSERT_NE(buffer.address(), nullptr);
  EXPECT_EQ(buffer.rounded_size(), 2 * kPage);
  std::memset(buffer.address(), 0xff, buffer.rounded_size());
  EXPECT_FALSE(PageBuffer::is_worthwhile(4 * kPage - 1));
  EXPECT_TRUE(PageBuffer::is_worthwhile(4 * kPage));
}

// Every byte, the first of each page included, differs from its neighbours.
void fill_with_pattern(PurgeablePageBuffer& buffer) {
  auto* bytes = static_cast<unsigned char*>(buffer.address());
  for (size_t i = 0; i < buffer.rounded_size(); ++i) bytes[i] = static_cast<unsigned char>(i * 7 + i / kPage + 1);
}

bool holds_pattern(const PurgeablePageBuffer& buffer) {
  const auto* bytes = static_cast<const unsigned char*>(buffer.address());
  for (size_t i = 0; i < buffer.rounded_size(); ++i) {
    if (bytes[i] != static_cast<unsigned char>(i * 7 + i / kPage + 1)) return false;
  }
  return true;
}

TEST(PurgeablePageBufferTest, ContentsSurviveAVolatileSpellTheKernelLeftAlone) {
  PurgeablePageBuffer buffer(4 * kPage, 2);
  ASSERT_NE(buffer.address(), nullptr);
  fill_with_pattern(buffer);
  EXPECT_TRUE(buffer.set_volatile(true));
  EXPECT_EQ(buffer.state(), PurgeablePageBuffer::volatile_);
  EXPECT_TRUE(buffer.set_volatile(true));
  {
    QOR_HOLD_PAGES(held, buffer.address(), buffer.rounded_size());
    EXPECT_TRUE(buffer.set_volatile(false));
  }
  EXPECT_EQ(buffer.state(), PurgeablePageBuffer::non_volatile);
  EXPECT_TRUE(holds_pattern(buffer));
  // Taken back from the lazy free: the kernel's reclaim now leaves them alone.
  ASSERT_EQ(::madvise(buffer.address(), buffer.rounded_size(), MADV_PAGEOUT), 0);
  EXPECT_TRUE(holds_pattern(buffer));
  EXPECT_TRUE(buffer.set_volatile(false));
}

TEST(PurgeablePageBufferTest, ReclaimedContentsAreReportedLostForGood) {
  struct Case {
    const char* what;
    size_t first, count;  // the pages the kernel takes, of 4
    int advice;           // the kernel's reclaim, or pages simply dropped
  };
  const Case cases[] = {
      {"the first page reclaimed", 0, 1, MADV_PAGEOUT},
      {"a middle page reclaimed", 2, 1, MADV_PAGEOUT},
      {"the last page reclaimed", 3, 1, MADV_PAGEOUT},
      {"every page reclaimed", 0, 4, MADV_PAGEOUT},
      {"a middle page dropped", 2, 1, MADV_DONTNEED},
  };
  for (const Case& c : cases) {
    PurgeablePageBuffer buffer(4 * kPage, 1);
    ASSERT_NE(buffer.address(), nullptr);
    fill_with_pattern(buffer);
    ASSERT_TRUE(buffer.set_volatile(true));
    // What memory pressure does to a volatile buffer, forced here.
    ASSERT_EQ(::madvise(static_cast<char*>(buffer.address()) + c.first * kPage, c.count * kPage, c.advice), 0)
        << c.what;
    EXPECT_FALSE(buffer.set_volatile(false)) << c.what;
    EXPECT_EQ(buffer.state(), PurgeablePageBuffer::emptied) << c.what;
    EXPECT_TRUE(buffer.set_volatile(true)) << c.what;
    EXPECT_FALSE(buffer.set_volatile(false)) << c.what;
  }
}
