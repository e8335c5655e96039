#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "data/LXDownloadDiagnostics.h"
#include "platform/foundation/Data.h"
#include "platform/foundation/NSError.h"
#include "platform/foundation/NSOperation.h"
#include "platform/foundation/NSProgress.h"
#include "platform/foundation/Value.h"
#include "platform/net/NSURLRequest.h"
#include "platform/net/NSURLResponse.h"

class HTTPSessionManager;
class LXAPISession;
// The composite of a works is extracted into "<publications>/.works_<id>.staging-<UUID>".
inline constexpr const char* kStagingPrefix = ".works_";
inline constexpr const char* kStagingInfix = ".staging-";

class LXDownloadOperation;
class LXFileManager;
class NSURLSessionTask;

// The key of the works id (a number) in the user info of an operation's progress.
inline constexpr const char* LXDownloadProgressWorksIDUserInfoKey = "LXDownloadProgressWorksIDUserInfoKey";

// What an operation uses of the download manager that made it. LXDownloadManager
// adopts it; tests give their own.
class LXDownloadOperationManager {
 public:
  virtual ~LXDownloadOperationManager() = default;
  // The manifest requests; nullptr when there is none.
  virtual Ref<LXAPISession> APISession() const = 0;
  // Package transfers and size probes.
  virtual Ref<HTTPSessionManager> downloadSession() const = 0;
  virtual Ref<LXFileManager> fileManager() const = 0;
  // Probe the sizes of the parts (HEAD) before asking for consent.
  virtual bool allowsCDN() const = 0;
};

// The manager's side of a run. Every method has a body that does what "not
// implemented" means: the run goes on.
class LXDownloadOperationDelegate {
 public:
  virtual ~LXDownloadOperationDelegate() = default;
  // The manifest without its transfer fields; on the main queue, the run waiting.
  virtual void downloadOperationDidRetrieveManifest(LXDownloadOperation&, const Value& /*manifest*/) {}
  // Whether `size` bytes may be fetched (the cellular question). Posted to the
  // main queue; the run waits until `completionHandler` is called, exactly once.
  // false cancels the run without a finish or fail.
  virtual void downloadOperationShouldDownloadDataWithSize(LXDownloadOperation&, uint64_t /*size*/,
                                                          std::function<void(bool)> completionHandler) {
    completionHandler(true);
  }
  // On the main thread at the end of a run that neither failed nor was cancelled.
  virtual void downloadOperationDidFinish(LXDownloadOperation&) {}
  // On the main thread at the end of a failed run.
  virtual void downloadOperationDidFail(LXDownloadOperation&) {}
};

enum LXDownloadInfoStatus : uint64_t {
  LXDownloadInfoStatusInstalled = 0,   // installed and current
  LXDownloadInfoStatusDownloaded = 1,  // downloaded, waiting for installation
  LXDownloadInfoStatusRequired = 2,    // must be downloaded
};

// One package part of a run: a chapter package, or the composite archive of all of them.
struct LXDownloadInfo {
  bool composite = false;
  uint64_t chapterID = 0;
  std::string url;
  std::string version;  // the manifest's "etag"
  uint64_t status = LXDownloadInfoStatusRequired;
  std::optional<std::string> destPath;         // none for the composite
  std::optional<std::string> destVersionPath;  // none for the composite
  std::string tmpPath;
  std::string tmpVersionPath;     // tmpPath + ".ver"
  std::string tmpResumeDataPath;  // tmpPath + ".dat"
  std::optional<Data> resumeData;
  uint64_t countOfTotalBytes = 0;
  uint64_t countOfReceivedBytes = 0;
  Weak<NSURLSessionTask> sizeTask;
  Weak<NSURLSessionTask> downloadTask;
  bool isComposite() const { return composite; }
};

// Fetches and installs the content of one works for the signed-in user: the
// manifest (kept as "manifest.new"), the missing or outdated packages (the
// composite archive on a first download), with resumption, installed beside the
// manifest, which then becomes the installed one. main() blocks its queue's
// thread while it waits, so it never runs on the main thread.
class LXDownloadOperation : public NSOperation {
 public:
  LXDownloadOperation(uint64_t worksID, Weak<LXDownloadOperationManager> manager);
  static Ref<LXDownloadOperation> initWithWorksID(uint64_t worksID, Weak<LXDownloadOperationManager> manager);
  ~LXDownloadOperation() override;

  void main() override;
  // Cancels the size probes, the transfers (keeping their resume data) and the operation.
  void cancel() override;
  // Cancels the operation if it is not cancelled yet, then marks it failed.
  void fail();
  // As fail(), keeping the storage's refusal `cause` names, if it names one
  // and none was kept before.
  void fail(const Ref<NSError>& cause);

  uint64_t worksID() const { return worksID_; }
  Ref<LXDownloadOperationManager> manager() const { return manager_.lock(); }
  bool isFailed() const { return failed_.load(); }
  // Why the storage refused what the run wrote, when that failed it; none
  // for a run that failed otherwise (or did not fail).
  StorageFault storageFault() const { return storageFault_.load(); }
  // Bytes of the run; indeterminate until the transfers start. Cancelling it cancels the run.
  const Ref<NSProgress>& progress() const { return progress_; }
  const std::string& operationUUID() const { return operationUUID_; }
  Ref<LXDownloadOperationDelegate> delegate() const;
  void setDelegate(Weak<LXDownloadOperationDelegate> delegate);

  // The parts of the run, fixed after preparation (a copy).
  std::vector<LXDownloadInfo> downloadInfos() const;
  // The finished HTTP tasks of the run so far (a copy).
  std::vector<Ref<_LXDownloadOperationDataTaskRecord>> taskRecords() const;

  // What a composite archive may unpack, as its entries declare: 256 MiB for
  // one chapter package (its content and every image of the chapter) and
  // 2 GiB in all (two thousand chapters of a megabyte). Past either the
  // archive is refused before anything is written and the run fails.
  static constexpr uint64_t kMaximumCompositeEntrySize = uint64_t{256} << 20;
  static constexpr uint64_t kMaximumCompositeSize = uint64_t{2} << 30;

  // Seconds between the HEAD requests of a failing size probe.
  static constexpr double kSizeProbeRetryInterval = 10;
  static constexpr int kSizeProbeRetries = 3;

  // The manifest without transfer fields, and the parts it names (exposed for tests and tools).
  struct CleanedManifest {
    Value manifest;
    std::vector<LXDownloadInfo> chapterInfos;
    std::optional<LXDownloadInfo> compositeInfo;
    // A package id that is no decimal unsigned integer: the id names files, so
    // the whole manifest is refused.
    bool damaged = false;
  };
  CleanedManifest cleanManifest(const Value& reply) const;
  // Puts the installed manifest back as the pending one, replacing a pending
  // one; a run never does this. False, logged and failing the operation, when
  // the manifest cannot be moved.
  bool deactivatePendingManifest();

 private:
  class Waiter;
  struct Probe;
  std::optional<Value> requestManifest();
  bool savePendingManifest(const Value& manifest);
  bool activatePendingManifest();
  // Renames the pending manifest over the installed one, or back.
  bool moveManifest(bool activate);
  uint64_t statusWithDownloadInfo(const LXDownloadInfo& info) const;
  std::optional<Data> resumeDataWithDownload(const LXDownloadInfo& info) const;
  std::vector<LXDownloadInfo> prepareDownloads(std::vector<LXDownloadInfo> chapters,
                                               std::optional<LXDownloadInfo> composite);
  void waitForCDN();
  void probeSize(const Ref<Probe>& probe);
  void endProbe(const Ref<Probe>& probe);
  void confirmBeforeDownloading();
  void startDownloads();
  void startDownload(size_t index, const Ref<Waiter>& waiter);
  void transferDidComplete(size_t index, const NSURLRequest& request, const Ref<NSURLResponse>& response,
                           const Ref<NSError>& error);
  bool shouldResumeDownloadLater(const LXDownloadInfo& info, const Ref<NSError>& error);
  void finishDownload(LXDownloadInfo& info);
  bool finishDownloads(const Value& manifest);
  bool installComposite(const LXDownloadInfo& info, const Value& manifest);
  void addRecord(const NSURLRequest& request, const Ref<NSURLResponse>& response, const Ref<NSError>& error);
  // Blocks until `waiter` is done; a cancel ends the wait when `endsOnCancel`.
  void wait(const Ref<Waiter>& waiter, bool endsOnCancel);
  void finalize();
  // Runs `work` on the main thread and returns when it has run.
  static void performOnMainAndWait(const std::function<void()>& work);

  const uint64_t worksID_;
  const Weak<LXDownloadOperationManager> manager_;
  const Ref<NSProgress> progress_;
  const std::string operationUUID_;
  std::atomic<bool> failed_{false};
  std::atomic<StorageFault> storageFault_{StorageFault::none};
  mutable std::mutex mutex_;  // guards what follows
  Weak<LXDownloadOperationDelegate> delegate_;
  std::vector<LXDownloadInfo> downloadInfos_;
  std::vector<Ref<_LXDownloadOperationDataTaskRecord>> records_;
  std::vector<Ref<Probe>> probes_;               // size probes of the current wait
  std::vector<Ref<NSProgress>> partProgresses_;  // by part
  Ref<Waiter> currentWaiter_;                    // what main() blocks on
};
