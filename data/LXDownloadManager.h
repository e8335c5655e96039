#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "data/LXDownloadCellularQuestion.h"
#include "data/LXDownloadOperation.h"
#include "foundation/ZKHandoffLock.h"
#include "platform/foundation/NSOperationQueue.h"
#include "platform/foundation/NSProgress.h"

class LXFileRouter;
class LXLocalShelfItem;
class LXLocalShelfManager;
class NSNotification;

// Posted with the shelf item as object and the operation's progress under
// LXDownloadProgressUserInfoKey: an operation was made for the item.
inline constexpr const char* LXDownloadProgressDidBecomeActiveNotification =
    "LXDownloadProgressDidBecomeActiveNotification";
// Posted with the operation's progress as object: the operation is dropped.
inline constexpr const char* LXDownloadProgressWillResignActiveNotification =
    "LXDownloadProgressWillResignActiveNotification";
// Posted without object; works id, the manifest without transfer fields and the progress.
inline constexpr const char* LXDownloadDidRetrieveManifestNotification = "LXDownloadDidRetrieveManifestNotification";
// Posted without object; works id and progress.
inline constexpr const char* LXDownloadDidFinishNotification = "LXDownloadDidFinishNotification";
inline constexpr const char* LXDownloadDidFailNotification = "LXDownloadDidFailNotification";
// A user-info object (NSProgress).
inline constexpr const char* LXDownloadProgressUserInfoKey = "LXDownloadProgressUserInfoKey";
// User-info values.
inline constexpr const char* LXDownloadWorksIDUserInfoKey = "LXDownloadWorksIDUserInfoKey";
inline constexpr const char* LXDownloadManifestUserInfoKey = "LXDownloadManifestUserInfoKey";
// Of a failure the storage caused: its refusal in the words of describeStorageFault.
inline constexpr const char* LXDownloadStorageFaultUserInfoKey = "LXDownloadStorageFaultUserInfoKey";

// Decides which works of the signed-in user download, when and how many at a
// time. Every shelf item that is pending (1) or downloading (2) gets one
// operation with one progress; the operations run on a queue two at a time on
// Wi-Fi, one on cellular, none without a network. Outcomes go back into the
// shelf items: finished 0, failed 4. A cancel that is no failure leaves its
// item where it belongs: a pause stays paused (3), a declined cellular question
// pauses, a width drop or a lost network makes it pending again (resumed later).
// At start it removes what killed runs left: partial files no resume record of
// any user keeps and no transfer writes, and the user's staging directories
// nobody extracts into.
// Main thread, except progressForPublicationWithID and the legacy queries.
class LXDownloadManager : public NSObject, public LXDownloadOperationManager, public LXDownloadOperationDelegate {
 public:
  // Makes the operation of a works; tests give their own.
  using OperationFactory =
      std::function<Ref<LXDownloadOperation>(uint64_t worksID, Weak<LXDownloadOperationManager> manager)>;
  // Shows a cellular question; the UI wires it to an alert.
  using CellularQuestionPresenter = std::function<void(const Ref<LXDownloadCellularQuestion>&)>;

  // What start() cleans for the router's user (see above).
  static void removeLeftovers(const LXFileRouter& router);
  static Ref<LXDownloadManager> initWithAPISession(Ref<LXAPISession> apiSession, Ref<LXFileManager> fileManager,
                                                   Ref<LXLocalShelfManager> localShelfManager,
                                                   OperationFactory operationFactory = nullptr);
  // Use initWithAPISession.
  LXDownloadManager(Ref<LXAPISession> apiSession, Ref<LXFileManager> fileManager,
                    Ref<LXLocalShelfManager> localShelfManager, OperationFactory operationFactory);
  // Stops observing and cancels every operation without notifications.
  ~LXDownloadManager() override;

  // The progress of the works' operation, or nullptr. Any thread.
  Ref<NSProgress> progressForPublicationWithID(uint64_t worksID);

  bool allowsCDN() const override { return allowsCDN_.load(); }
  void setAllowsCDN(bool allowsCDN) { allowsCDN_ = allowsCDN; }
  Ref<HTTPSessionManager> downloadSession() const override { return downloadSession_; }
  Ref<LXAPISession> APISession() const override { return apiSession_; }
  Ref<LXFileManager> fileManager() const override { return fileManager_; }
  const Ref<LXLocalShelfManager>& localShelfManager() const { return localShelfManager_; }
  const Ref<NSOperationQueue>& operationQueue() const { return operationQueue_; }

  // Without a presenter the question cannot be put, and a large cellular
  // download is declined rather than started without consent.
  void setCellularQuestionPresenter(CellularQuestionPresenter presenter);

  // --- Legacy entry points of the screens.
  bool isDownloadingWorksWithID(uint64_t worksID) { return progressForPublicationWithID(worksID) != nullptr; }
  Ref<NSProgress> downloadingProgressWithWorksID(uint64_t worksID) { return progressForPublicationWithID(worksID); }
  // Puts the works on the shelf (or takes its item) and makes it pending unless
  // it is pending or downloading; a downloaded works moves to the front of the
  // shelf. The progress of its download, or nullptr when the item cannot be saved.
  Ref<NSProgress> downloadWorksWithID(uint64_t worksID);
  // Why the storage failed the works' last run, for as long as that run is
  // its last; none when it failed otherwise or has not failed.
  StorageFault storageFaultOfLastFailure(uint64_t worksID) const;

  // --- LXDownloadOperationDelegate, main thread.
  void downloadOperationDidRetrieveManifest(LXDownloadOperation& operation, const Value& manifest) override;
  void downloadOperationShouldDownloadDataWithSize(LXDownloadOperation& operation, uint64_t size,
                                                  std::function<void(bool)> completionHandler) override;
  void downloadOperationDidFinish(LXDownloadOperation& operation) override;
  void downloadOperationDidFail(LXDownloadOperation& operation) override;

 private:
  struct Entry {
    Ref<LXDownloadOperation> operation;
    bool queued = false;  // handed to the queue; it never runs twice
  };
  // A notification to post once the lock is released.
  using Post = Ref<NSNotification>;

  void start();
  Ref<LXDownloadOperation> makeOperation(uint64_t worksID);
  void _updateOperations();
  void _wakeUpOperationQueue();
  void _updateReachability();
  // The queue's operations that are not cancelled, in the queue's order.
  std::vector<Ref<NSOperation>> liveOperations() const;
  // Cancels an operation that is no failure of its own and makes its item
  // pending again with a fresh operation, which waits for the old one's files.
  void requeue(const Ref<NSOperation>& operation);
  // Whether the operation is the one the manager holds for its works.
  bool isCurrent(const LXDownloadOperation& operation);
  bool wasRequeued(const LXDownloadOperation& operation);
  void setItemState(uint64_t worksID, uint64_t state);
  void post(const std::vector<Post>& posts);
  Ref<NSNotification> didBecomeActive(const Ref<LXLocalShelfItem>& item, const Ref<NSProgress>& progress);

  const Ref<LXAPISession> apiSession_;
  const Ref<LXFileManager> fileManager_;
  const Ref<LXLocalShelfManager> localShelfManager_;
  const OperationFactory operationFactory_;
  Ref<NSOperationQueue> operationQueue_;
  Ref<HTTPSessionManager> downloadSession_;
  std::atomic<bool> allowsCDN_{false};
  CellularQuestionPresenter cellularQuestionPresenter_;

  mutable ZKHandoffLock handoffLock_{0};  // guards operations_, requeued_ and storageFaults_
  std::map<uint64_t, Entry> operations_;
  std::map<uint64_t, StorageFault> storageFaults_;  // of the last runs that failed for the storage
  // Operations cancelled by the manager for the network's sake: not failures.
  std::vector<Weak<LXDownloadOperation>> requeued_;
};
