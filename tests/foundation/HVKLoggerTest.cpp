/*
 * Exercises HVKLogger against real files in a temporary app home: which levels are written, what a
 * line looks like, which files are registered, and how logging behaves when several threads take
 * part. The fixture supplies an enabled logger with one file already added, while the plain tests
 * set up their own to look at file permissions, links and sender names. Results are checked by
 * reading the log files back as text right after the logging calls.
 */
#include "foundation/HVKLogger.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <thread>
#include <vector>

#include "platform/dispatch/DispatchGroup.h"
#include "platform/dispatch/DispatchQueue.h"
#include "tests/support/TempDir.h"

namespace {

struct LoggerFixture : ::testing::Test {
  // Declared before the members that depend on it: file is built from home.path(), and members are
  // initialised in declaration order and destroyed in reverse, so the home outlasts the logger.
  ScopedAppHome home;
  HVKLogger logger;
  std::string file = home.path() + "/test.log";

  void SetUp() override {
    logger.setEnabled(true);
    logger.addFileWithPath(file);
  }
};

TEST_F(LoggerFixture, MaskOf31DropsNoticeInfoAndDebug) {
  // Each level owns the bit of its own number: 31 is 1+2+4+8+16, so levels 0 to 4 pass while 5, 6
  // and 7 are dropped.
  logger.setLoggingMask(31);
  for (unsigned level = 0; level < 8; ++level) logger.logWithLevel(level, "message at %u", level);
  std::string text = readTextFile(file);
  for (unsigned level = 0; level < 8; ++level) {
    bool written = text.find("message at " + std::to_string(level) + "\n") != std::string::npos;
    EXPECT_EQ(written, level <= 4) << "level " << level;
  }
}

TEST_F(LoggerFixture, DisabledLoggerWritesNothing) {
  logger.setEnabled(false);
  logger.logWithLevel(0, "emergency");
  EXPECT_EQ(readTextFile(file), "");
}

TEST_F(LoggerFixture, LevelsAboveSevenAreWrittenAsWarnings) {
  // Only bit 9 is set, and bit 4 for warnings is not. The line still appears, so the mask is
  // tested with the level as given, before that level is turned into a warning for output.
  logger.setLoggingMask(uint64_t{1} << 9);
  logger.logWithLevel(9, "odd level");
  EXPECT_NE(readTextFile(file).find("<Warning>: odd level"), std::string::npos);
}

TEST_F(LoggerFixture, WithoutArgumentsTheFormatIsWrittenLiterally) {
  // With no argument list, the percent signs must not be interpreted; formatting would look for a
  // value for %s that does not exist.
  logger.logWithLevelArguments(3, "100% %s done", nullptr);
  EXPECT_NE(readTextFile(file).find("<Error>: 100% %s done\n"), std::string::npos);
}

TEST_F(LoggerFixture, FileAddedLaterReceivesMessagesOfThreadsThatLoggedBefore) {
  std::string later = home.path() + "/later.log";
  std::thread first([&] { logger.logWithLevel(4, "before"); });
  // Joined before the new file is registered, so "before" is certainly logged too early to reach
  // it.
  first.join();
  logger.addFileWithPath(later);
  // Adding the same path twice registers it once, which leaves two entries: the fixture's test.log
  // and later.log.
  logger.addFileWithPath(later);
  EXPECT_EQ(logger.filePaths().size(), 2u);
  logger.logWithLevel(4, "after");
  EXPECT_EQ(readTextFile(later).find("before"), std::string::npos);
  EXPECT_NE(readTextFile(later).find("after"), std::string::npos);
}

TEST_F(LoggerFixture, ClearLogsEmptiesEveryRegisteredFileAndKeepsLogging) {
  logger.addDefaultFile();
  logger.logWithLevel(4, "old");
  logger.clearLogs();
  // Clearing empties the files but keeps them registered, so the next message reaches both again.
  for (const std::string& path : logger.filePaths()) EXPECT_EQ(readTextFile(path), "") << path;
  logger.logWithLevel(4, "new");
  for (const std::string& path : logger.filePaths()) EXPECT_NE(readTextFile(path).find("new"), std::string::npos);
  // Removing a path that was never added changes nothing; the count stays at the fixture file plus
  // the default file.
  logger.removeFileWithPath(home.path() + "/never-added.log");
  EXPECT_EQ(logger.filePaths().size(), 2u);
}

TEST(HVKLogger, DefaultFileIsPrivateAndUnderAppHome) {
  ScopedAppHome home;
  HVKLogger logger;
  logger.addDefaultFile();
  ASSERT_EQ(logger.filePaths().size(), 1u);
  const std::string path = logger.filePaths()[0];
  // rfind with start position 0 can match only at the beginning, so this is a prefix test.
  EXPECT_EQ(path.rfind(home.path() + "/tmp/Logs/", 0), 0u) << path;
  EXPECT_EQ(path.substr(path.size() - 4), ".log");
  struct stat st {};
  // No message has been logged yet, so adding the default file must itself create it. The masks
  // below keep just the permission bits, which must admit the owner alone for both the file and
  // its directory.
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(::stat(logger.directoryPathForDefaultFile().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST(HVKLogger, RefusesToWriteThroughAPlantedLink) {
  ScopedAppHome home;
  std::string target = home.path() + "/victim";
  writeTextFile(target, "keep");
  std::string link = home.path() + "/link.log";
  ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
  HVKLogger logger;
  logger.setEnabled(true);
  logger.addFileWithPath(link);
  logger.logWithLevel(0, "through the link");
  // A path that is a symbolic link is not registered at all, so the message goes nowhere and the
  // file behind the link keeps its contents.
  EXPECT_TRUE(logger.filePaths().empty());
  EXPECT_EQ(readTextFile(target), "keep");
}

TEST(HVKLogger, ThreadsAreNamedInTheSenderField) {
  ScopedAppHome home;
  HVKLogger logger;
  logger.setEnabled(true);
  std::string file = home.path() + "/t.log";
  logger.addFileWithPath(file);
  std::thread worker([&] {
    // The name is set from inside the thread and before logging, so it is in place when the sender
    // field is written. Linux limits such names to 15 characters, which this one respects.
    pthread_setname_np(pthread_self(), "worker-7");
    logger.logWithLevel(4, "hello");
  });
  worker.join();
  EXPECT_NE(readTextFile(file).find("(worker-7)] <Warning>: hello"), std::string::npos) << readTextFile(file);
}

TEST(HVKLogger, AnUnnamedThreadRunningAQueueIsNamedByTheQueueLabel) {
  ScopedAppHome home;
  HVKLogger logger;
  logger.setEnabled(true);
  std::string file = home.path() + "/q.log";
  logger.addFileWithPath(file);
  auto queue = DispatchQueue::createSerial("com.example.logging");
  auto group = DispatchGroup::create();
  group->async(queue, [&] { logger.logWithLevel(4, "from the queue"); });
  // The block uses the logger by reference, so the wait both keeps the logger alive for it and
  // makes sure the line is written before the file is read.
  group->wait();
  EXPECT_NE(readTextFile(file).find("(com.example.logging)] <Warning>: from the queue"), std::string::npos)
      << readTextFile(file);
}

// Run under ThreadSanitizer too: the switches are read by every logging thread
// without the logger's lock while another thread turns them.
TEST_F(LoggerFixture, SwitchesMayBeTurnedWhileOtherThreadsLog) {
  std::vector<std::thread> writers;
  for (int t = 0; t < 4; ++t) {
    writers.emplace_back([&, t] {
      for (int i = 0; i < 200; ++i) logger.logWithLevel(4, "writer %d message %d", t, i);
    });
  }
  for (int i = 0; i < 200; ++i) {
    // The two switches follow different cycles, every second and every third step, so the writers
    // meet different combinations of them. Messages may be dropped in any number, and the checks
    // below do not count on how many survive.
    logger.setEnabled(i % 2 == 0);
    logger.setLoggingMask(i % 3 == 0 ? 0 : 255);
  }
  for (std::thread& writer : writers) writer.join();
  // The loop ends at i = 199, an odd number, which leaves the logger disabled. Both switches are
  // put back so that the final message is sure to be written.
  logger.setEnabled(true);
  logger.setLoggingMask(255);
  logger.logWithLevel(4, "settled");

  std::string text = readTextFile(file);
  EXPECT_NE(text.find("<Warning>: settled\n"), std::string::npos);
  // Whatever got through was written whole, one message a line.
  size_t lines = 0;
  for (size_t at = 0; (at = text.find("<Warning>: ", at)) != std::string::npos; ++at) {
    size_t end = text.find('\n', at);
    ASSERT_NE(end, std::string::npos);
    // The marker "<Warning>: " is 11 characters long, so the message starts at at + 11 and runs up
    // to the line break.
    std::string message = text.substr(at + 11, end - at - 11);
    EXPECT_TRUE(message == "settled" || message.starts_with("writer ")) << message;
    ++lines;
  }
  // As many markers as line breaks, together with the check of each message, means that no line
  // was split and no two messages ran together.
  EXPECT_EQ(lines, static_cast<size_t>(std::count(text.begin(), text.end(), '\n')));
}

}  // namespace
