/*
 * Builds the strings that identify the process and thread in log lines, each computed on first use
 * and cached. Process-wide strings sit in function statics and are never freed; per-thread strings
 * sit in thread-local slots and are freed when the thread ends. The label is composed from the
 * program name and the thread name, so asking for it fills those caches too.
 */
#include "engine/base/ThreadIdentity.h"

#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/base/FileSystem.h"
#include "engine/base/ThreadLocalStorage.h"

namespace veltrix::utility {

namespace {

ThreadLocalSlot thread_label_slot;
ThreadLocalSlot thread_name_slot;

void free_string(void* value) { std::free(value); }

}  // namespace

const char* executable_path() {
  static const char* const path = []() -> const char* {
    char buffer[PATH_MAX + 1];
    ssize_t length = ::readlink("/proc/self/exe", buffer, PATH_MAX);
    if (length <= 0) return nullptr;
    // readlink writes no terminator; the buffer's extra byte leaves room for one even at PATH_MAX.
    buffer[length] = '\0';
    return ::strdup(buffer);
  }();
  return path;
}

const char* program_name() {
  static const char* const name = []() -> const char* {
    if (const char* path = executable_path()) {
      FilePath last = file_name(FilePath(path));
      if (!last.empty()) return ::strdup(last.c_str());
    }
    return program_invocation_short_name ? ::strdup(program_invocation_short_name) : nullptr;
  }();
  return name;
}

// Renaming a thread after its first call here does not change the cached result.
const char* current_thread_name() {
  return thread_local_value<char>(
      thread_name_slot.key(),
      [] {
        char name[2048] = {0};
        if (pthread_getname_np(pthread_self(), name, sizeof name) == 0 && name[0]) return ::strdup(name);
        std::snprintf(name, sizeof name, "%lld", static_cast<long long>(::gettid()));
        return ::strdup(name);
      },
      free_string);
}

const char* current_thread_label() {
  return thread_local_value<char>(
      thread_label_slot.key(),
      [] {
        // The thread id is printed in hex: a main thread of process 4660 shows as 4660:1234.
        const char* program = program_name();
        char* label = nullptr;
        if (::asprintf(&label, "%s[%zu:%zx(%s)]", program ? program : "", static_cast<size_t>(::getpid()),
                       static_cast<size_t>(::gettid()), current_thread_name()) < 0)
          return ::strdup("");
        return label;
      },
      free_string);
}

}  // namespace veltrix::utility
