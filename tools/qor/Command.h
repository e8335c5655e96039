#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

// A subcommand's arguments: the operands in order (the vector), with the options given
// before them (or between them) kept apart. "--" ends the options, so text that
// starts with "-" can follow it.
struct QorArguments : std::vector<std::string> {
  std::map<std::string, std::string> options;  // option name -> its value (the last one given)
  std::map<std::string, std::vector<std::string>> optionLists;  // option name -> every value given, in order
  std::set<std::string> flags;                  // the options without a value that were given

  bool hasFlag(const std::string& name) const { return flags.count(name) != 0; }
};

// One subcommand of `qor`. `run` receives the arguments after the subcommand's
// name and returns the process exit status; it writes results to stdout and
// errors to stderr. Arguments that do not fit `usage`, read as their grammar
// (Synopsis.h), make a misuse before `run` is called: an unknown option, an
// option out of place, a missing or extra operand, a word where a number goes.
struct QorCommand {
  const char* name;
  const char* usage;    // argument synopsis, e.g. "ARCHIVE DIR"
  const char* summary;  // one line for `qor --help`
  int (*run)(const QorArguments& args);
  const char* options = "";  // the options it takes, each with a value, e.g. "--align --sheet"
  const char* flags = "";    // the options it takes without a value, e.g. "--tree"
};

// Adds a subcommand; used through a file-level `QorCommandRegistration` variable.
// A command file keeps its names (the QorCommand, its `run`, the registration and
// the helpers) in an anonymous namespace inside a namespace named after the file,
// `atoms_command` for atoms.cpp, or `net_commands` for a file of several commands:
//
//   namespace atoms_command {
//   namespace {
//   int run(const QorArguments& args);
//   const QorCommand kCommand{"atoms", "TEXT", "Print the atoms of one paragraph", run};
//   QorCommandRegistration registration(kCommand);
//   ...
//   }  // namespace
//   }  // namespace atoms_command
//
// so that the short names every file uses (kName, kCommand, run, registration)
// never meet those of another file.
struct QorCommandRegistration {
  explicit QorCommandRegistration(QorCommand command);
};

// The commands this program holds, by name.
const std::vector<QorCommand>& qorCommands();

// The program entries' steps, shared by `qor`, `qor-engine`, `qor-core` and
// `qor-app` (see front.cpp and main.cpp). These four need the C++ library
// alone (ProgramEntry.cpp), as the `qor` front end links nothing else.
// The command of COMMANDS named NAME, or null.
const QorCommand* qorFindCommand(const std::vector<QorCommand>& commands, const char* name);
// True when argv names no command or asks for the list of them.
bool qorAsksForHelp(int argc, char** argv);
// Prints the list of COMMANDS: to stdout with status 0 when asked for, to stderr
// with status 2 when no command was named (argc < 2). Returns the status.
int qorPrintHelp(int argc, const std::vector<QorCommand>& commands);
// Prints "qor: unknown command 'NAME'" to stderr and returns 2.
int qorUnknownCommand(const char* name);
// A program beside this one and the commands it holds.
struct QorProgram {
  const char* name;
  const std::vector<QorCommand>& commands;
};
// Runs the first of PROGRAMS that holds the command argv[1] names from this
// program's folder in this one's place, with ARGV and the environment, so that
// its exit status is the command's. Says why not and returns 127 when it cannot
// be run, or "unknown command" (2) when none holds it.
int qorRunProgramHolding(std::span<const QorProgram> programs, char** argv);

// As the GNU tools do at exit: output that did not reach standard output
// (a full disk, /dev/full) is a failure, said once as "qor: write error:
// CAUSE". Returns STATUS, or 1 in place of a 0 when the output was lost.
int qorFinishStandardOutput(int status);

// True when argv asks for the table of this program's commands, which the
// build compiles into the front end and the lighter programs so that they list
// and find every command without starting the program that holds it.
bool qorAsksForCommandTable(int argc, char** argv);
// Prints the table, each row a C++ initialiser of a QorCommand. Returns 0.
int qorPrintCommandTable();
// A program run in qor's place goes by the name it was started with: threads
// are named after the program's file, and the log takes a thread whose name is
// the program's for one without a name of its own.
void qorTakeTheNameStartedWith();
// "--version" in the place of a command names the `version` command.
void qorTakeVersionOption(int argc, char** argv);
// The lines `qor NAME --help` prints after the usage and summary: "example:
// …" and, where something may be left out, "defaults: …"; "" for a name
// the table lacks.
std::string qorCommandHelpLines(const char* name);
// Runs COMMAND on argv[2...] (argv[1] names it): its usage for "--help" or "-h"
// anywhere among the options, a misuse for arguments it does not take. Returns
// the exit status.
int qorRunCommand(const QorCommand& command, int argc, char** argv);

// Splits a subcommand's arguments into options and operands and checks them
// against the command's usage: "" when they fit, else why not, in one sentence
// naming the word refused.
std::string qorSplitArguments(const QorCommand& command, const std::vector<std::string>& args, QorArguments& out);

// A whole number written in decimal digits only (no sign, no blanks) within
// the range; nullopt otherwise.
std::optional<uint64_t> unsignedArgument(const std::string& text);

// Prints "usage: qor NAME USAGE" to stderr and returns 2, the exit status of a misuse.
int qorUsageError(const QorCommand& command);
// Prints "qor NAME: SENTENCE" and the usage to stderr and returns 2.
int qorMisuse(const QorCommand& command, const std::string& sentence);
// Prints "qor NAME: MESSAGE" to stderr and returns 1.
int qorFailure(const char* commandName, const std::string& message);
// The same for arguments the command cannot take, returning 2 as a misuse does.
int qorMisuse(const char* commandName, const std::string& message);

// Why a write failed with ERROR (an errno, 0 when none was set): the storage
// faults' wording where it is one of them ("the disk is full"), else the system's.
std::string qorWriteCause(int error);
// "cannot write PATH: CAUSE", where an errno that names no storage fault
// (one a later call left) gives way to what the storage of PATH answers.
std::string qorCannotWrite(const std::string& path, int error);
// Prints "qor NAME: " and qorCannotWrite's sentence to stderr and returns 1.
int qorWriteFailure(const char* commandName, const std::string& path, int error);
// An empty path to write is a misuse (it would name the current or the root
// folder): prints so and returns 2.
int qorEmptyPath(const char* commandName);
// Makes FOLDER and the folders above it: 0 when it is there, else the status
// of qorEmptyPath or qorWriteFailure, said already.
int qorMakeFolder(const char* commandName, const std::string& folder);

// Removes the files of FOLDER whose names match PATTERN ('#' a digit, any
// other character itself): the pages an earlier run of a command left, which
// would pass for this run's. 0, else the status of qorWriteFailure, said.
int qorRemovePages(const char* commandName, const std::string& folder, const std::string& pattern);

// "1 page", "2 pages": COUNT and NOUN, plural with an "s" but for one.
std::string qorCount(uint64_t count, const std::string& noun);

// Why the storage would refuse what a command is about to change, in the one
// wording of the storage faults: a directory of `paths` that could take no
// new file, or a file that could not be written in place; "" when each would
// (a path that does not exist has nothing to change). Nothing is left behind.
std::string qorStorageRefusal(const std::vector<std::string>& paths);
