// qor download WORKS_ID: the app's download of a works for the signed-in user,
// through the user's runtime (shelf, download manager, operation).

#include <algorithm>
#include <cmath>
#include <iostream>

#include "data/LXDownloadManager.h"
#include "data/LXLocalShelfManager.h"
#include "data/LXWorks.h"
#include "net/kit/ZKNetworkReachability.h"
#include "platform/dispatch/PumpMain.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/net/HTTPSessionManager.h"
#include "tools/qor/ApiSession.h"
#include "tools/qor/Command.h"

namespace download_command {
namespace {

constexpr const char* kName = "download";
// A download of a whole book over loopback ends well within this; a run that
// hangs must still end the command.
constexpr double kDownloadWallSeconds = 600;

// Reachability flags of the link the download pretends to use.
constexpr uint32_t kWiFiFlags = 0x2;
constexpr uint32_t kCellularFlags = 0x2 | 0x40000;

const char* stateText(uint64_t state) {
  switch (state) {
    case LXLocalShelfItemStateDownloaded: return "downloaded";
    case LXLocalShelfItemStatePending: return "pending";
    case LXLocalShelfItemStateDownloading: return "downloading";
    case LXLocalShelfItemStatePaused: return "paused";
    case LXLocalShelfItemStateError: return "error";
    default: return "unknown";
  }
}

// The bytes a run holds so far. The run's own count moves only when a whole part
// has arrived; its fraction follows every byte of the parts under way.
int64_t bytesSoFar(const NSProgress& progress) {
  const int64_t total = progress.totalUnitCount(), completed = progress.completedUnitCount();
  if (total <= 0) return completed;
  const double held = progress.fractionCompleted() * static_cast<double>(total);
  // 2^63 itself would overflow the rounding; only a complete count of 2^63-1 gets there.
  const int64_t parts = held >= 0x1p63 ? total : std::min<int64_t>(std::llround(held), total);
  return std::max(completed, parts);
}

// Prints the bytes of a run at every tenth of the way and at its end.
class ProgressPrinter {
 public:
  void update(const Ref<NSProgress>& progress) {
    const int64_t total = progress->totalUnitCount(), completed = bytesSoFar(*progress);
    if (total <= 0 || completed == lastCompleted_) return;
    const int64_t tenth = completed * 10 / total;
    if (tenth == lastTenth_ && completed < total) return;
    lastTenth_ = tenth;
    lastCompleted_ = completed;
    std::cout << "progress: " << completed << " of " << total << " bytes\n" << std::flush;
  }

 private:
  int64_t lastCompleted_ = -1;
  int64_t lastTenth_ = -1;
};

// Notes, on the thread they arrive on, when BYTES or more of a run are in: a
// look from the main thread may come when a fast transfer has long ended.
class CancelAfter : public NSObject {
 public:
  CancelAfter(Ref<NSProgress> progress, uint64_t bytes) : progress_(std::move(progress)), bytes_(bytes) {
    for (const char* key : {"fractionCompleted", "completedUnitCount"}) progress_->addObserver(this, key, 0, nullptr);
  }
  ~CancelAfter() override {
    for (const char* key : {"fractionCompleted", "completedUnitCount"}) progress_->removeObserver(this, key);
  }
  // The bytes held when BYTES were reached, or -1.
  int64_t firedAt() const { return firedAt_.load(); }

  void observeValueForKeyPath(const std::string&, NSObject*, const NSKeyValueChangeRecord&, void*) override {
    const int64_t held = bytesSoFar(*progress_), total = progress_->totalUnitCount();
    // With every byte in there is nothing left to stop: the run installs them.
    if (total <= 0 || held >= total || static_cast<uint64_t>(std::max<int64_t>(held, 0)) < bytes_) return;
    int64_t none = -1;
    firedAt_.compare_exchange_strong(none, held);
  }

 private:
  const Ref<NSProgress> progress_;
  const uint64_t bytes_;
  std::atomic<int64_t> firedAt_{-1};
};

int download(const QorArguments& args) {
  // The usage took one works id, --decline only with --cellular, a byte count.
  const uint64_t worksID = *unsignedArgument(args[0]);
  const bool cellular = args.hasFlag("--cellular");
  const bool decline = args.hasFlag("--decline");
  std::optional<uint64_t> cancelAfter;
  if (auto given = args.options.find("--cancel-after"); given != args.options.end()) cancelAfter = unsignedArgument(given->second);

  QorUserRuntime runtime;
  Ref<LXAppContext> context = runtime.context();
  Ref<LXDownloadManager> manager = context->downloadManager();
  if (context->userID() == 0 || !manager)
    return qorFailure(kName, notSignedIn(context));

  ZKNetworkReachability::sharedReachability()->_updateReachabilityFlags(cellular ? kCellularFlags : kWiFiFlags);
  manager->setCellularQuestionPresenter([decline](const Ref<LXDownloadCellularQuestion>& question) {
    std::cout << "question: " << question->title() << " " << question->message() << " [" << question->cancelButtonTitle()
              << "] [" << question->confirmButtonTitle() << "]\n"
              << "answer: " << (decline ? question->cancelButtonTitle() : question->confirmButtonTitle()) << "\n";
    question->answer(!decline);
  });

  enum class Outcome { None, Finished, Failed } outcome = Outcome::None;
  std::string storageFault;  // the storage's refusal that failed the run, if one did
  auto center = NSNotificationCenter::defaultCenter();
  int token = 0;
  auto ours = [worksID](const Ref<NSNotification>& note) {
    return note->userInfo()[LXDownloadWorksIDUserInfoKey].asUInt64() == worksID;
  };
  center->addObserver(
      &token,
      [&](const Ref<NSNotification>& note) {
        if (!ours(note)) return;
        if (note->name() == LXDownloadDidRetrieveManifestNotification) {
          const Value& manifest = note->userInfo()[LXDownloadManifestUserInfoKey];
          std::cout << "manifest: " << (manifest["title"].isString() ? manifest["title"].string() : "-") << ", "
                    << manifest["packages"].count() << " packages\n";
        } else if (note->name() == LXDownloadDidFinishNotification) {
          outcome = Outcome::Finished;
        } else if (note->name() == LXDownloadDidFailNotification) {
          outcome = Outcome::Failed;
          const Value& fault = note->userInfo()[LXDownloadStorageFaultUserInfoKey];
          if (fault.isString()) storageFault = fault.string();
        }
      });

  // Why the server would not give the works' manifest, in its own words.
  std::string refusal;
  int64_t refusedStatus = 0;
  const std::string manifestPath = "/works/" + std::to_string(worksID) + "/manifest";
  center->addObserver(
      &refusal,
      [&](const Ref<NSNotification>& note) {
        auto task = std::dynamic_pointer_cast<NSURLSessionTask>(note->object());
        auto error = std::dynamic_pointer_cast<HTTPTaskErrorObject>(note->userObject(HTTPNetworkingTaskDidCompleteErrorKey));
        const Ref<NSURL>& url = task ? task->originalRequest().URL() : nullptr;
        if (!error || !error->error() || !url || !url->absoluteString().ends_with(manifestPath)) return;
        auto response = std::dynamic_pointer_cast<NSHTTPURLResponse>(task->response());
        refusedStatus = response ? response->statusCode() : 0;
        refusal = refusalText(refusedStatus,
                              note->userInfo()[HTTPNetworkingTaskDidCompleteSerializedResponseKey], error->error());
      },
      HTTPNetworkingTaskDidCompleteNotification);
  const bool wasOnTheShelf = context->shelfManager()->itemWithPublicationID(worksID) != nullptr;

  Ref<NSProgress> progress = manager->downloadWorksWithID(worksID);
  if (!progress) {
    center->removeObserver(&token);
    center->removeObserver(&refusal);
    return qorFailure(kName, withStorageCause("the works cannot be put on the shelf", context));
  }
  ProgressPrinter printer;
  bool queued = false;  // the queue held a run since the request
  auto state = [&] {
    auto item = context->shelfManager()->itemWithPublicationID(worksID);
    return item ? item->state() : LXLocalShelfItemStateError;
  };
  auto canceller = cancelAfter ? std::make_shared<CancelAfter>(progress, *cancelAfter) : nullptr;
  bool stopped = false;
  pumpMainUntil(
      [&] {
        printer.update(progress);
        // The user's stop: the item paused, which makes the manager cancel its run.
        if (canceller && canceller->firedAt() >= 0 && !stopped) {
          stopped = true;
          std::cout << "cancel: after " << canceller->firedAt() << " bytes\n";
          if (auto item = context->shelfManager()->itemWithPublicationID(worksID)) {
            item->setState(LXLocalShelfItemStatePaused);
            if (!context->shelfManager()->updateItem(item)) progress->cancel();
          }
        }
        // A run that ended without telling (cancelled before it started) ends the wait too.
        const bool running = manager->operationQueue()->operationCount() > 0;
        queued = queued || running;
        return outcome != Outcome::None || state() == LXLocalShelfItemStatePaused || (queued && !running);
      },
      kDownloadWallSeconds);
  center->removeObserver(&token);
  printer.update(progress);
  canceller.reset();
  // The manifest's refusal is told on the main queue after its request ended.
  pumpMainUntilIdle();
  center->removeObserver(&refusal);
  // A works the server refuses to name leaves the shelf as it was.
  const bool refused = outcome == Outcome::Failed && !refusal.empty();
  if (refused && refusedStatus >= 400 && refusedStatus < 500 && !wasOnTheShelf)
    context->shelfManager()->removeItemWithPublicationID(worksID);

  const uint64_t finalState = state();
  const char* what = outcome == Outcome::Finished                   ? "finished"
                     : outcome == Outcome::Failed                   ? "failed"
                     : stopped && finalState == LXLocalShelfItemStatePaused ? "paused"
                     : finalState == LXLocalShelfItemStatePaused    ? "declined"
                     : queued                                       ? "ended without an outcome"
                                                                    : "timed out";
  std::cout << "outcome: " << what << "\n";
  // The run logs why it failed; a storage that refuses writes is what a user
  // can mend: the refusal the run met, else one the storage makes still.
  if (refused) {
    std::cerr << "qor download: works " << worksID << " cannot be downloaded: " << refusal << "\n";
  } else if (outcome == Outcome::Failed) {
    if (const std::string refusal = storageFault.empty() ? userStorageRefusal(context) : storageFault; !refusal.empty())
      std::cerr << "qor download: the works could not be stored: " << refusal << "\n";
  }
  if (context->shelfManager()->itemWithPublicationID(worksID))
    std::cout << "state: " << finalState << " (" << stateText(finalState) << ")\n";
  else
    std::cout << "state: none (not on the shelf)\n";
  std::cout << "status: " << LXWorks::worksWithID(worksID)->status() << "\n" << std::flush;
  // The runs end before the runtime goes, so none is cut off mid-write.
  pumpMainUntil([&] { return manager->operationQueue()->operationCount() == 0; }, kRequestWallSeconds);
  manager.reset();
  context->clearUserRuntime();
  return outcome == Outcome::Finished || finalState == LXLocalShelfItemStatePaused ? 0 : 1;
}

QorCommandRegistration downloadRegistration(
    {kName, "WORKS_ID [--cellular [--decline]] [--cancel-after BYTES]",
     "Download a works for the signed-in user as the app does (the shelf, the download manager); print its progress, "
     "outcome and shelf state; --cancel-after pauses it, as the user's stop does, once BYTES or more are in (a "
     "works whose bytes all came at once finishes)",
     download, "--cancel-after", "--cellular --decline"});

}  // namespace
}  // namespace download_command
