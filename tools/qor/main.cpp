// qor and qor-core: the one command-line front end. Each holds the commands
// that need no more than its libraries, and starts without loading the others:
// `qor` the engine's, `qor-core` those and the reader core's, the user's data,
// the network and the publisher's server. For any other command it runs the
// program beside it that holds it (`qor-core`, else `qor-app`, which holds them
// all) from its own folder in its place, with the same arguments and
// environment, so that the exit status is that program's.
// tools/CMakeLists.txt lists which command files each program holds.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#if QOR_CORE_PROGRAM
#include "data/LXLocalUserRuntime.h"
#endif
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSPathUtilities.h"
#include "tools/qor/Command.h"

namespace main_program {
namespace {

// Every command, as `qor-app --command-table` lists them at build time (it
// holds them all), for the help and to tell an unknown name.
const std::vector<QorCommand> kAllCommands = {
#include "qor_app_command_table.inc"
};

// A program beside this one and the commands it holds.
struct Beside {
  const char* program;
  const std::vector<QorCommand>& commands;
};

#if QOR_CORE_PROGRAM
const Beside kBeside[] = {{"qor-app", kAllCommands}};
#else
const std::vector<QorCommand> kCoreCommands = {
#include "qor_core_command_table.inc"
};
// The lighter first, for a command both hold.
const Beside kBeside[] = {{"qor-core", kCoreCommands}, {"qor-app", kAllCommands}};
#endif

int runProgramBeside(const char* name, char** argv) {
  // Beside this program's file, links resolved: in a build tree, an install, or
  // reached through a link on the PATH.
  const std::string program = stringByAppendingPathComponent(executableDirectory(), name);
  ::execv(program.c_str(), argv);
  std::fprintf(stderr, "qor: cannot run %s: %s\n", program.c_str(), std::strerror(errno));
  return 127;
}

}  // namespace
}  // namespace main_program

int main(int argc, char** argv) {
  using namespace main_program;
#if QOR_CORE_PROGRAM
  qorTakeTheNameStartedWith();
  if (qorAsksForCommandTable(argc, argv)) return qorPrintCommandTable();
#endif
  if (qorAsksForHelp(argc, argv)) return qorPrintHelp(argc, kAllCommands);
  const QorCommand* command = qorFindCommand(qorCommands(), argv[1]);
  if (!command) {
    for (const Beside& beside : kBeside)
      if (qorFindCommand(beside.commands, argv[1])) return runProgramBeside(beside.program, argv);
    return qorUnknownCommand(argv[1]);
  }
#if QOR_CORE_PROGRAM
  // As the app does at start: a signed-in context builds the user's local data.
  // The neighbours of the app's libraries are registered by qor-app alone, for
  // its commands (qorRegisterLibraries).
  LXLocalUserRuntime::registerWithAppContext();
#endif
  return qorRunCommand(*command, argc, argv);
}
