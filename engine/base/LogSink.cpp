#include "engine/base/LogSink.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>

#include "engine/base/Fatal.h"
#include "engine/base/FileSystem.h"
#include "engine/base/Logger.h"
#include "engine/base/ThreadIdentity.h"

namespace veltrix::utility {

namespace {

bool terminal_supports_colour() {
  // NO_COLOR, set to anything but "", asks every program for plain text.
  if (const char* no_colour = std::getenv("NO_COLOR"); no_colour && *no_colour) return false;
  static const char* const kTerminals[] = {"xterm",  "xterm-color",  "xterm-16color",  "xterm-256color",
                                           "screen", "screen-color", "screen-16color", "screen-256color"};
  const char* term = std::getenv("TERM");
  if (!term || !*term) return false;
  for (const char* known : kTerminals)
    if (std::strcmp(term, known) == 0) return true;
  return false;
}

int colour_code(int level) { return level <= 3 ? 1 : level <= 5 ? 2 : 3; }

// The one place a level reaches a sink's output: anything outside 0-7 is a bug.
const char* checked_level_name(int level) {
  const char* name = log_level_name(level);
  if (!name) VELTRIX_FATAL();
  return name;
}

// As the app's logger writes a level, so that every log line of the program
// reads alike: "Dec 31 19:20:00 qor[PID:TID(THREAD)] <Warning>: text".
const char* line_level_name(int level) {
  static const char* const kNames[] = {"Emergency", "Alert", "Critical", "Error", "Warning", "Notice", "Info", "Debug"};
  checked_level_name(level);
  return kNames[level];
}

// Whether there is a system logger to write to. Without one, syslog(3) tries
// to reach it again for every line, three system calls each, 4% of the
// processor time of a command that logs a line a paragraph. A thread looks
// again once a second, so that a logger started later is found.
bool system_logger_listens() {
  thread_local std::time_t looked = -1;
  thread_local bool listens = false;
  const std::time_t now = std::time(nullptr);
  if (now != looked) {
    looked = now;
    listens = ::access(_PATH_LOG, W_OK) == 0;
  }
  return listens;
}

}  // namespace

FileDescriptorLogSink::FileDescriptorLogSink(int fd) : fd_(::fcntl(fd, F_DUPFD_CLOEXEC, 0)) {
  colour_ = fd_ >= 0 && ::isatty(fd_) && terminal_supports_colour();
}

FileDescriptorLogSink::~FileDescriptorLogSink() {
  if (fd_ >= 0) ::close(fd_);
}

void FileDescriptorLogSink::write(int level, const char* text) {
  const char* level_name = line_level_name(level);
  char time_text[128];
  std::time_t now = std::time(nullptr);
  std::tm local;
  localtime_r(&now, &local);
  std::strftime(time_text, sizeof time_text, "%b %e %H:%M:%S", &local);

  std::string line;
  line.reserve(std::strlen(text) + 96);
  if (colour_) line += "\033[0;3" + std::to_string(colour_code(level)) + "m";
  line += time_text;
  line += ' ';
  line += current_thread_label();
  line += " <";
  line += level_name;
  line += ">: ";
  line += text;
  if (colour_) line += "\033[0m";
  line += '\n';

  // One write per line, so a line also stays whole against other processes
  // appending to the same file.
  std::lock_guard<std::mutex> guard(mutex_);
  const char* at = line.data();
  size_t left = line.size();
  while (left > 0) {
    ssize_t written = ::write(fd_, at, left);
    if (written <= 0) return;  // a lost line is not worth a retry
    at += written;
    left -= static_cast<size_t>(written);
  }
}

ConsoleLogSink::ConsoleLogSink() : FileDescriptorLogSink(STDERR_FILENO) {}

void ConsoleLogSink::write(int level, const char* text) {
  // Levels past 7 still stop through the descriptor sink's check.
  if (level > kQuietestLevel && level <= 7) return;
  FileDescriptorLogSink::write(level, text);
}

const char* log_directory_path() {
  static const char* const directory = [] () -> const char* {
    FilePath path = temp_directory_path();
    if (path.empty()) return nullptr;
    append_path(path, FilePath("VeltrixLogs"));
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return nullptr;
    // The directory must be ours and private; a link or someone else's directory
    // planted at the name would let another user read or redirect the log.
    struct stat info;
    if (::lstat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid()) return nullptr;
    if ((info.st_mode & 077) != 0 && ::chmod(path.c_str(), 0700) != 0) return nullptr;
    return ::strdup(path.c_str());
  }();
  return directory;
}

IntrusivePtr<FileLogSink> FileLogSink::create() {
  const char* directory = log_directory_path();
  if (!directory) return nullptr;
  char name[64];
  std::time_t now = std::time(nullptr);
  std::tm local;
  localtime_r(&now, &local);
  std::strftime(name, sizeof name, "%Y-%m-%d-%H%M%S.log", &local);

  int directory_fd = ::open(directory, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (directory_fd < 0) return nullptr;
  // Appending keeps the lines of two processes started in the same second apart.
  int fd = ::openat(directory_fd, name, O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600);
  ::close(directory_fd);
  if (fd < 0) return nullptr;
  auto inner = make_intrusive<FileDescriptorLogSink>(fd);
  ::close(fd);
  FilePath path(directory);
  append_path(path, FilePath(name));
  return IntrusivePtr<FileLogSink>(new FileLogSink(std::move(inner), ::strdup(path.c_str())));
}

FileLogSink::FileLogSink(IntrusivePtr<FileDescriptorLogSink> inner, char* path)
    : inner_(std::move(inner)), path_(path) {}

FileLogSink::~FileLogSink() { std::free(path_); }

void FileLogSink::write(int level, const char* text) { inner_->write(level, text); }

void SystemLogSink::write(int level, const char* text) {
  checked_level_name(level);
  if (!system_logger_listens()) return;
  static std::once_flag opened;
  std::call_once(opened, [] { ::openlog(program_name(), LOG_PID, LOG_USER); });
  ::syslog(level, "%s  %s", current_thread_label(), text);
}

}  // namespace veltrix::utility
