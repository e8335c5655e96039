/*
 * Runs the file manager against real files in a temporary directory and checks both the results
 * and the POSIX error codes. The tests cover creating, listing, copying, moving, replacing and
 * removing items, then their attributes. Extended attributes are tested twice, once stored by the
 * file system and once in the hidden sidecar file used when the file system refuses them. Some
 * checks call the system directly, because the manager's own answers would hide what is on disk.
 * Errors are reset between steps so that an earlier one cannot satisfy a later check.
 */
#include "platform/foundation/NSFileManager.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <cerrno>
#include <cstring>

#include "tests/support/TempDir.h"

namespace {

NSFileManager& fm() { return *NSFileManager::defaultManager(); }

// Uses lstat, so a symbolic link reports its own mode rather than its target's. The mask drops the
// file type and keeps the permission bits, including setuid, setgid and sticky. If the call fails,
// the zeroed struct makes the result 0 after the failure is recorded.
mode_t modeOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

// Forces the sidecar fallback for the life of the object.
class RefusingExtendedAttributes {
 public:
  // The switch is static, so it affects the whole process. The destructor sets it to false rather
  // than to its earlier value, so nested objects would end the effect early.
  RefusingExtendedAttributes() { NSFileManager::setRefusesExtendedAttributes(true); }
  ~RefusingExtendedAttributes() { NSFileManager::setRefusesExtendedAttributes(false); }
};

// Callers use this name without the "user." prefix that the file system stores.
constexpr const char* kStamp = "com.halvik.VeltrixKit.EntityVersion";

}  // namespace

TEST(NSFileManager, CreatesDirectoriesWithAndWithoutIntermediates) {
  TempDir dir;
  Ref<NSError> error;
  // Without intermediates, the missing parent "a/b" is an error and nothing is created for it.
  EXPECT_FALSE(fm().createDirectoryAtPath(dir.file("a/b/c"), false, {}, &error));
  ASSERT_TRUE(error);
  EXPECT_EQ(error->code(), ENOENT);

  Value attributes;
  // The mode and date are checked on the last directory of the path, not on the intermediates made
  // along the way.
  attributes.set(NSFilePosixPermissions, 0700u);
  attributes.set(NSFileModificationDate, Date(1000000000));
  ASSERT_TRUE(fm().createDirectoryAtPath(dir.file("a/b/c"), true, attributes, &error));
  bool isDirectory = false;
  EXPECT_TRUE(fm().fileExistsAtPath(dir.file("a/b/c"), &isDirectory));
  EXPECT_TRUE(isDirectory);
  EXPECT_EQ(modeOf(dir.file("a/b/c")), 0700u);
  EXPECT_EQ(fm().attributesOfItemAtPath(dir.file("a/b/c"))[NSFileModificationDate], Value(Date(1000000000)));

  EXPECT_TRUE(fm().createDirectoryAtPath(dir.file("a/b/c"), true)) << "an existing directory is fine";
  error.reset();
  // The same existing directory is accepted when intermediates are allowed and refused with EEXIST
  // when they are not.
  EXPECT_FALSE(fm().createDirectoryAtPath(dir.file("a/b/c"), false, {}, &error));
  ASSERT_TRUE(error);
  EXPECT_EQ(error->code(), EEXIST);

  writeTextFile(dir.file("file"), "x");
  error.reset();
  EXPECT_FALSE(fm().createDirectoryAtPath(dir.file("file/sub"), true, {}, &error));
  ASSERT_TRUE(error);
  EXPECT_EQ(error->domain(), NSPOSIXErrorDomain);
  EXPECT_EQ(error->code(), ENOTDIR);
  // The error names the component that blocked the path, "file", rather than the full path
  // requested.
  EXPECT_EQ(error->userInfo()[NSFilePathErrorKey], Value(dir.file("file")));
}

TEST(NSFileManager, ListsRemovesMovesAndCopies) {
  TempDir dir;
  ASSERT_TRUE(fm().createDirectoryAtPath(dir.file("tree/sub"), true));
  writeTextFile(dir.file("tree/b.txt"), "bee");
  writeTextFile(dir.file("tree/a.txt"), "ay");
  writeTextFile(dir.file("tree/sub/c.txt"), "sea");
  writeTextFile(dir.file("outside.txt"), "keep me");
  ::chmod(dir.file("tree/a.txt").c_str(), 0600);
  // The link leads out of the tree, so the test can tell whether copying and removing act on the
  // link or follow it to its target.
  ASSERT_TRUE(fm().createSymbolicLinkAtPath(dir.file("tree/link"), dir.file("outside.txt")));

  // Listings are sorted and relative to the directory asked about. The second call also descends
  // into subdirectories, while the link appears as a plain entry.
  EXPECT_EQ(fm().contentsOfDirectoryAtPath(dir.file("tree")),
            (std::vector<std::string>{"a.txt", "b.txt", "link", "sub"}));
  EXPECT_EQ(fm().subpathsOfDirectoryAtPath(dir.file("tree")),
            (std::vector<std::string>{"a.txt", "b.txt", "link", "sub", "sub/c.txt"}));

  ASSERT_TRUE(fm().copyItemAtPath(dir.file("tree"), dir.file("copy")));
  EXPECT_EQ(readTextFile(dir.file("copy/sub/c.txt")), "sea");
  EXPECT_EQ(modeOf(dir.file("copy/a.txt")), 0600u);
  // The copy is still a link with the same target, not a copy of the file it points to.
  EXPECT_EQ(fm().destinationOfSymbolicLinkAtPath(dir.file("copy/link")), dir.file("outside.txt"));

  Ref<NSError> error;
  EXPECT_FALSE(fm().copyItemAtPath(dir.file("tree"), dir.file("copy"), &error));
  ASSERT_TRUE(error);
  EXPECT_EQ(error->code(), EEXIST);

  ASSERT_TRUE(fm().moveItemAtPath(dir.file("copy"), dir.file("moved")));
  EXPECT_FALSE(fm().fileExistsAtPath(dir.file("copy")));
  EXPECT_EQ(readTextFile(dir.file("moved/b.txt")), "bee");
  error.reset();
  // Moving onto an existing item is refused with EEXIST. A bare rename would silently replace an
  // existing file.
  EXPECT_FALSE(fm().moveItemAtPath(dir.file("moved"), dir.file("tree"), &error));
  ASSERT_TRUE(error);
  EXPECT_EQ(error->code(), EEXIST);

  ASSERT_TRUE(fm().removeItemAtPath(dir.file("tree")));
  EXPECT_FALSE(fm().fileExistsAtPath(dir.file("tree")));
  EXPECT_EQ(readTextFile(dir.file("outside.txt")), "keep me") << "a link's target survives";
  error.reset();
  EXPECT_FALSE(fm().removeItemAtPath(dir.file("tree"), &error));
  ASSERT_TRUE(error);
  EXPECT_EQ(error->code(), ENOENT);
}

TEST(NSFileManager, ReplacesItemsKeepingTheOriginalsMetadataUnlessAsked) {
  TempDir dir;
  // The old file has mode 0600 and the new one 0644, so the final mode shows whose metadata was
  // kept. The backup is a bare name placed beside the target, and it is deleted after the
  // replacement unless the option says to keep it.
  struct Case {
    const char* what;
    uint64_t options;
    const char* backup;
    mode_t expectedMode;
    bool backupRemains;
  } cases[] = {
      {"original metadata", 0, "", 0600, false},
      {"new metadata only", NSFileManagerItemReplacementUsingNewMetadataOnly, "", 0644, false},
      {"backup deleted", 0, "old.bak", 0600, false},
      {"backup kept", NSFileManagerItemReplacementWithoutDeletingBackupItem, "old.bak", 0600, true},
  };
  for (const Case& c : cases) {
    // Each row writes both files again, since a replacement consumes "target.new". The modes are
    // set explicitly because those of new files depend on the umask.
    writeTextFile(dir.file("target"), "old");
    ::chmod(dir.file("target").c_str(), 0600);
    writeTextFile(dir.file("target.new"), "new");
    ::chmod(dir.file("target.new").c_str(), 0644);
    std::string result;
    Ref<NSError> error;
    ASSERT_TRUE(fm().replaceItemAtPath(dir.file("target"), dir.file("target.new"), c.backup, c.options, &result, &error))
        << c.what << ": " << error->description();
    EXPECT_EQ(result, dir.file("target"));
    EXPECT_EQ(readTextFile(dir.file("target")), "new") << c.what;
    EXPECT_FALSE(fm().fileExistsAtPath(dir.file("target.new"))) << c.what;
    EXPECT_EQ(modeOf(dir.file("target")), c.expectedMode) << c.what;
    EXPECT_EQ(fm().fileExistsAtPath(dir.file("old.bak")), c.backupRemains) << c.what;
    if (c.backupRemains) {
      EXPECT_EQ(readTextFile(dir.file("old.bak")), "old");
    }
    // Clears a kept backup so that it cannot affect another row. The result is ignored because
    // most rows leave nothing to remove.
    fm().removeItemAtPath(dir.file("old.bak"));
  }
}

TEST(NSFileManager, ReplacesAFullDirectoryInOneStep) {
  TempDir dir;
  ASSERT_TRUE(fm().createDirectoryAtPath(dir.file("current"), true));
  writeTextFile(dir.file("current/old.txt"), "old");
  ASSERT_TRUE(fm().createDirectoryAtPath(dir.file("staged"), true));
  writeTextFile(dir.file("staged/new.txt"), "new");
  // A plain rename cannot put one directory over another that still has files in it, so this case
  // needs more than that. The listing below also shows that the contents are replaced rather than
  // merged.
  ASSERT_TRUE(fm().replaceItemAtPath(dir.file("current"), dir.file("staged")));
  EXPECT_EQ(fm().contentsOfDirectoryAtPath(dir.file("current")), std::vector<std::string>{"new.txt"});
  EXPECT_FALSE(fm().fileExistsAtPath(dir.file("staged")));
}

TEST(NSFileManager, DescribesAndChangesAttributes) {
  TempDir dir;
  writeTextFile(dir.file("f"), "12345");
  ::chmod(dir.file("f").c_str(), 0640);
  // The target is given as a relative name and must come back exactly as written, not resolved
  // against the directory.
  ASSERT_TRUE(fm().createSymbolicLinkAtPath(dir.file("l"), "f"));
  ASSERT_TRUE(fm().createDirectoryAtPath(dir.file("d"), false));

  Value file = fm().attributesOfItemAtPath(dir.file("f"));
  EXPECT_EQ(file[NSFileSize], Value(5u));
  EXPECT_EQ(file[NSFileType], Value(NSFileTypeRegular));
  EXPECT_EQ(file[NSFilePosixPermissions], Value(0640u));
  EXPECT_EQ(file[NSFileReferenceCount], Value(1u));
  EXPECT_TRUE(file[NSFileModificationDate].isDate());
  // Attributes describe the link itself; following it would report a regular file.
  EXPECT_EQ(fm().attributesOfItemAtPath(dir.file("l"))[NSFileType], Value(NSFileTypeSymbolicLink));
  EXPECT_EQ(fm().attributesOfItemAtPath(dir.file("d"))[NSFileType], Value(NSFileTypeDirectory));
  EXPECT_EQ(fm().destinationOfSymbolicLinkAtPath(dir.file("l")), "f");

  Value change;
  change.set(NSFilePosixPermissions, 0604u);
  // A quarter of a second is exact in binary, so the check shows that fractions of a second
  // survive the round trip.
  change.set(NSFileModificationDate, Date(1234567890.25));
  ASSERT_TRUE(fm().setAttributes(change, dir.file("f")));
  Value after = fm().attributesOfItemAtPath(dir.file("f"));
  EXPECT_EQ(after[NSFilePosixPermissions], Value(0604u));
  EXPECT_DOUBLE_EQ(after[NSFileModificationDate].date().timeIntervalSince1970(), 1234567890.25);

  Ref<NSError> error;
  EXPECT_TRUE(fm().attributesOfItemAtPath(dir.file("none"), &error).isNull());
  ASSERT_TRUE(error);
  EXPECT_EQ(error->code(), ENOENT);
  error.reset();
  // "f" is a regular file, and asking for a link target there gives an empty string and EINVAL, as
  // readlink does.
  EXPECT_EQ(fm().destinationOfSymbolicLinkAtPath(dir.file("f"), &error), "");
  ASSERT_TRUE(error);
  EXPECT_EQ(error->code(), EINVAL);
}

TEST(NSFileManager, CreationDatesComeFromTheFileSystemsBirthTime) {
  TempDir dir;
  Date before = Date::now();
  writeTextFile(dir.file("born"), "x");
  Value attributes = fm().attributesOfItemAtPath(dir.file("born"));
  // Not every file system records birth times. The attribute is then absent rather than filled
  // from another date, and there is nothing to check.
  if (!attributes.find(NSFileCreationDate)) GTEST_SKIP() << "this file system records no birth times";
  Date created = attributes[NSFileCreationDate].date();
  // The second of slack on each side allows for file timestamps that are coarser than the clock
  // read by Date::now.
  EXPECT_GE(created.timeIntervalSince1970(), before.timeIntervalSince1970() - 1);
  EXPECT_LE(created.timeIntervalSince1970(), Date::now().timeIntervalSince1970() + 1);
  // Changing the modification date leaves the birth time alone.
  Value old;
  old.set(NSFileModificationDate, Date(0));
  ASSERT_TRUE(fm().setAttributes(old, dir.file("born")));
  EXPECT_EQ(fm().attributesOfItemAtPath(dir.file("born"))[NSFileCreationDate], Value(created));
}

TEST(NSFileManager, ExtendedAttributesLiveInTheUserNamespace) {
  TempDir dir;
  writeTextFile(dir.file("entity"), "x");
  // The probe calls the system directly, so a file system without support skips the test instead
  // of failing it. It is removed afterwards because the list of names below must contain kStamp
  // alone.
  if (::lsetxattr(dir.file("entity").c_str(), "user.probe", "1", 1, 0) != 0) {
    GTEST_SKIP() << "this file system refuses extended attributes: " << std::strerror(errno);
  }
  ::lremovexattr(dir.file("entity").c_str(), "user.probe");

  Ref<NSError> error;
  ASSERT_TRUE(fm().setExtendedAttribute(dir.file("entity"), kStamp, Data(std::string_view("v3")), &error));
  char raw[16] = {};
  // Reading past the manager shows the stored name carries the "user." prefix, the namespace Linux
  // leaves open to ordinary processes. The size is 2 for "v3", and the zeroed buffer supplies the
  // terminator for the string below.
  EXPECT_EQ(::lgetxattr(dir.file("entity").c_str(), "user.com.halvik.VeltrixKit.EntityVersion", raw, sizeof raw), 2);
  EXPECT_EQ(std::string(raw), "v3");
  EXPECT_EQ(fm().extendedAttribute(dir.file("entity"), kStamp), Data(std::string_view("v3")));
  EXPECT_EQ(fm().extendedAttributeNames(dir.file("entity")), std::vector<std::string>{kStamp});
  // No sidecar may appear when the file system accepted the attribute.
  EXPECT_FALSE(fm().fileExistsAtPath(dir.file(".entity.qor-xattr")));

  ASSERT_TRUE(fm().copyItemAtPath(dir.file("entity"), dir.file("copy")));
  EXPECT_EQ(fm().extendedAttribute(dir.file("copy"), kStamp), Data(std::string_view("v3")));

  ASSERT_TRUE(fm().removeExtendedAttribute(dir.file("entity"), kStamp));
  EXPECT_FALSE(fm().extendedAttribute(dir.file("entity"), kStamp, &error));
  ASSERT_TRUE(error);
  EXPECT_EQ(error->code(), ENODATA);
  error.reset();
  // A missing item is reported as ENOENT; it must not lead to a sidecar for something that does
  // not exist.
  EXPECT_FALSE(fm().setExtendedAttribute(dir.file("missing"), kStamp, Data(), &error));
  ASSERT_TRUE(error);
  EXPECT_EQ(error->code(), ENOENT);
}

TEST(NSFileManager, RefusedExtendedAttributesFallBackToAHiddenSidecar) {
  TempDir dir;
  // The item is a directory here, and its sidecar still sits beside it in the parent, not inside
  // it.
  ASSERT_TRUE(fm().createDirectoryAtPath(dir.file("cache/entity"), true));
  std::string entity = dir.file("cache/entity");
  RefusingExtendedAttributes refusing;

  Ref<NSError> error;
  ASSERT_TRUE(fm().setExtendedAttribute(entity, kStamp, Data(std::string_view("v3")), &error));
  ASSERT_TRUE(fm().setExtendedAttribute(entity, "com.halvik.LXReaderCore.StyleVersion", Data(std::string_view("7"))));
  EXPECT_TRUE(fm().fileExistsAtPath(dir.file("cache/.entity.qor-xattr")));
  EXPECT_EQ(fm().extendedAttribute(entity, kStamp), Data(std::string_view("v3")));
  // Both attributes share one sidecar, and their names come back sorted rather than in the order
  // they were set.
  EXPECT_EQ(fm().extendedAttributeNames(entity),
            (std::vector<std::string>{"com.halvik.LXReaderCore.StyleVersion", kStamp}));
  // Listings leave the sidecar out, although fileExistsAtPath above reports it when asked by name.
  EXPECT_EQ(fm().contentsOfDirectoryAtPath(dir.file("cache")), std::vector<std::string>{"entity"});

  EXPECT_FALSE(fm().extendedAttribute(entity, "absent", &error));
  ASSERT_TRUE(error);
  EXPECT_EQ(error->code(), ENODATA);

  // The sidecar travels with its item.
  ASSERT_TRUE(fm().moveItemAtPath(entity, dir.file("cache/moved")));
  EXPECT_EQ(fm().extendedAttribute(dir.file("cache/moved"), kStamp), Data(std::string_view("v3")));
  // Copying the parent directory must bring along the sidecars of the items inside it, even though
  // listings do not show them.
  ASSERT_TRUE(fm().copyItemAtPath(dir.file("cache"), dir.file("copied")));
  EXPECT_EQ(fm().extendedAttribute(dir.file("copied/moved"), kStamp), Data(std::string_view("v3")));

  // The sidecar holds two attributes, so it may go only after the second removal.
  ASSERT_TRUE(fm().removeExtendedAttribute(dir.file("cache/moved"), kStamp));
  ASSERT_TRUE(fm().removeExtendedAttribute(dir.file("cache/moved"), "com.halvik.LXReaderCore.StyleVersion"));
  EXPECT_FALSE(fm().fileExistsAtPath(dir.file("cache/.moved.qor-xattr"))) << "an empty sidecar goes away";
  EXPECT_TRUE(fm().extendedAttributeNames(dir.file("cache/moved")).empty());

  ASSERT_TRUE(fm().removeItemAtPath(dir.file("copied/moved")));
  EXPECT_TRUE(fm().contentsOfDirectoryAtPath(dir.file("copied")).empty());
  // The listing above would be empty even if the sidecar were left behind, so this asks the system
  // directly whether it was removed with its item.
  EXPECT_EQ(::access(dir.file("copied/.moved.qor-xattr").c_str(), F_OK), -1);
}
