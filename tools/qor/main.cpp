// qor-engine and qor-core: the lighter programs behind the `qor` front end
// (front.cpp). Each holds the commands that need no more than its libraries,
// and starts without loading the others: `qor-engine` the engine's,
// `qor-core` those and the reader core's, the user's data, the network and
// the publisher's server. Started alone, either runs the program beside it
// that holds a command it lacks (`qor-core`, else `qor-app`, which holds them
// all) in its own place, as the front end does.
// tools/CMakeLists.txt lists which command files each program holds.
#include <vector>

#if QOR_CORE_PROGRAM
#include "data/LXLocalUserRuntime.h"
#endif
#include "tools/qor/Command.h"

namespace main_program {
namespace {

// Every command, as `qor-app --command-table` lists them at build time (it
// holds them all), for the help and to tell an unknown name.
const std::vector<QorCommand> kAllCommands = {
#include "qor_app_command_table.inc"
};

#if QOR_CORE_PROGRAM
const QorProgram kBeside[] = {{"qor-app", kAllCommands}};
#else
const std::vector<QorCommand> kCoreCommands = {
#include "qor_core_command_table.inc"
};
// The lighter first, for a command both hold.
const QorProgram kBeside[] = {{"qor-core", kCoreCommands}, {"qor-app", kAllCommands}};
#endif

}  // namespace
}  // namespace main_program

int main(int argc, char** argv) {
  using namespace main_program;
  qorTakeTheNameStartedWith();
  if (qorAsksForCommandTable(argc, argv)) return qorFinishStandardOutput(qorPrintCommandTable());
  qorTakeVersionOption(argc, argv);
  if (qorAsksForHelp(argc, argv)) return qorFinishStandardOutput(qorPrintHelp(argc, kAllCommands));
  const QorCommand* command = qorFindCommand(qorCommands(), argv[1]);
  if (!command) return qorRunProgramHolding(kBeside, argv);
#if QOR_CORE_PROGRAM
  // As the app does at start: a signed-in context builds the user's local data.
  // The neighbours of the app's libraries are registered by qor-app alone, for
  // its commands (qorRegisterLibraries).
  LXLocalUserRuntime::registerWithAppContext();
#endif
  return qorRunCommand(*command, argc, argv);
}
