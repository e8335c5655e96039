// The programs' entry steps that need the C library alone: the `qor` front end
// links nothing else, so that it starts the program holding a command at once.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "tools/qor/Command.h"

const QorCommand* qorFindCommand(const std::vector<QorCommand>& commands, const char* name) {
  for (const QorCommand& c : commands)
    if (std::strcmp(c.name, name) == 0) return &c;
  return nullptr;
}

void qorTakeVersionOption(int argc, char** argv) {
  static char version[] = "version";
  if (argc == 2 && !std::strcmp(argv[1], "--version")) argv[1] = version;
}

bool qorAsksForHelp(int argc, char** argv) {
  return argc < 2 || !std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h") || !std::strcmp(argv[1], "help");
}

int qorPrintHelp(int argc, const std::vector<QorCommand>& commands) {
  // Without a command it is a misuse, answered on stderr.
  FILE* out = argc < 2 ? stderr : stdout;
  std::fprintf(out, "usage: qor COMMAND [ARGS...]\n\nCommands:\n");
  for (const QorCommand& c : commands) {
    std::string synopsis = std::string(c.name) + (*c.usage ? " " : "") + c.usage;
    // Long synopses take a line of their own, so summaries stay in one column.
    if (synopsis.size() > 38)
      std::fprintf(out, "  %s\n  %-38s %s\n", synopsis.c_str(), "", c.summary);
    else
      std::fprintf(out, "  %-38s %s\n", synopsis.c_str(), c.summary);
  }
  return argc < 2 ? 2 : 0;
}

int qorFinishStandardOutput(int status) {
  errno = 0;
  // Not closed: a thread or a destructor may still print after the command.
  if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return status;
  const int cause = errno;
  std::fprintf(stderr, "qor: write error%s%s\n", cause ? ": " : "", cause ? std::strerror(cause) : "");
  return status == 0 ? 1 : status;
}

int qorUnknownCommand(const char* name) {
  std::fprintf(stderr, "qor: unknown command '%s' (see qor --help)\n", name);
  return 2;
}

int qorRunProgramHolding(std::span<const QorProgram> programs, char** argv) {
  const auto holder = std::find_if(programs.begin(), programs.end(), [&](const QorProgram& program) {
    return qorFindCommand(program.commands, argv[1]) != nullptr;
  });
  if (holder == programs.end()) return qorUnknownCommand(argv[1]);
  // Beside this program's file, links resolved: in a build tree, an install, or
  // reached through a link on the PATH.
  char self[4096];
  const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
  std::string program = length > 0 ? std::string(self, size_t(length)) : std::string(".");
  program = program.substr(0, program.rfind('/') + 1) + holder->name;
  ::execv(program.c_str(), argv);
  std::fprintf(stderr, "qor: cannot run %s: %s\n", program.c_str(), std::strerror(errno));
  return 127;
}
