#include <gtest/gtest.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/wait.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/dispatch/DispatchGroup.h"
#include "platform/dispatch/DispatchQueue.h"
#include "tests/support/TempDir.h"

extern char** environ;

// The tests that start threads of ours name themselves in QOR_THREADED_TESTS
// (tests/support/NoteThreadedTests.cpp), and only those run again under
// ThreadSanitizer: a threaded test left unnamed would lose its race checks.
// Each case runs in a process of its own, as every test does under ctest.
namespace {

void startAStandardThread() {
  int seen = 0;
  std::thread([&] { seen = 1; }).join();
  EXPECT_EQ(seen, 1);
}

void startAThreadThroughTheCLibrary() {
  pthread_t thread;
  ASSERT_EQ(0, pthread_create(&thread, nullptr, [](void*) -> void* { return nullptr; }, nullptr));
  pthread_join(thread, nullptr);
}

void waitForTheGlobalQueue() {
  auto group = DispatchGroup::create();
  std::atomic<bool> ran{false};
  group->async(DispatchQueue::global(), [&] { ran = true; });
  group->wait();
  EXPECT_TRUE(ran);
}

void stayOnTheMainThread() {
  std::vector<int> numbers(1000);
  for (size_t i = 0; i < numbers.size(); ++i) numbers[i] = int(i);
  EXPECT_EQ(numbers.back(), 999);
}

constexpr const char* kTestName = "NoteThreadedTestsTest.TestsThatStartThreadsOfOursAreNamedAndNoOthers";

// Runs this test again in a fresh process, doing only case `index`, with
// QOR_THREADED_TESTS at `noted`.
void runCase(size_t index, const std::string& noted) {
  std::string variable = "QOR_THREADED_TESTS=" + noted;
  std::string which = "QOR_NOTE_THREADED_CASE=" + std::to_string(index);
  std::vector<char*> environment;
  for (char** entry = environ; *entry; ++entry)
    if (std::strncmp(*entry, "QOR_THREADED_TESTS=", 19) != 0) environment.push_back(*entry);
  environment.push_back(variable.data());
  environment.push_back(which.data());
  environment.push_back(nullptr);
  std::string self = "/proc/self/exe";
  std::string filter = std::string("--gtest_filter=") + kTestName;
  char* argv[] = {self.data(), filter.data(), nullptr};
  pid_t child = 0;
  ASSERT_EQ(0, posix_spawn(&child, self.c_str(), nullptr, nullptr, argv, environment.data()));
  int status = 0;
  ASSERT_EQ(child, waitpid(child, &status, 0));
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "case " << index << " failed in its own process";
}

TEST(NoteThreadedTestsTest, TestsThatStartThreadsOfOursAreNamedAndNoOthers) {
  struct Case {
    void (*run)();
    bool named;
  } cases[] = {
      {startAStandardThread, true},
      {startAThreadThroughTheCLibrary, true},
      {waitForTheGlobalQueue, true},
      {stayOnTheMainThread, false},
  };
  if (const char* which = std::getenv("QOR_NOTE_THREADED_CASE")) {
    cases[std::stoul(which)].run();
    return;
  }
  TempDir dir;
  const std::string noted = dir.file("threaded-tests.txt");
  std::string expected;
  for (size_t index = 0; index < std::size(cases); ++index) {
    runCase(index, noted);
    if (cases[index].named) expected += std::string(kTestName) + "\n";
  }
  std::ifstream in(noted);
  std::stringstream names;
  names << in.rdbuf();
  EXPECT_EQ(names.str(), expected);
}

}  // namespace
