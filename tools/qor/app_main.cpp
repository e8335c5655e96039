// qor-app: the app and the commands that draw web pages, which load the web
// engine and the app's libraries, beside every other command. `qor` runs it in
// its own place for those (see main.cpp); run alone it works as `qor` does.
#include "tools/qor/AppRegistration.h"
#include "tools/qor/Command.h"

int main(int argc, char** argv) {
  qorTakeTheNameStartedWith();
  if (qorAsksForCommandTable(argc, argv)) return qorFinishStandardOutput(qorPrintCommandTable());
  qorTakeVersionOption(argc, argv);
  if (qorAsksForHelp(argc, argv)) return qorFinishStandardOutput(qorPrintHelp(argc, qorCommands()));
  qorRegisterLibraries();
  const QorCommand* command = qorFindCommand(qorCommands(), argv[1]);
  if (!command) return qorUnknownCommand(argv[1]);
  return qorRunCommand(*command, argc, argv);
}
