#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/foundation/Date.h"
#include "platform/foundation/NSOperationQueue.h"
#include "platform/foundation/Value.h"

// One usage event as it is recorded.
struct HVKStatEvent {
  HVKStatEvent();  // dated now

  std::string name;
  std::string date;  // seconds since 1970, "%.6f"
  std::optional<std::string> page;
  std::optional<std::string> action;  // "beginEvent" / "endEvent"
  std::optional<std::string> net;
  std::optional<std::string> label;
  std::optional<double> longitude;
  std::optional<double> latitude;
  int64_t count = 0;
  std::optional<std::string> appversion;

  static std::string timestampInSecondByDate(Date date);
  // "nm", "tm", "pg", "vn", "cnt" (count ≥ 1), "ac", "lb", "net", "lat", "lng";
  // every value a string, absent values left out. Stamps the app version.
  Value toMutableDictionary();
  std::string description() const { return name + " : " + date; }
};

// Where the library keeps its files (under the current app home).
struct HVKMobileStatDefaultValues {
  static std::string dirPathOfMobileStat();  // APP_HOME/Library/HVKStatLib
  static std::string dirPathOfLogs();        // .../log
  static std::string dirPathOfNormalLog();   // .../log/normal: the event files
  static std::string filePathOfStatInfoFile();
};

struct HVKMobileStatFileUtil {
  // Full paths of the directory's entries, oldest first: by birth time where the
  // file system keeps one, else by the milliseconds in the name.
  static std::vector<std::string> sortedPathsByTimeIncrease(const std::string& directory);
  // Keeps the newest entries while fewer than keepNum were kept and their sizes
  // stay below keepSize (0: no limit), deletes the rest; returns how many went.
  static int64_t clearOldFilesInDirctory(const std::string& directory, uint64_t keepNum, uint64_t keepSize);
  static void deleteAllFilesInDirctory(const std::string& directory);
};

// The event files of one directory: at most 500 events a file, appended to
// the newest file unless it is being uploaded. Every method is thread-safe.
class HVKMobileStatEventStorage {
 public:
  // The storage of the current app home's event directory, made on first use.
  static std::shared_ptr<HVKMobileStatEventStorage> sharedInstance();
  // Drops the shared storage after its queued writes finished (tests that
  // change the app home).
  static void resetSharedInstanceForTesting();

  explicit HVKMobileStatEventStorage(std::string directory);
  ~HVKMobileStatEventStorage();

  const std::string& directory() const { return directory_; }
  int64_t maxEventsPerFile() const { return maxEventsPerFile_; }
  int64_t maxNormalEventFileNumber() const { return maxNormalEventFileNumber_; }

  // Writes on the calling thread.
  void writelEventToDisk(const std::shared_ptr<HVKStatEvent>& event);
  // Writes on the storage's own queue.
  void asyncWritelEventToDisk(const std::shared_ptr<HVKStatEvent>& event);
  void waitUntilAllWritesAreFinished();

  std::vector<std::string> sortedPathsOfNormalLogFilesByTimeIncrease();
  int64_t numberOfNormalLogFiles() const;
  // A file marked as sending is never appended to again.
  void addSendingPath(const std::string& path);
  void removeSendingPath(const std::string& path);
  bool isSendingEventLogFile(const std::string& path);
  void deleteEventLogFile(const std::string& path);
  // Keeps the 10 newest files; returns how many were deleted.
  int64_t clearOldNormalLogFiles();
  void resetCachedFileIndexes();

 private:
  void writeLocked(const HVKStatEvent& event);
  std::optional<std::string> logPathToAppendLocked();
  std::vector<std::string>& sortedPathsLocked();
  bool writeArrayLocked(const std::string& path);
  std::optional<std::string> createNewEventFileLocked();
  // The latest file's events and their property-list text, kept in step.
  void setLatestEventsLocked(Value::Array events);
  void appendLatestEventLocked(Value event);
  void resetLatestEventsLocked();

  const std::string directory_;
  const int64_t maxEventsPerFile_ = 500;
  const int64_t maxNormalEventFileNumber_ = 10;
  Ref<NSOperationQueue> fileQueue_;
  std::mutex lock_;
  std::optional<std::vector<std::string>> sortedPathsForNormal_;
  std::set<std::string> sendingPaths_;
  std::optional<Value::Array> eventsInLatestNormalLogFile_;
  std::string latestEventsText_;  // each event as it stands inside the file's array
};
