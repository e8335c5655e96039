/*
 * Carries out file operations with Linux system calls and reports failures as POSIX-domain errors
 * through an optional out parameter. Helpers at the top do the recursive copying, removing and
 * listing, and the class methods add path trimming, existence checks and fallbacks. Extended
 * attributes go to the file system first; where it refuses them, they are kept in a hidden
 * property list beside the item, called a sidecar. Listings hide sidecars, so copy, move and
 * remove handle them explicitly. One process-wide mutex guards the attribute methods' access to
 * sidecars, and one atomic flag can force their use.
 */
#include "platform/foundation/NSFileManager.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <mutex>

#include "platform/foundation/AppHome.h"
#include "platform/foundation/FileIO.h"
#include "platform/foundation/NSPathUtilities.h"
#include "platform/foundation/NSPropertyListSerialization.h"

namespace {

// Callers of the class use names without this prefix; it is added for the kernel calls and
// stripped from listings. Sidecar tables store the bare names.
constexpr const char* kUserNamespace = "user.";
constexpr const char* kSidecarSuffix = ".qor-xattr";

// While true, the attribute methods skip the kernel calls and go straight to sidecars. It applies
// to the whole process.
std::atomic<bool> refusesExtendedAttributes{false};

// Serialises read-modify-write cycles of sidecar files within the process.
std::mutex& sidecarMutex() {
  static std::mutex mutex;
  return mutex;
}

// Returns false so that callers can write "return fail(...)". An err of 0 becomes EIO, so a
// reported error does not carry the code for success.
bool fail(Ref<NSError>* error, int err, const std::string& path) {
  if (error) *error = NSError::posix(err ? err : EIO, path);
  return false;
}

// The sidecar of "/a/b.txt" is "/a/.b.txt.qor-xattr". It lies in the parent directory, so it has
// to be moved and removed separately from the item.
std::string sidecarPath(const std::string& path) {
  return stringByAppendingPathComponent(stringByDeletingLastPathComponent(path),
                                        std::string(".").append(lastPathComponent(path)).append(kSidecarSuffix));
}

Date dateOf(const struct statx_timestamp& t) { return Date(static_cast<double>(t.tv_sec) + t.tv_nsec / 1e9); }

const char* fileTypeName(mode_t mode) {
  if (S_ISREG(mode)) return NSFileTypeRegular;
  if (S_ISDIR(mode)) return NSFileTypeDirectory;
  if (S_ISLNK(mode)) return NSFileTypeSymbolicLink;
  if (S_ISSOCK(mode)) return NSFileTypeSocket;
  if (S_ISCHR(mode)) return NSFileTypeCharacterSpecial;
  if (S_ISBLK(mode)) return NSFileTypeBlockSpecial;
  return NSFileTypeUnknown;
}

// Directory entries without "." and ".." (and without sidecars unless asked),
// sorted; false with errno set when the directory cannot be read.
bool listDirectory(const std::string& path, std::vector<std::string>& names, bool withSidecars = false) {
  DIR* dir = ::opendir(path.c_str());
  if (!dir) return false;
  // readdir returns null both at the end and on failure; only errno tells them apart, so it must
  // be zero before the loop.
  errno = 0;
  while (dirent* entry = ::readdir(dir)) {
    std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    if (!withSidecars && NSFileManager::isExtendedAttributeSidecarName(name)) continue;
    names.push_back(std::move(name));
  }
  // Kept because closedir may change errno, and put back after the sort since callers build their
  // error from it.
  int err = errno;
  ::closedir(dir);
  std::sort(names.begin(), names.end());
  errno = err;
  return err == 0;
}

// Removes as much as it can and reports the first failure. Below the top, an
// entry already gone (a file its owner deleted meanwhile) counts as removed:
// one vanished file must not leave the rest of the tree behind.
bool removeTree(const std::string& path, Ref<NSError>* error, bool isTop = true) {
  auto failed = [&](int err) { return !isTop && err == ENOENT ? true : fail(error, err, path); };
  struct stat st {};
  // lstat, so a symbolic link is unlinked itself and the tree it points to stays untouched.
  if (::lstat(path.c_str(), &st) != 0) return failed(errno);
  if (!S_ISDIR(st.st_mode)) return ::unlink(path.c_str()) == 0 || failed(errno);
  std::vector<std::string> names;
  // Sidecars are listed too; one left behind would make the rmdir below fail with a directory that
  // is not empty.
  if (!listDirectory(path, names, true)) return failed(errno);
  bool removed = true;
  // The recursive call stands before the &&, so siblings are still removed after a failure. From
  // then on they get a null error pointer, which keeps the first error from being overwritten.
  for (const std::string& name : names)
    removed = removeTree(stringByAppendingPathComponent(path, name), removed ? error : nullptr, false) && removed;
  if (!removed) return false;
  return ::rmdir(path.c_str()) == 0 || failed(errno);
}

// The result is ignored because an item may well have no sidecar.
void removeSidecar(const std::string& path) { ::unlink(sidecarPath(path).c_str()); }

// The user-namespace attributes of an item, for copying; the names keep their prefix.
std::vector<std::string> rawUserAttributeNames(const std::string& path) {
  std::vector<std::string> names;
  // The first call only asks for the size. An empty result covers both an item without attributes
  // and a list that could not be read.
  ssize_t size = ::llistxattr(path.c_str(), nullptr, 0);
  if (size <= 0) return names;
  std::string buffer(static_cast<size_t>(size), '\0');
  size = ::llistxattr(path.c_str(), buffer.data(), buffer.size());
  if (size <= 0) return names;
  buffer.resize(static_cast<size_t>(size));
  // The list is a run of NUL-terminated names: in "user.a\0user.bc\0" they start at 0 and 7, and
  // the walk ends at 15.
  for (size_t at = 0; at < buffer.size();) {
    std::string name = buffer.c_str() + at;
    at += name.size() + 1;
    if (name.starts_with(kUserNamespace)) names.push_back(std::move(name));
  }
  return names;
}

// Asks for the size, then reads, and starts over if the value grew in between. On false, errno
// still holds the reason, which extendedAttribute relies on.
bool rawGetAttribute(const std::string& path, const std::string& rawName, std::string& value) {
  for (;;) {
    ssize_t size = ::lgetxattr(path.c_str(), rawName.c_str(), nullptr, 0);
    if (size < 0) return false;
    value.assign(static_cast<size_t>(size), '\0');
    ssize_t got = ::lgetxattr(path.c_str(), rawName.c_str(), value.data(), value.size());
    if (got >= 0) {
      // The value may have shrunk between the two calls, so the length actually read counts.
      value.resize(static_cast<size_t>(got));
      return true;
    }
    if (errno != ERANGE) return false;  // ERANGE: it grew meanwhile
  }
}

// Carries extended attributes over as far as the destination accepts them; a
// destination that refuses them gets none, as a plain copy would.
void copyUserAttributes(const std::string& from, const std::string& to) {
  for (const std::string& name : rawUserAttributeNames(from)) {
    std::string value;
    if (rawGetAttribute(from, name, value)) ::lsetxattr(to.c_str(), name.c_str(), value.data(), value.size(), 0);
  }
}

// Sets the link's own times rather than its target's. A failure is ignored, so times are kept on a
// best-effort basis.
void copyTimes(const struct stat& st, const std::string& to) {
  struct timespec times[2] = {st.st_atim, st.st_mtim};
  ::utimensat(AT_FDCWD, to.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

bool copyFileContents(const std::string& from, const std::string& to, mode_t mode, Ref<NSError>* error) {
  int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return fail(error, errno, from);
  // O_EXCL makes an existing destination an error instead of overwriting it. The umask may strip
  // bits from the mode here, which is why fchmod sets it again once the data is written.
  int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode & 07777);
  if (out < 0) {
    int err = errno;
    ::close(in);
    return fail(error, err, to);
  }
  char buffer[65536];
  bool ok = true;
  int err = 0;
  for (;;) {
    ssize_t n = ::read(in, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n < 0) ok = false, err = errno;
      break;
    }
    // write may take fewer bytes than offered, so the rest is offered again until the block is
    // through.
    for (ssize_t done = 0; done < n;) {
      ssize_t w = ::write(out, buffer + done, static_cast<size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w < 0) {
        ok = false, err = errno;
        break;
      }
      done += w;
    }
    if (!ok) break;
  }
  ::fchmod(out, mode & 07777);
  // Some file systems report a write error only on close, so its result counts, unless an earlier
  // error is already recorded.
  if (::close(out) != 0 && ok) ok = false, err = errno;
  ::close(in);
  // A half-written copy is removed, so the destination name holds either the whole contents or
  // nothing.
  if (!ok) {
    ::unlink(to.c_str());
    return fail(error, err, to);
  }
  return true;
}

// Recreates one item and, for a directory, everything under it. Each directory's attributes and
// times are set after its children, because adding entries changes its modification time.
bool copyTree(const std::string& from, const std::string& to, Ref<NSError>* error) {
  struct stat st {};
  if (::lstat(from.c_str(), &st) != 0) return fail(error, errno, from);
  // A link is copied as a link with the same target text, even if the target does not exist; it
  // gets no attributes or times from the source.
  if (S_ISLNK(st.st_mode)) {
    std::string target = NSFileManager::defaultManager()->destinationOfSymbolicLinkAtPath(from, error);
    if (target.empty()) return false;
    return ::symlink(target.c_str(), to.c_str()) == 0 || fail(error, errno, to);
  }
  if (S_ISDIR(st.st_mode)) {
    // Starts as 0700 so that children can be created even when the source directory is read-only;
    // the real mode follows after the loop.
    if (::mkdir(to.c_str(), 0700) != 0) return fail(error, errno, to);
    std::vector<std::string> names;
    if (!listDirectory(from, names)) return fail(error, errno, from);
    for (const std::string& name : names) {
      if (!copyTree(stringByAppendingPathComponent(from, name), stringByAppendingPathComponent(to, name), error)) return false;
      // Sidecars are hidden from listings, so they travel with their item.
      std::string sidecar = sidecarPath(stringByAppendingPathComponent(from, name));
      if (::access(sidecar.c_str(), F_OK) == 0 && !copyFileContents(sidecar, sidecarPath(stringByAppendingPathComponent(to, name)), 0644, error))
        return false;
    }
    ::chmod(to.c_str(), st.st_mode & 07777);
  } else if (S_ISREG(st.st_mode)) {
    if (!copyFileContents(from, to, st.st_mode, error)) return false;
  } else {
    // Sockets, pipes and devices have no contents to copy and are refused.
    return fail(error, ENOTSUP, from);
  }
  copyUserAttributes(from, to);
  copyTimes(st, to);
  return true;
}

// The entry itself, not what a symbolic link points to: a dangling link still occupies its name.
bool entryExists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

// Renames unless the destination exists, in one step where the file system can.
bool renameNoReplace(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  // EINVAL or ENOSYS means the flag or the call is not supported here, and the fallback checks and
  // renames in two steps. Other errors stay in errno for moveItemAtPath, which looks for EXDEV and
  // EEXIST.
  if (errno != EINVAL && errno != ENOSYS) return false;
  if (entryExists(to)) {
    errno = EEXIST;
    return false;
  }
  return ::rename(from.c_str(), to.c_str()) == 0;
}

// --- extended attributes ---

bool isRefusal(int err) { return err == ENOTSUP || err == EOPNOTSUPP; }

// A missing sidecar, or one that does not hold a dictionary, reads as an empty table, so callers
// can look up and set names without a check. They hold sidecarMutex around this and any write that
// follows.
Value readSidecar(const std::string& path) {
  std::string sidecar = sidecarPath(path);
  if (::access(sidecar.c_str(), F_OK) != 0) return Value(Value::Dictionary{});
  Value table = NSPropertyListSerialization::propertyListWithContentsOfFile(sidecar);
  return table.isDictionary() ? table : Value(Value::Dictionary{});
}

bool writeSidecar(const std::string& path, const Value& table, Ref<NSError>* error) {
  std::string sidecar = sidecarPath(path);
  // An empty table is stored as no file at all, so removing the last attribute also removes the
  // sidecar. A file already absent is fine.
  if (table.count() == 0) {
    if (::unlink(sidecar.c_str()) != 0 && errno != ENOENT) return fail(error, errno, sidecar);
    return true;
  }
  return NSPropertyListSerialization::writePropertyListToFile(table, sidecar, NSPropertyListBinaryFormat_v1_0, error);
}

bool checkAttributeName(const std::string& name, const std::string& path, Ref<NSError>* error) {
  // The name reaches the kernel as a C string, where an embedded NUL would cut it short and
  // address another attribute.
  if (name.empty() || name.find('\0') != std::string::npos) return fail(error, EINVAL, path);
  return true;
}

}  // namespace

Ref<NSFileManager> NSFileManager::defaultManager() {
  static const Ref<NSFileManager> manager = std::make_shared<NSFileManager>();
  return manager;
}

// Follows symbolic links, so a dangling link counts as missing here although entryExists finds it.
// isDirectory is written only when the result is true.
bool NSFileManager::fileExistsAtPath(const std::string& path, bool* isDirectory) const {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return false;
  if (isDirectory) *isDirectory = S_ISDIR(st.st_mode);
  return true;
}

bool NSFileManager::isReadableFileAtPath(const std::string& path) const { return ::access(path.c_str(), R_OK) == 0; }

bool NSFileManager::isWritableFileAtPath(const std::string& path) const { return ::access(path.c_str(), W_OK) == 0; }

bool NSFileManager::createDirectoryAtPath(const std::string& path, bool withIntermediateDirectories,
                                          const Value& attributes, Ref<NSError>* error) const {
  std::string target = stringByTrimmingTrailingSlashes(path);
  if (target.empty()) return fail(error, ENOENT, path);
  if (!withIntermediateDirectories) {
    // Without intermediates an existing directory is an error, EEXIST; with them it is accepted.
    if (::mkdir(target.c_str(), 0755) != 0) return fail(error, errno, target);
    return attributes.isNull() || setAttributes(attributes, target, error);
  }
  // Creates each prefix that ends before a slash or at the end: "/a/b" yields "/a", then "/a/b".
  // Starting at 1 skips the leading slash, which would give an empty prefix.
  for (size_t at = 1; at <= target.size(); ++at) {
    if (at != target.size() && target[at] != '/') continue;
    std::string prefix = target.substr(0, at);
    if (::mkdir(prefix.c_str(), 0755) == 0) {
      // Attributes go only to directories made by this call; those that already existed keep
      // theirs.
      if (!attributes.isNull() && !setAttributes(attributes, prefix, error)) return false;
      continue;
    }
    int err = errno;
    bool isDirectory = false;
    // Accepting a directory that is already there also covers another thread or process creating
    // it at the same moment. A file in that place is reported as ENOTDIR.
    if (err == EEXIST && fileExistsAtPath(prefix, &isDirectory)) {
      if (!isDirectory) return fail(error, ENOTDIR, prefix);
      continue;
    }
    return fail(error, err, prefix);
  }
  return true;
}

bool NSFileManager::createFileAtPath(const std::string& path, const Data& contents, const Value& attributes) const {
  if (!writeFileAtomically(path, contents.bytes(), contents.size())) return false;
  return attributes.isNull() || setAttributes(attributes, path);
}

std::optional<Data> NSFileManager::contentsAtPath(const std::string& path) const {
  std::vector<uint8_t> bytes;
  if (!readWholeFile(path, bytes)) return std::nullopt;
  return Data(std::move(bytes));
}

// An unreadable directory and an empty one both give an empty list; only the error tells them
// apart.
std::vector<std::string> NSFileManager::contentsOfDirectoryAtPath(const std::string& path, Ref<NSError>* error) const {
  std::vector<std::string> names;
  if (!listDirectory(path, names)) {
    fail(error, errno, path);
    return {};
  }
  return names;
}

// Lists parents before their contents, as paths relative to the start: "a", then "a/b".
std::vector<std::string> NSFileManager::subpathsOfDirectoryAtPath(const std::string& path, Ref<NSError>* error) const {
  std::vector<std::string> result;
  std::vector<std::string> names;
  if (!listDirectory(path, names)) {
    fail(error, errno, path);
    return {};
  }
  for (const std::string& name : names) {
    result.push_back(name);
    std::string child = stringByAppendingPathComponent(path, name);
    struct stat st {};
    // lstat does not follow links, so a linked directory is named but not entered, and a link
    // cycle cannot cause endless recursion. A subdirectory that cannot be read adds just its own
    // name.
    if (::lstat(child.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
      for (const std::string& sub : subpathsOfDirectoryAtPath(child)) result.push_back(name + "/" + sub);
    }
  }
  return result;
}

bool NSFileManager::removeItemAtPath(const std::string& path, Ref<NSError>* error) const {
  // A trailing slash would make lstat resolve a symbolic link to its target, so it is trimmed
  // first. The sidecar goes only after the item itself is gone.
  if (!removeTree(stringByTrimmingTrailingSlashes(path), error)) return false;
  removeSidecar(path);
  return true;
}

// Tries a plain rename and takes the sidecar along. Across file systems rename fails with EXDEV;
// then the item is copied, and the source is removed only once the copy has succeeded.
bool NSFileManager::moveItemAtPath(const std::string& source, const std::string& destination,
                                   Ref<NSError>* error) const {
  if (renameNoReplace(source, destination)) {
    std::string sidecar = sidecarPath(source);
    if (::access(sidecar.c_str(), F_OK) == 0) ::rename(sidecar.c_str(), sidecarPath(destination).c_str());
    return true;
  }
  if (errno != EXDEV) return fail(error, errno, errno == EEXIST ? destination : source);
  if (!copyItemAtPath(source, destination, error)) return false;
  return removeItemAtPath(source, error);
}

bool NSFileManager::copyItemAtPath(const std::string& source, const std::string& destination,
                                   Ref<NSError>* error) const {
  if (entryExists(destination)) return fail(error, EEXIST, destination);
  if (!copyTree(stringByTrimmingTrailingSlashes(source), stringByTrimmingTrailingSlashes(destination), error)) return false;
  // copyTree carries the sidecars of the entries below the top, so the top item's own is copied
  // here.
  std::string sidecar = sidecarPath(source);
  if (::access(sidecar.c_str(), F_OK) == 0) return copyFileContents(sidecar, sidecarPath(destination), 0644, error);
  return true;
}

// Puts the replacement under the original's name, in up to three steps: carry metadata over, move
// the original aside if a backup name is given, then rename or exchange. An original that does not
// exist is allowed and makes this a plain rename.
bool NSFileManager::replaceItemAtPath(const std::string& original, const std::string& replacement,
                                      const std::string& backupItemName, uint64_t options, std::string* resultingPath,
                                      Ref<NSError>* error) const {
  struct stat replacementStat {};
  if (::lstat(replacement.c_str(), &replacementStat) != 0) return fail(error, errno, replacement);
  struct stat originalStat {};
  bool hadOriginal = ::lstat(original.c_str(), &originalStat) == 0;
  // Mode and attributes are put on the replacement before the switch, so it already has them when
  // it appears under the original's name.
  if (hadOriginal && !(options & NSFileManagerItemReplacementUsingNewMetadataOnly)) {
    ::chmod(replacement.c_str(), originalStat.st_mode & 07777);
    copyUserAttributes(original, replacement);
  }
  std::string backup;
  // With a backup the original is renamed away first, which leaves its name free, so even a
  // directory can then be replaced by a plain rename.
  if (hadOriginal && !backupItemName.empty()) {
    backup = stringByAppendingPathComponent(stringByDeletingLastPathComponent(original), backupItemName);
    if (::rename(original.c_str(), backup.c_str()) != 0) return fail(error, errno, backup);
  }
  bool swapped = false;
  if (hadOriginal && backup.empty() && S_ISDIR(originalStat.st_mode)) {
    // A directory cannot be renamed over a full one; swapping the two keeps the
    // switch a single step, and the old tree is removed afterwards.
    swapped = ::renameat2(AT_FDCWD, replacement.c_str(), AT_FDCWD, original.c_str(), RENAME_EXCHANGE) == 0;
    if (!swapped) return fail(error, errno, original);
  } else if (::rename(replacement.c_str(), original.c_str()) != 0) {
    // Saved first, because putting the backup back may change errno. The caller then gets the
    // error of the failed rename.
    int err = errno;
    if (!backup.empty()) ::rename(backup.c_str(), original.c_str());
    return fail(error, err, original);
  }
  // After the exchange the old tree sits under the replacement's path. The switch is done by now,
  // so a failed cleanup here or of the backup is not reported.
  if (swapped) removeTree(replacement, nullptr);
  if (!backup.empty() && !(options & NSFileManagerItemReplacementWithoutDeletingBackupItem)) removeTree(backup, nullptr);
  if (resultingPath) *resultingPath = original;
  return true;
}

bool NSFileManager::createSymbolicLinkAtPath(const std::string& path, const std::string& destination,
                                             Ref<NSError>* error) const {
  return ::symlink(destination.c_str(), path.c_str()) == 0 || fail(error, errno, path);
}

// Returns an empty string on failure, which copyTree takes as its sign to stop.
std::string NSFileManager::destinationOfSymbolicLinkAtPath(const std::string& path, Ref<NSError>* error) const {
  std::string buffer(256, '\0');
  for (;;) {
    ssize_t n = ::readlink(path.c_str(), buffer.data(), buffer.size());
    if (n < 0) {
      fail(error, errno, path);
      return {};
    }
    // readlink cuts a long target without an error, so a completely filled buffer may be
    // incomplete. The result is accepted only with room to spare; otherwise the size doubles, from
    // 256 to 512 and on.
    if (static_cast<size_t>(n) < buffer.size()) {
      buffer.resize(static_cast<size_t>(n));
      return buffer;
    }
    buffer.resize(buffer.size() * 2);
  }
}

// Describes a symbolic link itself, not its target. On failure the result is a null Value.
Value NSFileManager::attributesOfItemAtPath(const std::string& path, Ref<NSError>* error) const {
  struct statx stx {};
  if (::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS | STATX_BTIME, &stx) != 0) {
    fail(error, errno, path);
    return {};
  }
  Value attributes;
  attributes.set(NSFileSize, uint64_t{stx.stx_size});
  attributes.set(NSFileType, fileTypeName(stx.stx_mode));
  attributes.set(NSFilePosixPermissions, uint64_t{stx.stx_mode & 07777u});
  attributes.set(NSFileModificationDate, dateOf(stx.stx_mtime));
  // Not every file system records a creation time; the mask says whether one was filled in, and
  // without it the key is left out.
  if (stx.stx_mask & STATX_BTIME) attributes.set(NSFileCreationDate, dateOf(stx.stx_btime));
  attributes.set(NSFileOwnerAccountID, uint64_t{stx.stx_uid});
  attributes.set(NSFileGroupOwnerAccountID, uint64_t{stx.stx_gid});
  attributes.set(NSFileReferenceCount, uint64_t{stx.stx_nlink});
  attributes.set(NSFileSystemNumber, uint64_t{makedev(stx.stx_dev_major, stx.stx_dev_minor)});
  attributes.set(NSFileSystemFileNumber, uint64_t{stx.stx_ino});
  return attributes;
}

// Applies permissions, modification date and owner in that order and stops at the first failure,
// with earlier changes left in place. Keys that are absent or of another type are skipped.
bool NSFileManager::setAttributes(const Value& attributes, const std::string& path, Ref<NSError>* error) const {
  if (const Value* permissions = attributes.find(NSFilePosixPermissions); permissions && permissions->isNumber()) {
    if (::chmod(path.c_str(), static_cast<mode_t>(permissions->asUInt64() & 07777)) != 0)
      return fail(error, errno, path);
  }
  if (const Value* modified = attributes.find(NSFileModificationDate); modified && modified->isDate()) {
    double seconds = modified->date().timeIntervalSince1970();
    // floor rather than truncation keeps the nanoseconds non-negative for dates before 1970: -1.25
    // becomes -2 seconds plus 750000000 nanoseconds.
    double whole = std::floor(seconds);
    // UTIME_OMIT leaves the access time as it is.
    struct timespec times[2] = {{0, UTIME_OMIT},
                                {static_cast<time_t>(whole), static_cast<long>((seconds - whole) * 1e9)}};
    if (::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0) return fail(error, errno, path);
  }
  const Value* owner = attributes.find(NSFileOwnerAccountID);
  const Value* group = attributes.find(NSFileGroupOwnerAccountID);
  if ((owner && owner->isNumber()) || (group && group->isNumber())) {
    // An id of -1 tells lchown to leave that one unchanged, so owner and group can be set
    // separately.
    uid_t uid = owner && owner->isNumber() ? static_cast<uid_t>(owner->asUInt64()) : static_cast<uid_t>(-1);
    gid_t gid = group && group->isNumber() ? static_cast<gid_t>(group->asUInt64()) : static_cast<gid_t>(-1);
    if (::lchown(path.c_str(), uid, gid) != 0) return fail(error, errno, path);
  }
  return true;
}

std::string NSFileManager::temporaryDirectory() const { return NSTemporaryDirectory(); }

std::optional<Data> NSFileManager::extendedAttribute(const std::string& path, const std::string& name,
                                                     Ref<NSError>* error) const {
  if (!checkAttributeName(name, path, error)) return std::nullopt;
  // Starts as a refusal, so that with the flag set the code goes on to the sidecar just as if the
  // file system had said no.
  int err = ENOTSUP;
  if (!refusesExtendedAttributes.load()) {
    std::string value;
    if (rawGetAttribute(path, kUserNamespace + name, value)) return Data(std::string_view(value));
    err = errno;
  }
  // Other errors are final: where the file system supports attributes, a missing one gives ENODATA
  // here and the sidecar is not consulted.
  if (!isRefusal(err)) {
    fail(error, err, path);
    return std::nullopt;
  }
  // A sidecar lookup for a missing item would report a missing attribute; this check reports the
  // missing item instead.
  if (!entryExists(path)) {
    fail(error, ENOENT, path);
    return std::nullopt;
  }
  std::lock_guard lock(sidecarMutex());
  Value table = readSidecar(path);
  const Value& stored = table[name];
  if (!stored.isData()) {
    fail(error, ENODATA, path);
    return std::nullopt;
  }
  return stored.data();
}

bool NSFileManager::setExtendedAttribute(const std::string& path, const std::string& name, const Data& value,
                                         Ref<NSError>* error) const {
  if (!checkAttributeName(name, path, error)) return false;
  int err = ENOTSUP;
  if (!refusesExtendedAttributes.load()) {
    std::string rawName = kUserNamespace + name;
    if (::lsetxattr(path.c_str(), rawName.c_str(), value.bytes(), value.size(), 0) == 0) return true;
    err = errno;
  }
  if (!isRefusal(err)) return fail(error, err, path);
  if (!entryExists(path)) return fail(error, ENOENT, path);
  // Held from the read to the write; otherwise two threads setting different names could each
  // write back a table without the other's entry.
  std::lock_guard lock(sidecarMutex());
  Value table = readSidecar(path);
  table.set(name, value);
  return writeSidecar(path, table, error);
}

bool NSFileManager::removeExtendedAttribute(const std::string& path, const std::string& name,
                                            Ref<NSError>* error) const {
  if (!checkAttributeName(name, path, error)) return false;
  int err = ENOTSUP;
  if (!refusesExtendedAttributes.load()) {
    std::string rawName = kUserNamespace + name;
    if (::lremovexattr(path.c_str(), rawName.c_str()) == 0) return true;
    err = errno;
  }
  if (!isRefusal(err)) return fail(error, err, path);
  if (!entryExists(path)) return fail(error, ENOENT, path);
  std::lock_guard lock(sidecarMutex());
  Value table = readSidecar(path);
  // ENODATA is also what lremovexattr gives for an absent attribute, so callers see the same code
  // from both stores.
  if (!table.find(name)) return fail(error, ENODATA, path);
  table.dictionaryItems().erase(name);
  return writeSidecar(path, table, error);
}

// Joins the names from both stores. The sidecar is read even where the file system accepts
// attributes, and a name present in both is listed once thanks to the sort and unique at the end.
std::vector<std::string> NSFileManager::extendedAttributeNames(const std::string& path, Ref<NSError>* error) const {
  if (!entryExists(path)) {
    fail(error, errno, path);
    return {};
  }
  std::vector<std::string> names;
  if (!refusesExtendedAttributes.load()) {
    // Strips the prefix, so "user.tag" is listed as "tag", the form the other attribute methods
    // take.
    for (const std::string& raw : rawUserAttributeNames(path)) names.push_back(raw.substr(std::string(kUserNamespace).size()));
  }
  {
    std::lock_guard lock(sidecarMutex());
    Value table = readSidecar(path);
    for (const auto& [name, value] : table.dictionaryItems()) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

// Switching the flag moves no stored attributes: ones held by the file system are not seen while
// it is set.
void NSFileManager::setRefusesExtendedAttributes(bool refuses) { refusesExtendedAttributes.store(refuses); }

bool NSFileManager::isExtendedAttributeSidecarName(const std::string& fileName) {
  std::string_view suffix = kSidecarSuffix;
  // Asks for at least one character between the leading dot and the suffix: ".a.qor-xattr" is a
  // sidecar name, "..qor-xattr" is not.
  return fileName.size() > suffix.size() + 1 && fileName[0] == '.' && fileName.ends_with(suffix);
}
