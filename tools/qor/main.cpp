// qor: the one command-line front end. It holds the commands that need neither
// the web engine nor the app's libraries, and starts without loading them; for
// the others (the app, the commands that draw web pages) it runs `qor-app` from
// its own folder in its place, with the same arguments and environment, so that
// the exit status is that program's. tools/CMakeLists.txt lists which command
// files this program holds.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "data/LXLocalUserRuntime.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSPathUtilities.h"
#include "tools/qor/Command.h"

namespace main_program {
namespace {

constexpr const char* kAppProgram = "qor-app";

// Every command of both programs, as `qor-app --command-table` lists them at
// build time (it holds them all), for the help and to tell an unknown name.
const std::vector<QorCommand> kAllCommands = {
#include "qor_command_table.inc"
};

int runAppProgram(char** argv) {
  // Beside this program's file, links resolved: in a build tree, an install, or
  // reached through a link on the PATH.
  const std::string program = stringByAppendingPathComponent(executableDirectory(), kAppProgram);
  ::execv(program.c_str(), argv);
  std::fprintf(stderr, "qor: cannot run %s: %s\n", program.c_str(), std::strerror(errno));
  return 127;
}

}  // namespace
}  // namespace main_program

int main(int argc, char** argv) {
  using namespace main_program;
  if (qorAsksForHelp(argc, argv)) return qorPrintHelp(argc, kAllCommands);
  const QorCommand* command = qorFindCommand(qorCommands(), argv[1]);
  if (!command) {
    if (!qorFindCommand(kAllCommands, argv[1])) return qorUnknownCommand(argv[1]);
    return runAppProgram(argv);
  }
  // As the app does at start: a signed-in context builds the user's local data.
  // The neighbours of the app's libraries are registered by qor-app alone, for
  // its commands (qorRegisterLibraries).
  LXLocalUserRuntime::registerWithAppContext();
  return qorRunCommand(*command, argc, argv);
}
