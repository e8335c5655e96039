/*
 * Keeps a web page's list of owned works in step with the app by sending it scripts: the list
 * itself, the shelf state of its works and the percentage of running downloads. Shelf
 * notifications and progress changes are collected and sent in one go from the main loop, while
 * the page's own links are sorted by navigationForURL() and carried out by
 * performDownloadAction(). Scripts pass through evaluate(), which drops them while the page is not
 * marked as loaded. Progress may be reported from other threads, so pendingProgress_ and its flag
 * are kept under a lock.
 */
#include "library/LXOwnedListPageDriver.h"

#include "app/LXAppContext.h"
#include "data/LXDownloadManager.h"
#include "data/LXDownloadOperation.h"
#include "foundation/HVKLogger.h"
#include "net/shared/HVKJSONSerialization.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/dispatch/MainThread.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/net/NSURL.h"
#include "ui/widgets/LXURLUtilities.h"
#include "web/base/LXWebViewController.h"
#include "web/profile/LXWorksProfilePage.h"
#include "web/router/LXBlockRoutes.h"

namespace {

constexpr unsigned kOwnedListErrorLevel = 3;
// Observation contexts of a download progress.
int kOwnedListIndeterminateContext;
// Only the addresses of these two matter: observeValueForKeyPath() compares them to recognise its
// own registrations.
int kOwnedListFractionCompletedContext;

const char* const kOwnedListShelfNotifications[] = {
    LXLocalShelfManagerDidAddItemsNotification,
    LXLocalShelfManagerDidRemoveItemsNotification,
    LXLocalShelfManagerDidUpdateItemsNotification,
};

// Yields nothing when the progress carries no works id or one that does not scan; such a progress
// is never sent to the page.
std::optional<uint64_t> progressWorksID(const NSProgress& progress) {
  Value userInfo = progress.userInfo();
  const Value* id = userInfo.find(LXDownloadProgressWorksIDUserInfoKey);
  if (!id) return std::nullopt;
  return LXOwnedListPageDriver::scanWorksID(*id);
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  // The cast in the loop matters because std::tolower is undefined for negative values, which a
  // plain char above 127 may have.
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

}  // namespace

Ref<LXOwnedListPageDriver> LXOwnedListPageDriver::create(Evaluator evaluator, RunningProgress runningProgress) {
  Ref<LXOwnedListPageDriver> driver(new LXOwnedListPageDriver());
  driver->evaluator_ = std::move(evaluator);
  // The default looks the manager up at each call and not once here. Without a manager a work
  // simply has no running progress.
  driver->runningProgress_ = runningProgress ? std::move(runningProgress) : [](uint64_t worksID) -> Ref<NSProgress> {
    auto manager = LXAppContext::sharedContext()->downloadManager();
    return manager ? manager->downloadingProgressWithWorksID(worksID) : nullptr;
  };
  // Weak pointers need an object already owned by a shared pointer, so the observers are added
  // here and not in the constructor.
  Weak<LXOwnedListPageDriver> weak = driver->weakSelfAs<LXOwnedListPageDriver>();
  auto* center = NSNotificationCenter::defaultCenter().get();
  center->addObserver(
      driver.get(),
      [weak](const Ref<NSNotification>& note) {
        auto self = weak.lock();
        if (!self) return;
        if (auto progress = std::dynamic_pointer_cast<NSProgress>(note->userObject(LXDownloadProgressUserInfoKey)))
          self->observeProgress(progress);
      },
      LXDownloadProgressDidBecomeActiveNotification);
  // For this notification the progress is the object itself, whereas the one above carries it in
  // its user info.
  center->addObserver(
      driver.get(),
      [weak](const Ref<NSNotification>& note) {
        auto self = weak.lock();
        if (!self) return;
        if (auto progress = std::dynamic_pointer_cast<NSProgress>(note->object())) self->stopObservingProgress(progress);
      },
      LXDownloadProgressWillResignActiveNotification);
  return driver;
}

LXOwnedListPageDriver::~LXOwnedListPageDriver() {
  NSNotificationCenter::defaultCenter()->removeObserver(this);
  // The set holds its progresses strongly, so each is still there to be unregistered, with the
  // same key path and context it was registered with.
  for (const auto& progress : observedProgresses_) {
    progress->removeObserver(this, "indeterminate", &kOwnedListIndeterminateContext);
    progress->removeObserver(this, "fractionCompleted", &kOwnedListFractionCompletedContext);
  }
}

void LXOwnedListPageDriver::evaluate(const std::string& script) {
  // A script that comes too early is dropped, not queued, so the caller has to render again after
  // the load. An empty script is what sendStatusBatch() makes when no id was usable.
  if (webViewLoaded_ && evaluator_ && !script.empty()) evaluator_(script);
}

// --- Page calls

std::string LXOwnedListPageDriver::renderScript(const LXRouter& router, const Value::Array& works, bool replace,
                                                bool hasMore) {
  // The parameters are given names of fields such as works_id, not the values of one work, so a
  // single URI of each kind serves the whole list.
  std::string worksURI = router.uriWithRoute("/profile/", Value::dictionary({{"worksID", "works_id"}}));
  std::string reviewURI = router.uriWithRoute(
      "/review/", Value::dictionary({{"id", "review_id"}, {"worksID", "works_id"}, {"title", "works_title"}}), "", 1);
  std::string notesURI = router.uriWithRoute("/notes/", Value::dictionary({{"worksID", "works_id"}}), "", 1);
  std::string addReviewURI = router.uriWithRoute("/review/add/", Value::dictionary({{"worksID", "works_id"}}), "", 1);
  // Works that cannot be serialized are rendered as an empty list.
  std::string json = hvk_JSONString(Value(works)).value_or("[]");
  std::string script;
  auto variable = [&](const char* name, const std::string& value) {
    script += "window.";
    script += name;
    // The value lands between single quotes in the script, so it must be escaped first or a quote
    // inside would end the string early.
    script += "='" + stringAsJSONParameter(value) + "';";
  };
  variable("works_uri", worksURI);
  variable("review_uri", reviewURI);
  variable("my_notes_uri", notesURI);
  variable("add_review_uri", addReviewURI);
  variable("download_uri", kDownloadURI);
  variable("load_more_uri", kLoadMoreURI);
  // The variables stand ahead of the call in the same script, so they are set when renderList
  // runs. Replacing the list with its final page ends the call with 'html', false.
  script += "renderList('" + stringAsJSONParameter(json) + "', '" + (replace ? "html" : "append") + "', " +
            (hasMore ? "true" : "false") + ");";
  return script;
}

void LXOwnedListPageDriver::render(const Value::Array& works, bool replace, bool hasMore) {
  if (!webViewLoaded_) return;
  auto router = LXAppContext::sharedContext()->router();
  if (!router) return;
  evaluate(renderScript(*router, works, replace, hasMore));
  // The states follow the list, since changeStatus refers to works the page must already have.
  std::vector<Value> ids;
  ids.reserve(works.size());
  for (const Value& item : works) ids.push_back(item["id"]);
  sendStatusBatch(ids);
}

void LXOwnedListPageDriver::sendStatusBatch(const std::vector<Value>& worksIDs) {
  if (!webViewLoaded_) return;
  // The bound shelf comes first, then the shared one. With neither, stateWord() gets null for each
  // work and answers "download".
  auto shelf = shelfManager_ ? shelfManager_ : LXAppContext::sharedContext()->shelfManager();
  std::string script;
  std::vector<Ref<NSProgress>> running;
  for (const Value& value : worksIDs) {
    std::optional<uint64_t> id = scanWorksID(value);
    if (!id) {
      HVKLogger::sharedLogger()->logWithLevel(kOwnedListErrorLevel, "Unrecognized publication id value \"%s\".",
                                              value.description().c_str());
      // One unusable id is logged and left out; the rest of the batch still goes.
      continue;
    }
    std::string word = stateWord(shelf ? shelf->itemWithPublicationID(*id) : nullptr);
    // For work 42 waiting in line this adds changeStatus('42', 'pending');. The digits and the
    // fixed words need no escaping.
    script += "changeStatus('" + std::to_string(*id) + "', '" + word + "');";
    if (auto progress = runningProgress_(*id)) running.push_back(progress);
  }
  evaluate(script);
  if (running.empty()) return;
  // After the states, so that the page shows a running download's percentage
  // over its state; the common modes keep it coming while the user scrolls.
  Weak<LXOwnedListPageDriver> weak = weakSelfAs<LXOwnedListPageDriver>();
  RunLoop::main()->performBlock([weak, running] {
    if (auto self = weak.lock())
      for (const auto& progress : running) self->sendProgress(progress);
  });
}

void LXOwnedListPageDriver::changeWorksView(uint64_t mode) {
  evaluate(std::string("changeWorksView('") + viewName(mode) + "');");
}

void LXOwnedListPageDriver::toggleEditMode() { evaluate("toggleEditMode();"); }

void LXOwnedListPageDriver::sendProgress(const Ref<NSProgress>& progress) {
  if (!webViewLoaded_ || !progress) return;
  std::optional<uint64_t> id = progressWorksID(*progress);
  if (!id) return;
  // Read at the moment of sending, so several changes that were gathered together send only the
  // latest figure.
  uint64_t percent = LXWorksProfileProgressPercent(progress->isIndeterminate(), progress->fractionCompleted());
  evaluate("updateDownloadProgress('" + std::to_string(*id) + "', " + std::to_string(percent) + ");");
}

// --- Shelf and downloads

void LXOwnedListPageDriver::bindShelfManager(const Ref<LXLocalShelfManager>& shelfManager) {
  if (shelfManager == shelfManager_) return;
  auto* center = NSNotificationCenter::defaultCenter().get();
  // The observers were registered for the old manager, so they have to go while shelfManager_
  // still points to it.
  if (shelfManager_)
    for (const char* name : kOwnedListShelfNotifications) center->removeObserver(this, name, shelfManager_.get());
  shelfManager_ = shelfManager;
  // Binding null just unbinds: the old observers are gone and none are added.
  if (!shelfManager_) return;
  Weak<LXOwnedListPageDriver> weak = weakSelfAs<LXOwnedListPageDriver>();
  for (const char* name : kOwnedListShelfNotifications)
    center->addObserver(
        this,
        [weak](const Ref<NSNotification>& note) {
          if (auto self = weak.lock()) self->shelfDidChange(note);
        },
        name, shelfManager_.get());
  // Downloads that started before this page came would otherwise show no percentage.
  for (const auto& item : shelfManager_->itemsWithStates({LXLocalShelfItemStatePending, LXLocalShelfItemStateDownloading}))
    if (auto progress = runningProgress_(item->publicationID())) observeProgress(progress);
}

void LXOwnedListPageDriver::shelfDidChange(const Ref<NSNotification>& notification) {
  auto set = std::dynamic_pointer_cast<DBRowSet>(notification->userObject(LXLocalShelfManagerItemsSetUserInfoKey));
  if (!set || set->rows().empty()) return;
  // Taken before the loop adds anything: a list that already has ids means a block is waiting and
  // will pick up the new ones as well.
  bool schedule = changedWorksIDs_.empty();
  // The set drops repeats and the vector keeps the order of first change, so 7, 9, 7 is sent as 7,
  // 9. Only ids are kept; the state is looked up when the batch goes out and is the latest by
  // then.
  for (const auto& item : set->rowsAs<LXLocalShelfItem>())
    if (changedWorksIDSet_.insert(item->publicationID()).second) changedWorksIDs_.push_back(item->publicationID());
  if (!schedule) return;
  // A download action adds some works and updates others: the page gets one
  // script for all the changes of a turn.
  Weak<LXOwnedListPageDriver> weak = weakSelfAs<LXOwnedListPageDriver>();
  RunLoop::main()->performBlock([weak] {
    auto self = weak.lock();
    if (!self) return;
    std::vector<Value> ids(self->changedWorksIDs_.begin(), self->changedWorksIDs_.end());
    // Emptied before sending, so a change that arrives while the batch is sent finds an empty list
    // and schedules a block of its own.
    self->changedWorksIDs_.clear();
    self->changedWorksIDSet_.clear();
    self->sendStatusBatch(ids);
  });
}

void LXOwnedListPageDriver::observeProgress(const Ref<NSProgress>& progress) {
  // The insert doubles as the check: a progress announced twice is registered once, which matches
  // the single removal later.
  if (!progress || !observedProgresses_.insert(progress).second) return;
  progress->addObserver(this, "indeterminate", 0, &kOwnedListIndeterminateContext);
  progress->addObserver(this, "fractionCompleted", 0, &kOwnedListFractionCompletedContext);
  // Options of 0 ask for no initial callback, so the current percentage is sent by hand.
  sendProgress(progress);
}

void LXOwnedListPageDriver::stopObservingProgress(const Ref<NSProgress>& progress) {
  // Unregistering an observer that was never added is an error in key-value observing, so a
  // progress that is not in the set is left alone.
  if (!progress || !observedProgresses_.erase(progress)) return;
  progress->removeObserver(this, "indeterminate", &kOwnedListIndeterminateContext);
  progress->removeObserver(this, "fractionCompleted", &kOwnedListFractionCompletedContext);
}

void LXOwnedListPageDriver::observeValueForKeyPath(const std::string& keyPath, NSObject* object,
                                                   const NSKeyValueChangeRecord& change, void* context) {
  // Registrations made elsewhere, such as by a base class, are passed on.
  if (context != &kOwnedListIndeterminateContext && context != &kOwnedListFractionCompletedContext) {
    NSObject::observeValueForKeyPath(keyPath, object, change, context);
    return;
  }
  auto* progress = dynamic_cast<NSProgress*>(object);
  if (!progress) return;
  std::optional<uint64_t> id = progressWorksID(*progress);
  if (!id) return;
  bool schedule = false;
  {
    std::lock_guard<std::mutex> lock(pendingLock_);
    // Held weakly, so a waiting update does not prolong a download's progress. A newer progress
    // for the same work replaces the older one.
    pendingProgress_[*id] = progress->weakSelfAs<NSProgress>();
    // Flag and map change under one lock, so of several threads reporting together only the first
    // schedules a pass.
    schedule = !progressScheduled_;
    progressScheduled_ = true;
  }
  if (!schedule) return;
  // Asynchronously, so that a thread reporting progress never waits for main,
  // and many changes in one turn reach the page once per works.
  Weak<LXOwnedListPageDriver> weak = weakSelfAs<LXOwnedListPageDriver>();
  DispatchQueue::main()->async([weak] {
    if (auto self = weak.lock()) self->sendPendingProgress();
  });
}

void LXOwnedListPageDriver::sendPendingProgress() {
  std::map<uint64_t, Weak<NSProgress>> pending;
  {
    std::lock_guard<std::mutex> lock(pendingLock_);
    // The swap keeps the lock short, and the scripts run outside it. With the flag cleared in the
    // same step, a change that comes during the sending schedules a new pass and is not lost.
    pending.swap(pendingProgress_);
    progressScheduled_ = false;
  }
  for (const auto& [id, weak] : pending)
    if (auto progress = weak.lock()) sendProgress(progress);
}

// --- Page actions

LXOwnedListNavigation LXOwnedListPageDriver::navigationForURL(const std::string& url, bool mainFrame,
                                                              bool linkClicked) const {
  // Tested before the click rule below, because the app's own load of the template is no tap and
  // would be ignored there.
  if (!templateURL_.empty() && url == templateURL_) return LXOwnedListNavigation::LoadTemplate;
  auto parsed = NSURL::URLWithString(url);
  // Only what the user tapped in the page itself acts; a frame or a script
  // steering the page acts for nobody.
  if (!parsed || !mainFrame || !linkClicked) return LXOwnedListNavigation::Ignore;
  // Scheme and host compare without regard to case, as URLs define them, while the path must match
  // exactly. An unknown path under this host is ignored and not opened.
  if (equalsIgnoringCase(parsed->scheme(), "qor") && equalsIgnoringCase(parsed->host(), "purchased_view")) {
    if (parsed->path() == "/download") return LXOwnedListNavigation::Download;
    if (parsed->path() == "/load_more") return LXOwnedListNavigation::LoadMore;
    return LXOwnedListNavigation::Ignore;
  }
  return LXOwnedListNavigation::Open;
}

LXOwnedListPageDriver::DownloadOutcome LXOwnedListPageDriver::performDownloadAction(const std::string& url) {
  DownloadOutcome outcome;
  // Unlike sendStatusBatch(), this does not fall back on the shared shelf: without a bound one
  // nothing is started and nothing is marked as failed.
  if (!shelfManager_) return outcome;
  auto query = lx_dictionaryRepresentationOfURLQuery(url);
  auto found = query.find("worksID");
  if (found == query.end()) return outcome;
  const std::string& list = found->second;
  size_t start = 0;
  // For "12,15" the first piece ends at the comma at 2 and the second starts at 3. With no further
  // comma it runs to the end at 5, start becomes 6 and the loop stops.
  while (start <= list.size()) {
    size_t comma = list.find(',', start);
    if (comma == std::string::npos) comma = list.size();
    std::optional<uint64_t> id = scanWorksID(Value(list.substr(start, comma - start)));
    // Moved on before the id is checked, since the continue below would otherwise read the same
    // piece for ever.
    start = comma + 1;
    if (!id) continue;
    auto item = shelfManager_->itemWithPublicationID(*id);
    if (!item) {
      // A work that is not on the shelf yet is added, and counts as started only if the shelf took
      // it.
      if (shelfManager_->addItemWithPublicationID(*id)) ++outcome.started;
      else outcome.failed = true;
      continue;
    }
    // The same action pauses what is waiting or running and resumes what is paused or failed. A
    // pause does not count as started. A failed update marks the whole outcome but does not keep
    // the remaining works from their turn.
    switch (item->state()) {
      case LXLocalShelfItemStateDownloaded:
        break;
      case LXLocalShelfItemStatePending:
      case LXLocalShelfItemStateDownloading:
        item->setState(LXLocalShelfItemStatePaused);
        if (!shelfManager_->updateItem(item)) outcome.failed = true;
        break;
      case LXLocalShelfItemStatePaused:
      case LXLocalShelfItemStateError:
        item->setState(LXLocalShelfItemStatePending);
        if (shelfManager_->updateItem(item)) ++outcome.started;
        else outcome.failed = true;
        break;
      default:
        // A shelf written by a later version: leave its works alone.
        HVKLogger::sharedLogger()->logWithLevel(kOwnedListErrorLevel, "Unrecognized state %lu.",
                                                static_cast<unsigned long>(item->state()));
        break;
    }
  }
  return outcome;
}

// --- The protocol's words

std::string LXOwnedListPageDriver::stateWord(const Ref<LXLocalShelfItem>& item) {
  // A work without a shelf item is one the page can offer for download.
  if (!item) return "download";
  switch (item->state()) {
    case LXLocalShelfItemStateDownloaded: return "downloaded";
    case LXLocalShelfItemStatePending: return "pending";
    case LXLocalShelfItemStateDownloading: return "downloading";
    case LXLocalShelfItemStatePaused: return "pause";
    case LXLocalShelfItemStateError: return "error";
  }
  // Reached only by a state outside the cases above. The page shows it as an error, while
  // performDownloadAction() leaves such a work untouched.
  HVKLogger::sharedLogger()->logWithLevel(kOwnedListErrorLevel, "Unrecognized state %lu.",
                                          static_cast<unsigned long>(item->state()));
  return "error";
}

std::optional<uint64_t> LXOwnedListPageDriver::scanWorksID(const Value& value) {
  uint64_t id = 0;
  // Booleans are turned away before the scan, so true cannot pass for an id.
  if (value.isBool() || !LXBlockRoutes::scanIdentifier(value, &id, true)) return std::nullopt;
  return id;
}
