/*
 * Keeps preferences in memory in step with a property-list file that other processes may replace.
 * Reads of the app's domain first call refreshLocked, which compares the file's stamp and parses
 * the file again only when it differs. Changes go through changeLocked into both values_ and
 * unsaved_, then writeLocked merges them with the file's current contents and replaces it. The
 * methods ending in Locked need mutex_ held by the caller, and notify must run after it is
 * released. A separate process-wide mutex guards the shared store and the change hook.
 */
#include "platform/foundation/NSUserDefaults.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>

#include "platform/foundation/AppHome.h"
#include "platform/foundation/FileIO.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/NSPathUtilities.h"
#include "platform/foundation/NSPropertyListSerialization.h"

namespace {

std::mutex& sharedMutex() {
  static std::mutex mutex;
  return mutex;
}

// Never destroyed: other threads may read settings during exit.
Ref<NSUserDefaults>& sharedDefaults() {
  static auto* defaults = new Ref<NSUserDefaults>();
  return *defaults;
}

NSUserDefaults::ChangeHook& changeHook() {
  static auto* hook = new NSUserDefaults::ChangeHook();
  return *hook;
}

std::string standardPath() {
  std::string identifier = NSBundle::mainBundle()->bundleIdentifier();
  if (identifier.empty()) identifier = "com.halvik.Qor";
  return libraryDirectory() + "/Preferences/" + identifier + ".plist";
}

// Gives the text stringForKey returns for a number. Booleans become "1" or "0", and a double takes
// its shortest form that reads back the same: 0.1 gives "0.1" and 2.0 gives "2".
std::string numberText(const Value& v) {
  if (v.isBool()) return v.boolValue() ? "1" : "0";
  if (v.isInt()) return std::to_string(v.asInt64());
  if (v.isUInt()) return std::to_string(v.asUInt64());
  char buffer[32];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v.asDouble());
  return ec == std::errc() ? std::string(buffer, end) : std::string();
}

}  // namespace

Ref<NSUserDefaults> NSUserDefaults::standardUserDefaults() {
  std::lock_guard lock(sharedMutex());
  Ref<NSUserDefaults>& shared = sharedDefaults();
  // Creation happens under the lock, so two threads asking first at the same time get the same
  // store.
  if (!shared) shared = std::make_shared<NSUserDefaults>(standardPath());
  return shared;
}

void NSUserDefaults::resetStandardUserDefaults() {
  std::lock_guard lock(sharedMutex());
  // Callers that still hold the old store keep it alive and go on using its file.
  sharedDefaults().reset();
}

void NSUserDefaults::setChangeHook(ChangeHook hook) {
  std::lock_guard lock(sharedMutex());
  changeHook() = std::move(hook);
}

NSUserDefaults::NSUserDefaults(std::string path) : path_(std::move(path)) {
  std::lock_guard lock(mutex_);
  refreshLocked();
}

NSUserDefaults::FileStamp NSUserDefaults::FileStamp::of(const struct stat& info) {
  return {true,
          static_cast<uint64_t>(info.st_dev),
          static_cast<uint64_t>(info.st_ino),
          static_cast<int64_t>(info.st_size),
          static_cast<int64_t>(info.st_mtim.tv_sec),
          static_cast<int64_t>(info.st_mtim.tv_nsec)};
}

std::optional<std::string> NSUserDefaults::damagedFileKeptAside() const {
  std::lock_guard lock(mutex_);
  return damagedFileKeptAside_;
}

void NSUserDefaults::refreshLocked() const {
  int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
  FileStamp stamp;
  struct stat info {};
  // The stamp is taken from the open descriptor, not the path, so it describes the very file whose
  // bytes are read below, even if the path is replaced meanwhile.
  if (fd >= 0 && ::fstat(fd, &info) == 0) stamp = FileStamp::of(info);
  // A missing file yields the default stamp, which is also what a new store starts with, so a
  // store without a file returns here with no values.
  if (stamp == stamp_) {
    if (fd >= 0) ::close(fd);
    return;
  }
  stamp_ = stamp;
  Value::Dictionary stored;
  if (fd >= 0) {
    std::vector<uint8_t> bytes;
    char buffer[16384];
    ssize_t n = 0;
    // A read interrupted by a signal is repeated; the loop ends at the end of the file (0) or on
    // another error (negative).
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR))
      if (n > 0) bytes.insert(bytes.end(), buffer, buffer + n);
    ::close(fd);
    if (n < 0) {
      // A file that cannot be read now says nothing of its values: they stay
      // as last read, and the next read tries again.
      stamp_ = FileStamp{};
      return;
    }
    Ref<NSError> error;
    Value read = NSPropertyListSerialization::propertyListWithData(Data(std::move(bytes)), NSPropertyListImmutable,
                                                                   nullptr, &error);
    if (const Value::Dictionary* values = read.dictionaryIf()) {
      stored = *values;
    } else {
      // Nothing of a damaged file is thrown away: it goes aside, and the store
      // starts without its values rather than taking them for a sound file's.
      std::string aside = keepDamagedFileAside(path_);
      std::fprintf(stderr, "NSUserDefaults: %s is damaged (%s); %s\n", path_.c_str(),
                   error ? error->description().c_str() : "not a dictionary",
                   aside.empty() ? "it could not be moved aside" : ("it is kept as " + aside).c_str());
      damagedFileKeptAside_ = aside;
      // With the file moved away the path is empty, and the default stamp matches that. If the
      // move failed, the damaged file's stamp stays, so the same file is not parsed and reported
      // on each read.
      if (!aside.empty()) stamp_ = FileStamp{};
    }
  }
  values_ = std::move(stored);
  // Unsaved changes are laid over what was read, so a refresh cannot undo them. With a=1, b=2 in
  // the file and b=null, c=3 unsaved, the result is a=1, c=3.
  for (const auto& [key, value] : unsaved_) {
    if (value.isNull())
      values_.erase(key);
    else
      values_.insert_or_assign(key, value);
  }
}

Value NSUserDefaults::objectForKey(std::string_view key) const {
  std::lock_guard lock(mutex_);
  refreshLocked();
  if (auto found = values_.find(key); found != values_.end()) return found->second;
  if (auto found = registered_.find(key); found != registered_.end()) return found->second;
  return {};
}

std::optional<std::string> NSUserDefaults::stringForKey(std::string_view key) const {
  Value v = objectForKey(key);
  if (v.isString()) return v.string();
  if (v.isNumber()) return numberText(v);
  return std::nullopt;
}

int64_t NSUserDefaults::integerForKey(std::string_view key) const {
  Value v = objectForKey(key);
  // Parsing stops at the first character that does not fit: "42abc" gives 42 and "abc" gives 0.
  if (v.isString()) return std::strtoll(v.string().c_str(), nullptr, 10);
  return v.asInt64();
}

double NSUserDefaults::doubleForKey(std::string_view key) const {
  Value v = objectForKey(key);
  if (v.isString()) return std::strtod(v.string().c_str(), nullptr);
  return v.asDouble();
}

bool NSUserDefaults::boolForKey(std::string_view key) const {
  Value v = objectForKey(key);
  if (!v.isString()) return v.asBool();
  const std::string& s = v.string();
  if (s == "YES" || s == "yes" || s == "true" || s == "TRUE") return true;
  // Other words parse as 0, so "on" is false while "2" is true.
  return std::strtoll(s.c_str(), nullptr, 10) != 0;
}

std::optional<Value::Array> NSUserDefaults::arrayForKey(std::string_view key) const {
  Value v = objectForKey(key);
  if (const Value::Array* items = v.arrayIf()) return *items;
  return std::nullopt;
}

std::optional<Value::Dictionary> NSUserDefaults::dictionaryForKey(std::string_view key) const {
  Value v = objectForKey(key);
  if (const Value::Dictionary* items = v.dictionaryIf()) return *items;
  return std::nullopt;
}

std::optional<Data> NSUserDefaults::dataForKey(std::string_view key) const {
  Value v = objectForKey(key);
  if (v.isData()) return v.data();
  return std::nullopt;
}

void NSUserDefaults::setObject(Value value, std::string_view key) {
  if (value.isNull()) {
    // removeObjectForKey takes mutex_ itself, so this call has to come before the lock below; the
    // mutex is not recursive.
    removeObjectForKey(key);
    return;
  }
  // The value is wrapped in an array so that it is judged as an element of a container, as it will
  // sit in the file's dictionary.
  if (!NSPropertyListSerialization::propertyListIsValidForFormat(Value::array({value}), NSPropertyListBinaryFormat_v1_0)) {
    // The store could never write it back; refuse it rather than lose the file.
    std::fprintf(stderr, "NSUserDefaults: refusing a value that is no property list for key %.*s\n",
                 static_cast<int>(key.size()), key.data());
    return;
  }
  {
    std::lock_guard lock(mutex_);
    changeLocked(key, std::move(value));
  }
  // The hook may read this store again, which would deadlock if mutex_ were still held.
  notify(std::string(key));
}

void NSUserDefaults::removeObjectForKey(std::string_view key) {
  {
    std::lock_guard lock(mutex_);
    refreshLocked();
    // A key that is only registered counts as absent here: its default stays visible and the hook
    // is not called.
    if (values_.find(key) == values_.end()) return;
    changeLocked(key, Value());
  }
  notify(std::string(key));
}

void NSUserDefaults::changeLocked(std::string_view key, Value value) {
  refreshLocked();
  auto found = values_.find(key);
  // The file holds it already: there is nothing to write.
  if (value.isNull() ? found == values_.end() : (found != values_.end() && found->second == value)) return;
  if (value.isNull())
    values_.erase(std::string(key));
  else
    values_.insert_or_assign(std::string(key), value);
  // The change is recorded before the write is tried. If the write fails, reads still see the new
  // value, and synchronize() or the next change tries to save it again.
  unsaved_.insert_or_assign(std::string(key), std::move(value));
  writeLocked();
}

void NSUserDefaults::registerDefaults(const Value::Dictionary& defaults) {
  {
    std::lock_guard lock(mutex_);
    // Registered values go only into registered_, which writeLocked does not touch, so defaults
    // never reach the file.
    for (const auto& [key, value] : defaults) registered_.insert_or_assign(key, value);
  }
  notify({});
}

Value::Dictionary NSUserDefaults::dictionaryRepresentation() const {
  std::lock_guard lock(mutex_);
  refreshLocked();
  // Starting from the registered values lets the app's own replace them where a key is in both.
  Value::Dictionary merged = registered_;
  for (const auto& [key, value] : values_) merged.insert_or_assign(key, value);
  return merged;
}

void NSUserDefaults::removeAllObjects() {
  {
    std::lock_guard lock(mutex_);
    FileLock fileLock(path_, true);
    // Refreshing under the file lock brings in keys that another process stored, so they are
    // marked as removed too.
    refreshLocked();
    // The null entries matter when the unlink below fails: they keep the old keys hidden on later
    // refreshes, and the next successful write drops them from the file.
    for (const auto& [key, value] : values_) unsaved_.insert_or_assign(key, Value());
    values_.clear();
    if (::unlink(path_.c_str()) == 0 || errno == ENOENT) {
      unsaved_.clear();
      stamp_ = FileStamp{};
    }
  }
  notify({});
}

StorageFault NSUserDefaults::unsavedBecause() const {
  std::lock_guard lock(mutex_);
  return unsavedBecause_;
}

bool NSUserDefaults::synchronize() {
  std::lock_guard lock(mutex_);
  // With nothing unsaved this returns true without touching the file.
  return unsaved_.empty() || writeLocked();
}

bool NSUserDefaults::writeLocked() {
  std::string folder = stringByDeletingLastPathComponent(path_);
  if (!folder.empty()) NSFileManager::defaultManager()->createDirectoryAtPath(folder, true);
  // Another process may have written since this store read the file: read it
  // again under the lock, so that only this store's own changes go over it.
  FileLock fileLock(path_, true);
  refreshLocked();
  Ref<NSError> error;
  // The whole of values_ is written, which after the refresh is the file's current contents with
  // this store's changes on top.
  if (!NSPropertyListSerialization::writePropertyListToFile(Value(values_), path_, NSPropertyListBinaryFormat_v1_0,
                                                            &error)) {
    const StorageFault fault = error ? error->storageFault() : StorageFault::none;
    // A failure that names no storage fault is reported as notWritable, because none has to mean
    // that the last write succeeded.
    unsavedBecause_ = fault == StorageFault::none ? StorageFault::notWritable : fault;
    std::fprintf(stderr, "NSUserDefaults: cannot write %s: %s\n", path_.c_str(), error->description().c_str());
    return false;
  }
  unsavedBecause_ = StorageFault::none;
  unsaved_.clear();
  // The file written is the one read: no need to read it again.
  stamp_ = FileStamp{};
  struct stat info {};
  // The file lock is still held, so no other store that takes it can replace the file before it is
  // stamped. If stat fails, the default stamp stays and the next refresh reads the file.
  if (::stat(path_.c_str(), &info) == 0) stamp_ = FileStamp::of(info);
  return true;
}

void NSUserDefaults::notify(const std::string& key) {
  ChangeHook hook;
  {
    std::lock_guard lock(sharedMutex());
    // The hook is copied so that it runs without the shared mutex; it may then call
    // standardUserDefaults() or setChangeHook() without deadlock.
    hook = changeHook();
  }
  if (hook) hook(*this, key);
}
