/*
 * Turns each accepted message into one line for the system log, standard error and the open log
 * files. A logging call tests the switch and the level mask, gets the calling thread's cached
 * sender name, then formats and hands the result to one write routine. One mutex guards the file
 * table, the client set and the writing, so lines from different threads don't mix. It is not
 * recursive: the functions that lock it must be called without it, while the write routine expects
 * it held.
 */
#include "foundation/HVKLogger.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <syslog.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "platform/dispatch/DispatchQueue.h"
#include "platform/foundation/AppHome.h"

namespace {

const char* const kLevelNames[] = {"Emergency", "Alert", "Critical", "Error", "Warning", "Notice", "Info", "Debug"};

long currentThreadId() { return static_cast<long>(::syscall(SYS_gettid)); }

std::string processName() { return program_invocation_short_name; }

// Linux threads inherit the process's name, so a thread counts as named only
// when its name differs from that (the main thread always counts as named).
std::string threadName() {
  // Linux keeps at most 15 characters of a thread name, so only the first 15 of the process name
  // are compared: a process name of 20 characters still matches its inherited, cut form.
  char name[2048] = {};
  if (pthread_getname_np(pthread_self(), name, sizeof name) != 0 || !*name) return {};
  if (currentThreadId() != ::getpid() && processName().compare(0, 15, name) == 0) return {};
  return name;
}

// Formats in two passes: a stack buffer serves up to 511 characters, and a longer text is
// formatted again into a string of the measured size. Each pass works on its own copy, because
// vsnprintf uses up the list it reads. A formatting error yields the raw format.
std::string formatMessage(const char* format, va_list* arguments) {
  if (!arguments) return format;
  va_list copy;
  va_copy(copy, *arguments);
  char small[512];
  int n = std::vsnprintf(small, sizeof small, format, copy);
  va_end(copy);
  if (n < 0) return format;
  if (static_cast<size_t>(n) < sizeof small) return std::string(small, static_cast<size_t>(n));
  std::string out(static_cast<size_t>(n) + 1, '\0');
  va_copy(copy, *arguments);
  std::vsnprintf(out.data(), out.size(), format, copy);
  va_end(copy);
  out.resize(static_cast<size_t>(n));
  return out;
}

// write may take only part of the text or be interrupted by a signal, so it repeats until nothing
// is left. On another error the rest of the line is dropped without a report.
void writeLogLine(int fd, const std::string& text) {
  const char* p = text.data();
  size_t left = text.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    p += n;
    left -= static_cast<size_t>(n);
  }
}

}  // namespace

HVKLoggerTSD::HVKLoggerTSD(HVKLogger* logger, std::string facility)
    : logger_(logger), facility_(std::move(facility)) {
  // The name is settled once, at the thread's first accepted message; renaming the thread later
  // does not change it.
  std::string name = threadName();
  if (name.empty()) name = DispatchQueue::currentLabel();
  if (name.empty()) name = std::to_string(currentThreadId());
  char prefix[64];
  std::snprintf(prefix, sizeof prefix, "[%d:%lx(", ::getpid(), currentThreadId());
  identifier_ = processName() + prefix + name + ")]";
}

Ref<HVKLogger> HVKLogger::sharedLogger() {
  // Never destroyed: other threads may log during exit (lines are written unbuffered).
  static const auto* shared = new Ref<HVKLogger>([] {
    auto logger = std::make_shared<HVKLogger>();
    logger->addDefaultFile();
    logger->setEnabled(true);
    return logger;
  }());
  return *shared;
}

HVKLogger::HVKLogger() : facility_(processName()) { pthread_key_create(&threadKey_, &HVKLogger::destroyThreadClient); }

// Deleting the key runs no thread destructors, so clients of threads still alive are freed here
// from the set.
HVKLogger::~HVKLogger() {
  pthread_key_delete(threadKey_);
  std::lock_guard lock(mutex_);
  for (HVKLoggerTSD* client : clients_) delete client;
  for (auto& [path, fd] : fileHandles_) ::close(fd);
}

void HVKLogger::logWithLevel(unsigned level, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  logWithLevelArguments(level, format, &arguments);
  va_end(arguments);
}

void HVKLogger::logWithLevelArguments(unsigned level, const char* format, va_list* arguments) {
  // A dropped message costs two tests: nothing is formatted before them.
  if (!isEnabled() || !(loggingMask() & (uint64_t{1} << (level % 32)))) return;
  // Fetched before locking, since a thread's first call takes the same mutex to register its
  // client.
  HVKLoggerTSD* client = tsd();
  std::lock_guard lock(mutex_);
  write(level, formatMessage(format, arguments), client);
}

void HVKLogger::logToFilesWithLevel(unsigned level, const char* format, ...) {
  if (!isEnabled() || !(loggingMask() & (uint64_t{1} << (level % 32)))) return;
  va_list arguments;
  va_start(arguments, format);
  std::string message = formatMessage(format, &arguments);
  va_end(arguments);
  HVKLoggerTSD* client = tsd();
  std::lock_guard lock(mutex_);
  write(level, message, client, false);
}

HVKLoggerTSD* HVKLogger::tsd() {
  if (auto* client = static_cast<HVKLoggerTSD*>(pthread_getspecific(threadKey_))) return client;
  auto* client = new HVKLoggerTSD(this, facility_);
  {
    std::lock_guard lock(mutex_);
    clients_.insert(client);
  }
  pthread_setspecific(threadKey_, client);
  return client;
}

// Runs at thread exit. The client leaves the set before it is deleted, so the logger's destructor
// cannot free it a second time.
void HVKLogger::destroyThreadClient(void* value) {
  auto* client = static_cast<HVKLoggerTSD*>(value);
  {
    std::lock_guard lock(client->logger()->mutex_);
    client->logger()->clients_.erase(client);
  }
  delete client;
}

// The caller holds mutex_. A level above 7 is written as 4, Warning, which also keeps the index
// into kLevelNames in range. With level 3, a line reads "Mar 15 14:07:09 demo[812:32c(demo)]
// <Error>: disk full", where 32c is 812 in hex.
void HVKLogger::write(unsigned level, const std::string& message, HVKLoggerTSD* client, bool toStandardError) {
  if (level > 7) level = 4;
  ::syslog(LOG_USER | static_cast<int>(level), "%s %s", client->clientIdentifier().c_str(), message.c_str());

  char stamp[32];
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  std::strftime(stamp, sizeof stamp, "%b %e %H:%M:%S", &tm);
  std::string line = std::string(stamp) + " " + client->clientIdentifier() + " <" + kLevelNames[level] + ">: " + message + "\n";
  if (toStandardError) writeLogLine(STDERR_FILENO, line);
  for (auto& [path, fd] : fileHandles_) writeLogLine(fd, line);
}

std::string HVKLogger::directoryPathForDefaultFile() const { return NSTemporaryDirectory() + "Logs"; }

void HVKLogger::addDefaultFile() {
  std::string directory = directoryPathForDefaultFile();
  ::mkdir(directory.c_str(), 0700);
  char name[32];
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  std::strftime(name, sizeof name, "%Y-%m-%d-%H%M%S", &tm);
  // The name is exact to the second, so a second call within the same second gives the same path
  // and adds nothing.
  addFileWithPath(directory + "/" + name + ".log");
}

void HVKLogger::addFileWithPath(const std::string& path) {
  if (path.empty()) return;
  {
    std::lock_guard lock(mutex_);
    if (fileHandles_.count(path)) return;
  }
  // Log files are private and never written through a link someone planted;
  // appending keeps what an earlier run wrote intact.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return;
  std::lock_guard lock(mutex_);
  // The file was opened without the lock, so another thread may have registered the path
  // meanwhile; its descriptor stays and this one is closed.
  if (!fileHandles_.emplace(path, fd).second) ::close(fd);
}

void HVKLogger::removeFileWithPath(const std::string& path) {
  int fd = -1;
  {
    std::lock_guard lock(mutex_);
    auto it = fileHandles_.find(path);
    if (it == fileHandles_.end()) return;
    fd = it->second;
    // Once the entry is gone under the lock, no writer can reach the descriptor, so it can be
    // closed after unlocking.
    fileHandles_.erase(it);
  }
  ::close(fd);
}

void HVKLogger::clearLogs() {
  // Works on a copy, as each removal changes the table and takes the lock itself.
  std::vector<std::string> paths = filePaths();
  for (const std::string& path : paths) {
    removeFileWithPath(path);
    ::unlink(path.c_str());
  }
  std::error_code ec;
  // The error code keeps a failed removal from throwing a filesystem error. The directory must
  // exist again before the files are reopened, because open creates no directories.
  std::filesystem::remove_all(directoryPathForDefaultFile(), ec);
  ::mkdir(directoryPathForDefaultFile().c_str(), 0700);
  for (const std::string& path : paths) addFileWithPath(path);
}

std::vector<std::string> HVKLogger::filePaths() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> paths;
  for (auto& [path, fd] : fileHandles_) paths.push_back(path);
  return paths;
}
