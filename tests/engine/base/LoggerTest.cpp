#include "engine/base/Logger.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/base/ThreadIdentity.h"
#include "tests/support/TempDir.h"

using namespace veltrix::utility;

namespace {

struct RecordingSink : LogSink {
  void write(int level, const char* text) override { lines.push_back(std::to_string(level) + ":" + text); }
  std::vector<std::string> lines;
};

// The app logger's format: "Dec 31 19:20:00 qor[PID:TID(THREAD)] <Warning>: text".
const std::regex kLine(R"([A-Z][a-z]{2} [ \d]\d \d\d:\d\d:\d\d [^ ]*\[\d+:[0-9a-f]+\([^)]*\)\] <Warning>: (.*))");

}  // namespace

TEST(LoggerTest, TheMaskDecidesWhichLevelsReachTheSinks) {
  auto sink = make_intrusive<RecordingSink>();
  Logger::SinkList sinks;
  sinks.push_back(sink);
  Logger logger((1u << 2) | (1u << 4), std::move(sinks));
  for (int level = 0; level < 8; ++level) logger.log(level, "level %d", level);
  EXPECT_EQ(sink->lines, (std::vector<std::string>{"2:level 2", "4:level 4"}));
}

TEST(LoggerTest, EveryLevelHasItsName) {
  const char* names[] = {"EMERGENCY", "ALERT", "CRITICAL", "ERROR", "WARNING", "NOTICE", "INFO", "DEBUG"};
  for (int level = 0; level < 8; ++level) EXPECT_STREQ(log_level_name(level), names[level]);
  EXPECT_EQ(log_level_name(8), nullptr);
  EXPECT_EQ(log_level_name(-1), nullptr);
}

TEST(LoggerTest, LongMessagesAreFormattedWhole) {
  std::string long_text(1000, 'x');
  SmallBuffer<char, 128> output;
  format_string(output, "%s-%d", long_text.c_str(), 42);
  EXPECT_EQ(output.view(), long_text + "-42");
  EXPECT_EQ(output.data()[output.size()], '\0');
  SmallBuffer<char, 16> small;
  format_string(small, "hyphenate: %s", "Low surrogate expected.");
  EXPECT_EQ(small.view(), "hyphenate: Low surrogate expected.");
}

TEST(LoggerTest, AFileLineHasTimeLevelThreadLabelAndTextWithoutColour) {
  TempDir dir;
  std::string path = dir.file("log");
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT, 0600);
  ASSERT_GE(fd, 0);
  {
    ScopedEnvironmentVariable term("TERM", "xterm-256color");
    auto sink = make_intrusive<FileDescriptorLogSink>(fd);
    ::close(fd);
    EXPECT_FALSE(sink->uses_colour());
    sink->write(4, "hyphenate: Unexpected low surrogate.");
  }
  std::string text = readTextFile(path);
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.back(), '\n');
  std::smatch match;
  std::string line = text.substr(0, text.size() - 1);
  ASSERT_TRUE(std::regex_match(line, match, kLine)) << line;
  EXPECT_EQ(match[1], "hyphenate: Unexpected low surrogate.");
  EXPECT_NE(line.find(current_thread_label()), std::string::npos);
}

// NO_COLOR set to anything but "" asks for plain text on any terminal.
TEST(LoggerTest, ATerminalIsColouredOnlyForTheKnownTerminalNamesAndWithoutNoColour) {
  struct Case {
    const char* term;
    bool coloured;
    const char* noColour = nullptr;
  } cases[] = {
      {"xterm-256color", true}, {"screen", true}, {"xterm", true}, {nullptr, false},
      {"", false},              {"vt100", false}, {"xterm-kitty", false},
      {"xterm-256color", false, "1"}, {"screen", false, "no"}, {"xterm", true, ""},
  };
  for (const Case& c : cases) {
    int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    int terminal = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
    ASSERT_GE(terminal, 0);
    std::string output;
    {
      ScopedEnvironmentVariable term("TERM", c.term);
      ScopedEnvironmentVariable noColour("NO_COLOR", c.noColour);
      auto sink = make_intrusive<FileDescriptorLogSink>(terminal);
      EXPECT_EQ(sink->uses_colour(), c.coloured) << (c.term ? c.term : "(unset)") << " NO_COLOR "
                                                 << (c.noColour ? c.noColour : "(unset)");
      sink->write(4, "atom_builder: test");
    }
    char buffer[1024];
    ssize_t n = ::read(master, buffer, sizeof buffer);
    ASSERT_GT(n, 0);
    output.assign(buffer, static_cast<size_t>(n));
    ::close(terminal);
    ::close(master);
    if (c.coloured) {
      EXPECT_EQ(output.rfind("\033[0;32m", 0), 0u) << output;
      EXPECT_NE(output.find("atom_builder: test\033[0m"), std::string::npos) << output;
    } else {
      EXPECT_EQ(output.find('\033'), std::string::npos) << output;
    }
  }
}

// The terminal gets warnings and worse; the log file keeps the rest.
TEST(LoggerTest, TheConsoleShowsWarningsAndWorseOnly) {
  TempDir dir;
  const std::string path = dir.file("stderr");
  int file = ::open(path.c_str(), O_WRONLY | O_CREAT, 0600);
  ASSERT_GE(file, 0);
  const int saved = ::dup(STDERR_FILENO);
  ASSERT_GE(saved, 0);
  ASSERT_EQ(::dup2(file, STDERR_FILENO), STDERR_FILENO);
  ::close(file);
  {
    auto sink = make_intrusive<ConsoleLogSink>();
    for (int level = 0; level < 8; ++level) sink->write(level, ("console test " + std::to_string(level)).c_str());
  }
  ::dup2(saved, STDERR_FILENO);
  ::close(saved);
  const std::string text = readTextFile(path);
  for (int level = 0; level < 8; ++level)
    EXPECT_EQ(text.find("console test " + std::to_string(level)) != std::string::npos, level <= 4) << level << "\n"
                                                                                                   << text;
}

TEST(LoggerTest, LinesOfTwoThreadsNeverInterleave) {
  TempDir dir;
  std::string path = dir.file("log");
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT, 0600);
  ASSERT_GE(fd, 0);
  {
    auto sink = make_intrusive<FileDescriptorLogSink>(fd);
    ::close(fd);
    std::vector<std::thread> threads;
    for (char letter : {'a', 'b'})
      threads.emplace_back([&sink, letter] {
        std::string text(300, letter);
        for (int i = 0; i < 200; ++i) sink->write(4, text.c_str());
      });
    for (auto& thread : threads) thread.join();
  }
  std::istringstream lines(readTextFile(path));
  std::string line;
  int count = 0;
  while (std::getline(lines, line)) {
    std::smatch match;
    ASSERT_TRUE(std::regex_match(line, match, kLine)) << line;
    std::string text = match[1];
    EXPECT_TRUE(text == std::string(300, 'a') || text == std::string(300, 'b'));
    ++count;
  }
  EXPECT_EQ(count, 400);
}

TEST(LoggerTest, TheLogFileIsPrivateAndNamedByItsCreationTime) {
  IntrusivePtr<FileLogSink> sink = FileLogSink::create();
  ASSERT_TRUE(sink);
  sink->write(4, "EntityParagraphBuilder: first line");
  std::string path = sink->path();
  std::string directory = std::string(std::getenv("APP_HOME")) + "/tmp/VeltrixLogs";
  ASSERT_EQ(path.rfind(directory + "/", 0), 0u) << path;
  EXPECT_TRUE(std::regex_match(path.substr(directory.size() + 1), std::regex(R"(\d{4}-\d\d-\d\d-\d{6}\.log)")));
  struct stat info;
  ASSERT_EQ(::stat(directory.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_NE(readTextFile(path).find(" <Warning>: "), std::string::npos);
}

TEST(LoggerDeathTest, ALinkPlantedAtTheLogDirectoryGetsNoFile) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  TempDir home;
  TempDir elsewhere;
  ::mkdir((home.path() + "/tmp").c_str(), 0700);
  ASSERT_EQ(::symlink(elsewhere.path().c_str(), (home.path() + "/tmp/VeltrixLogs").c_str()), 0);
  ScopedEnvironmentVariable app_home("APP_HOME", home.path().c_str());
  // A fresh process, so that the log directory is looked for again.
  EXPECT_EXIT(std::_Exit(FileLogSink::create() || log_directory_path() ? 1 : 0), testing::ExitedWithCode(0), "");
}

TEST(LoggerDeathTest, ALevelOutsideTheTableStopsASink) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        auto sink = make_intrusive<FileDescriptorLogSink>(2);
        sink->write(8, "too high");
      },
      ">>> stack backtrace");
}
