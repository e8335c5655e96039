/*
 * Keeps one download operation for each pending or downloading shelf item and runs as many at a
 * time as the network allows. Shelf notifications lead to _updateOperations(), which creates and
 * drops operations; _wakeUpOperationQueue() then queues them up to the width that
 * _updateReachability() sets. An operation that loses its place is cancelled and replaced through
 * requeue(). The delegate methods at the end write results back to the shelf and post
 * notifications. handoffLock_ guards operations_, requeued_ and storageFaults_, and is released
 * before notifications are posted or operations cancelled.
 */
#include "data/LXDownloadManager.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <set>

#include "app/LXHTTPHeaderFields.h"
#include "data/LXLocalShelfManager.h"
#include "data/LXWorks.h"
#include "foundation/HVKLogger.h"
#include "foundation/LXCreateDispatchQueue.h"
#include "foundation/ZKStringUtilities.h"
#include "net/kit/ZKCustomDNSResolverURLProtocol.h"
#include "net/kit/ZKNetworkReachability.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/FileIO.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/NSPathUtilities.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/net/HTTPSessionManager.h"
#include "platform/net/NSURL.h"
#include "platform/net/NSURLSessionDownloadTask.h"

namespace {

// Both in seconds: 1800 is 30 minutes for the request timeout, 604800 is 7 days for the whole
// resource.
constexpr double kRequestTimeout = 1800;
constexpr double kResourceTimeout = 604800;

Ref<HTTPSessionManager> makeDownloadSession() {
  // Ephemeral: no cookies, cache or credentials of package hosts are kept.
  Ref<NSURLSessionConfiguration> configuration = NSURLSessionConfiguration::ephemeralSessionConfiguration()->copy();
  configuration->setTimeoutIntervalForRequest(kRequestTimeout);
  configuration->setTimeoutIntervalForResource(kResourceTimeout);
  zk_registerProtocolClass(*configuration, ZKCustomDNSResolverURLProtocol::protocolClass());
  Ref<HTTPSessionManager> session = HTTPSessionManager::managerWithBaseURL(nullptr, configuration);
  // Package hosts get the common headers and never the API's authorisation.
  Ref<HTTPRequestSerializer> serializer = HTTPRequestSerializer::serializer();
  for (const auto& [name, value] : LXHTTPHeaderFields::allHTTPHeaderFields())
    serializer->setValueForHTTPHeaderField(value, name);
  session->setRequestSerializer(serializer);
  session->setResponseSerializer(HTTPResponseSerializer::serializer());
  // Completions arrive one at a time on a serial utility queue, not on the main one.
  session->setCompletionQueue(LXCreateDispatchQueue(nullptr, "download-completion", LXDispatchQueueAttributeSerial,
                                                    LXDispatchQueueAttributeUtility,
                                                    LXDispatchQueueAttributeRelativePriorityMinus12,
                                                    LXDispatchQueueAttributeEnd));
  return session;
}

}  // namespace

Ref<LXDownloadManager> LXDownloadManager::initWithAPISession(Ref<LXAPISession> apiSession,
                                                             Ref<LXFileManager> fileManager,
                                                             Ref<LXLocalShelfManager> localShelfManager,
                                                             OperationFactory operationFactory) {
  auto manager = std::make_shared<LXDownloadManager>(std::move(apiSession), std::move(fileManager),
                                                     std::move(localShelfManager), std::move(operationFactory));
  // Comes after construction because start() takes weak references to the manager through
  // selfAs(), which needs the shared pointer that make_shared has just set up.
  manager->start();
  return manager;
}

LXDownloadManager::LXDownloadManager(Ref<LXAPISession> apiSession, Ref<LXFileManager> fileManager,
                                     Ref<LXLocalShelfManager> localShelfManager, OperationFactory operationFactory)
    : apiSession_(std::move(apiSession)),
      fileManager_(std::move(fileManager)),
      localShelfManager_(std::move(localShelfManager)),
      operationFactory_(std::move(operationFactory)) {
  operationQueue_ = NSOperationQueue::create();
  operationQueue_->setName(NSBundle::mainBundle()->bundleIdentifier() + ".LXDownloadManager.operation");
  // One at a time until a known network status arrives; _updateReachability() then chooses 1 or 2.
  operationQueue_->setMaxConcurrentOperationCount(1);
  operationQueue_->setQualityOfService(QualityOfService::Utility);
  downloadSession_ = makeDownloadSession();
}

// Clears what earlier runs left behind: partial files that no resume record names, and staging
// directories that nobody holds locked. start() calls it before it creates operations, because a
// partial file of a running download might not be named by a record yet.
void LXDownloadManager::removeLeftovers(const LXFileRouter& router) {
  Ref<NSFileManager> files = NSFileManager::defaultManager();
  // Partial files lie in one directory for every user: the records of all of them keep theirs.
  std::vector<std::string> kept;
  // ID 0 only serves to learn the directory layout. From a path such as users/7/downloading/0.dat,
  // three steps up lead to users, so this loop depends on the router keeping that depth and the
  // directory name used below.
  if (std::optional<std::string> sample = router.contentDownloadPathForWorksID(0)) {
    const std::string users = stringByDeletingLastPathComponent(stringByDeletingLastPathComponent(
        stringByDeletingLastPathComponent(*sample)));
    for (const std::string& user : files->contentsOfDirectoryAtPath(users)) {
      const std::string downloading = users + "/" + user + "/downloading";
      for (const std::string& name : files->contentsOfDirectoryAtPath(downloading)) {
        // The length test must come first: for a name shorter than four characters, size() - 4
        // would wrap around and compare() would throw.
        if (name.size() < 4 || name.compare(name.size() - 4, 4, ".dat") != 0) continue;
        std::vector<uint8_t> bytes;
        if (!readWholeFile(downloading + "/" + name, bytes)) continue;
        if (auto record = NSURLSessionDownloadTask::resumeRecordWithData(Data(std::move(bytes))))
          kept.push_back(record->path);
      }
    }
  }
  size_t parts = NSURLSessionDownloadTask::removeOrphanedPartialFiles(kept);
  size_t stagings = 0;
  if (std::optional<std::string> root = router.rootPathForWorks()) {
    for (const std::string& name : files->contentsOfDirectoryAtPath(*root)) {
      // rfind() limited to position 0 matches only at the start of the name, so this asks for the
      // prefix there and the infix anywhere.
      if (name.rfind(kStagingPrefix, 0) != 0 || name.find(kStagingInfix) == std::string::npos) continue;
      const std::string path = *root + "/" + name;
      // With O_DIRECTORY and O_NOFOLLOW a plain file or a symbolic link of a matching name fails
      // to open and is left alone.
      int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
      if (fd < 0) continue;
      // Getting the lock without waiting shows that nobody else holds it; a staging directory
      // locked by a running install stays. The descriptor is closed only after the removal, so the
      // lock lasts throughout it.
      if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && files->removeItemAtPath(path)) ++stagings;
      ::close(fd);
    }
  }
  if (parts + stagings > 0)
    HVKLogger::sharedLogger()->logWithLevel(5, "Removed %zu partial downloads and %zu staging directories left over",
                                            parts, stagings);
}

void LXDownloadManager::start() {
  if (fileManager_ && fileManager_->router()) removeLeftovers(*fileManager_->router());
  auto center = NSNotificationCenter::defaultCenter();
  // The observers hold the manager weakly. A strong reference in the notification center would
  // keep it alive, and the destructor that removes the observers would not run.
  Weak<LXDownloadManager> weak = selfAs<LXDownloadManager>();
  center->addObserver(
      this,
      [weak](const Ref<NSNotification>&) {
        if (auto self = weak.lock()) self->_updateReachability();
      },
      ZKNetworkReachabilityStatusDidChangeNotification);
  for (const char* name : {LXLocalShelfManagerDidAddItemsNotification, LXLocalShelfManagerDidRemoveItemsNotification,
                           LXLocalShelfManagerDidUpdateItemsNotification}) {
    // After the change that caused the notification is complete.
    center->addObserver(
        this,
        [weak](const Ref<NSNotification>&) {
          RunLoop::current()->performBlock([weak] {
            if (auto self = weak.lock()) self->_updateOperations();
          });
        },
        name, localShelfManager_.get());
  }
  // Takes up items stored as pending or downloading before this manager existed. The reachability
  // call is needed too, since its notification comes only on a change and the current status must
  // set the width.
  _updateOperations();
  _updateReachability();
}

LXDownloadManager::~LXDownloadManager() {
  NSNotificationCenter::defaultCenter()->removeObserver(this);
  std::map<uint64_t, Entry> operations;
  {
    ZKHandoffLockGuard guard(handoffLock_);
    operations.swap(operations_);
  }
  // The operations hold the manager weakly: from here on they tell nobody.
  for (auto& [id, entry] : operations) entry.operation->cancel();
}

// Builds an operation but neither queues it nor enters it in operations_; the callers do that. It
// takes no lock itself, because _updateOperations() and requeue() call it while holding
// handoffLock_, so a custom operationFactory_ also runs under that lock.
Ref<LXDownloadOperation> LXDownloadManager::makeOperation(uint64_t worksID) {
  Weak<LXDownloadOperationManager> manager = Ref<LXDownloadOperationManager>(selfAs<LXDownloadManager>());
  Ref<LXDownloadOperation> operation = operationFactory_ ? operationFactory_(worksID, manager)
                                                         : LXDownloadOperation::initWithWorksID(worksID, manager);
  operation->setName("LXDownloadOperation#" + std::to_string(worksID));
  operation->setDelegate(Ref<LXDownloadOperationDelegate>(selfAs<LXDownloadManager>()));
  // Whatever ends a run, the next pending item may start.
  Weak<LXDownloadManager> weak = selfAs<LXDownloadManager>();
  operation->setCompletionBlock([weak] {
    RunLoop::performOnMain(
        [weak] {
          if (auto self = weak.lock()) self->_wakeUpOperationQueue();
        },
        false);
  });
  return operation;
}

// Returns nullptr for a works without an operation, such as a paused one whose operation has been
// dropped.
Ref<NSProgress> LXDownloadManager::progressForPublicationWithID(uint64_t worksID) {
  ZKHandoffLockGuard guard(handoffLock_);
  auto found = operations_.find(worksID);
  return found == operations_.end() ? nullptr : found->second.operation->progress();
}

void LXDownloadManager::setCellularQuestionPresenter(CellularQuestionPresenter presenter) {
  cellularQuestionPresenter_ = std::move(presenter);
}

Ref<NSNotification> LXDownloadManager::didBecomeActive(const Ref<LXLocalShelfItem>& item,
                                                       const Ref<NSProgress>& progress) {
  return NSNotification::create(LXDownloadProgressDidBecomeActiveNotification, item, {},
                                {{LXDownloadProgressUserInfoKey, progress}});
}

void LXDownloadManager::post(const std::vector<Post>& posts) {
  auto center = NSNotificationCenter::defaultCenter();
  for (const Post& notification : posts) center->postNotification(notification);
}

// Brings operations_ in line with the shelf. With items 3 and 5 wanted and operations for 5 and 8
// present, 8 is dropped, 5 stays untouched and 3 gets a new operation. Repeated calls therefore do
// not restart a download that is under way.
void LXDownloadManager::_updateOperations() {
  LXLocalShelfManager::Items items =
      localShelfManager_->itemsWithStates({LXLocalShelfItemStatePending, LXLocalShelfItemStateDownloading});
  std::set<uint64_t> wanted;
  for (const auto& item : items) wanted.insert(item->publicationID());

  std::vector<Post> resigned, activated;
  std::vector<Ref<LXDownloadOperation>> dropped;
  {
    ZKHandoffLockGuard guard(handoffLock_);
    for (auto it = operations_.begin(); it != operations_.end();) {
      if (wanted.count(it->first)) {
        ++it;
        continue;
      }
      resigned.push_back(
          NSNotification::create(LXDownloadProgressWillResignActiveNotification, it->second.operation->progress()));
      dropped.push_back(it->second.operation);
      // erase() returns the next entry, so the loop steps forward by hand only for entries it
      // keeps.
      it = operations_.erase(it);
    }
    for (const auto& item : items) {
      uint64_t id = item->publicationID();
      if (operations_.count(id)) continue;
      Ref<LXDownloadOperation> operation = makeOperation(id);
      operations_[id] = Entry{operation};
      activated.push_back(didBecomeActive(item, operation->progress()));
    }
  }
  // Posted outside the lock, so that observers may ask for progress.
  post(resigned);
  // Cancelled after the resign notifications, so observers hear that a progress is ending before
  // the cancel can alter it.
  for (const auto& operation : dropped) operation->cancel();
  post(activated);
  _wakeUpOperationQueue();
}

// Fills the free places of the queue, or sends surplus operations back when the width has shrunk.
// It runs after shelf changes, reachability changes and the end of each operation, so it must do
// no harm when there is nothing to start.
void LXDownloadManager::_wakeUpOperationQueue() {
  // Shelf changes while offline start nothing; the network's return resumes.
  // A status gone unknown since is no return: the queue stays suspended.
  const uint64_t status = ZKNetworkReachability::sharedReachability()->reachabilityStatus();
  if (status == ZKNetworkReachabilityStatusNotReachable) return;
  if (operationQueue_->isSuspended()) {
    if (status != ZKNetworkReachabilityStatusReachableViaWiFi && status != ZKNetworkReachabilityStatusReachableViaWWAN)
      return;
    operationQueue_->setSuspended(false);
  }
  // The maximum is signed, and a negative one, such as NSOperationQueue's default of -1, would
  // become a huge number in the cast, so it is raised to 0 first.
  const auto width = static_cast<size_t>(std::max<int64_t>(operationQueue_->maxConcurrentOperationCount(), 0));
  std::vector<Ref<NSOperation>> queued = liveOperations();
  // Moving from WiFi to cellular lowers the width from 2 to 1: of two live operations the one at
  // index 0 runs on, and the one at index 1 is replaced while its item goes back to pending.
  if (queued.size() > width) {
    for (size_t i = width; i < queued.size(); ++i) requeue(queued[i]);
    return;
  }
  if (queued.size() == width) return;

  // Pending items, and downloading ones whose operation never ran (left so by
  // an earlier run of the app, which ended before they did).
  LXLocalShelfManager::Items taken;
  for (const auto& item :
       localShelfManager_->itemsWithStates({LXLocalShelfItemStatePending, LXLocalShelfItemStateDownloading})) {
    // Counted afresh in each round, because the operations added below take up places.
    if (liveOperations().size() >= width) break;
    Ref<LXDownloadOperation> operation;
    {
      ZKHandoffLockGuard guard(handoffLock_);
      auto found = operations_.find(item->publicationID());
      // The flag stays set for as long as the entry lasts, so an operation is not added twice,
      // which an NSOperationQueue does not accept.
      if (found == operations_.end() || found->second.queued) continue;
      found->second.queued = true;
      operation = found->second.operation;
    }
    // Set before the operation is queued: a run that ended at once could otherwise have its final
    // state overwritten here.
    item->setState(LXLocalShelfItemStateDownloading);
    operationQueue_->addOperation(operation);
    taken.push_back(item);
  }
  // Stores all the taken items in one call, outside the lock.
  if (!taken.empty()) localShelfManager_->updateItems(taken);
}

std::vector<Ref<NSOperation>> LXDownloadManager::liveOperations() const {
  // A cancelled operation is on its way out; it holds no place in the width.
  std::vector<Ref<NSOperation>> live = operationQueue_->operations();
  std::erase_if(live, [](const Ref<NSOperation>& operation) { return operation->isCancelled(); });
  return live;
}

// Swaps an operation for a fresh one of the same works, since a cancelled NSOperation cannot run
// again. The replacement is not queued here; its item returns to pending and waits for
// _wakeUpOperationQueue().
void LXDownloadManager::requeue(const Ref<NSOperation>& queuedOperation) {
  auto operation = std::dynamic_pointer_cast<LXDownloadOperation>(queuedOperation);
  if (!operation) return;
  const uint64_t id = operation->worksID();
  Ref<LXLocalShelfItem> item = localShelfManager_->itemWithPublicationID(id);
  Ref<LXDownloadOperation> replacement;
  {
    ZKHandoffLockGuard guard(handoffLock_);
    auto found = operations_.find(id);
    // An operation that is no longer the item's own has already been replaced or dropped, and
    // replacing it again would push out the current one.
    if (found == operations_.end() || found->second.operation != operation) return;
    // Entries whose operations are gone are removed on each call, so the list does not grow with
    // every network change.
    std::erase_if(requeued_, [](const Weak<LXDownloadOperation>& weak) { return weak.expired(); });
    requeued_.push_back(operation);
    replacement = makeOperation(id);
    // The old run may still be saving its resume data when the new one could start.
    replacement->addDependency(operation);
    // The new Entry starts as not queued, so a later wake-up can pick the replacement.
    found->second = Entry{replacement};
  }
  post({NSNotification::create(LXDownloadProgressWillResignActiveNotification, operation->progress())});
  // Must follow the changes to requeued_ and operations_: the failure callback that the cancel
  // brings about looks the operation up there, and without the entry the item would be marked as
  // failed.
  operation->cancel();
  if (item) post({didBecomeActive(item, replacement->progress())});
  // An item that has been paused or has finished meanwhile keeps its state.
  if (item && item->state() == LXLocalShelfItemStateDownloading) {
    item->setState(LXLocalShelfItemStatePending);
    localShelfManager_->updateItem(item);
  }
}

// Sets the width before waking the queue, because _wakeUpOperationQueue() reads it to decide how
// many operations to start or send back.
void LXDownloadManager::_updateReachability() {
  switch (ZKNetworkReachability::sharedReachability()->reachabilityStatus()) {
    case ZKNetworkReachabilityStatusReachableViaWWAN:
      operationQueue_->setMaxConcurrentOperationCount(1);
      _wakeUpOperationQueue();
      break;
    case ZKNetworkReachabilityStatusReachableViaWiFi:
      operationQueue_->setMaxConcurrentOperationCount(2);
      _wakeUpOperationQueue();
      break;
    case ZKNetworkReachabilityStatusNotReachable:
      // Suspending holds back waiting operations but does not stop running ones, so each is also
      // cancelled and replaced. It comes first so that no waiting operation starts as the others
      // leave.
      operationQueue_->setSuspended(true);
      for (const auto& operation : operationQueue_->operations()) requeue(operation);
      break;
    default:
      // Unknown: the width stays as it is until a known status arrives.
      break;
  }
}

// Puts the works on the shelf, makes it pending and returns the progress of its operation. An item
// already pending or downloading is not changed, so a second request returns the progress under
// way. The result is nullptr when the item could not be added or its new state could not be
// stored.
Ref<NSProgress> LXDownloadManager::downloadWorksWithID(uint64_t worksID) {
  Ref<LXLocalShelfItem> item = localShelfManager_->addItemWithPublicationID(worksID);
  if (!item) return nullptr;
  uint64_t state = item->state();
  if (state != LXLocalShelfItemStatePending && state != LXLocalShelfItemStateDownloading) {
    // Remembered so that a failed store can put back the date as well as the state.
    const std::optional<Date> modified = item->modificationDate();
    // A downloaded works asked for again moves to the front of the shelf.
    if (state == LXLocalShelfItemStateDownloaded) item->setModificationDate(Date::now());
    item->setState(LXLocalShelfItemStatePending);
    if (!localShelfManager_->updateItem(item)) {
      // Nothing starts from a state that was not stored: the cover must not
      // say "waiting" for good.
      item->setState(state);
      item->setModificationDate(modified);
      return nullptr;
    }
  }
  // Called directly although a shelf change also triggers it: that handler runs only in a later
  // run loop pass, and the operation must exist before its progress is looked up below.
  _updateOperations();
  return progressForPublicationWithID(worksID);
}

// Compares the object and not just the works ID: after requeue() the old and the new operation
// share an ID, and only the new one is current.
bool LXDownloadManager::isCurrent(const LXDownloadOperation& operation) {
  ZKHandoffLockGuard guard(handoffLock_);
  auto found = operations_.find(operation.worksID());
  return found != operations_.end() && found->second.operation.get() == &operation;
}

// Expired entries lock to null, which cannot equal the address of a live operation, so they need
// no check of their own.
bool LXDownloadManager::wasRequeued(const LXDownloadOperation& operation) {
  ZKHandoffLockGuard guard(handoffLock_);
  for (const auto& weak : requeued_)
    if (weak.lock().get() == &operation) return true;
  return false;
}

void LXDownloadManager::setItemState(uint64_t worksID, uint64_t state) {
  Ref<LXLocalShelfItem> item = localShelfManager_->itemWithPublicationID(worksID);
  // The item may have been removed from the shelf while its operation was still running.
  if (!item) return;
  item->setState(state);
  localShelfManager_->updateItem(item);
}

void LXDownloadManager::downloadOperationDidRetrieveManifest(LXDownloadOperation& operation, const Value& manifest) {
  const uint64_t id = operation.worksID();
  Ref<LXWorks> works = LXWorks::worksWithID(id);
  // The manifest goes to the works first, because the item is described from the works just below.
  // The notification is posted even when the item has left the shelf.
  works->setManifest(manifest);
  if (Ref<LXLocalShelfItem> item = localShelfManager_->itemWithPublicationID(id)) {
    LXLocalShelfManager::describeItemWithWorks(*item, *works);
    localShelfManager_->updateItem(item);
  }
  NSNotificationCenter::defaultCenter()->postNotification(NSNotification::create(
      LXDownloadDidRetrieveManifestNotification, nullptr,
      Value::dictionary({{LXDownloadWorksIDUserInfoKey, Value(id)}, {LXDownloadManifestUserInfoKey, manifest}}),
      {{LXDownloadProgressUserInfoKey, operation.progress()}}));
}

// Answers true at once when no question is needed. Otherwise the handler moves into the question,
// and the operation hears back when that is answered or destroyed.
void LXDownloadManager::downloadOperationShouldDownloadDataWithSize(LXDownloadOperation& operation, uint64_t size,
                                                                   std::function<void(bool)> completionHandler) {
  const uint64_t status = ZKNetworkReachability::sharedReachability()->reachabilityStatus();
  if (!LXDownloadCellularQuestion::isNeededForSize(size, status)) {
    completionHandler(true);
    return;
  }
  const uint64_t id = operation.worksID();
  Weak<LXDownloadManager> weak = selfAs<LXDownloadManager>();
  Weak<LXDownloadOperation> asked = operation.selfAs<LXDownloadOperation>();
  auto question = std::make_shared<LXDownloadCellularQuestion>(
      size, [weak, asked, id, completionHandler = std::move(completionHandler)](bool download) {
        // A declined download waits, paused, until the user resumes it.
        if (!download) {
          RunLoop::performOnMain(
              [weak, asked, id] {
                auto self = weak.lock();
                auto operation = asked.lock();
                // An operation that was replaced or dropped while the question stood open must not
                // pause the item, which may have a newer run.
                if (self && operation && self->isCurrent(*operation)) self->setItemState(id, LXLocalShelfItemStatePaused);
              },
              true);
        }
        completionHandler(download);
      });
  // Without a presenter, or with one that does not keep the question, the local reference is the
  // last one. The question is then destroyed on return and declines itself, which pauses the item.
  if (cellularQuestionPresenter_) cellularQuestionPresenter_(question);
}

// The entry outlasts the failed operation. It goes away when a run of the same works finishes, or
// when its current run fails without a storage fault.
StorageFault LXDownloadManager::storageFaultOfLastFailure(uint64_t worksID) const {
  ZKHandoffLockGuard guard(handoffLock_);
  auto found = storageFaults_.find(worksID);
  return found == storageFaults_.end() ? StorageFault::none : found->second;
}

void LXDownloadManager::downloadOperationDidFinish(LXDownloadOperation& operation) {
  {
    ZKHandoffLockGuard guard(handoffLock_);
    storageFaults_.erase(operation.worksID());
  }
  setItemState(operation.worksID(), LXLocalShelfItemStateDownloaded);
  NSNotificationCenter::defaultCenter()->postNotification(
      NSNotification::create(LXDownloadDidFinishNotification, nullptr,
                             Value::dictionary({{LXDownloadWorksIDUserInfoKey, Value(operation.worksID())}}),
                             {{LXDownloadProgressUserInfoKey, operation.progress()}}));
}

void LXDownloadManager::downloadOperationDidFail(LXDownloadOperation& operation) {
  // A run the manager cancelled to wait for a better network is no failure.
  if (wasRequeued(operation)) return;
  // Only the item's own run marks it: a paused or removed item stays as the user left it.
  const StorageFault fault = operation.storageFault();
  // isCurrent() takes handoffLock_ itself, so it is asked before the guard exists, and asked again
  // below once the guard has been released.
  if (isCurrent(operation)) {
    ZKHandoffLockGuard guard(handoffLock_);
    if (fault == StorageFault::none) storageFaults_.erase(operation.worksID());
    else storageFaults_[operation.worksID()] = fault;
  }
  if (isCurrent(operation)) setItemState(operation.worksID(), LXLocalShelfItemStateError);
  Value info = Value::dictionary({{LXDownloadWorksIDUserInfoKey, Value(operation.worksID())}});
  // The key is present only for a storage fault, so observers must read its absence as another
  // kind of failure.
  if (fault != StorageFault::none) info.set(LXDownloadStorageFaultUserInfoKey, describeStorageFault(fault));
  NSNotificationCenter::defaultCenter()->postNotification(NSNotification::create(
      LXDownloadDidFailNotification, nullptr, std::move(info), {{LXDownloadProgressUserInfoKey, operation.progress()}}));
}
