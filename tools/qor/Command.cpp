/*
 * Holds the table of subcommands and carries one of them from argv to an exit status. File-level
 * registrations fill the table before main, and qorCommands reads it afterwards. qorRunCommand
 * answers a call for help first, then splits and checks the words, and only then calls the
 * command's run. The other functions give commands one wording for failures and one meaning for
 * statuses: 1 for work that failed, 2 for a misuse. Those about writing turn an errno into a
 * sentence, and ask the storage itself when the errno names no storage fault.
 */
#include "tools/qor/Command.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sstream>

#include "foundation/HVKLogger.h"
#include "platform/foundation/StorageFault.h"
#include "tools/qor/Synopsis.h"

namespace command_registry {
namespace {

// A function's static is built on first use, so registrations may come from any file, whatever
// order the files' statics are initialised in.
std::vector<QorCommand>& registry() {
  static std::vector<QorCommand> commands;
  return commands;
}

// Quotes and backslashes alone are escaped, so a text must hold no line break to come out as a
// valid literal.
std::string quoted(const char* text) {
  std::string out = "\"";
  for (const char* c = text; *c; ++c) {
    if (*c == '"' || *c == '\\') out += '\\';
    out += *c;
  }
  return out + "\"";
}

}  // namespace
}  // namespace command_registry

QorCommandRegistration::QorCommandRegistration(QorCommand command) {
  auto& commands = command_registry::registry();
  // Inserting at the lower bound keeps the table sorted by strcmp, whatever order the
  // registrations run in. The row is copied, but its strings are pointers and must outlive the
  // table.
  auto at = std::lower_bound(commands.begin(), commands.end(), command,
                             [](const QorCommand& a, const QorCommand& b) { return std::strcmp(a.name, b.name) < 0; });
  commands.insert(at, command);
}

const std::vector<QorCommand>& qorCommands() { return command_registry::registry(); }

bool qorAsksForCommandTable(int argc, char** argv) { return argc == 2 && !std::strcmp(argv[1], "--command-table"); }

// The run column is nullptr, so a row compiled in from this output can list and find a command but
// not run it.
int qorPrintCommandTable() {
  using command_registry::quoted;
  for (const QorCommand& c : qorCommands())
    std::printf("{%s, %s, %s, nullptr},\n", quoted(c.name).c_str(), quoted(c.usage).c_str(), quoted(c.summary).c_str());
  return 0;
}

void qorTakeTheNameStartedWith() {
  // The kernel keeps 15 bytes.
  const std::string name = std::string(program_invocation_short_name).substr(0, 15);
  // A longer name would be refused with ERANGE and leave the old one in place, hence the cut
  // above.
  pthread_setname_np(pthread_self(), name.c_str());
}

namespace command_registry {
namespace {

std::vector<std::string> namesIn(const char* list) {
  std::vector<std::string> names;
  std::istringstream in(list);
  for (std::string name; in >> name;) names.push_back(name);
  return names;
}

bool isHelp(const std::string& arg) { return arg == "--help" || arg == "-h"; }

// True when "--help" or "-h" stands among the options: not as an option's
// value, nor after "--".
bool asksForHelp(const QorCommand& command, const std::vector<std::string>& given) {
  const std::vector<std::string> valued = namesIn(command.options);
  for (size_t i = 0; i < given.size() && given[i] != "--"; ++i) {
    if (isHelp(given[i])) return true;
    // Skips the value, as qorSplitArguments will take it: in "--align -h" the -h is the alignment,
    // not a call for help.
    if (std::find(valued.begin(), valued.end(), given[i]) != valued.end()) ++i;
  }
  return false;
}

}  // namespace
}  // namespace command_registry

int qorRunCommand(const QorCommand& command, int argc, char** argv) {
  // argv[1] is the command's own name, so argc must be at least 2 here.
  std::vector<std::string> given(argv + 2, argv + argc);
  // Help is looked for before the split, so it is printed even beside words the command would
  // refuse.
  if (command_registry::asksForHelp(command, given)) {
    std::printf("usage: qor %s %s\n%s\n%s", command.name, command.usage, command.summary,
                qorCommandHelpLines(command.name).c_str());
    return qorFinishStandardOutput(0);
  }
  QorArguments args;
  if (std::string refusal = qorSplitArguments(command, given, args); !refusal.empty()) return qorMisuse(command, refusal);
  // As the app's launch sets it: only warnings and worse reach the terminal.
  HVKLogger::sharedLogger()->setLoggingMask(0x1f);
  return qorFinishStandardOutput(command.run(args));
}

std::string qorSplitArguments(const QorCommand& command, const std::vector<std::string>& args, QorArguments& out) {
  using command_registry::namesIn;
  const std::vector<std::string> known = namesIn(command.options);
  const std::vector<std::string> flags = namesIn(command.flags);
  out = QorArguments();
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Has to come before the tests below, which would take "--" for an unknown option.
    if (arg == "--") {
      out.insert(out.end(), args.begin() + static_cast<std::ptrdiff_t>(i) + 1, args.end());
      break;
    }
    // A lone "-" is an operand, by custom the standard input or output; so is
    // a negative number, which no option's name looks like.
    if (arg.size() < 2 || arg[0] != '-' || std::isdigit(static_cast<unsigned char>(arg[1]))) {
      // -5 and -0.5 land here, and so does an empty word; -.5 does not, as its second character is
      // no digit.
      out.push_back(arg);
      continue;
    }
    if (std::find(flags.begin(), flags.end(), arg) != flags.end()) {
      out.flags.insert(arg);
      continue;
    }
    // The whole word is looked up, so "--width=300" is unknown even where "--width 300" is taken.
    if (std::find(known.begin(), known.end(), arg) == known.end()) return "unknown option '" + arg + "'";
    if (i + 1 == args.size()) return arg + " needs a value";
    // The value is whatever word follows, even one that starts with "-". After "--width 300
    // --width 400", options holds 400 and optionLists holds both.
    out.options[arg] = args[++i];
    out.optionLists[arg].push_back(args[i]);
  }
  return qorSynopsisRefusal(command, out);
}

int qorUsageError(const QorCommand& command) {
  std::fprintf(stderr, "usage: qor %s %s\n", command.name, command.usage);
  return 2;
}

int qorFailure(const char* commandName, const std::string& message) {
  std::fprintf(stderr, "qor %s: %s\n", commandName, message.c_str());
  return 1;
}

std::string qorStorageRefusal(const std::vector<std::string>& paths) {
  for (const std::string& path : paths) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) continue;
    const bool directory = S_ISDIR(info.st_mode);
    // An unnamed file goes with its descriptor; a file opened for writing is
    // neither truncated nor changed.
    int fd = directory ? ::open(path.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600)
                       : ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    // Kept at once, since the close below may change errno.
    int error = fd < 0 ? errno : 0;
    // A disk full to the last byte takes the file but not a byte of it.
    if (fd >= 0 && directory && ::write(fd, "", 1) != 1) error = errno;
    if (fd >= 0) ::close(fd);
    // An errno that names no storage fault counts as no refusal, and the next path is tried.
    if (StorageFault fault = storageFaultOfErrno(error); fault != StorageFault::none) return describeStorageFault(fault);
  }
  return "";
}

int qorMisuse(const char* commandName, const std::string& message) {
  // The 1 that qorFailure returns is dropped, as a misuse answers 2.
  qorFailure(commandName, message);
  return 2;
}

int qorMisuse(const QorCommand& command, const std::string& sentence) {
  qorFailure(command.name, sentence);
  return qorUsageError(command);
}

std::string qorWriteCause(int error) {
  if (StorageFault fault = storageFaultOfErrno(error); fault != StorageFault::none) return describeStorageFault(fault);
  return error != 0 ? std::strerror(error) : "it could not be written whole";
}

std::string qorCannotWrite(const std::string& path, int error) {
  // A writer below may have left an errno of a later call: the storage itself then says why.
  if (storageFaultOfErrno(error) == StorageFault::none) {
    std::error_code missing;
    // The climb below stops at the nearest path that exists, as a missing one has nothing to
    // probe: for /a/b/c.png with only /a present, the storage of /a is asked. The root has no
    // relative path, which ends the loop.
    std::filesystem::path probed = std::filesystem::absolute(path, missing);
    while (probed.has_relative_path() && !std::filesystem::exists(probed, missing)) probed = probed.parent_path();
    if (std::string refusal = qorStorageRefusal({probed.string()}); !refusal.empty())
      return "cannot write " + path + ": " + refusal;
  }
  return "cannot write " + path + ": " + qorWriteCause(error);
}

int qorWriteFailure(const char* commandName, const std::string& path, int error) {
  return qorFailure(commandName, qorCannotWrite(path, error));
}

int qorEmptyPath(const char* commandName) { return qorMisuse(commandName, "an empty path names no file to write"); }

int qorMakeFolder(const char* commandName, const std::string& folder) {
  if (folder.empty()) return qorEmptyPath(commandName);
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  // Something other than a folder at this path must count as a failure too, even if
  // create_directories reported nothing.
  if (!error && !std::filesystem::is_directory(folder, error)) error = std::make_error_code(std::errc::not_a_directory);
  return error ? qorWriteFailure(commandName, folder, error.value()) : 0;
}

int qorRemovePages(const char* commandName, const std::string& folder, const std::string& pattern) {
  // The lengths must agree, so page-##.png matches page-07.png but neither page-7.png nor
  // page-007.png.
  auto matches = [&pattern](const std::string& name) {
    if (name.size() != pattern.size()) return false;
    for (size_t i = 0; i < name.size(); ++i)
      if (pattern[i] == '#' ? !std::isdigit(static_cast<unsigned char>(name[i])) : pattern[i] != name[i]) return false;
    return true;
  };
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    if (!matches(entry.path().filename().string()) || !entry.is_regular_file(error)) continue;
    // remove also returns false, without an error, for a file that is already gone; the loop then
    // goes on.
    if (!std::filesystem::remove(entry.path(), error) && error) break;
  }
  return error ? qorWriteFailure(commandName, folder, error.value()) : 0;
}

std::string qorCount(uint64_t count, const std::string& noun) {
  return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}
