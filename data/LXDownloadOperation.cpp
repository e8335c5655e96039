/*
 * Runs one works' download from start to end on a queue thread. main() fetches the manifest, saves
 * it as pending, works out which parts are missing, optionally probes their sizes, asks the
 * delegate for consent, transfers the parts, installs them and then swaps the pending manifest in.
 * Network callbacks arrive on other threads and meet main() through a Waiter, while mutex_ guards
 * the shared part list, records and probes. A failure sets failed_ and then cancels, so later
 * steps need to test only one of the two flags. finalize() ends each run and reports the outcome.
 */
#include "data/LXDownloadOperation.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <limits>
#include <optional>
#include <set>

#include "app/LXAPISession.h"
#include "app/LXFileManager.h"
#include "foundation/HVKLogger.h"
#include "foundation/ZKStringUtilities.h"
#include "foundation/ZKZipFileArchive.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/dispatch/MainThread.h"
#include "platform/dispatch/ThreadPool.h"
#include "platform/foundation/FileIO.h"
#include "platform/foundation/NSPathUtilities.h"
#include "platform/foundation/NSUUID.h"
#include "platform/net/HTTPSessionManager.h"
#include "platform/net/NSJSONSerialization.h"
#include "platform/net/NSURLSessionDownloadTask.h"

namespace {

// Composite entries skipped beyond this many are counted, not named one by one.
constexpr size_t kNamedSkippedEntries = 10;

// Tests before adding, because an unsigned sum would wrap: with a at the maximum and b = 1, the
// limit max - 1 is below a and the result stays at the maximum instead of becoming 0. The sizes
// summed come partly from server headers, so large values are possible.
uint64_t saturatingAdd(uint64_t a, uint64_t b) {
  return a > std::numeric_limits<uint64_t>::max() - b ? std::numeric_limits<uint64_t>::max() : a + b;
}

// NSProgress counts in signed 64 bits. A size of 2^63 would turn negative in a plain cast, so it
// is clamped to 2^63 - 1.
int64_t unitCount(uint64_t bytes) {
  return bytes > uint64_t(std::numeric_limits<int64_t>::max()) ? std::numeric_limits<int64_t>::max()
                                                                : static_cast<int64_t>(bytes);
}

// True for a directory as well as a file, since access() asks only whether the path resolves.
bool fileExists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

// An unreadable file gives nullopt rather than empty text. Compared with a version string, nullopt
// is never equal, so a missing version file cannot pass for a part whose manifest entry has no
// etag.
std::optional<std::string> readText(const std::string& path) {
  std::vector<uint8_t> bytes;
  if (!readWholeFile(path, bytes)) return std::nullopt;
  return std::string(bytes.begin(), bytes.end());
}

// Ignores the result of unlink, as the callers remove files that may not be there.
void removeQuietly(const std::string& path) {
  if (!path.empty()) ::unlink(path.c_str());
}

// Temporary file, flush, rename over the target: a reader finds the old text or the new, never a torn one.
Ref<NSError> writeTextAtomically(const std::string& path, const std::string& text, bool flush = true) {
  if (writeFileAtomically(path, text.data(), text.size(), 0644, flush)) return nullptr;
  // A failed write that left errno at 0 is reported as EIO, so the error has a real code.
  return NSError::posix(errno ? errno : EIO, path);
}

// rename() replaces an existing file in one step but works only within one file system; across two
// it fails with EXDEV. Temporary and staging paths must therefore share a volume with their
// destinations. The error names the source path.
Ref<NSError> renameOver(const std::string& source, const std::string& destination) {
  if (::rename(source.c_str(), destination.c_str()) == 0) return nullptr;
  return NSError::posix(errno, source);
}

// The format must hold exactly one %s, which takes the argument.
void log(unsigned level, const char* format, const std::string& argument) {
  HVKLogger::sharedLogger()->logWithLevel(level, format, argument.c_str());
}

// Derives the two side files from the part's path: "x/7" gives "x/7.ver" for the version and
// "x/7.dat" for the resume data. The path is moved last because the lines before still read it.
void setTemporaryPaths(LXDownloadInfo& info, std::string tmpPath) {
  info.tmpVersionPath = tmpPath + ".ver";
  info.tmpResumeDataPath = tmpPath + ".dat";
  info.tmpPath = std::move(tmpPath);
}

std::string describe(const Ref<NSError>& error) { return error ? error->description() : std::string("(null)"); }

// What the reader opens a chapter package by: a zip archive with a "content" file.
bool isReadablePackage(const std::string& path) {
  Ref<ZKZipFileArchive> archive = ZKZipFileArchive::archiveWithContentsOfFile(path);
  if (!archive) return false;
  // Opening the archive is not enough: an archive without the entry, or with a directory of that
  // name, is refused.
  auto content = archive->dictionaryOfEntries().find("content");
  return content != archive->dictionaryOfEntries().end() && !content->second->isDirectory();
}

}  // namespace

// A count of things under way that main() waits for; a cancel may cut the wait short.
class LXDownloadOperation::Waiter {
 public:
  // Must be called before the work that will leave() is started, or the count could reach zero too
  // early.
  void enter() {
    std::lock_guard lock(mutex_);
    ++pending_;
  }
  // Wakes the waiters when the last piece of work ends. Work that ends before main() reaches
  // wait() is not lost, because wait() checks the count first.
  void leave() {
    std::lock_guard lock(mutex_);
    if (--pending_ > 0) return;
    waiters_.wakeAll();
    done_.notify_all();
  }
  // The flag stays set, so a wait that begins after the interrupt also returns at once if it may
  // end on one.
  void interrupt() {
    std::lock_guard lock(mutex_);
    interrupted_ = true;
    waiters_.wakeAll();
    done_.notify_all();
  }
  // Returns at once when nothing was entered, for example when all missing parts were already
  // downloaded by an earlier run. With endsOnInterrupt false an interrupt wakes the thread, but
  // the condition sends it back to sleep until the count is zero.
  void wait(bool endsOnInterrupt) {
    std::unique_lock lock(mutex_);
    waiters_.wait(done_, lock, [&] { return pending_ <= 0 || (endsOnInterrupt && interrupted_); });
  }

 private:
  std::mutex mutex_;
  // While the operation rests on what others do (transfers, main), the pool
  // neither starves for it nor counts it as work of its own.
  ThreadPool::Waiters waiters_;
  std::condition_variable done_;
  int pending_ = 0;
  bool interrupted_ = false;
};

// One size probe of a part, across its retries.
struct LXDownloadOperation::Probe {
  // Position in downloadInfos_; it stays valid because main() fills that vector once, before the
  // probes start, and does not resize it afterwards.
  size_t index = 0;
  // Tries left after the current one: a value of 2 allows three requests in all.
  int retries = 0;
  // Whoever turns this to true calls leave() on the waiter. A reply, a cancel and a timer can race
  // for it, and a second leave() would release main() while other probes still run.
  std::atomic<bool> ended{false};
  Ref<Waiter> waiter;
};

// The total of -1 makes the progress indeterminate until the part sizes are known or the works
// proves up to date. The cancellation handler is not set here, since it needs a weak reference to
// an object already owned by a shared pointer.
LXDownloadOperation::LXDownloadOperation(uint64_t worksID, Weak<LXDownloadOperationManager> manager)
    : worksID_(worksID),
      manager_(std::move(manager)),
      progress_(NSProgress::discreteProgressWithTotalUnitCount(-1)),
      operationUUID_(NSUUID::UUID().UUIDString()) {
  progress_->setUserInfoObject(Value(worksID), LXDownloadProgressWorksIDUserInfoKey);
}

// Creates the operation and wires its progress to it. The handler holds the operation weakly,
// because the operation owns the progress and the progress owns the handler; a strong reference
// would keep all three alive for ever.
Ref<LXDownloadOperation> LXDownloadOperation::initWithWorksID(uint64_t worksID,
                                                              Weak<LXDownloadOperationManager> manager) {
  auto operation = std::make_shared<LXDownloadOperation>(worksID, std::move(manager));
  // A screen that cancels the progress cancels the download.
  Weak<LXDownloadOperation> weak = operation;
  operation->progress_->setCancellationHandler([weak] {
    if (auto strong = weak.lock()) strong->cancel();
  });
  return operation;
}

LXDownloadOperation::~LXDownloadOperation() = default;

// The delegate is held weakly and returned as a strong reference, so it stays alive for as long as
// the caller uses it. Null once the delegate is gone.
Ref<LXDownloadOperationDelegate> LXDownloadOperation::delegate() const {
  std::lock_guard lock(mutex_);
  return delegate_.lock();
}

void LXDownloadOperation::setDelegate(Weak<LXDownloadOperationDelegate> delegate) {
  std::lock_guard lock(mutex_);
  delegate_ = std::move(delegate);
}

// Returns a copy, so callers can walk the parts without the lock while callbacks change them.
// Later changes do not show in it; a caller that needs a fresh status has to ask again.
std::vector<LXDownloadInfo> LXDownloadOperation::downloadInfos() const {
  std::lock_guard lock(mutex_);
  return downloadInfos_;
}

std::vector<Ref<_LXDownloadOperationDataTaskRecord>> LXDownloadOperation::taskRecords() const {
  std::lock_guard lock(mutex_);
  return records_;
}

// --- cancelling ---------------------------------------------------------------

void LXDownloadOperation::cancel() {
  // The tasks, probes and waiter are collected under the lock and acted on after it is released.
  // The tasks' completion handlers and endings take mutex_ themselves, so cancelling them with the
  // lock held could deadlock.
  std::vector<Ref<NSURLSessionTask>> sizeTasks;
  std::vector<Ref<NSURLSessionTask>> downloadTasks;
  std::vector<Ref<Probe>> probes;
  Ref<Waiter> waiter;
  {
    std::lock_guard lock(mutex_);
    for (const auto& info : downloadInfos_) {
      if (auto task = info.sizeTask.lock()) sizeTasks.push_back(task);
      if (auto task = info.downloadTask.lock()) downloadTasks.push_back(task);
    }
    probes = probes_;
    waiter = currentWaiter_;
  }
  for (const auto& task : sizeTasks) task->cancel();
  // A download task is cancelled so that it hands back resume data. That data arrives in the
  // completion error, where shouldResumeDownloadLater() stores it for the next run.
  for (const auto& task : downloadTasks) {
    if (auto download = std::dynamic_pointer_cast<NSURLSessionDownloadTask>(task))
      download->cancelByProducingResumeData();
    else
      task->cancel();
  }
  NSOperation::cancel();
  // Only now may main() wake: it must find the operation cancelled. Probes
  // waiting for their next try end here rather than when their timer fires.
  for (const auto& probe : probes) endProbe(probe);
  if (waiter) waiter->interrupt();
}

// Marks the run as failed and cancels whatever still runs. On an operation already cancelled it
// only sets the flag, which is enough to make finalize() report a failure.
void LXDownloadOperation::fail() {
  // Set first, so that whoever wakes from the cancel sees the failure.
  failed_ = true;
  if (!isCancelled()) cancel();
}

// Keeps the storage fault of the cause, if it has one. An error without a storage fault exchanges
// none for none, so a later storage error can still be recorded; once a fault is set, the exchange
// fails and it stays. A null cause records nothing.
void LXDownloadOperation::fail(const Ref<NSError>& cause) {
  // The first refusal is the cause: what fails after it fails for it.
  StorageFault none = StorageFault::none;
  if (cause) storageFault_.compare_exchange_strong(none, cause->storageFault());
  fail();
}

// Publishes the waiter while main() blocks on it, so that cancel() can find and interrupt it. With
// endsOnCancel an operation already cancelled does not block at all; without it the wait lasts
// until the counted work has ended.
void LXDownloadOperation::wait(const Ref<Waiter>& waiter, bool endsOnCancel) {
  {
    std::lock_guard lock(mutex_);
    currentWaiter_ = waiter;
  }
  if (!(endsOnCancel && isCancelled())) waiter->wait(endsOnCancel);
  std::lock_guard lock(mutex_);
  currentWaiter_ = nullptr;
}

// Runs the work in place on the main thread, where a sync to the main queue would deadlock.
// Blocking until it is done matters: the closures passed in capture locals of the caller by
// reference.
void LXDownloadOperation::performOnMainAndWait(const std::function<void()>& work) {
  if (isMainThread())
    work();
  else
    DispatchQueue::main()->sync(work);
}

// --- the run ------------------------------------------------------------------

void LXDownloadOperation::main() {
  // No reply after a cancel is not a failure, so fail() is called only while the operation is not
  // cancelled.
  std::optional<Value> reply = requestManifest();
  if (!reply && !isCancelled()) {
    HVKLogger::sharedLogger()->logWithLevel(7, "Cannot retreive the manifest");
    fail();
  }
  if (reply && !isCancelled()) {
    CleanedManifest cleaned = cleanManifest(*reply);
    if (cleaned.damaged) {
      HVKLogger::sharedLogger()->logWithLevel(3, "The manifest of works %llu names a package without a number",
                                              static_cast<unsigned long long>(worksID_));
      // A damaged manifest ends the run before anything is written, so the installed works and its
      // manifest stay as they are.
      fail();
    } else if (savePendingManifest(cleaned.manifest) && !isCancelled()) {
      // Only the part lists are moved out of the cleaned manifest; its manifest value is still
      // needed for the delegate and for installing a composite.
      auto infos = prepareDownloads(std::move(cleaned.chapterInfos), std::move(cleaned.compositeInfo));
      {
        std::lock_guard lock(mutex_);
        downloadInfos_ = std::move(infos);
        // Kept at the same length as downloadInfos_, since startDownload() stores a part's
        // progress under the part's index.
        partProgresses_.assign(downloadInfos_.size(), nullptr);
      }
      if (!isCancelled()) {
        // The manager hears of the manifest before any question or transfer, and main() goes on
        // only when the delegate has returned.
        if (auto delegate = this->delegate())
          performOnMainAndWait([&] { delegate->downloadOperationDidRetrieveManifest(*this, cleaned.manifest); });
        // Parts merely downloaded but not installed make this false, so they still go through
        // finishDownloads(). With no parts it stays true, and the new manifest is activated
        // without a transfer.
        bool upToDate = true;
        for (const auto& info : downloadInfos()) upToDate = upToDate && info.status == LXDownloadInfoStatusInstalled;
        if (upToDate) {
          // The total was still -1; 1 of 1 shows a finished progress though nothing was
          // transferred.
          progress_->setTotalUnitCount(1);
          progress_->setCompletedUnitCount(1);
          activatePendingManifest();
        } else {
          auto manager = manager_.lock();
          if (manager && manager->allowsCDN()) waitForCDN();
          confirmBeforeDownloading();
          if (!isCancelled()) {
            startDownloads();
            // The manifest is activated last, after the parts are in place. A run that stops
            // earlier leaves the old manifest in force.
            if (!isFailed() && finishDownloads(cleaned.manifest)) activatePendingManifest();
          }
        }
      }
    }
  }
  finalize();
}

// Posts the request from the main queue and blocks until it is answered. The result is empty when
// there is no session, the request fails, the reply is no dictionary or a cancel ends the wait
// first.
std::optional<Value> LXDownloadOperation::requestManifest() {
  auto manager = manager_.lock();
  auto session = manager ? manager->APISession() : nullptr;
  if (!session) return std::nullopt;
  // Shared between this thread and the callbacks, because a cancel can end the wait early and a
  // late reply must still find valid memory to write to.
  struct Answer {
    std::mutex mutex;
    std::optional<Value> reply;
  };
  auto answer = std::make_shared<Answer>();
  auto waiter = std::make_shared<Waiter>();
  waiter->enter();
  std::string path = "works/" + std::to_string(worksID_) + "/manifest";
  Value parameters = Value::dictionary({{"format", "json"}, {"version", 3}});
  DispatchQueue::main()->async([session, path, parameters, answer, waiter] {
    auto task = session->POST(
        path, parameters,
        [answer, waiter](const Ref<LXAPITask>&, const Ref<NSHTTPURLResponse>&, const Value& reply) {
          {
            std::lock_guard lock(answer->mutex);
            // A reply of another kind is dropped, but the waiter is released all the same; main()
            // then treats it as a missing manifest.
            if (reply.isDictionary()) answer->reply = reply;
          }
          waiter->leave();
        },
        [waiter](const Ref<LXAPITask>&, const Ref<NSError>&, const Ref<NSHTTPURLResponse>&, const Value&) {
          waiter->leave();
        });
    (void)task;
  });
  wait(waiter, true);
  std::lock_guard lock(answer->mutex);
  return answer->reply;
}

// Splits the reply into a manifest fit to be stored and the parts to fetch. The composite and the
// package urls are taken out of the manifest once they are copied into the parts, so neither the
// saved file nor the delegate gets them.
LXDownloadOperation::CleanedManifest LXDownloadOperation::cleanManifest(const Value& reply) const {
  CleanedManifest result;
  result.manifest = reply;
  auto manager = manager_.lock();
  auto fileManager = manager ? manager->fileManager() : nullptr;
  auto router = fileManager ? fileManager->router() : nullptr;
  auto path = [](const std::optional<std::string>& value) { return value.value_or(std::string()); };
  if (!result.manifest.isDictionary()) return result;
  auto& fields = result.manifest.dictionaryItems();

  auto composite = fields.find("composite");
  if (composite != fields.end()) {
    const Value& url = composite->second["url"];
    if (url.isString() && !url.string().empty()) {
      LXDownloadInfo info;
      info.composite = true;
      info.url = url.string();
      if (const std::string* etag = composite->second["etag"].stringIf()) info.version = *etag;
      // A composite gets temporary paths but no destPath, which is why statusWithDownloadInfo()
      // never reports it as installed.
      setTemporaryPaths(info, router ? path(router->contentDownloadPathForWorksID(worksID_)) : std::string());
      result.compositeInfo = std::move(info);
      // Erased last, since url is a reference into this entry.
      fields.erase(composite);
    }
  }

  auto packages = fields.find("packages");
  if (packages == fields.end() || !packages->second.isArray()) return result;
  std::set<uint64_t> seen;
  for (Value& package : packages->second.arrayItems()) {
    const Value& id = package["id"];
    // Accepts any unsigned number and signed ones from 0 up. An id of -1 or a text such as "7"
    // marks the whole manifest as damaged, because the id names the package's files.
    if (!(id.isUInt() || (id.isInt() && id.asInt64() >= 0))) {
      result.damaged = true;
      return result;
    }
    const Value& url = package["url"];
    // A package without a url is not fetched, but it stays in the manifest.
    if (!url.isString() || url.string().empty()) continue;
    LXDownloadInfo info;
    info.url = url.string();
    if (const std::string* etag = package["etag"].stringIf()) info.version = *etag;
    info.chapterID = package["id"].asUInt64();
    package.dictionaryItems().erase("url");
    // A second entry of one id would fetch into the same files at the same time.
    if (!seen.insert(info.chapterID).second) continue;
    if (router) {
      info.destPath = path(router->contentPathForWorksID(worksID_, info.chapterID));
      info.destVersionPath = path(router->contentVersionPathForWorksID(worksID_, info.chapterID));
      setTemporaryPaths(info, path(router->contentDownloadPathForWorksID(worksID_, info.chapterID)));
    }
    result.chapterInfos.push_back(std::move(info));
  }
  return result;
}

// Writes the manifest beside the installed one, which remains in force until
// activatePendingManifest() renames this one over it. On an error it fails the run and returns
// false, so main() goes no further.
bool LXDownloadOperation::savePendingManifest(const Value& manifest) {
  auto manager = manager_.lock();
  auto fileManager = manager ? manager->fileManager() : nullptr;
  auto path = fileManager ? fileManager->router()->pendingManifestPathForWorksID(worksID_) : std::nullopt;
  Ref<NSError> error;
  if (!path) {
    error = NSError::withDescription("LXDownloadOperation", 0, "no signed-in user");
  } else {
    // A directory the storage will not make is the cause, not the write that follows.
    const std::string directory = stringByDeletingLastPathComponent(*path);
    if (!fileManager->fileExistsAtPath(directory)) fileManager->createDirectoryAtPath(directory, true, Value(), &error);
    if (!error) error = writeTextAtomically(*path, NSJSONSerialization::dataWithJSONObject(manifest).value_or("{}"));
  }
  if (!error) return true;
  log(7, "Failed to save pending manifest: %s", describe(error));
  fail(error);
  return false;
}

bool LXDownloadOperation::activatePendingManifest() { return moveManifest(true); }

bool LXDownloadOperation::deactivatePendingManifest() { return moveManifest(false); }

// Serves both directions: true puts the pending manifest in the installed place, false moves the
// installed one back to pending. A failed move also fails the run.
bool LXDownloadOperation::moveManifest(bool activate) {
  auto manager = manager_.lock();
  auto fileManager = manager ? manager->fileManager() : nullptr;
  const auto& router = fileManager ? fileManager->router() : nullptr;
  auto pending = router ? router->pendingManifestPathForWorksID(worksID_) : std::nullopt;
  auto installed = router ? router->manifestPathForWorksID(worksID_) : std::nullopt;
  // One rename over the other manifest: there is never a moment without one,
  // and a failed move leaves both as they were.
  Ref<NSError> error = !pending || !installed ? NSError::withDescription("LXDownloadOperation", 0, "no signed-in user")
                       : activate             ? renameOver(*pending, *installed)
                                              : renameOver(*installed, *pending);
  if (!error) return true;
  log(7, activate ? "Failed to activate pending manifest: %s" : "Failed to deactivate pending manifest: %s",
      describe(error));
  fail(error);
  return false;
}

// Decides what is left to do for a part, best case first. Having the file is not enough; the
// version beside it must equal the manifest's etag. If the installed file is version "a" and the
// manifest says "b", the part is required, unless a finished download of "b" waits at tmpPath.
uint64_t LXDownloadOperation::statusWithDownloadInfo(const LXDownloadInfo& info) const {
  if (info.destPath && fileExists(*info.destPath) && info.destVersionPath &&
      readText(*info.destVersionPath) == info.version)
    return LXDownloadInfoStatusInstalled;
  // The version file alone proves nothing, because a running transfer writes it with each
  // checkpoint. A file at tmpPath shows that the transfer ended, since it is moved there only
  // then.
  if (fileExists(info.tmpPath) && readText(info.tmpVersionPath) == info.version) return LXDownloadInfoStatusDownloaded;
  return LXDownloadInfoStatusRequired;
}

// Gives the stored resume data if it belongs to the wanted version; otherwise it clears the part's
// temporary files and the download begins anew. It is meant for parts found to be required, as it
// would delete a finished download of another version.
std::optional<Data> LXDownloadOperation::resumeDataWithDownload(const LXDownloadInfo& info) const {
  std::vector<uint8_t> bytes;
  bool current = readText(info.tmpVersionPath) == info.version;
  if (current && readWholeFile(info.tmpResumeDataPath, bytes)) return Data(std::move(bytes));
  // Resume data of another version: its partial file goes with it.
  if (readWholeFile(info.tmpResumeDataPath, bytes)) NSURLSessionDownloadTask::discardResumeData(Data(std::move(bytes)));
  // An old package must not stay here. The first checkpoint of the new transfer writes the new
  // version beside it, and after a kill the next run would take the old file for a finished
  // download of the new version.
  removeQuietly(info.tmpPath);
  removeQuietly(info.tmpResumeDataPath);
  removeQuietly(info.tmpVersionPath);
  return std::nullopt;
}

// Sets each part's status and chooses between single packages and the composite. If one of 40
// chapters is installed or already downloaded, the other 39 are fetched singly; if none is, the
// composite alone replaces the whole list.
std::vector<LXDownloadInfo> LXDownloadOperation::prepareDownloads(std::vector<LXDownloadInfo> chapters,
                                                                  std::optional<LXDownloadInfo> composite) {
  // The empty list would look up to date to main(), which therefore checks for a cancel again
  // before it counts the parts.
  if (isCancelled()) return {};
  bool anyPresent = false;
  for (auto& info : chapters) {
    info.status = statusWithDownloadInfo(info);
    if (info.status == LXDownloadInfoStatusInstalled) {
      auto manager = manager_.lock();
      int64_t size = manager && manager->fileManager() ? manager->fileManager()->fileSizeWithPath(*info.destPath) : 0;
      // An installed part counts as fully received. A known size also spares it the size probe.
      info.countOfTotalBytes = info.countOfReceivedBytes = static_cast<uint64_t>(size);
      removeQuietly(info.tmpPath);
      removeQuietly(info.tmpResumeDataPath);
      removeQuietly(info.tmpVersionPath);
      anyPresent = true;
    } else if (info.status == LXDownloadInfoStatusDownloaded) {
      anyPresent = true;
    } else {
      info.resumeData = resumeDataWithDownload(info);
    }
  }
  // Without a composite the chapters are returned whatever their status.
  if (!composite || anyPresent) return chapters;
  composite->status = statusWithDownloadInfo(*composite);
  if (composite->status == LXDownloadInfoStatusRequired) composite->resumeData = resumeDataWithDownload(*composite);
  return {std::move(*composite)};
}

// --- size probes ----------------------------------------------------------------

void LXDownloadOperation::waitForCDN() {
  // Asks for the size of each part whose size is still 0 and blocks until all probes have ended or
  // a cancel cuts the wait short.
  if (isCancelled()) return;
  auto waiter = std::make_shared<Waiter>();
  std::vector<Ref<Probe>> started;
  {
    std::lock_guard lock(mutex_);
    for (size_t i = 0; i < downloadInfos_.size(); ++i) {
      if (downloadInfos_[i].countOfTotalBytes != 0) continue;
      auto probe = std::make_shared<Probe>();
      probe->index = i;
      probe->retries = kSizeProbeRetries;
      probe->waiter = waiter;
      // Entered and listed under the lock before any request starts, so a quick reply cannot bring
      // the count to zero while others are yet to be sent, and cancel() finds the probes.
      waiter->enter();
      probes_.push_back(probe);
      started.push_back(probe);
    }
  }
  // Sent after the lock is released, since probeSize() takes it to read the url.
  for (const auto& probe : started) probeSize(probe);
  wait(waiter, true);
  std::lock_guard lock(mutex_);
  probes_.clear();
}

// Safe to call repeatedly: the exchange lets the first caller through and the rest do nothing.
void LXDownloadOperation::endProbe(const Ref<Probe>& probe) {
  if (!probe->ended.exchange(true)) probe->waiter->leave();
}

// Sends one HEAD request and is called again by the retry timer. Each way out either ends the
// probe or leaves a retry scheduled; a path that did neither would leave main() waiting until a
// cancel.
void LXDownloadOperation::probeSize(const Ref<Probe>& probe) {
  if (isCancelled() || probe->ended) return endProbe(probe);
  auto manager = manager_.lock();
  auto session = manager ? manager->downloadSession() : nullptr;
  if (!session) {
    fail();
    return endProbe(probe);
  }
  std::string url;
  {
    std::lock_guard lock(mutex_);
    url = downloadInfos_[probe->index].url;
  }
  // The callbacks hold the operation strongly, so it lives at least as long as the request that
  // writes into it.
  auto self = selfAs<LXDownloadOperation>();
  auto task = session->HEAD(
      url, Value(),
      [self, probe](const Ref<NSURLSessionDataTask>& task, const Value&) {
        self->addRecord(task->originalRequest(), task->response(), nullptr);
        auto http = std::dynamic_pointer_cast<NSHTTPURLResponse>(task->response());
        uint64_t length = 0;
        // A missing or unreadable Content-Length means an unknown size and is stored as 0. That is
        // no failure: the part is still downloaded, only without weight in the progress.
        if (!http || !zk_scanUnsignedIntegerValue(http->valueForHTTPHeaderField("Content-Length"), &length)) length = 0;
        {
          std::lock_guard lock(self->mutex_);
          self->downloadInfos_[probe->index].countOfTotalBytes = length;
          self->downloadInfos_[probe->index].sizeTask.reset();
        }
        self->endProbe(probe);
      },
      [self, probe, url](const Ref<NSURLSessionDataTask>& task, const Ref<NSError>& error, const Value&) {
        NSURLRequest request = task ? task->originalRequest() : NSURLRequest(NSURL::URLWithString(url));
        bool retry = !self->isCancelled() && probe->retries > 0;
        if (retry) {
          --probe->retries;
          // The timer does not keep the operation alive. If the operation is gone when it fires,
          // endProbe() can no longer be called on it, so the handler ends the probe by itself.
          Weak<LXDownloadOperation> weak = self;
          DispatchQueue::main()->after(kSizeProbeRetryInterval, [weak, probe] {
            if (auto operation = weak.lock())
              operation->probeSize(probe);
            else if (!probe->ended.exchange(true))
              probe->waiter->leave();
          });
        }
        // Recorded once the retry is on the clock: whoever reads the record may move the clock past it.
        self->addRecord(request, task ? task->response() : nullptr, error);
        // The probe stays open while a retry is due; ending it here would let main() go on without
        // the size.
        if (retry) return;
        if (!self->isCancelled()) {
          HVKLogger::sharedLogger()->logWithLevel(7, "Cannot retreive the download info");
          self->fail();
        }
        self->endProbe(probe);
      });
  std::lock_guard lock(mutex_);
  // Remembered so that cancel() can reach the request.
  downloadInfos_[probe->index].sizeTask = task;
}

// --- consent ------------------------------------------------------------------------

void LXDownloadOperation::confirmBeforeDownloading() {
  // Asks the delegate whether a download of this size may go ahead and blocks until it answers.
  // Without a delegate there is nobody to ask and the download proceeds.
  if (isCancelled()) return;
  auto delegate = this->delegate();
  if (!delegate) return;
  uint64_t size = 0;
  for (const auto& info : downloadInfos()) size = saturatingAdd(size, info.countOfTotalBytes);
  struct Answer {
    // Tells an answer from a wait that a cancel ended. The default of allowed is never taken for
    // consent, because it is read only when this is set.
    std::atomic<bool> given{false};
    std::atomic<bool> allowed{true};
  };
  auto answer = std::make_shared<Answer>();
  auto waiter = std::make_shared<Waiter>();
  waiter->enter();
  auto self = selfAs<LXDownloadOperation>();
  DispatchQueue::main()->async([self, delegate, size, answer, waiter] {
    delegate->downloadOperationShouldDownloadDataWithSize(*self, size, [answer, waiter](bool allowed) {
      // Only the first answer counts; a handler called twice must not release the waiter twice.
      if (answer->given.exchange(true)) return;
      answer->allowed = allowed;
      waiter->leave();
    });
  });
  // A cancel ends the wait too: a question nobody answers must not hold the queue's thread for ever.
  wait(waiter, true);
  if (answer->given && !answer->allowed) {
    log(7, "%s - cancelled by delegate", "LXDownloadOperation#" + std::to_string(worksID_));
    // A refusal cancels without failing, so finalize() calls neither didFail nor didFinish.
    cancel();
  }
}

// --- transfers ----------------------------------------------------------------------

void LXDownloadOperation::startDownloads() {
  // Starts the required parts together and blocks until all of them have ended. Parts downloaded
  // by an earlier run are not fetched again but still count in the total.
  if (isCancelled()) return;
  auto infos = downloadInfos();
  uint64_t total = 0;
  for (const auto& info : infos) total = saturatingAdd(total, info.countOfTotalBytes);
  progress_->setTotalUnitCount(unitCount(total));
  auto waiter = std::make_shared<Waiter>();
  {
    std::lock_guard lock(mutex_);
    currentWaiter_ = waiter;
  }
  for (size_t i = 0; i < infos.size(); ++i) {
    // Between these two calls a progress made on this thread becomes a child of progress_,
    // weighted with the part's size. With parts of 300 and 100 bytes the total is 400, and half of
    // the first part shows as 150 of 400. startDownload() must therefore create its progress here,
    // not in a callback.
    progress_->becomeCurrentWithPendingUnitCount(unitCount(infos[i].countOfTotalBytes));
    if (infos[i].status == LXDownloadInfoStatusRequired) startDownload(i, waiter);
    progress_->resignCurrent();
  }
  // Started transfers always end (a cancel makes them fail), so this wait is not cut short.
  wait(waiter, false);
}

// Prepares and starts the transfer of one part. The early returns come before enter(), so they owe
// the waiter nothing.
void LXDownloadOperation::startDownload(size_t index, const Ref<Waiter>& waiter) {
  auto manager = manager_.lock();
  auto session = manager ? manager->downloadSession() : nullptr;
  auto fileManager = manager ? manager->fileManager() : nullptr;
  if (!session || !fileManager) return fail();
  LXDownloadInfo info;
  {
    std::lock_guard lock(mutex_);
    info = downloadInfos_[index];
  }
  if (info.destPath) fileManager->ensurePathAccessible(*info.destPath, false);
  fileManager->ensurePathAccessible(info.tmpPath, false);
  Ref<NSError> error;
  auto request = session->requestSerializer()->requestWithMethod("GET", info.url, Value(), &error);
  if (!request) {
    log(3, "[Download error] %s", describe(error));
    return fail();
  }
  auto partProgress = NSProgress::progressWithTotalUnitCount(unitCount(info.countOfTotalBytes));
  auto self = selfAs<LXDownloadOperation>();
  // Scales the bytes written to the size known beforehand, which can differ from what the transfer
  // expects: 500 of 2000 with a total of 1000 gives 250. An unknown length is skipped, and the cap
  // at 1.0 keeps the part from exceeding its share.
  auto onProgress = [partProgress, total = unitCount(info.countOfTotalBytes)](int64_t written, int64_t expected) {
    if (expected <= 0) return;
    double fraction = std::min(1.0, static_cast<double>(written) / static_cast<double>(expected));
    partProgress->setCompletedUnitCount(std::llround(fraction * static_cast<double>(total)));
  };
  auto onFinished = [self, tmpPath = info.tmpPath](const Ref<NSURLResponse>&, const std::string& location) {
    // The move does not replace an existing file, so a leftover has to go first.
    removeQuietly(tmpPath);
    Ref<NSError> error;
    if (!NSFileManager::defaultManager()->moveItemAtPath(location, tmpPath, &error)) {
      log(7, "Failed to move the downloaded file to tmp path: %s", describe(error));
      self->fail(error);
    }
  };
  // leave() comes last: when main() wakes, the part's status, record and any failure are already
  // in place.
  auto onCompletion = [self, index, request = *request, waiter](const Ref<NSURLResponse>& response,
                                                                const Ref<NSError>& error) {
    self->transferDidComplete(index, request, response, error);
    waiter->leave();
  };
  Ref<NSURLSessionDownloadTask> task =
      info.resumeData ? session->downloadTaskWithResumeData(*info.resumeData, onProgress, onFinished, onCompletion)
                      : session->downloadTaskWithRequest(*request, onProgress, onFinished, onCompletion);
  // Kept while the transfer runs, so a process killed mid-transfer resumes from the last record.
  task->setCheckpointHandler([tmpPath = info.tmpPath, resumePath = info.tmpResumeDataPath,
                              versionPath = info.tmpVersionPath, version = info.version](const Data& resumeData) {
    // The version is written only after the resume data has been stored. A kill between the two
    // leaves at worst a missing or old version, and the next run then discards the data rather
    // than resuming with the wrong one. Neither is flushed, as checkpoints can be frequent and
    // losing one costs only repeated transfer.
    if (writeFileAtomically(resumePath, resumeData.bytes(), resumeData.size(), 0644, false))
      writeTextAtomically(versionPath, version, false);
  });
  // Before resume(), so that a transfer which ends at once cannot leave a waiter it has not
  // entered.
  waiter->enter();
  {
    std::lock_guard lock(mutex_);
    downloadInfos_[index].downloadTask = task;
    partProgresses_[index] = partProgress;
  }
  task->resume();
  // A cancel that came while the task was being made has not seen it.
  if (isCancelled()) task->cancelByProducingResumeData();
}

// Takes the end of a transfer, good or bad. A cancelled transfer arrives as an error too, so a
// cancel during the transfers also marks the run as failed.
void LXDownloadOperation::transferDidComplete(size_t index, const NSURLRequest& request,
                                              const Ref<NSURLResponse>& response, const Ref<NSError>& error) {
  addRecord(request, response, error);
  LXDownloadInfo info;
  {
    std::lock_guard lock(mutex_);
    downloadInfos_[index].downloadTask.reset();
    info = downloadInfos_[index];
  }
  if (!error) {
    // Works on a copy outside the lock, because it writes to disk and may call fail(), which locks
    // mutex_ through cancel(). The new status is then copied back.
    finishDownload(info);
    std::lock_guard lock(mutex_);
    downloadInfos_[index].status = info.status;
    return;
  }
  if (shouldResumeDownloadLater(info, error)) {
    log(7, "Cancel downloading with resume option: %s", info.destPath.value_or(info.tmpPath));
  } else {
    // Resume data left by a checkpoint is not removed here. With its version file gone it no
    // longer matches, so the next run discards it together with its partial file.
    removeQuietly(info.tmpPath);
    removeQuietly(info.tmpVersionPath);
    log(3, "[Download error] %s", describe(error));
  }
  // One failed part stops the others: fail() cancels them, and each then ends here and gets the
  // chance to store its own resume data.
  fail(error);
}

// Stores the resume data an error carries and returns true when the version was saved with it,
// since data without a version is of no use to the next run. The error must not be null.
bool LXDownloadOperation::shouldResumeDownloadLater(const LXDownloadInfo& info, const Ref<NSError>& error) {
  const Value* resumeData = error->userInfo().find(NSURLSessionDownloadTaskResumeData);
  if (!resumeData || !resumeData->isData()) return false;
  auto manager = manager_.lock();
  if (auto fileManager = manager ? manager->fileManager() : nullptr) fileManager->ensurePathAccessible(info.tmpPath, false);
  const Data& bytes = resumeData->data();
  writeFileAtomically(info.tmpResumeDataPath, bytes.bytes(), bytes.size());
  return !writeTextAtomically(info.tmpVersionPath, info.version);
}

// The status changes only when the version is on disk. Otherwise the run fails and
// finishDownloads() is not reached.
void LXDownloadOperation::finishDownload(LXDownloadInfo& info) {
  removeQuietly(info.tmpResumeDataPath);
  Ref<NSError> error = writeTextAtomically(info.tmpVersionPath, info.version);
  if (error) {
    log(7, "Failed to write the tmp version for the downloaded part: %s", describe(error));
    fail(error);
    return;
  }
  info.status = LXDownloadInfoStatusDownloaded;
}

// --- installation ---------------------------------------------------------------------

bool LXDownloadOperation::finishDownloads(const Value& manifest) {
  // Installs the fetched parts one after another. If the third rename fails, the first two parts
  // stay installed with their versions and the next run finds them so; the manifest is not
  // activated.
  for (const auto& info : downloadInfos()) {
    if (info.status != LXDownloadInfoStatusDownloaded) continue;
    if (info.composite) {
      if (!installComposite(info, manifest)) return false;
      continue;
    }
    // Each rename replaces the old file in one step; the package goes before its
    // version file, so a run stopped between them fetches the package again.
    if (Ref<NSError> error = renameOver(info.tmpPath, *info.destPath)) {
      log(7, "Download fails to move part to dest with error: %s", describe(error));
      fail(error);
      return false;
    }
    if (Ref<NSError> error = renameOver(info.tmpVersionPath, *info.destVersionPath)) {
      log(7, "Download fails to move part version to dest with error: %s", describe(error));
      fail(error);
      return false;
    }
  }
  return true;
}

// Unpacks the composite into a private directory, checks the packages the manifest names, then
// renames them into the works directory and writes their versions. It returns false after calling
// fail(), so the caller need not report the error.
bool LXDownloadOperation::installComposite(const LXDownloadInfo& info, const Value& manifest) {
  auto manager = manager_.lock();
  auto fileManager = manager ? manager->fileManager() : nullptr;
  auto worksPath = fileManager ? fileManager->router()->pathForWorksID(worksID_) : std::nullopt;
  if (!worksPath) {
    fail();
    return false;
  }
  std::string worksDirectory = *worksPath;
  while (worksDirectory.size() > 1 && worksDirectory.back() == '/') worksDirectory.pop_back();
  // Extracted beside the works directory, so that nothing but the packages the
  // manifest names ever reaches it.
  std::string staging = stringByDeletingLastPathComponent(worksDirectory) + "/" + kStagingPrefix +
                        std::to_string(worksID_) + kStagingInfix + NSUUID::UUID().UUIDString();
  // Locked while it is filled and emptied: the manager's cleaning at start, in
  // any process, removes only staging directories nobody holds.
  NSFileManager::defaultManager()->createDirectoryAtPath(staging, true);
  int stagingLock = ::open(staging.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (stagingLock >= 0) ::flock(stagingLock, LOCK_EX);
  // Closes the descriptor on each way out, which also releases the lock. cleanUp() is called
  // before the return, so the directory is emptied while the lock is still held.
  struct CloseLock {
    int fd;
    ~CloseLock() {
      if (fd >= 0) ::close(fd);
    }
  } closeLock{stagingLock};
  auto cleanUp = [&] { NSFileManager::defaultManager()->removeItemAtPath(staging); };
  // The archive is a download: what it declares is bounded before a byte is
  // written, and the entry streams never yield more than they declare.
  Ref<ZKZipFileArchive> archive = ZKZipFileArchive::archiveWithContentsOfFile(info.tmpPath);
  if (archive) {
    archive->setMaximumUnzippedEntrySize(kMaximumCompositeEntrySize);
    archive->setMaximumUnzippedSize(kMaximumCompositeSize);
  }
  // The extraction says only whether it failed; a write the storage refused
  // leaves its errno, which nothing before it set.
  errno = 0;
  if (!archive || !archive->unzipToDirectory(staging)) {
    // Saved at once, because logging and cleaning up make calls that may change errno.
    const int refused = errno;
    HVKLogger::sharedLogger()->logWithLevel(7, "Download fails to extract packages");
    cleanUp();
    // Only an errno that stands for a storage fault is passed on as the cause. A broken archive
    // fails with a null cause and so is not blamed on the storage.
    fail(storageFaultOfErrno(refused) != StorageFault::none ? NSError::posix(refused, staging) : nullptr);
    return false;
  }
  archive.reset();
  const Value::Array none;
  const Value::Array& packages = manifest["packages"].arrayIf() ? manifest["packages"].arrayItems() : none;
  // The packages the manifest names, each checked before any is moved, so a
  // composite with one unreadable package leaves the works as it was.
  std::vector<std::pair<uint64_t, std::string>> found;
  std::set<std::string> seen;
  for (const Value& package : packages) {
    if (!package["id"].isNumber()) continue;
    uint64_t id = package["id"].asUInt64();
    std::string name = std::to_string(id);
    std::string source = staging + "/" + name;
    bool isDirectory = false;
    // A repeated id, a package the composite lacks and a directory of that name are passed over
    // without failing the run. The repeat matters because its source could be renamed only once.
    if (!seen.insert(name).second || !NSFileManager::defaultManager()->fileExistsAtPath(source, &isDirectory) ||
        isDirectory)
      continue;
    if (!isReadablePackage(source)) {
      log(7, "Download fails: composite entry \"%s\" is not a readable chapter package", name);
      cleanUp();
      fail();
      return false;
    }
    found.emplace_back(id, std::move(source));
  }
  fileManager->ensurePathAccessible(worksDirectory, true);
  for (const auto& [id, source] : found) {
    // The staging directory lies beside the works directory, so this is a move within one parent
    // and no copy. Packages already moved stay when a later one fails.
    if (Ref<NSError> error = renameOver(source, *fileManager->router()->contentPathForWorksID(worksID_, id))) {
      log(7, "Download fails to move part to dest with error: %s", describe(error));
      cleanUp();
      fail(error);
      return false;
    }
  }
  // The named packages have been moved out by now, so what remains has no place in the manifest.
  // With 12 such entries the first 10 are logged by name, followed by one line with the total of
  // 12.
  size_t skipped = 0;
  for (const std::string& name : NSFileManager::defaultManager()->contentsOfDirectoryAtPath(staging)) {
    if (++skipped <= kNamedSkippedEntries)
      log(4, "Skipped composite entry \"%s\": no package of the manifest has that id", name);
  }
  if (skipped > kNamedSkippedEntries)
    HVKLogger::sharedLogger()->logWithLevel(4, "Skipped %zu composite entries in all", skipped);
  cleanUp();

  // Each version file replaces its old one by rename, so no reader finds a torn
  // one. They are not flushed one by one: a flush per chapter costs a disk round
  // trip each, and a version file lost to a power cut only makes the next run
  // fetch its package again.
  for (const Value& package : packages) {
    // A package without an etag gets no version file here.
    const std::string* etag = package["etag"].stringIf();
    if (!etag || !package["id"].isNumber()) continue;
    auto path = fileManager->router()->contentVersionPathForWorksID(worksID_, package["id"].asUInt64());
    if (Ref<NSError> error = writeTextAtomically(*path, *etag, false)) {
      log(7, "Failed to write etag for extracted chapter: %s", describe(error));
      fail(error);
      return false;
    }
  }
  removeQuietly(info.tmpPath);
  removeQuietly(info.tmpVersionPath);
  return true;
}

// --- records and the end of a run -------------------------------------------------------

void LXDownloadOperation::addRecord(const NSURLRequest& request, const Ref<NSURLResponse>& response,
                                    const Ref<NSError>& error) {
  // Built outside the lock, which is needed only to append: probes and transfers can end at the
  // same time. A response that is not HTTP is recorded as null.
  auto record = std::make_shared<_LXDownloadOperationDataTaskRecord>();
  record->setOriginalRequest(request);
  record->setResponse(std::dynamic_pointer_cast<NSHTTPURLResponse>(response));
  record->setError(error);
  record->setEpoch(Date::now());
  std::lock_guard lock(mutex_);
  records_.push_back(std::move(record));
}

// Logs the requests of the run and tells the delegate the outcome, waiting until it has dealt with
// it. Failure is tested first because fail() also cancels; the other way round, failures would
// pass for plain cancels. A plain cancel is reported to nobody.
void LXDownloadOperation::finalize() {
  LXLogPackageDownloadRecords(isFailed(), worksID_, operationUUID_, taskRecords());
  auto delegate = this->delegate();
  if (!delegate) return;
  if (isFailed())
    performOnMainAndWait([&] { delegate->downloadOperationDidFail(*this); });
  else if (!isCancelled())
    performOnMainAndWait([&] { delegate->downloadOperationDidFinish(*this); });
}
