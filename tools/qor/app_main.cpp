// qor-app: the app and the commands that draw web pages, which load the web
// engine and the app's libraries, beside every other command. `qor` runs it in
// its own place for those (see main.cpp); run alone it works as `qor` does.
#include <pthread.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "tools/qor/AppRegistration.h"
#include "tools/qor/Command.h"

namespace app_main_program {
namespace {

// `qor` lists every command without loading this program: the build compiles
// this table of them into it. Each row a C++ initialiser of a QorCommand.
constexpr const char* kCommandTableOption = "--command-table";

std::string quoted(const char* text) {
  std::string out = "\"";
  for (const char* c = text; *c; ++c) {
    if (*c == '"' || *c == '\\') out += '\\';
    out += *c;
  }
  return out + "\"";
}

// Run in qor's place, it goes by the name it was started with: threads are
// named after the program's file, and the log takes a thread whose name is the
// program's for one without a name of its own. The kernel keeps 15 bytes.
void takeTheNameStartedWith() {
  const std::string name = std::string(program_invocation_short_name).substr(0, 15);
  pthread_setname_np(pthread_self(), name.c_str());
}

int printCommandTable() {
  for (const QorCommand& c : qorCommands())
    std::printf("{%s, %s, %s, nullptr},\n", quoted(c.name).c_str(), quoted(c.usage).c_str(), quoted(c.summary).c_str());
  return 0;
}

}  // namespace
}  // namespace app_main_program

int main(int argc, char** argv) {
  using namespace app_main_program;
  takeTheNameStartedWith();
  if (argc == 2 && !std::strcmp(argv[1], kCommandTableOption)) return printCommandTable();
  if (qorAsksForHelp(argc, argv)) return qorPrintHelp(argc, qorCommands());
  qorRegisterLibraries();
  const QorCommand* command = qorFindCommand(qorCommands(), argv[1]);
  if (!command) return qorUnknownCommand(argv[1]);
  return qorRunCommand(*command, argc, argv);
}
