// qor: the one command-line front end. It holds no command: it runs the
// program beside it that holds the one named (`qor-engine` for the engine's,
// `qor-core` for the reader core's, the user's data, the network and the
// publisher's server, `qor-app` for the app and the web pages) in its own
// place, with the same arguments and environment, so that the exit status is
// that program's. Linking nothing but the C++ library, it starts in about a
// millisecond; a command's cost is that of the program that holds it.
#include <vector>

#include "tools/qor/Command.h"

namespace front_program {
namespace {

// The programs' commands, as each lists them at build time.
const std::vector<QorCommand> kEngineCommands = {
#include "qor_engine_command_table.inc"
};
const std::vector<QorCommand> kCoreCommands = {
#include "qor_core_command_table.inc"
};
// qor-app holds them all.
const std::vector<QorCommand> kAllCommands = {
#include "qor_app_command_table.inc"
};

// The lighter first, for a command several hold.
const QorProgram kPrograms[] = {{"qor-engine", kEngineCommands}, {"qor-core", kCoreCommands}, {"qor-app", kAllCommands}};

}  // namespace
}  // namespace front_program

int main(int argc, char** argv) {
  using namespace front_program;
  qorTakeVersionOption(argc, argv);
  if (qorAsksForHelp(argc, argv)) return qorFinishStandardOutput(qorPrintHelp(argc, kAllCommands));
  return qorRunProgramHolding(kPrograms, argv);
}
