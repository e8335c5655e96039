#pragma once

#include <string>
#include <vector>

// One subcommand of `qor`. `run` receives the arguments after the subcommand's
// name and returns the process exit status; it writes results to stdout and
// errors to stderr.
struct QorCommand {
  const char* name;
  const char* usage;    // argument synopsis, e.g. "ARCHIVE DIR"
  const char* summary;  // one line for `qor --help`
  int (*run)(const std::vector<std::string>& args);
};

// Adds a subcommand; used through a file-level `static QorCommandRegistration`.
struct QorCommandRegistration {
  explicit QorCommandRegistration(QorCommand command);
};

const std::vector<QorCommand>& qorCommands();

// Prints "usage: qor NAME USAGE" to stderr and returns 2, the exit status of a misuse.
int qorUsageError(const QorCommand& command);
// Prints "qor NAME: MESSAGE" to stderr and returns 1.
int qorFailure(const char* commandName, const std::string& message);
