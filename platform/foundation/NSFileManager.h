#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Data.h"
#include "platform/foundation/NSError.h"
#include "platform/foundation/NSObject.h"
#include "platform/dispatch/Ref.h"
#include "platform/foundation/Value.h"

// Keys of the attribute dictionaries.
inline constexpr const char* NSFileSize = "NSFileSize";                              // UInt
inline constexpr const char* NSFileType = "NSFileType";                              // one of the types below
inline constexpr const char* NSFilePosixPermissions = "NSFilePosixPermissions";      // UInt, e.g. 0644
inline constexpr const char* NSFileModificationDate = "NSFileModificationDate";      // Date
inline constexpr const char* NSFileCreationDate = "NSFileCreationDate";              // Date, where the file system keeps it
inline constexpr const char* NSFileOwnerAccountID = "NSFileOwnerAccountID";          // UInt
inline constexpr const char* NSFileGroupOwnerAccountID = "NSFileGroupOwnerAccountID";  // UInt
inline constexpr const char* NSFileReferenceCount = "NSFileReferenceCount";          // UInt
inline constexpr const char* NSFileSystemNumber = "NSFileSystemNumber";              // UInt
inline constexpr const char* NSFileSystemFileNumber = "NSFileSystemFileNumber";      // UInt

inline constexpr const char* NSFileTypeRegular = "NSFileTypeRegular";
inline constexpr const char* NSFileTypeDirectory = "NSFileTypeDirectory";
inline constexpr const char* NSFileTypeSymbolicLink = "NSFileTypeSymbolicLink";
inline constexpr const char* NSFileTypeSocket = "NSFileTypeSocket";
inline constexpr const char* NSFileTypeCharacterSpecial = "NSFileTypeCharacterSpecial";
inline constexpr const char* NSFileTypeBlockSpecial = "NSFileTypeBlockSpecial";
inline constexpr const char* NSFileTypeUnknown = "NSFileTypeUnknown";

// Options of replaceItemAtPath.
enum NSFileManagerItemReplacementOptions : uint64_t {
  NSFileManagerItemReplacementUsingNewMetadataOnly = 1 << 0,
  NSFileManagerItemReplacementWithoutDeletingBackupItem = 1 << 1,
};

// Files and directories by path. Failures return false, an empty result or
// nullopt, with an NSPOSIXErrorDomain error (the errno, the path in the user
// info) in the optional out-parameter. Safe to use from any thread.
class NSFileManager : public NSObject {
 public:
  static Ref<NSFileManager> defaultManager();

  // Whether something exists at the path (following a final symbolic link), and
  // whether it is a directory.
  bool fileExistsAtPath(const std::string& path, bool* isDirectory = nullptr) const;
  bool isReadableFileAtPath(const std::string& path) const;
  bool isWritableFileAtPath(const std::string& path) const;

  // Creates the directory, and its missing parents with intermediates (an existing
  // directory is then no error). Attributes as for setAttributes; folders are
  // made 0755 before the umask otherwise.
  bool createDirectoryAtPath(const std::string& path, bool withIntermediateDirectories, const Value& attributes = {},
                             Ref<NSError>* error = nullptr) const;
  // Creates or replaces a file with the data (written atomically); attributes as
  // for setAttributes.
  bool createFileAtPath(const std::string& path, const Data& contents, const Value& attributes = {}) const;
  // The file's contents, or nullopt when it cannot be read.
  std::optional<Data> contentsAtPath(const std::string& path) const;

  // Names of the directory's entries, sorted, without "." and "..".
  std::vector<std::string> contentsOfDirectoryAtPath(const std::string& path, Ref<NSError>* error = nullptr) const;
  // Relative paths of everything below the directory, depth first, sorted per
  // level; symbolic links are listed, not followed.
  std::vector<std::string> subpathsOfDirectoryAtPath(const std::string& path, Ref<NSError>* error = nullptr) const;

  // Removes a file, a link (not its target) or a directory with everything in it.
  bool removeItemAtPath(const std::string& path, Ref<NSError>* error = nullptr) const;
  // Moves an item; fails with EEXIST when the destination exists. Works across
  // file systems by copying.
  bool moveItemAtPath(const std::string& source, const std::string& destination, Ref<NSError>* error = nullptr) const;
  // Copies a file, link or directory tree with permissions, times and extended
  // attributes; fails with EEXIST when the destination exists.
  bool copyItemAtPath(const std::string& source, const std::string& destination, Ref<NSError>* error = nullptr) const;
  // Puts the replacement in the original's place in one step. Unless the options
  // say UsingNewMetadataOnly, the original's permissions and extended attributes
  // carry over. With a backup name the original is kept beside it under that name
  // while replacing, and afterwards only with WithoutDeletingBackupItem.
  // A missing original is simply created. *resultingPath receives the path of
  // the item now in place.
  bool replaceItemAtPath(const std::string& original, const std::string& replacement,
                         const std::string& backupItemName = {}, uint64_t options = 0,
                         std::string* resultingPath = nullptr, Ref<NSError>* error = nullptr) const;

  bool createSymbolicLinkAtPath(const std::string& path, const std::string& destination,
                                Ref<NSError>* error = nullptr) const;
  // The link's stored destination, or "" with *error set.
  std::string destinationOfSymbolicLinkAtPath(const std::string& path, Ref<NSError>* error = nullptr) const;

  // The item's attributes (a final symbolic link is described, not followed), or
  // null with *error set. NSFileCreationDate is present only when the file system
  // records birth times.
  Value attributesOfItemAtPath(const std::string& path, Ref<NSError>* error = nullptr) const;
  // Applies NSFilePosixPermissions, NSFileModificationDate, NSFileOwnerAccountID
  // and NSFileGroupOwnerAccountID; other keys are ignored (Linux cannot set a
  // creation date).
  bool setAttributes(const Value& attributes, const std::string& path, Ref<NSError>* error = nullptr) const;

  // APP_HOME/tmp, with a trailing slash.
  std::string temporaryDirectory() const;

  // Extended attributes of the item itself, never of a link's target. Names are
  // the callers' own ("com.halvik.VeltrixKit.EntityVersion"); they are stored as
  // "user.<name>", or, where the file system refuses extended attributes, in a
  // hidden sidecar file beside the item (".<item name>.qor-xattr", a property list)
  // that removeItem, moveItem and copyItem keep with the item and directory
  // listings hide. A missing attribute is the error ENODATA.
  std::optional<Data> extendedAttribute(const std::string& path, const std::string& name,
                                        Ref<NSError>* error = nullptr) const;
  bool setExtendedAttribute(const std::string& path, const std::string& name, const Data& value,
                            Ref<NSError>* error = nullptr) const;
  bool removeExtendedAttribute(const std::string& path, const std::string& name, Ref<NSError>* error = nullptr) const;
  // The item's attribute names, sorted.
  std::vector<std::string> extendedAttributeNames(const std::string& path, Ref<NSError>* error = nullptr) const;

  // Makes every extended-attribute call behave as on a file system that refuses
  // them (so the sidecar is used), process-wide; for tests.
  static void setRefusesExtendedAttributes(bool refuses);
  // Whether the name is that of an extended-attribute sidecar.
  static bool isExtendedAttributeSidecarName(const std::string& fileName);
};
