/*
 * Drives LXDownloadManager with a real shelf and a real operation queue but with fake operations,
 * so that a test decides when and how a run ends. makeManager passes in a factory for
 * FakeOperation; such an operation looks up its Script in the shared Runs and reports to its
 * delegate on the main thread. A test changes the network or the shelf, pumps the main loop with
 * settle until the expected state is reached, and then compares shelf states, start counts and the
 * notifications collected in posted. A script has to be in place before its works can start.
 */
#include "data/LXDownloadManager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>

#include "data/LXLocalShelfManager.h"
#include "data/LXWorks.h"
#include "net/kit/ZKCustomDNSResolverURLProtocol.h"
#include "net/kit/ZKNetworkReachability.h"
#include "platform/dispatch/PumpMain.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/dispatch/ThreadPool.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/net/HTTPSessionManager.h"
#include "platform/net/NSURLSession.h"
#include "tests/data/UserDatabaseFixture.h"
#include "tests/support/FaultySQLiteStorage.h"

namespace {

// What a run of a works does, as the test scripts it.
struct Script {
  // Finish ends at once, Fail marks the run as failed, Transfer waits until the test releases the
  // works, and Ask puts the size question to the delegate and cancels the run when the answer is
  // no.
  enum Kind { Finish, Fail, Transfer, Ask };
  // With all defaults, an empty {} is a run that finishes at once and delivers no manifest.
  Script(Kind kind = Finish, uint64_t size = 0, Value manifest = {})
      : kind(kind), size(size), manifest(std::move(manifest)) {}
  Kind kind;
  uint64_t size;   // the size an Ask run asks about
  Value manifest;  // handed to the delegate first when not null
};

// Runs, cancels and releases of the fake operations, shared with the test.
class Runs {
 public:
  void started(uint64_t id) {
    std::lock_guard lock(mutex_);
    ++started_[id];
  }
  // The map creates a zero entry on first access, so a works that has not run answers 0.
  int startedCount(uint64_t id) {
    std::lock_guard lock(mutex_);
    return started_[id];
  }
  int running() {
    std::lock_guard lock(mutex_);
    return running_;
  }
  // Takes a change, not a count: a run adds 1 when it starts and takes 1 away when it ends.
  void setRunning(int delta) {
    std::lock_guard lock(mutex_);
    running_ += delta;
  }
  // Lets the transfers of a works complete.
  void release(uint64_t id) {
    std::lock_guard lock(mutex_);
    // The mark stays until a transfer uses it up, so a works released before its run starts passes
    // straight through the wait.
    released_[id] = true;
    changed_.notify_all();
  }
  // Waits until the works is released or the operation cancelled; true when released.
  bool waitForTransfer(uint64_t id, const LXDownloadOperation& operation) {
    ThreadPool::BlockingScope blocking;
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return released_[id] || operation.isCancelled(); });
    // Cancellation wins when both hold, so a works that was released and cancelled counts as not
    // released.
    bool released = released_[id] && !operation.isCancelled();
    // Uses up the release whichever way the wait ended, so the next run of the same works has to
    // be released again.
    released_[id] = false;
    return released;
  }
  // Takes the lock before notifying. Without it, a cancel that falls between the waiter's check
  // and its sleep would go unnoticed, and the run would hang.
  void wake() {
    std::lock_guard lock(mutex_);
    changed_.notify_all();
  }
  std::map<uint64_t, Script> scripts;  // set before the runs start

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::map<uint64_t, int> started_;
  std::map<uint64_t, bool> released_;
  int running_ = 0;
};

// A run that talks to its delegate as the real one does (on the main thread,
// waiting), without a network: the test decides how it ends.
class FakeOperation : public LXDownloadOperation {
 public:
  FakeOperation(uint64_t worksID, Weak<LXDownloadOperationManager> manager, Ref<Runs> runs)
      : LXDownloadOperation(worksID, std::move(manager)), runs_(std::move(runs)) {}

  // Plays the script in a fixed order: manifest, then question or transfer, then the closing call.
  // A failed run announces a failure, a run that is neither failed nor cancelled announces its
  // finish, and one that was cancelled without failing announces nothing.
  void main() override {
    runs_->started(worksID());
    runs_->setRunning(1);
    Script script = runs_->scripts[worksID()];
    if (!script.manifest.isNull())
      onMain([&](LXDownloadOperationDelegate& delegate) { delegate.downloadOperationDidRetrieveManifest(*this, script.manifest); });
    if (script.kind == Script::Ask) {
      // The question is posted to the main thread without waiting for it there, since the answer
      // may come much later. The block uses these three locals by reference; they last long enough
      // because this thread does not leave the scope before the answer is in.
      std::mutex mutex;
      std::condition_variable answered;
      std::optional<bool> answer;
      RunLoop::performOnMain(
          [&, self = selfAs<FakeOperation>()] {
            if (auto delegate = this->delegate())
              delegate->downloadOperationShouldDownloadDataWithSize(*this, script.size, [&](bool yes) {
                // Notifies while holding the lock, so the waiting run cannot leave its wait and
                // destroy the condition variable while it is still being notified.
                std::lock_guard lock(mutex);
                answer = yes;
                answered.notify_all();
              });
          },
          false);
      ThreadPool::BlockingScope blocking;
      std::unique_lock lock(mutex);
      answered.wait(lock, [&] { return answer.has_value(); });
      // Cancels without failing, so neither closing call below is made: a declined download ends
      // in silence.
      if (!*answer) cancel();
    }
    // A cancelled transfer is marked as failed too, and the branch below tests for failure first,
    // so the delegate hears of it. Whether the item then goes back to pending, stays paused or
    // becomes an error is left to the manager.
    if (script.kind == Script::Transfer && !runs_->waitForTransfer(worksID(), *this)) fail();
    if (script.kind == Script::Fail) fail();
    if (isFailed()) {
      onMain([&](LXDownloadOperationDelegate& delegate) { delegate.downloadOperationDidFail(*this); });
    } else if (!isCancelled()) {
      onMain([&](LXDownloadOperationDelegate& delegate) { delegate.downloadOperationDidFinish(*this); });
    }
    // Only after the delegate heard the end: a test waiting for no runs sees its notifications.
    runs_->setRunning(-1);
  }
  // The flag is set before the waiters are woken, because the wait checks isCancelled: woken too
  // early, a transfer would find nothing changed and go back to sleep.
  void cancel() override {
    LXDownloadOperation::cancel();
    runs_->wake();
  }

 private:
  // The last argument makes the worker wait until the call has been made, so the steps of a run
  // reach the delegate in order and the captured references stay valid. It also means that a run
  // makes no headway unless the test pumps the main loop.
  void onMain(const std::function<void(LXDownloadOperationDelegate&)>& call) {
    RunLoop::performOnMain(
        [&] {
          if (auto delegate = this->delegate()) call(*delegate);
        },
        true);
  }
  Ref<Runs> runs_;
};

constexpr uint32_t kWiFi = 0x2;
constexpr uint32_t kCellular = 0x2 | 0x40000;
constexpr uint32_t kNoNetwork = 0x4;

// Sets the shared reachability as the system would; flags never seen before,
// so that every call is a change.
void setNetwork(uint32_t flags) {
  static uint32_t serial = 0;
  // The first call adds 2 << 20, the 999th adds 1000 << 20 and the 1000th adds 1 << 20, so a value
  // comes back only after 1000 calls. All of them lie above bit 18, the highest bit the three
  // networks use, and fit in 32 bits.
  ZKNetworkReachability::sharedReachability()->_updateReachabilityFlags(flags | ((++serial % 1000 + 1) << 20));
}

// The shared reachability as at start-up, before any flags were seen.
void forgetNetwork() { ZKNetworkReachability::sharedReachability()->_resetReachabilityFlags(); }

// SetUp makes no manager. A test calls makeManager at the moment it chooses, often after filling
// the shelf and setting the network, and so can check what the manager does with the items it
// finds.
class LXDownloadManagerTest : public UserDatabaseFixture {
 protected:
  void SetUp() override {
    UserDatabaseFixture::SetUp();
    // Set before a manager exists, so a test that does not mention the network starts with room
    // for two runs.
    setNetwork(kWiFi);
    shelf = LXLocalShelfManager::create(database);
    auto center = NSNotificationCenter::defaultCenter();
    for (const char* name : {LXDownloadProgressDidBecomeActiveNotification, LXDownloadProgressWillResignActiveNotification,
                             LXDownloadDidRetrieveManifestNotification, LXDownloadDidFinishNotification,
                             LXDownloadDidFailNotification}) {
      center->addObserver(
          this,
          [this](const Ref<NSNotification>& note) {
            // Depending on the notification, the works ID comes from the user info, from a shelf
            // item sent as the object, or from the user info of a progress. All three end up in
            // one form, for example "LXDownloadDidFailNotification 2", which count() matches
            // exactly.
            uint64_t id = note->userInfo()[LXDownloadWorksIDUserInfoKey].asUInt64();
            if (auto item = std::dynamic_pointer_cast<LXLocalShelfItem>(note->object())) id = item->publicationID();
            if (auto progress = std::dynamic_pointer_cast<NSProgress>(note->object()))
              id = progress->userInfo()[LXDownloadProgressWorksIDUserInfoKey].asUInt64();
            // Observers may ask for progress from inside: the manager holds no lock while posting.
            if (manager) manager->progressForPublicationWithID(id);
            posted.push_back(note->name() + " " + std::to_string(id));
          },
          name);
    }
  }
  // The order lets each run end before the things it uses go away. The observer is removed first
  // because its closure points at this fixture. Waiting transfers are then released and the
  // manager dropped, and the main loop is pumped until no run is left, since a run's delegate
  // calls wait for the main thread. The shelf and the database go last.
  void TearDown() override {
    NSNotificationCenter::defaultCenter()->removeObserver(this);
    for (auto& [id, script] : runs->scripts) runs->release(id);
    manager.reset();
    pumpMainUntil([&] { return runs->running() == 0; });
    pumpMainUntilIdle();
    shelf.reset();
    UserDatabaseFixture::TearDown();
  }

  // No API session is passed, as the fake operations do not use one. The factory holds its own
  // reference to the shared Runs and hands it on to each operation.
  void makeManager() {
    manager = LXDownloadManager::initWithAPISession(
        nullptr, LXFileManager::init(), shelf, [runs = runs](uint64_t id, Weak<LXDownloadOperationManager> owner) {
          return std::make_shared<FakeOperation>(id, std::move(owner), runs);
        });
  }
  // Puts a works on the shelf (pending) with a script.
  void add(uint64_t id, Script script = {}) {
    // The script goes in before the item does: once a manager exists, adding to the shelf may
    // start the run at once.
    runs->scripts[id] = std::move(script);
    ASSERT_TRUE(shelf->addItemWithPublicationID(id));
  }
  // The numbers used in the tests are 0 for a finished download, 1 for pending, 2 for downloading,
  // 3 for paused and 4 for an error. 99 is this helper's own answer for a works that is not on the
  // shelf.
  uint64_t state(uint64_t id) {
    auto item = shelf->itemWithPublicationID(id);
    return item ? item->state() : 99;
  }
  int count(const std::string& what) { return static_cast<int>(std::count(posted.begin(), posted.end(), what)); }
  // After the condition has held, pumps on until the main loop is idle, so that notifications and
  // shelf updates which follow the change are in before the test looks. The result says that the
  // condition was met once, not that it still holds after the second pump.
  bool settle(const std::function<bool()>& condition) {
    bool held = pumpMainUntil(condition);
    pumpMainUntilIdle();
    return held;
  }

  Ref<LXLocalShelfManager> shelf;
  Ref<Runs> runs = std::make_shared<Runs>();
  Ref<LXDownloadManager> manager;
  std::vector<std::string> posted;
};

TEST_F(LXDownloadManagerTest, ThreePendingOnWiFiMakeThreeOperationsAndRunTwo) {
  for (uint64_t id : {1, 2, 3}) add(id, {Script::Transfer});
  makeManager();
  ASSERT_TRUE(settle([&] { return runs->running() == 2; }));
  for (uint64_t id : {1, 2, 3}) {
    // The works that only waits in the queue has an active progress too, not just the two that
    // run.
    EXPECT_EQ(count("LXDownloadProgressDidBecomeActiveNotification " + std::to_string(id)), 1) << id;
    EXPECT_TRUE(manager->progressForPublicationWithID(id));
    EXPECT_TRUE(manager->isDownloadingWorksWithID(id));
  }
  // Leaves open which works has to wait: two downloading and one pending add up to 5.
  EXPECT_EQ(state(1) + state(2) + state(3), 2u + 2u + 1u);
  EXPECT_EQ(manager->operationQueue()->maxConcurrentOperationCount(), 2);

  // The first to end makes room for the third.
  uint64_t waiting = 0, first = 0;
  // Picks the pending works as waiting and the last of the running ones as first. With states 2, 2
  // and 1, first becomes 2 and waiting becomes 3.
  for (uint64_t id : {1, 2, 3}) (state(id) == 1 ? waiting : first) = id;
  EXPECT_EQ(runs->startedCount(waiting), 0);
  runs->release(first);
  ASSERT_TRUE(settle([&] { return state(waiting) == 2 && runs->startedCount(waiting) == 1; }));
  EXPECT_EQ(state(first), 0u);
  EXPECT_EQ(count("LXDownloadDidFinishNotification " + std::to_string(first)), 1);
  EXPECT_EQ(count("LXDownloadProgressWillResignActiveNotification " + std::to_string(first)), 1);
  EXPECT_FALSE(manager->progressForPublicationWithID(first));
}

TEST_F(LXDownloadManagerTest, CellularNarrowsToOneAndTheSecondWaitsPendingWithoutFailing) {
  for (uint64_t id : {1, 2}) add(id, {Script::Transfer});
  makeManager();
  ASSERT_TRUE(settle([&] { return runs->running() == 2; }));
  setNetwork(kCellular);
  // The width has changed by the time setNetwork returns. The surplus run ends later, when the
  // main loop is pumped.
  EXPECT_EQ(manager->operationQueue()->maxConcurrentOperationCount(), 1);
  ASSERT_TRUE(settle([&] { return runs->running() == 1; }));
  // Which one the queue holds second depends on the queue's order; one of the two is back to pending.
  uint64_t waiting = state(1) == 1 ? 1 : 2, running = 3 - waiting;
  EXPECT_EQ(state(waiting), 1u);
  EXPECT_EQ(state(running), 2u);
  // The fake run did report a failure when it was cancelled, but the manager stopped it itself and
  // must not announce that as a failed download.
  EXPECT_EQ(count("LXDownloadDidFailNotification " + std::to_string(waiting)), 0);
  EXPECT_TRUE(manager->progressForPublicationWithID(waiting));

  runs->release(running);
  // Two starts: the run that was stopped, and the one that began when the other works made room.
  ASSERT_TRUE(settle([&] { return runs->startedCount(waiting) == 2 && state(waiting) == 2; }));
  runs->release(waiting);
  ASSERT_TRUE(settle([&] { return state(waiting) == 0; }));
}

TEST_F(LXDownloadManagerTest, ALostNetworkSuspendsAndTheReturnResumes) {
  for (uint64_t id : {1, 2}) add(id, {Script::Transfer});
  makeManager();
  ASSERT_TRUE(settle([&] { return runs->running() == 2; }));
  setNetwork(kNoNetwork);
  ASSERT_TRUE(settle([&] { return runs->running() == 0; }));
  EXPECT_TRUE(manager->operationQueue()->isSuspended());
  EXPECT_EQ(state(1), 1u);
  EXPECT_EQ(state(2), 1u);
  EXPECT_EQ(count("LXDownloadDidFailNotification 1") + count("LXDownloadDidFailNotification 2"), 0);
  // Shelf changes while offline start nothing.
  add(3, {Script::Finish});
  pumpMainUntilIdle();
  EXPECT_EQ(runs->startedCount(3), 0);

  // Released while still offline. The mark is kept, so the runs that start after the return of the
  // network end without another release.
  runs->release(1);
  runs->release(2);
  setNetwork(kWiFi);
  EXPECT_FALSE(manager->operationQueue()->isSuspended());
  ASSERT_TRUE(settle([&] { return state(1) == 0 && state(2) == 0 && state(3) == 0; }));
  // A stopped run is not continued; each works is started a second time.
  EXPECT_EQ(runs->startedCount(1), 2);
  EXPECT_EQ(runs->startedCount(2), 2);
}

TEST_F(LXDownloadManagerTest, AnUnknownNetworkKeepsTheWidthAndTheQueueAsTheyAre) {
  for (uint64_t id : {1, 2}) add(id, {Script::Transfer});
  forgetNetwork();
  makeManager();
  // Set up before any status is known: one at a time, and the queue runs.
  ASSERT_TRUE(settle([&] { return runs->running() == 1; }));
  EXPECT_EQ(manager->operationQueue()->maxConcurrentOperationCount(), 1);
  EXPECT_FALSE(manager->operationQueue()->isSuspended());

  // The cases run in this order on one manager, each from the state the one before it left: two
  // runs, then one, then none. After each network its status is forgotten, and width, suspension
  // and running count must all stay as that network set them.
  struct Case {
    const char* network;
    uint32_t flags;
    int64_t width;
    bool suspended;
    int running;
  } cases[] = {
      {"Wi-Fi", kWiFi, 2, false, 2},
      {"cellular", kCellular, 1, false, 1},
      {"no network", kNoNetwork, 1, true, 0},
  };
  for (const auto& c : cases) {
    setNetwork(c.flags);
    ASSERT_TRUE(settle([&] { return runs->running() == c.running; })) << c.network;
    forgetNetwork();
    // Gives a wrong reaction to the lost status time to show up before the checks.
    pumpMainUntilIdle();
    EXPECT_EQ(ZKNetworkReachability::sharedReachability()->reachabilityStatus(), 0u);
    EXPECT_EQ(manager->operationQueue()->maxConcurrentOperationCount(), c.width) << c.network;
    EXPECT_EQ(manager->operationQueue()->isSuspended(), c.suspended) << c.network;
    EXPECT_EQ(runs->running(), c.running) << c.network;
  }
  // Offline, then unknown: a shelf change (as the requeued works' own updates
  // make, which may come after the status went) starts nothing; Wi-Fi does.
  add(3, {Script::Transfer});
  pumpMainUntilIdle();
  EXPECT_TRUE(manager->operationQueue()->isSuspended());
  EXPECT_EQ(runs->running(), 0);
  setNetwork(kWiFi);
  // Three works are pending at this point, and two of them start.
  EXPECT_TRUE(settle([&] { return runs->running() == 2; }));
  EXPECT_FALSE(manager->operationQueue()->isSuspended());
  EXPECT_EQ(count("LXDownloadDidFailNotification 1") + count("LXDownloadDidFailNotification 2"), 0);
}

TEST_F(LXDownloadManagerTest, RemovedOrPausedWhileRunningLeavesTheShelfAsTheUserLeftIt) {
  for (uint64_t id : {1, 2}) add(id, {Script::Transfer});
  makeManager();
  ASSERT_TRUE(settle([&] { return runs->running() == 2; }));
  shelf->removeItemWithPublicationID(1);
  auto paused = shelf->itemWithPublicationID(2);
  paused->setState(LXLocalShelfItemStatePaused);
  shelf->updateItem(paused);
  ASSERT_TRUE(settle([&] { return runs->running() == 0; }));
  for (uint64_t id : {1, 2}) {
    EXPECT_EQ(count("LXDownloadProgressWillResignActiveNotification " + std::to_string(id)), 1) << id;
    // The cancelled transfer's failure is still announced.
    EXPECT_EQ(count("LXDownloadDidFailNotification " + std::to_string(id)), 1) << id;
    EXPECT_FALSE(manager->progressForPublicationWithID(id));
  }
  // The end of a cancelled run must not write over what the user did: the removed item does not
  // come back, and the paused one stays at 3 instead of turning into an error.
  EXPECT_EQ(state(1), 99u);
  EXPECT_EQ(state(2), 3u);
}

TEST_F(LXDownloadManagerTest, OnlyAFailureOfItsOwnMarksTheItem) {
  // Nothing stops this run from outside, so the failure counts as its own and the item goes to
  // state 4.
  add(1, {Script::Fail});
  makeManager();
  ASSERT_TRUE(settle([&] { return state(1) == 4; }));
  EXPECT_EQ(count("LXDownloadDidFailNotification 1"), 1);
  EXPECT_EQ(count("LXDownloadProgressWillResignActiveNotification 1"), 1);
}

TEST_F(LXDownloadManagerTest, AnItemLeftDownloadingByAnEarlierRunStartsAgain) {
  add(1, {Script::Finish});
  auto item = shelf->itemWithPublicationID(1);
  // The shelf says downloading although no operation exists for the works, as after a process that
  // ended in the middle of a download.
  item->setState(LXLocalShelfItemStateDownloading);
  shelf->updateItem(item);
  makeManager();
  ASSERT_TRUE(settle([&] { return state(1) == 0; }));
  EXPECT_EQ(runs->startedCount(1), 1);
}

TEST_F(LXDownloadManagerTest, ADownloadedWorksRequestedAgainMovesToTheFrontAndRunsOnceMore) {
  add(1, {Script::Finish});
  add(2, {Script::Finish});
  makeManager();
  ASSERT_TRUE(settle([&] { return state(1) == 0 && state(2) == 0; }));
  EXPECT_FALSE(shelf->itemWithPublicationID(1)->modificationDate());
  EXPECT_EQ(shelf->items().front()->publicationID(), 2u);  // the later one

  Ref<NSProgress> progress = manager->downloadWorksWithID(1);
  ASSERT_TRUE(progress);
  // The date and the place at the front are there as soon as the request returns, before the new
  // run has ended.
  EXPECT_TRUE(shelf->itemWithPublicationID(1)->modificationDate());
  EXPECT_EQ(shelf->items().front()->publicationID(), 1u);
  // Asking again while it is pending changes nothing and answers the same progress.
  EXPECT_EQ(manager->downloadWorksWithID(1), progress);
  // Two starts in all: one for the first download and one for the two requests together.
  ASSERT_TRUE(settle([&] { return runs->startedCount(1) == 2 && state(1) == 0; }));

  // A works not on the shelf is put there, pending.
  runs->scripts[5] = {Script::Finish};
  EXPECT_TRUE(manager->downloadWorksWithID(5));
  ASSERT_TRUE(settle([&] { return state(5) == 0; }));
}

// A storage that refuses the new state starts nothing and leaves the item as
// stored, so that no cover says "waiting" for a download that never comes.
class LXDownloadManagerUnsavedTest : public LXDownloadManagerTest {
 protected:
  FaultySQLiteStorage storage;  // made before SetUp opens the database through it
};

TEST_F(LXDownloadManagerUnsavedTest, AFailedWorksAskedForAgainStaysFailedWhenItsStateCannotBeStored) {
  add(1, {Script::Fail});
  makeManager();
  ASSERT_TRUE(settle([&] { return state(1) == LXLocalShelfItemStateError; }));
  // Held as the shelf screen holds its items: the object the cover shows.
  Ref<LXLocalShelfItem> shown = shelf->itemWithPublicationID(1);
  for (FaultySQLiteStorage::Fault fault : {FaultySQLiteStorage::Fault::diskFull, FaultySQLiteStorage::Fault::readOnly}) {
    SCOPED_TRACE(describeFault(fault));
    storage.setFault(fault);
    EXPECT_FALSE(manager->downloadWorksWithID(1));
    // Makes sure that the request came back empty because the storage refused the write, not for
    // some other reason.
    EXPECT_NE(DBDatabase::lastWriteFault(), StorageFault::none);
    // Reads the object the screen already holds. A state that was changed in memory ahead of the
    // refused write would show here.
    EXPECT_EQ(shown->state(), LXLocalShelfItemStateError);
    storage.setFault(FaultySQLiteStorage::Fault::none);
    // With writing possible again, a start that had merely been put off would happen now; the
    // count must stay at 1.
    pumpMainUntilIdle();
    EXPECT_EQ(runs->startedCount(1), 1);
  }
  // Reads the item back from the database, so the stored state is checked as well as the one in
  // memory.
  EXPECT_TRUE(database.reload(shown));
  EXPECT_EQ(shown->state(), LXLocalShelfItemStateError);
}

TEST_F(LXDownloadManagerTest, OverCellularOnlyLargeDownloadsAsk) {
  std::vector<Ref<LXDownloadCellularQuestion>> asked;
  setNetwork(kCellular);
  // 921600 bytes go through without a question, while the 2097152 bytes further down need one. The
  // limit lies somewhere between the two and is not pinned down here.
  add(1, {Script::Ask, 921600});
  makeManager();
  manager->setCellularQuestionPresenter([&](const Ref<LXDownloadCellularQuestion>& q) { asked.push_back(q); });
  ASSERT_TRUE(settle([&] { return state(1) == 0; }));
  EXPECT_TRUE(asked.empty());

  add(2, {Script::Ask, 2097152});
  ASSERT_TRUE(settle([&] { return asked.size() == 1; }));
  EXPECT_EQ(asked[0]->size(), 2097152u);
  // 2097152 bytes are 2.097 million, so the message counts in decimal megabytes. Counted in units
  // of 1048576 bytes the size would be exactly 2.
  EXPECT_NE(asked[0]->message().find("2.1 MB"), std::string::npos) << asked[0]->message();
  asked[0]->answer(true);
  ASSERT_TRUE(settle([&] { return state(2) == 0; }));

  // Declined: paused, and neither finished nor failed.
  add(3, {Script::Ask, 2097152});
  ASSERT_TRUE(settle([&] { return asked.size() == 2; }));
  asked[1]->answer(false);
  asked[1]->answer(true);  // a second tap reaches nobody
  ASSERT_TRUE(settle([&] { return runs->running() == 0 && state(3) == 3; }));
  EXPECT_EQ(count("LXDownloadDidFinishNotification 3") + count("LXDownloadDidFailNotification 3"), 0);
  EXPECT_FALSE(manager->progressForPublicationWithID(3));
}

TEST_F(LXDownloadManagerTest, WithoutAPresenterALargeCellularDownloadWaitsPaused) {
  setNetwork(kCellular);
  add(1, {Script::Ask, 5u << 20});
  makeManager();
  // The run did start and got as far as its question. With nobody to put it to, it ends as a
  // declined one does: paused, with no failure announced.
  ASSERT_TRUE(settle([&] { return runs->startedCount(1) == 1 && runs->running() == 0 && state(1) == 3; }));
  EXPECT_EQ(count("LXDownloadDidFailNotification 1"), 0);
}

TEST_F(LXDownloadManagerTest, TheManifestNamesTheShelfItemAndItsSearchText) {
  struct Case {
    const char* what;
    Value manifest;
    // The search text joins its parts with U+200B, a zero-width space. Each name is followed by
    // its reading in plain Latin letters if that differs: "Téa" adds "Tea", while "Dune" stands
    // once. The empty subtitle leaves no part behind.
    const char* text;
    // Both manifests have is_partial set, yet the second, which also has 128 in identities, must
    // not count as a sample.
    bool sample;
  } cases[] = {
      {"Han title and author",
       Value::dictionary({{"title", "\u4e09\u4f53"}, {"author", "\u5218\u6148\u6b23"}, {"is_partial", true},
                          {"cover", "https://img.example/c.jpg"}}),
       "\u4e09\u4f53\u200bsan ti\u200b\u5218\u6148\u6b23\u200bliu ci xin", true},
      {"Latin title, no repetition",
       Value::dictionary({{"title", "Dune"}, {"subtitle", ""}, {"translator", "T\u00e9a"}, {"identities", 128},
                          {"is_partial", true}}),
       "Dune\u200bT\u00e9a\u200bTea", false},
  };
  uint64_t id = 10;
  makeManager();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ++id;
    // Taken before the fetch, so the title checked at the end of the loop has to reach an object
    // that already exists.
    Ref<LXWorks> works = LXWorks::worksWithID(id);
    add(id, Script(Script::Finish, 0, c.manifest));
    ASSERT_TRUE(settle([&] { return state(id) == 0; }));
    auto item = shelf->itemWithPublicationID(id);
    EXPECT_EQ(item->descriptiveIndexingText(), c.text);
    EXPECT_EQ(item->title(), c.manifest["title"].string());
    EXPECT_EQ(item->isSample(), c.sample);
    EXPECT_EQ(count("LXDownloadDidRetrieveManifestNotification " + std::to_string(id)), 1);
    // The works answers the fetched manifest from memory.
    EXPECT_EQ(works->title(), c.manifest["title"].string());
  }
  // 11 is the works of the first case, because id is raised from 10 before it is used.
  EXPECT_EQ(shelf->itemWithPublicationID(11)->coverURL(), "https://img.example/c.jpg");
}

TEST_F(LXDownloadManagerTest, TheDownloadSessionSendsNoAuthorisation) {
  makeManager();
  Ref<HTTPSessionManager> session = manager->downloadSession();
  ASSERT_TRUE(session);
  const auto& headers = session->requestSerializer()->HTTPRequestHeaders();
  EXPECT_FALSE(headers.count("Authorization"));
  EXPECT_TRUE(headers.count("User-Agent"));
  EXPECT_TRUE(headers.count("X-Apple-Mobile-Profile"));
  EXPECT_EQ(manager->operationQueue()->name(), NSBundle::mainBundle()->bundleIdentifier() + ".LXDownloadManager.operation");
  EXPECT_FALSE(manager->allowsCDN());
  Ref<NSURLSessionConfiguration> configuration = session->session()->configuration();
  // An ephemeral configuration keeps caches, cookies and credentials in memory instead of on disk.
  EXPECT_TRUE(configuration->isEphemeral());
  EXPECT_EQ(configuration->timeoutIntervalForRequest(), 1800);
  ASSERT_FALSE(configuration->protocolClasses().empty());
  // Has to be the first entry: protocol classes are asked in order, and the first one that accepts
  // a request handles it.
  EXPECT_EQ(configuration->protocolClasses().front(), ZKCustomDNSResolverURLProtocol::protocolClass());
}

}  // namespace
