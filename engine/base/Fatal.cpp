/*
 * Supplies the two steps that come before the engine's deliberate trap: resetting crash signals to
 * their default actions and logging the calling thread's stack. The backtrace is captured once and
 * then walked twice, first to resolve each address and measure the image names, then to print
 * aligned columns.
 */
#include "engine/base/Fatal.h"

#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "engine/base/Logger.h"

namespace veltrix::utility {

void restore_default_signal_handlers() {
  static const int kSignals[] = {
      SIGILL, SIGTRAP, SIGABRT, SIGFPE, SIGBUS, SIGSEGV, SIGQUIT, SIGSYS, SIGXCPU, SIGXFSZ,
#ifdef SIGEMT
      SIGEMT,
#endif
  };
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESETHAND | SA_NODEFER;
  for (int signal : kSignals) sigaction(signal, &action, nullptr);
}

namespace {

const char* base_name(const char* path) {
  const char* slash = std::strrchr(path, '/');
  return slash ? slash + 1 : path;
}

// The width counts from start, where the current column begins, so start must not lie past the end
// of the line. A longer field stays whole and pushes the rest right.
void pad_to(std::string& line, size_t start, size_t width) {
  if (line.size() - start < width) line.append(width - (line.size() - start), ' ');
}

}  // namespace

void print_stack_backtrace(size_t count, size_t skip) {
  if (count <= skip) return;
  std::vector<void*> addresses(count + skip);
  int captured = backtrace(addresses.data(), static_cast<int>(addresses.size()));
  if (captured <= 0 || static_cast<size_t>(captured) <= skip) return;
  // With count 32 and skip 2, room is made for 34 addresses; if 10 are captured, 8 are printed,
  // from addresses[2] on.
  size_t frames = std::min(static_cast<size_t>(captured) - skip, count);

  Logger* logger = Logger::default_logger();
  logger->log(2, "%s", ">>> stack backtrace");

  std::vector<Dl_info> infos(frames);
  std::vector<bool> resolved(frames);
  size_t longest = 0;
  for (size_t i = 0; i < frames; ++i) {
    resolved[i] = dladdr(addresses[skip + i], &infos[i]) != 0;
    if (resolved[i] && infos[i].dli_fname) longest = std::max(longest, std::strlen(base_name(infos[i].dli_fname)));
  }
  // Rounds up to a multiple of 4: a longest name of 13 characters gives a column of 16.
  const size_t image_width = (longest + 3) & ~size_t{3};

  for (size_t i = 0; i < frames; ++i) {
    std::string line = std::to_string(i + 1);
    pad_to(line, 0, 4);
    line += ' ';
    size_t start = line.size();
    if (resolved[i] && infos[i].dli_fname) line += base_name(infos[i].dli_fname);
    pad_to(line, start, image_width);
    line += ' ';
    start = line.size();
    char address[32];
    std::snprintf(address, sizeof address, "%p", addresses[skip + i]);
    line += address;
    pad_to(line, start, 18);
    if (resolved[i] && infos[i].dli_sname) {
      line += ' ';
      int status = 0;
      // The result is malloc'd and must be freed. A plain C symbol does not demangle, and its raw
      // name is printed instead.
      char* demangled = abi::__cxa_demangle(infos[i].dli_sname, nullptr, nullptr, &status);
      line += (status == 0 && demangled) ? demangled : infos[i].dli_sname;
      std::free(demangled);
    }
    logger->log(2, "%s", line.c_str());
  }
}

}  // namespace veltrix::utility
