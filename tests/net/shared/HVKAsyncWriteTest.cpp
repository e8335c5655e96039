/*
 * Checks an asynchronous file write that reports success or failure through a callback on the main
 * thread. The tests start a write, pump the main queue until the callback has come, and then look
 * at the file and its directory. Most of them cover both the atomic and the plain form, which are
 * held to the same promises: a failed write keeps the previous contents, and no extra file stays
 * behind.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <optional>
#include <string>

#include "net/shared/HVKAsyncWrite.h"
#include "platform/dispatch/MainThread.h"
#include "platform/dispatch/PumpMain.h"
#include "platform/foundation/FileIO.h"
#include "tests/support/TempDir.h"

namespace {

// Writes and waits for the callback, which must come on the main thread.
std::optional<bool> writeAndWait(const Data& data, const std::string& path, bool atomically) {
  std::optional<bool> result;
  bool onMain = false;
  hvk_writeAsynchronousToFile(data, path, atomically, [&](bool written) {
    onMain = isMainThread();
    result = written;
  });
  EXPECT_FALSE(result) << "the callback never runs inside the call";
  // ASSERT cannot be used in a function that returns a value. If the wait of 60 seconds runs out,
  // the result stays empty and equals neither true nor false, so the caller's comparison fails as
  // well.
  EXPECT_TRUE(pumpMainUntil([&] { return result.has_value(); }, 60));
  EXPECT_TRUE(onMain);
  return result;
}

TEST(HVKAsyncWriteTest, WritesEveryByteAndReplacesThePreviousFile) {
  TempDir dir;
  std::string path = dir.file("out.bin");
  for (bool atomically : {true, false}) {
    SCOPED_TRACE(atomically);
    // Each pass starts from an existing file again, so both forms have to replace contents and not
    // merely create a file.
    ASSERT_TRUE(writeWholeFile(path, "old", 3));
    EXPECT_EQ(writeAndWait(Data(std::string_view("new contents")), path, atomically), true);
    EXPECT_EQ(readTextFile(path), "new contents");
    EXPECT_EQ(writeAndWait(Data(), path, atomically), true) << "empty data makes an empty file";
    EXPECT_EQ(readTextFile(path), "");
  }
}

// Files may not grow past a few bytes while it lives: the one failure that
// strikes root too. The signal the limit raises is ignored, so writes fail with EFBIG.
class ScopedFileSizeLimit {
 public:
  explicit ScopedFileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    // The signal is ignored before the limit is lowered, because its default action ends the
    // process. The destructor goes the other way round: it lifts the limit first and only then
    // restores the handler.
    previousHandler_ = signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved_;
    // Only the soft limit is lowered. The hard limit stays, so a process without privileges can
    // raise the soft one again afterwards.
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~ScopedFileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    signal(SIGXFSZ, previousHandler_);
  }

 private:
  rlimit saved_{};
  sighandler_t previousHandler_{};
};

TEST(HVKAsyncWriteTest, AFailedWriteLeavesThePreviousFileInBothForms) {
  TempDir dir;
  std::string path = dir.file("keep.txt");
  ASSERT_TRUE(writeWholeFile(path, "previous", 8));
  for (bool atomically : {true, false}) {
    SCOPED_TRACE(atomically);
    std::optional<bool> result;
    {
      // The limit applies to the whole process and the write happens after the call returns, so it
      // has to stay in force until the callback has come. It ends before the checks below. 100
      // bytes against a limit of 4 cannot fit.
      ScopedFileSizeLimit limit(4);
      hvk_writeAsynchronousToFile(Data(std::string(100, 'n')), path, atomically, [&](bool written) { result = written; });
      ASSERT_TRUE(pumpMainUntil([&] { return result.has_value(); }, 60));
    }
    EXPECT_FALSE(*result);
    EXPECT_EQ(readTextFile(path), "previous");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1) << "no temporary file is left";
  }
}

TEST(HVKAsyncWriteTest, APathThatCannotBeMadeFails) {
  TempDir dir;
  ASSERT_TRUE(writeWholeFile(dir.file("plain"), "file", 4));
  // Three ways to fail: a parent that is a plain file, a parent directory that does not exist, and
  // an empty path. Missing directories are not created.
  for (const std::string& path : {dir.file("plain/child"), dir.file("missing/child"), std::string()}) {
    EXPECT_EQ(writeAndWait(Data(std::string_view("x")), path, true), false) << path;
  }
  EXPECT_EQ(readTextFile(dir.file("plain")), "file");
}

TEST(HVKAsyncWriteTest, TheCallerMayDropItsDataAtOnce) {
  TempDir dir;
  std::string path = dir.file("big.bin");
  std::optional<bool> result;
  {
    // The string of 8388608 bytes and the Data made from it are both gone before the pumping
    // starts, so the pending write cannot depend on the caller keeping them.
    std::string bytes(8 << 20, 'q');
    hvk_writeAsynchronousToFile(Data(bytes), path, true, [&](bool written) { result = written; });
  }
  ASSERT_TRUE(pumpMainUntil([&] { return result.has_value(); }, 60));
  EXPECT_TRUE(*result);
  struct stat info {};
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_size, 8 << 20);
}

TEST(HVKAsyncWriteTest, WritesToOneFileLandInTheOrderAsked) {
  TempDir dir;
  std::string path = dir.file("order.txt");
  int done = 0;
  // Atomic and plain writes alternate, so the order has to hold across both forms. Each one must
  // succeed for the count to reach 50, and the file then holds the text of the last one asked for,
  // 49.
  for (int i = 0; i < 50; ++i) {
    hvk_writeAsynchronousToFile(Data(std::string_view(std::to_string(i))), path, i % 2 == 0,
                                [&](bool written) { done += written ? 1 : 0; });
  }
  ASSERT_TRUE(pumpMainUntil([&] { return done == 50; }, 60));
  EXPECT_EQ(readTextFile(path), "49");
}

TEST(HVKAsyncWriteTest, NoTemporaryFilesAreLeftBehind) {
  TempDir dir;
  std::string path = dir.file("only.txt");
  EXPECT_EQ(writeAndWait(Data(std::string_view("x")), path, true), true);
  EXPECT_EQ(writeAndWait(Data(std::string_view("y")), path, false), true);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

}  // namespace
