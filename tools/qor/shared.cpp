/*
 * Two small commands, one printing the device identifier and one printing the digest of a file or
 * of standard input. digest feeds what it reads piece by piece to one digester and prints only
 * after the input has ended, so a failed read gives no digest.
 */
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "net/shared/HVKDigest.h"
#include "net/shared/HVKSharedUDID.h"
#include "tools/qor/Command.h"

namespace shared_commands {
namespace {

// --- udid -----------------------------------------------------------------------

int udid(const QorArguments& args) {
  std::string identifier =
      args.hasFlag("--shared") ? HVKSharedUDID::sharedUDIDForHalvikApplications() : HVKSharedUDID::sharedUDID();
  std::printf("%s\n", identifier.c_str());
  return 0;
}

QorCommandRegistration udidRegistration({"udid", "[--shared]",
                                         "Print the app's device identifier (--shared: the maker-wide one)", udid,
                                         "", "--shared"});

// --- digest ---------------------------------------------------------------------

const QorCommand& digestCommand();

int digest(const QorArguments& args) {
  if (args.empty() || args.size() > 2) return qorUsageError(digestCommand());
  HVKDigester digester(args[0]);
  // Checked before the input is opened, so an unknown algorithm does not leave the command waiting
  // on standard input.
  if (!digester.isValid()) return qorFailure("digest", "unknown algorithm " + args[0]);
  // "-" is the standard input, as no FILE is.
  const bool standardInput = args.size() == 1 || args[1] == "-";
  int fd = standardInput ? STDIN_FILENO : ::open(args[1].c_str(), O_RDONLY | O_CLOEXEC);
  // Only a failed open gets here, so args[1] exists.
  if (fd < 0) return qorFailure("digest", "cannot open " + args[1] + ": " + std::strerror(errno));
  char buffer[1 << 16];
  ssize_t got = 0;
  // Input of any size passes through the one 64 KiB buffer; read gives 0 only at the end. A call
  // broken off by a signal is simply made again.
  while ((got = ::read(fd, buffer, sizeof buffer)) != 0) {
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      // Kept before close, which may overwrite errno.
      int error = errno;
      if (fd != STDIN_FILENO) ::close(fd);
      return qorFailure("digest", std::string("read failed: ") + std::strerror(error));
    }
    digester.update(buffer, static_cast<size_t>(got));
  }
  // Standard input was not opened here, so it is left open.
  if (fd != STDIN_FILENO) ::close(fd);
  std::printf("%s\n", digester.hexDigest().c_str());
  return 0;
}

const QorCommand& digestCommand() {
  static const QorCommand command{"digest", "md5|sha1|sha256|sha512 [FILE | -]",
                                  "Print the digest of a file (or standard input, also for \"-\") in hexadecimal",
                                  digest};
  return command;
}

QorCommandRegistration digestRegistration(digestCommand());

}  // namespace
}  // namespace shared_commands
