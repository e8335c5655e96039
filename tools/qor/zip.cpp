/*
 * Provides two commands, one listing a zip archive's entries and one extracting them into a
 * folder. Each checks its argument count, opens the archive and turns a failure into a message and
 * an exit status.
 */
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <ctime>
#include <string>

#include "foundation/ZKZipFileArchive.h"
#include "platform/foundation/StorageFault.h"
#include "tools/qor/Command.h"

namespace zip_commands {
namespace {

// Declared ahead because the command records name these functions, while the functions use the
// records for their usage and error texts.
int list(const QorArguments& args);
int unzip(const QorArguments& args);

const QorCommand kZipList{"zip-list", "ARCHIVE",
                          "List a zip archive's entries: mode, method, size, compressed size, date, name", list};
const QorCommand kUnzip{"unzip", "ARCHIVE DIR", "Extract a zip archive into a directory", unzip};

std::string localTime(Date date) {
  // Whole seconds only; the text follows the time zone of the machine.
  std::time_t seconds = static_cast<std::time_t>(date.timeIntervalSince1970());
  std::tm tm{};
  localtime_r(&seconds, &tm);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &tm);
  return text;
}

int list(const QorArguments& args) {
  if (args.size() != 1) return qorUsageError(kZipList);
  Ref<ZKZipFileArchive> archive = ZKZipFileArchive::archiveWithContentsOfFile(args[0]);
  if (!archive) return qorFailure(kZipList.name, "cannot open the archive " + args[0]);
  for (const Ref<ZKZipFileArchiveEntry>& entry : archive->entries()) {
    std::optional<std::string> name = entry->filename();
    // The mode is printed in octal, padded to six digits: 0644 shows as 000644.
    std::printf("%06o %-8s %10" PRIu64 " %10" PRIu64 " %s %s\n", static_cast<unsigned>(entry->fileMode()),
                entry->compressionMethod() == 8 ? "deflated" : "stored", entry->decompressedSize(),
                entry->compressedSize(), localTime(entry->lastModifiedDate()).c_str(),
                name ? name->c_str() : "(name not decodable)");
  }
  return 0;
}

int unzip(const QorArguments& args) {
  if (args.size() != 2) return qorUsageError(kUnzip);
  if (args[1].empty()) return qorEmptyPath(kUnzip.name);
  Ref<ZKZipFileArchive> archive = ZKZipFileArchive::archiveWithContentsOfFile(args[0]);
  if (!archive) return qorFailure(kUnzip.name, "cannot open the archive " + args[0]);
  // The folder is made after the archive has opened, so an unreadable archive leaves no new folder
  // behind.
  if (int status = qorMakeFolder(kUnzip.name, args[1])) return status;
  // Cleared so that a value left by an earlier call is not taken for a storage failure.
  errno = 0;
  if (!archive->unzipToDirectory(args[1])) {
    // A refused entry (one that climbs out) leaves errno as it was; the storage's refusal sets it.
    if (storageFaultOfErrno(errno) != StorageFault::none) return qorWriteFailure(kUnzip.name, args[1], errno);
    return qorFailure(kUnzip.name, "could not extract " + args[0] + " into " + args[1]);
  }
  return 0;
}

// These stand below the records they take, as statics in one source file are initialised in order.
QorCommandRegistration listRegistration(kZipList);
QorCommandRegistration unzipRegistration(kUnzip);

}  // namespace
}  // namespace zip_commands
