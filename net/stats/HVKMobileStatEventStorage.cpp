/*
 * Turns usage events into property-list files and decides which file the next event goes to. A
 * write takes the newest file in a cached, age-sorted list, adds the event to an in-memory copy of
 * that file's contents and rewrites the file whole; a full file, one marked as sending or an empty
 * list leads to a new file. The path list, the sending marks and the cached events are guarded by
 * one mutex, and the methods ending in Locked expect it to be held. The cached events belong to
 * the last path in the list, so whatever changes that last path must also reset or replace them.
 */
#include "net/stats/HVKMobileStatEventStorage.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "net/stats/HVKAppInfo.h"
#include "platform/dispatch/Clock.h"
#include "platform/foundation/AppHome.h"
#include "platform/foundation/FileIO.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/NSLog.h"
#include "platform/foundation/NSPathUtilities.h"
#include "platform/foundation/NSPropertyListSerialization.h"

namespace {

// Output beyond 63 characters is cut off by snprintf; a time such as 1700000000.5 with "%.6f"
// gives the 17 characters "1700000000.500000".
std::string format(const char* pattern, double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, pattern, value);
  return buffer;
}

// Tests the last five characters only, without the dot, so both "a.plist" and "aplist" pass.
bool hasPlistSuffix(const std::string& path) {
  return path.size() >= 5 && path.compare(path.size() - 5, 5, "plist") == 0;
}

// The file's age in nanoseconds: its birth time, else the milliseconds its name
// was made with; ties go by name.
struct AgedPath {
  int64_t nanoseconds;
  std::string path;
  uint64_t size;
};

// An entry that statx cannot read keeps size 0, and one with neither a birth time nor a "normal_"
// number keeps time 0 and so sorts as the oldest. Symbolic links are not followed: the link itself
// is measured.
AgedPath agedPath(const std::string& path) {
  AgedPath aged{0, path, 0};
  struct statx info {};
  bool haveBirth = false;
  if (::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BTIME | STATX_SIZE, &info) == 0) {
    aged.size = info.stx_size;
    // statx can succeed on a file system without birth times; the returned mask, not the return
    // value, tells whether stx_btime was filled in.
    if (info.stx_mask & STATX_BTIME) {
      aged.nanoseconds = info.stx_btime.tv_sec * 1'000'000'000LL + info.stx_btime.tv_nsec;
      haveBirth = true;
    }
  }
  if (!haveBirth) {
    long long milliseconds = 0;
    // The scan stops at the first non-digit, so "normal_1700000000500.plist" yields 1700000000500
    // milliseconds, stored as 1700000000500000000 nanoseconds to compare with birth times.
    if (std::sscanf(lastPathComponent(path).c_str(), "normal_%lld", &milliseconds) == 1)
      aged.nanoseconds = static_cast<int64_t>(milliseconds) * 1'000'000;
  }
  return aged;
}

std::vector<AgedPath> agedEntries(const std::string& directory) {
  std::vector<AgedPath> entries;
  for (const std::string& name : NSFileManager::defaultManager()->contentsOfDirectoryAtPath(directory))
    entries.push_back(agedPath(stringByAppendingPathComponent(directory, name)));
  // The path decides between equal times, so the order does not depend on how the directory
  // happened to be listed.
  std::sort(entries.begin(), entries.end(), [](const AgedPath& a, const AgedPath& b) {
    return a.nanoseconds != b.nanoseconds ? a.nanoseconds < b.nanoseconds : a.path < b.path;
  });
  return entries;
}

// Guards the pointer below, not the storage it points to, which has its own mutex.
std::mutex sharedStorageMutex;
std::shared_ptr<HVKMobileStatEventStorage> sharedStorage;

}  // namespace

// --- HVKStatEvent ----------------------------------------------------------------

HVKStatEvent::HVKStatEvent() : date(timestampInSecondByDate(Date(Clock::currentTime()))) {}

std::string HVKStatEvent::timestampInSecondByDate(Date date) { return format("%.6f", date.timeIntervalSince1970()); }

Value HVKStatEvent::toMutableDictionary() {
  // Overwrites any version set on the event earlier, which is why this method is not const and why
  // writeLocked calls it on a copy.
  appversion = HVKAppInfo::getAppVersion();
  Value dictionary = Value(Value::Dictionary{});
  dictionary.set("nm", name);
  dictionary.set("tm", date);
  if (page) dictionary.set("pg", *page);
  if (appversion) dictionary.set("vn", *appversion);
  // A count of zero or less is left out rather than written as "0".
  if (count >= 1) dictionary.set("cnt", std::to_string(count));
  if (action) dictionary.set("ac", *action);
  if (label) dictionary.set("lb", *label);
  if (net) dictionary.set("net", *net);
  // Four decimals are kept: 12.345678 becomes "12.3457".
  if (latitude) dictionary.set("lat", format("%.4f", *latitude));
  if (longitude) dictionary.set("lng", format("%.4f", *longitude));
  return dictionary;
}

// --- paths -------------------------------------------------------------------------

std::string HVKMobileStatDefaultValues::dirPathOfMobileStat() {
  return stringByAppendingPathComponent(libraryDirectory(), "HVKStatLib");
}
std::string HVKMobileStatDefaultValues::dirPathOfLogs() {
  return stringByAppendingPathComponent(dirPathOfMobileStat(), "log");
}
std::string HVKMobileStatDefaultValues::dirPathOfNormalLog() {
  return stringByAppendingPathComponent(dirPathOfLogs(), "normal");
}
std::string HVKMobileStatDefaultValues::filePathOfStatInfoFile() {
  return stringByAppendingPathComponent(dirPathOfMobileStat(), "info.plist");
}

// --- files -------------------------------------------------------------------------

std::vector<std::string> HVKMobileStatFileUtil::sortedPathsByTimeIncrease(const std::string& directory) {
  std::vector<std::string> paths;
  for (AgedPath& entry : agedEntries(directory)) paths.push_back(std::move(entry.path));
  return paths;
}

int64_t HVKMobileStatFileUtil::clearOldFilesInDirctory(const std::string& directory, uint64_t keepNum,
                                                       uint64_t keepSize) {
  std::vector<AgedPath> entries = agedEntries(directory);
  int64_t removed = 0;
  uint64_t kept = 0;
  uint64_t total = 0;
  // Newest first; the limits minus one in unsigned arithmetic make 0 "no limit".
  for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) {
    // With keepNum 10 the test is kept <= 9, so ten entries stay; with 0 the subtraction wraps to
    // the largest uint64_t and the test always holds. The size is checked before the entry is
    // added, so the entry that crosses the limit is still kept: with keepSize 100 and three files
    // of 60, the totals seen are 0, 60 and 120, and only the third goes. Once a test fails neither
    // counter moves again, so all older entries fail too.
    if (kept <= keepNum - 1 && total <= keepSize - 1) {
      ++kept;
      total += entry->size;
    } else if (NSFileManager::defaultManager()->removeItemAtPath(entry->path)) {
      // Only successful removals are counted; an entry that could not be deleted is passed over.
      ++removed;
    }
  }
  return removed;
}

void HVKMobileStatFileUtil::deleteAllFilesInDirctory(const std::string& directory) {
  Ref<NSError> error;
  std::vector<std::string> names = NSFileManager::defaultManager()->contentsOfDirectoryAtPath(directory, &error);
  // A failed listing is logged and ends the call before anything is removed. Failures to remove
  // single entries are not reported.
  if (error) {
    NSLog("[ERROR] %s(%d): delete all files in dir path:%s error: %s", __func__, __LINE__, directory.c_str(),
          error->description().c_str());
    return;
  }
  for (const std::string& name : names)
    NSFileManager::defaultManager()->removeItemAtPath(stringByAppendingPathComponent(directory, name));
}

// --- storage -----------------------------------------------------------------------

std::shared_ptr<HVKMobileStatEventStorage> HVKMobileStatEventStorage::sharedInstance() {
  // The lock makes concurrent first callers share one object. The directory is worked out only
  // when the object is made, so a later change of app home takes effect only after a reset.
  std::lock_guard<std::mutex> lock(sharedStorageMutex);
  if (!sharedStorage)
    sharedStorage = std::make_shared<HVKMobileStatEventStorage>(HVKMobileStatDefaultValues::dirPathOfNormalLog());
  return sharedStorage;
}

void HVKMobileStatEventStorage::resetSharedInstanceForTesting() {
  // Declared before the lock so that it is destroyed after the lock is released. If this is the
  // last reference, the destructor waits for queued writes, and that wait must not block other
  // users of sharedStorageMutex.
  std::shared_ptr<HVKMobileStatEventStorage> storage;
  std::lock_guard<std::mutex> lock(sharedStorageMutex);
  storage = std::move(sharedStorage);
}

HVKMobileStatEventStorage::HVKMobileStatEventStorage(std::string directory)
    : directory_(std::move(directory)), fileQueue_(NSOperationQueue::create()) {
  // Queued writes run one at a time; lock_ is still needed because writelEventToDisk also runs on
  // callers' threads.
  fileQueue_->setMaxConcurrentOperationCount(1);
  NSFileManager::defaultManager()->createDirectoryAtPath(directory_, true);
}

// Queued blocks hold a plain this pointer, so they must finish while the members, lock_ among
// them, still exist.
HVKMobileStatEventStorage::~HVKMobileStatEventStorage() { fileQueue_->waitUntilAllOperationsAreFinished(); }

void HVKMobileStatEventStorage::writelEventToDisk(const std::shared_ptr<HVKStatEvent>& event) {
  if (!event) {
    NSLog("[ERROR] %s(%d): event should not be nil", __func__, __LINE__);
    return;
  }
  std::lock_guard<std::mutex> lock(lock_);
  writeLocked(*event);
}

void HVKMobileStatEventStorage::asyncWritelEventToDisk(const std::shared_ptr<HVKStatEvent>& event) {
  if (!event) {
    NSLog("[ERROR] %s(%d): event should not be nil", __func__, __LINE__);
    return;
  }
  // The block shares the event instead of copying it: changes the caller makes before the block
  // runs end up in the file.
  fileQueue_->addOperationWithBlock([this, event] { writelEventToDisk(event); });
}

void HVKMobileStatEventStorage::waitUntilAllWritesAreFinished() { fileQueue_->waitUntilAllOperationsAreFinished(); }

void HVKMobileStatEventStorage::writeLocked(const HVKStatEvent& constEvent) {
  // Works on a copy because toMutableDictionary stamps the version into the event, and the
  // caller's object must stay as it was.
  HVKStatEvent event = constEvent;
  std::optional<std::string> path = logPathToAppendLocked();
  Value dictionary = event.toMutableDictionary();
  // A returned path comes with the cached events of that file already loaded, which
  // appendLatestEventLocked relies on.
  if (path) {
    appendLatestEventLocked(std::move(dictionary));
  } else {
    path = createNewEventFileLocked();
    if (!path) return;
    // logPathToAppendLocked has already filled the list, before the new file existed. Listing the
    // directory only now would find the new file and this push would enter it twice. At the back
    // it becomes the file the next write looks at.
    sortedPathsLocked().push_back(*path);
    setLatestEventsLocked(Value::Array{});
    appendLatestEventLocked(std::move(dictionary));
  }
  writeArrayLocked(*path);
}

std::optional<std::string> HVKMobileStatEventStorage::createNewEventFileLocked() {
  // Repeated here although the constructor did it, since the directory may have been removed in
  // the meantime.
  NSFileManager::defaultManager()->createDirectoryAtPath(directory_, true);
  auto milliseconds = static_cast<int64_t>(Clock::currentTime() * 1000);
  // O_EXCL: a file made in the same millisecond is never taken over; the next
  // free millisecond names the new one.
  for (int attempt = 0; attempt < 1000; ++attempt, ++milliseconds) {
    // At time 1700000000.5 the first name tried is normal_1700000000500.plist; if that exists,
    // normal_1700000000501.plist follows. The file is left empty here and filled by
    // writeArrayLocked.
    std::string path = stringByAppendingPathComponent(directory_, "normal_" + std::to_string(milliseconds) + ".plist");
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0) {
      ::close(fd);
      return path;
    }
    // Only a name clash is worth another try; other errors are logged and end the loop.
    if (errno == EEXIST) continue;
    NSLog("[ERROR] %s(%d): Failed to create new event file %s, succeed: %d", __func__, __LINE__, path.c_str(), 0);
    break;
  }
  // Nothing may keep describing a file that does not hold these events: the
  // next write lists the directory again and the event is lost.
  resetLatestEventsLocked();
  sortedPathsForNormal_.reset();
  return std::nullopt;
}

// Returns the newest file if it can take one more event, with its events loaded in the cache, or
// nullopt when a new file is needed.
std::optional<std::string> HVKMobileStatEventStorage::logPathToAppendLocked() {
  std::vector<std::string>& paths = sortedPathsLocked();
  if (paths.empty()) return std::nullopt;
  const std::string last = paths.back();
  if (sendingPaths_.count(last)) return std::nullopt;
  // The usual path, which reads nothing from disk. With 499 cached events the file is returned and
  // grows to 500; the next call fails this test, reads the file, counts 500 and asks for a new
  // one.
  if (eventsInLatestNormalLogFile_ && static_cast<int64_t>(eventsInLatestNormalLogFile_->size()) < maxEventsPerFile_)
    return last;
  Value content = NSPropertyListSerialization::propertyListWithContentsOfFile(last);
  // Content that is not an array, such as that of a file created but never filled, counts as no
  // events; the next write replaces it.
  if (!content.isArray()) {
    setLatestEventsLocked(Value::Array{});
    return last;
  }
  if (static_cast<int64_t>(content.arrayItems().size()) >= maxEventsPerFile_) return std::nullopt;
  setLatestEventsLocked(std::move(content.arrayItems()));
  return last;
}

// The directory is listed only when the cache is unset. Files that others add or remove stay
// unnoticed until the list is reset.
std::vector<std::string>& HVKMobileStatEventStorage::sortedPathsLocked() {
  if (!sortedPathsForNormal_) {
    std::vector<std::string> paths = HVKMobileStatFileUtil::sortedPathsByTimeIncrease(directory_);
    paths.erase(std::remove_if(paths.begin(), paths.end(), [](const std::string& p) { return !hasPlistSuffix(p); }),
                paths.end());
    sortedPathsForNormal_ = std::move(paths);
  }
  return *sortedPathsForNormal_;
}

namespace {

// How the property-list writer frames a one-event array: the text before the
// event, the event, and the text after it. A file of many events is the same
// frame around their texts one after another.
struct EventText {
  std::string prefix, event, suffix;
};

std::optional<EventText> eventText(const Value& event) {
  Data data = NSPropertyListSerialization::dataWithPropertyList(Value(Value::Array{event}), NSPropertyListXMLFormat_v1_0);
  std::string_view text = data.view();
  // The first opening tag and the last closing tag are those of the outer array, so arrays nested
  // inside the event stay within its text. The 8 added below is the length of "<array>" plus its
  // line break.
  size_t open = text.find("<array>\n");
  size_t close = text.rfind("</array>");
  if (open == std::string_view::npos || close == std::string_view::npos || close < open + 8) return std::nullopt;
  open += 8;
  return EventText{std::string(text.substr(0, open)), std::string(text.substr(open, close - open)),
                   std::string(text.substr(close))};
}

}  // namespace

void HVKMobileStatEventStorage::setLatestEventsLocked(Value::Array events) {
  latestEventsText_.clear();
  // The texts are built before the array is moved into the cache. This costs one serialization per
  // event, so it is done when a file is loaded, not on each write.
  for (const Value& event : events)
    if (std::optional<EventText> text = eventText(event)) latestEventsText_ += text->event;
  eventsInLatestNormalLogFile_ = std::move(events);
}

void HVKMobileStatEventStorage::appendLatestEventLocked(Value event) {
  // The text must be taken before the next line moves the event away. The cached array must
  // already be set, as both branches of writeLocked ensure.
  if (std::optional<EventText> text = eventText(event)) latestEventsText_ += text->event;
  eventsInLatestNormalLogFile_->push_back(std::move(event));
}

void HVKMobileStatEventStorage::resetLatestEventsLocked() {
  eventsInLatestNormalLogFile_.reset();
  latestEventsText_.clear();
}

bool HVKMobileStatEventStorage::writeArrayLocked(const std::string& path) {
  // Only the new event is turned into text; the file is the frame around the
  // texts kept so far, written whole through a temporary file and a rename.
  const Value& last = eventsInLatestNormalLogFile_->back();
  std::optional<EventText> frame = eventText(last);
  if (frame) {
    std::string file = frame->prefix + latestEventsText_ + frame->suffix;
    // When this fails the cache is left as it is, so the next write to the same file carries the
    // unsaved event along.
    if (writeFileAtomically(path, file.data(), file.size(), 0644, false)) return true;
  }
  NSLog("[ERROR] %s(%d): Failed to write event '%s', to file %s", __func__, __LINE__, last.description().c_str(),
        path.c_str());
  return false;
}

std::vector<std::string> HVKMobileStatEventStorage::sortedPathsOfNormalLogFilesByTimeIncrease() {
  std::lock_guard<std::mutex> lock(lock_);
  // The caller gets a copy made under the lock, so later writes do not disturb it.
  return sortedPathsLocked();
}

int64_t HVKMobileStatEventStorage::numberOfNormalLogFiles() const {
  // Counts every entry on disk at this moment, whatever its suffix, and so can differ from the
  // size of the cached list.
  return static_cast<int64_t>(NSFileManager::defaultManager()->contentsOfDirectoryAtPath(directory_).size());
}

void HVKMobileStatEventStorage::addSendingPath(const std::string& path) {
  if (path.empty()) return;
  std::lock_guard<std::mutex> lock(lock_);
  sendingPaths_.insert(path);
  const std::vector<std::string>& paths = sortedPathsLocked();
  // Drops the cached events of the file now being sent. If the mark is removed later, they are
  // read from disk again. Paths are compared as strings, so the caller must pass them as the
  // sorted list spells them.
  if (!paths.empty() && paths.back() == path) resetLatestEventsLocked();
}

void HVKMobileStatEventStorage::removeSendingPath(const std::string& path) {
  if (path.empty()) return;
  std::lock_guard<std::mutex> lock(lock_);
  // Without its mark the file can be appended to again, provided it is still the newest and not
  // full.
  sendingPaths_.erase(path);
}

bool HVKMobileStatEventStorage::isSendingEventLogFile(const std::string& path) {
  std::lock_guard<std::mutex> lock(lock_);
  return sendingPaths_.count(path) != 0;
}

void HVKMobileStatEventStorage::deleteEventLogFile(const std::string& path) {
  std::lock_guard<std::mutex> lock(lock_);
  sendingPaths_.erase(path);
  if (sortedPathsForNormal_) {
    auto& paths = *sortedPathsForNormal_;
    // Must come before the erase: afterwards back() is an older file, and the cached events would
    // be taken for that file's and written into it.
    if (!paths.empty() && paths.back() == path) resetLatestEventsLocked();
    paths.erase(std::remove(paths.begin(), paths.end(), path), paths.end());
  }
  NSFileManager::defaultManager()->removeItemAtPath(path);
}

int64_t HVKMobileStatEventStorage::clearOldNormalLogFiles() {
  std::lock_guard<std::mutex> lock(lock_);
  int64_t removed =
      HVKMobileStatFileUtil::clearOldFilesInDirctory(directory_, static_cast<uint64_t>(maxNormalEventFileNumber_), 0);
  // The list is read afresh on next use instead of being matched against what was deleted, and the
  // cached events go with it.
  sortedPathsForNormal_.reset();
  resetLatestEventsLocked();
  return removed;
}

void HVKMobileStatEventStorage::resetCachedFileIndexes() {
  std::lock_guard<std::mutex> lock(lock_);
  sortedPathsForNormal_.reset();
  // Unlike clearOldNormalLogFiles, this also forgets which files are being sent.
  sendingPaths_.clear();
  resetLatestEventsLocked();
}
