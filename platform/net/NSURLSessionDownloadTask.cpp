/*
 * Streams a download's body into a partial file and turns a broken or cancelled transfer into a
 * record that a later task can continue from. The body hooks run in order on the delegate queue:
 * the start opens and locks the file, each piece is appended, and the end hands the file over,
 * keeps it with a record, or deletes it. A failure on the way is stored in writeError_ and the
 * load cancelled, so the end hook alone settles the error and the file's fate. The session's
 * factories at the bottom choose between a new file and a recorded one.
 */
#include "platform/net/NSURLSessionDownloadTask.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/dispatch/Clock.h"
#include "platform/foundation/AppHome.h"
#include "platform/foundation/FileIO.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/NSUUID.h"
#include "platform/net/NSJSONSerialization.h"
#include "platform/net/NSURLError.h"

namespace {

constexpr const char* kPartialPrefix = "download-";

// The first byte of a "bytes FIRST-LAST/TOTAL" range; -1 when unreadable.
int64_t contentRangeStart(const std::string& range, int64_t* total) {
  *total = -1;
  if (range.rfind("bytes ", 0) != 0) return -1;
  char* end = nullptr;
  errno = 0;
  long long first = std::strtoll(range.c_str() + 6, &end, 10);
  if (errno || end == range.c_str() + 6 || *end != '-' || first < 0) return -1;
  size_t slash = range.find('/');
  if (slash != std::string::npos && range.compare(slash + 1, std::string::npos, "*") != 0) {
    errno = 0;
    long long whole = std::strtoll(range.c_str() + slash + 1, &end, 10);
    if (!errno && whole >= 0) *total = whole;
  }
  return first;
}

// Headers a resume record may keep: secrets never reach a file.
bool isStoredHeader(const std::string& name) {
  // Range and If-Range are dropped because a resumed task's own request carries them for its old
  // offset; the next resume sets both afresh.
  for (const char* left : {"Authorization", "Cookie", "Proxy-Authorization", "Range", "If-Range"})
    if (NSStringEqualsCaseInsensitive(name, left)) return false;
  return true;
}

// Anything but a regular file counts as -1, which can never equal the byte count of a usable
// record.
int64_t fileSize(const std::string& path) {
  struct stat info;
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return -1;
  return info.st_size;
}

}  // namespace

std::string NSURLSessionDownloadTask::downloadDirectory() {
  std::string temporary = NSTemporaryDirectory();
  // Resume records are matched against this directory as plain text, so a trailing slash must not
  // yield a second spelling: "/tmp/" and "/tmp" both give "/tmp/downloads".
  if (!temporary.empty() && temporary.back() == '/') temporary.pop_back();
  return temporary + "/downloads";
}

// The written count starts at the resume offset, so progress covers the whole file and not just
// this load's share. The members initialize in declaration order, which copies the validator
// before it is moved from.
NSURLSessionDownloadTask::NSURLSessionDownloadTask(Ref<NSURLSession> session, NSURLRequest request,
                                                   uint64_t identifier, std::string partialPath,
                                                   int64_t resumeOffset, std::string validator)
    : NSURLSessionDataTask(std::move(session), std::move(request), identifier, nullptr),
      partialPath_(std::move(partialPath)),
      resumeOffset_(resumeOffset),
      requestedValidator_(validator),
      written_(resumeOffset),
      validator_(std::move(validator)),
      // A resumed load that breaks before any reply still holds what it held.
      resumable_(resumeOffset > 0) {}

NSURLSessionDownloadTask::~NSURLSessionDownloadTask() { closeFile(); }

void NSURLSessionDownloadTask::setHandlers(Handlers handlers) {
  std::lock_guard lock(handlersMutex_);
  handlers_ = std::move(handlers);
}

void NSURLSessionDownloadTask::setCheckpointHandler(std::function<void(const Data& resumeData)> handler) {
  std::lock_guard lock(handlersMutex_);
  checkpoint_ = std::move(handler);
}

// A resumed task locks its file only when its reply starts. Until then just an entry in `kept`
// protects the file, spelled exactly as downloadDirectory() builds it.
size_t NSURLSessionDownloadTask::removeOrphanedPartialFiles(const std::vector<std::string>& kept) {
  const std::string directory = downloadDirectory();
  size_t removed = 0;
  for (const std::string& name : NSFileManager::defaultManager()->contentsOfDirectoryAtPath(directory)) {
    if (name.rfind(kPartialPrefix, 0) != 0) continue;
    const std::string path = directory + "/" + name;
    if (std::find(kept.begin(), kept.end(), path) != kept.end()) continue;
    // O_NOFOLLOW makes a symbolic link fail to open, so it is skipped.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) continue;
    // A transfer holds the lock on its file while it writes, in whatever process.
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::unlink(path.c_str()) == 0) ++removed;
    ::close(fd);
  }
  return removed;
}

void NSURLSessionDownloadTask::cancelByProducingResumeData() {
  // Set before cancelling, because bodyDidEnd reads it on the delegate queue to tell this cancel
  // from a plain one, which deletes the file.
  wantsResumeData_ = true;
  cancel();
}

int64_t NSURLSessionDownloadTask::countOfBytesReceived() const { return written_.load(); }
int64_t NSURLSessionDownloadTask::countOfBytesExpectedToReceive() const { return expected_.load(); }

// Closing also gives up the lock. Resetting the descriptor lets the destructor call this again
// without closing a number that has since been reused.
void NSURLSessionDownloadTask::closeFile() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

void NSURLSessionDownloadTask::bodyDidStart(const Ref<NSURLResponse>& response) {
  auto http = std::dynamic_pointer_cast<NSHTTPURLResponse>(response);
  // Only 206 is treated apart. The body of an error status such as 404 is written and handed over
  // like any other, so the finished handler has to look at the response.
  int64_t status = http ? http->statusCode() : 200;
  int64_t total = -1;
  bool append = false;
  if (status == 206) {
    int64_t first = contentRangeStart(http->valueForHTTPHeaderField("Content-Range"), &total);
    // Only the rest of what we hold may be appended; any other range would splice a wrong file.
    if (resumeOffset_ <= 0 || first != resumeOffset_) {
      // EPROTO marks a range mismatch for bodyDidEnd, which reports it as a bad server response in
      // place of the cancellation caused here, and removes the file.
      writeError_ = EPROTO;
      resumable_ = false;
      cancel();
      return;
    }
    append = true;
  }
  // Appending relies on the file being exactly resumeOffset_ bytes long, which
  // downloadTaskWithResumeData checked. A 200 reply to a resumed request empties the file instead.
  int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (append ? O_APPEND : O_TRUNC);
  fd_ = ::open(partialPath_.c_str(), flags, 0600);
  if (fd_ < 0) {
    writeError_ = errno;
    resumable_ = false;
    cancel();
    return;
  }
  // Held until the file is closed: a cleaner in another process leaves the file alone.
  ::flock(fd_, LOCK_EX | LOCK_NB);
  written_ = append ? resumeOffset_ : 0;
  checkpointedBytes_ = written_;
  checkpointedAt_ = Clock::currentTime();
  // The length of a 206 reply covers only the rest. With 600 of 1000 bytes held it announces 400,
  // so the total must come from Content-Range.
  if (!append && response->expectedContentLength() >= 0) total = response->expectedContentLength();
  expected_ = total;
  validator_ = http ? http->valueForHTTPHeaderField("ETag") : "";
  if (validator_.empty() && http) validator_ = http->valueForHTTPHeaderField("Last-Modified");
  // Without an ETag or Last-Modified a later request could not ask whether the content is still
  // the same, so nothing is offered for resuming.
  resumable_ = (status == 200 || status == 206) && !validator_.empty();
}

void NSURLSessionDownloadTask::bodyDidReceive(const Data& data) {
  // Drops pieces that arrive after a failed open or write.
  if (fd_ < 0 || writeError_) return;
  if (!writeAll(fd_, data.bytes(), data.size())) {
    // EIO stands in when errno is zero, since a zero writeError_ means no failure.
    writeError_ = errno ? errno : EIO;
    cancel();
    return;
  }
  written_ += static_cast<int64_t>(data.size());
  std::function<void(int64_t, int64_t)> progress;
  std::function<void(const Data&)> checkpoint;
  {
    // The handlers are copied under the lock and called outside it, so one of them may replace the
    // handlers without deadlock.
    std::lock_guard lock(handlersMutex_);
    progress = handlers_.progress;
    checkpoint = checkpoint_;
  }
  if (progress) progress(written_.load(), expected_.load());
  if (checkpoint && resumable_) {
    const double now = Clock::currentTime();
    // Checked only as a piece arrives, so a stalled load makes no new records. A piece that brings
    // the bytes since the last record to 4194304 triggers one even if two seconds have not passed.
    if (written_ - checkpointedBytes_ >= kCheckpointBytes || now - checkpointedAt_ >= kCheckpointInterval) {
      checkpointedBytes_ = written_;
      checkpointedAt_ = now;
      checkpoint(resumeData());
    }
  }
}

Ref<NSError> NSURLSessionDownloadTask::bodyDidEnd(const Ref<NSError>& transportError) {
  // The file stays open (and locked) until it is handed over: a cleaner must not
  // take it between the last byte and the move.
  const bool opened = fd_ >= 0;
  Ref<NSError> error = transportError;
  std::string url = originalRequest().URL() ? originalRequest().URL()->absoluteString() : "";
  // A stored write error wins over the transport error, which by now is usually just the
  // cancellation it caused.
  if (writeError_ == EPROTO) {
    error = NSURLErrorMake(NSURLErrorBadServerResponse, "the reply does not continue the partial file", url);
  } else if (writeError_) {
    // The errno goes along beneath, so that a caller can name the storage's refusal.
    Ref<NSError> cannotWrite = NSURLErrorMake(NSURLErrorCannotWriteToFile, std::strerror(writeError_), url);
    error = NSError::create(cannotWrite->domain(), cannotWrite->code(), cannotWrite->userInfo(),
                            NSError::posix(writeError_, partialPath_));
  }
  auto remove = [this] { ::unlink(partialPath_.c_str()); };
  if (!error) {
    if (!opened && fileSize(partialPath_) < 0) {
      // An empty reply that never opened the file still hands over a file.
      writeWholeFile(partialPath_, "", 0, 0600);
    }
    std::function<void(const std::string&, const Ref<NSURLResponse>&)> finished;
    {
      std::lock_guard lock(handlersMutex_);
      finished = handlers_.finished;
    }
    // The handler runs while the descriptor is still open, so it must move or copy the file before
    // the lock goes with closeFile().
    if (finished)
      finished(partialPath_, response());
    else
      remove();
    closeFile();
    return nullptr;
  }
  closeFile();
  bool cancelled = error->domain() == NSURLErrorDomain && error->code() == NSURLErrorCancelled;
  // A connection lost after 300 bytes of a resumable reply keeps the file and records 300; a plain
  // cancel at the same point deletes it. A resumed load that fails before any reply passes on its
  // old offset and validator.
  if (resumable_ && written_ > 0 && !writeError_ && (!cancelled || wantsResumeData_)) {
    Value info = error->userInfo().isDictionary() ? error->userInfo() : Value(Value::Dictionary{});
    info.set(NSURLSessionDownloadTaskResumeData, Value(resumeData()));
    return NSError::create(error->domain(), error->code(), std::move(info), error->underlyingError());
  }
  remove();
  return error;
}

void NSURLSessionDownloadTask::taskDidComplete(const Ref<NSURLResponse>& response, const Ref<NSError>& error) {
  Handlers handlers;
  {
    std::lock_guard lock(handlersMutex_);
    // Moved out and reset, so completion runs at most once and whatever the handlers captured is
    // released when this returns.
    handlers = std::move(handlers_);
    handlers_ = {};
  }
  if (handlers.completion) handlers.completion(response, error);
}

// Call on the delegate queue: validator_ has no lock, and the byte count must match what the file
// holds.
Data NSURLSessionDownloadTask::resumeData() const {
  Value headers = Value::Dictionary{};
  for (const auto& [name, value] : originalRequest().allHTTPHeaderFields())
    if (isStoredHeader(name)) headers.set(name, value);
  Value record = Value::dictionary({{"url", originalRequest().URL()->absoluteString()},
                                    {"validator", validator_},
                                    {"bytes", written_.load()},
                                    {"path", partialPath_},
                                    {"headers", headers}});
  return Data(NSJSONSerialization::dataWithJSONObject(record).value_or(""));
}

std::optional<NSURLSessionDownloadTask::ResumeRecord> NSURLSessionDownloadTask::resumeRecordWithData(
    const Data& resumeData) {
  auto parsed = NSJSONSerialization::JSONObjectWithData(resumeData);
  if (!parsed || !parsed->isDictionary()) return std::nullopt;
  const Value& record = *parsed;
  if (!record["url"].isString() || !record["validator"].isString() || !record["path"].isString() ||
      !(record["bytes"].isInt() || record["bytes"].isUInt()))
    return std::nullopt;
  ResumeRecord result{record["url"].string(), record["validator"].string(), record["bytes"].asInt64(),
                      record["path"].string()};
  std::string directory = downloadDirectory() + "/";
  // The path will be truncated, appended to or unlinked, so it must name a file directly in the
  // download directory. "/tmp/downloads/download-A.part" passes there;
  // "/tmp/downloads/download-A/../x" does not.
  if (result.bytes < 0 || result.path.rfind(directory + kPartialPrefix, 0) != 0 ||
      result.path.find('/', directory.size()) != std::string::npos || result.path.find("..") != std::string::npos)
    return std::nullopt;
  return result;
}

void NSURLSessionDownloadTask::discardResumeData(const Data& resumeData) {
  // Unlinks only a path that passed the record checks; a file already gone is ignored.
  if (auto record = resumeRecordWithData(resumeData)) ::unlink(record->path.c_str());
}

// --- the session's factories ----------------------------------------------------

namespace {

std::string newPartialPath() {
  std::string directory = NSURLSessionDownloadTask::downloadDirectory();
  // The directory must exist beforehand, as opening the file creates only the file itself, and not
  // before the reply starts.
  NSFileManager::defaultManager()->createDirectoryAtPath(directory, true);
  return directory + "/" + kPartialPrefix + NSUUID::UUID().UUIDString() + ".part";
}

}  // namespace

Ref<NSURLSessionDownloadTask> NSURLSession::downloadTaskWithRequest(const NSURLRequest& request) {
  auto task = std::make_shared<NSURLSessionDownloadTask>(selfAs<NSURLSession>(), request, nextTaskIdentifier(),
                                                         newPartialPath(), 0, std::string());
  // The result can be ignored: a session being invalidated still returns the task, already
  // completed as cancelled.
  adoptTask(task);
  return task;
}

Ref<NSURLSessionDownloadTask> NSURLSession::downloadTaskWithResumeData(const Data& resumeData) {
  auto record = NSURLSessionDownloadTask::resumeRecordWithData(resumeData);
  NSURLRequest request;
  if (record) {
    request = NSURLRequest(NSURL::URLWithString(record->url));
    // ResumeRecord leaves the headers out, so the data is parsed again; this cannot fail once a
    // record was read from it. The header filter is applied again because the stored record may
    // have been altered.
    auto parsed = NSJSONSerialization::JSONObjectWithData(resumeData);
    if (const auto* headers = (*parsed)["headers"].dictionaryIf())
      for (const auto& [name, value] : *headers)
        if (value.isString() && isStoredHeader(name)) request.setValueForHTTPHeaderField(value.string(), name);
  }
  int64_t offset = 0;
  std::string validator;
  std::string path;
  // A file longer than its record was written on after the record was taken
  // (the process was killed between two records): what the record counts is sound.
  if (record && record->bytes > 0 && fileSize(record->path) > record->bytes)
    ::truncate(record->path.c_str(), record->bytes);
  // With 1000 bytes recorded, a file of 1200 has just been cut to 1000 and resumes with
  // "bytes=1000-"; a file of 900 does not match and is given up.
  if (record && record->bytes > 0 && !record->validator.empty() && fileSize(record->path) == record->bytes) {
    offset = record->bytes;
    validator = record->validator;
    path = record->path;
    request.setValueForHTTPHeaderField("bytes=" + std::to_string(offset) + "-", "Range");
    request.setValueForHTTPHeaderField(validator, "If-Range");
  } else {
    // What is held no longer matches the record: the load starts over in a file of its own.
    if (record) ::unlink(record->path.c_str());
    path = newPartialPath();
  }
  auto task = std::make_shared<NSURLSessionDownloadTask>(selfAs<NSURLSession>(), request, nextTaskIdentifier(),
                                                         path, offset, validator);
  adoptTask(task);
  return task;
}
