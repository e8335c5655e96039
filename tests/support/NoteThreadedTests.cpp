#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>

// Names the tests that start a thread of their own, so that scripts/test runs
// only those once more under ThreadSanitizer: without a second thread running
// our code a process holds no data race of ours. Every thread passes through
// pthread_create, which this program defines before the C library and the
// sanitizer runtime do. A thread counts when our code or the standard library
// (std::thread) starts it; the threads that the text, display and web
// libraries start for their own work (pango's font loading on every label)
// run none of our code. QOR_THREADED_TESTS names the file the names are added
// to. Each test runs in a process of its own, and a death test's child notes
// its test too.
namespace {

std::atomic<bool> gStartedAThread{false};
std::atomic<bool> gNoted{false};

void noteCurrentTest() {
  const char* path = std::getenv("QOR_THREADED_TESTS");
  if (path == nullptr || *path == '\0') return;
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  // A thread started before the first test is noted when that test starts.
  if (test == nullptr) return;
  if (gNoted.exchange(true)) return;
  std::string line = std::string(test->test_suite_name()) + "." + test->name() + "\n";
  int fd = ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return;
  // One short appending write: lines of processes running side by side never mix.
  [[maybe_unused]] ssize_t written = ::write(fd, line.data(), line.size());
  ::close(fd);
}

class NoteThreadedTest : public ::testing::EmptyTestEventListener {
 public:
  void OnTestStart(const ::testing::TestInfo&) override {
    if (gStartedAThread.load()) noteCurrentTest();
  }
};

[[maybe_unused]] const bool kListening = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new NoteThreadedTest);
  return true;
}();

using CreateThread = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);

bool startedByUs(void* caller) {
  Dl_info callerInfo{}, programInfo{};
  if (::dladdr(caller, &callerInfo) == 0 || callerInfo.dli_fname == nullptr) return true;
  // The program's code is linked in whole: a symbol of its own finds its file.
  if (::dladdr(reinterpret_cast<void*>(&startedByUs), &programInfo) != 0 &&
      callerInfo.dli_fbase == programInfo.dli_fbase)
    return true;
  return std::strstr(callerInfo.dli_fname, "libstdc++") != nullptr;
}

}  // namespace

extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attributes,
                              void* (*start)(void*), void* argument) {
  // The next definition is the sanitizer runtime's, where there is one, else the C library's.
  static const CreateThread next = reinterpret_cast<CreateThread>(::dlsym(RTLD_NEXT, "pthread_create"));
  if (!gStartedAThread.load() && startedByUs(__builtin_return_address(0)) && !gStartedAThread.exchange(true))
    noteCurrentTest();
  return next(thread, attributes, start, argument);
}
