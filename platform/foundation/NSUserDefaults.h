#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Data.h"
#include "platform/foundation/NSObject.h"
#include "platform/foundation/StorageFault.h"
#include "platform/dispatch/Ref.h"
#include "platform/foundation/Value.h"

struct stat;

// Posted (by the notification center, through the change hook below) after the
// defaults changed.
inline constexpr const char* NSUserDefaultsDidChangeNotification = "NSUserDefaultsDidChangeNotification";

// Preferences: the app's domain, kept in a property-list file, over a
// registration domain of defaults that lives only in memory. Every change is
// written to the file at once: under the file's lock the file is read again and
// only the keys this store changed are put into it, so processes sharing the
// file keep one another's changes, and a store reads what another process wrote
// as soon as the file was replaced. Setting a value the file already holds
// writes nothing. Safe to use from any thread.
class NSUserDefaults : public NSObject {
 public:
  // Called after every change, outside the store's lock, with the key changed
  // ("" when many changed at once). The notification center and key-value
  // observation attach here.
  using ChangeHook = std::function<void(NSUserDefaults& defaults, const std::string& key)>;

  // The shared store: APP_HOME/Library/Preferences/<main bundle identifier>.plist,
  // chosen on first use.
  static Ref<NSUserDefaults> standardUserDefaults();
  // Drops the shared store, so the next standardUserDefaults() opens the file of
  // the current APP_HOME (tests that change APP_HOME call it).
  static void resetStandardUserDefaults();
  // Installs the hook called after changes of any store (nullptr removes it).
  static void setChangeHook(ChangeHook hook);

  // A store over the property-list file at `path`, read now if it exists.
  explicit NSUserDefaults(std::string path);

  const std::string& path() const { return path_; }
  // Set once the file was found damaged (not a property-list dictionary, or
  // empty): the store then started without its values, and the damaged file
  // was moved aside to the path given here ("" when it could not be moved).
  std::optional<std::string> damagedFileKeptAside() const;

  // The value in the app's domain, else in the registration domain; null when
  // neither has it.
  Value objectForKey(std::string_view key) const;
  // A string, or a number written as text; nullopt otherwise.
  std::optional<std::string> stringForKey(std::string_view key) const;
  // Numbers, and strings holding numbers; 0 otherwise.
  int64_t integerForKey(std::string_view key) const;
  double doubleForKey(std::string_view key) const;
  // Numbers (non-zero), and strings "YES", "yes", "true", "TRUE" or a non-zero number.
  bool boolForKey(std::string_view key) const;
  std::optional<Value::Array> arrayForKey(std::string_view key) const;
  std::optional<Value::Dictionary> dictionaryForKey(std::string_view key) const;
  std::optional<Data> dataForKey(std::string_view key) const;

  // Stores the value in the app's domain; null removes the key. A value a property
  // list cannot hold (a null inside a container) is refused and logged.
  void setObject(Value value, std::string_view key);
  void setInteger(int64_t value, std::string_view key) { setObject(Value(value), key); }
  void setDouble(double value, std::string_view key) { setObject(Value(value), key); }
  void setBool(bool value, std::string_view key) { setObject(Value(value), key); }
  void removeObjectForKey(std::string_view key);

  // Merges defaults into the registration domain (later registrations win).
  void registerDefaults(const Value::Dictionary& defaults);
  // Both domains merged, the app's values over the registered ones.
  Value::Dictionary dictionaryRepresentation() const;
  // Removes every key of the app's domain and its file; registered defaults stay.
  void removeAllObjects();

  // Writes the changes an earlier write could not save; true when the file
  // holds every change of this store.
  bool synchronize();
  // Why the last write failed (none after one that did not).
  StorageFault unsavedBecause() const;

 private:
  // What tells one version of the file from another: a write replaces it by
  // another file (another inode), a change in place alters its time or size.
  struct FileStamp {
    bool exists = false;
    uint64_t device = 0, inode = 0;
    int64_t size = 0, seconds = 0, nanoseconds = 0;
    bool operator==(const FileStamp&) const = default;
    static FileStamp of(const struct stat& info);
  };
  // Reads the file again when another process replaced it since, keeping the
  // changes this store has not saved yet on top.
  void refreshLocked() const;
  void changeLocked(std::string_view key, Value value);
  bool writeLocked();
  void notify(const std::string& key);

  std::string path_;
  mutable std::mutex mutex_;
  // The file as last read, with this store's unsaved changes on top.
  mutable Value::Dictionary values_;
  Value::Dictionary registered_;
  // The keys this store changed that the file does not hold yet (a null value
  // for a removed key).
  Value::Dictionary unsaved_;
  mutable FileStamp stamp_;
  StorageFault unsavedBecause_ = StorageFault::none;
  mutable std::optional<std::string> damagedFileKeptAside_;
};
