// qor-app: the app and the commands that draw web pages, which load the web
// engine and the app's libraries, beside every other command. `qor` runs it in
// its own place for those (see main.cpp); run alone it works as `qor` does.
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

int printCommandTable() {
  for (const QorCommand& c : qorCommands())
    std::printf("{%s, %s, %s, nullptr},\n", quoted(c.name).c_str(), quoted(c.usage).c_str(), quoted(c.summary).c_str());
  return 0;
}

}  // namespace
}  // namespace app_main_program

int main(int argc, char** argv) {
  using namespace app_main_program;
  if (argc == 2 && !std::strcmp(argv[1], kCommandTableOption)) return printCommandTable();
  if (qorAsksForHelp(argc, argv)) return qorPrintHelp(argc, qorCommands());
  qorRegisterLibraries();
  const QorCommand* command = qorFindCommand(qorCommands(), argv[1]);
  if (!command) return qorUnknownCommand(argv[1]);
  return qorRunCommand(*command, argc, argv);
}
