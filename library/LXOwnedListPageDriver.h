#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/LXRouter.h"
#include "data/LXLocalShelfManager.h"
#include "platform/foundation/NSObject.h"
#include "platform/foundation/NSProgress.h"
#include "platform/foundation/Value.h"

// The view modes of the page ("changeWorksView").
enum LXOwnedListViewMode : uint64_t {
  LXOwnedListViewModeCover = 0,  // "detail-view"
  LXOwnedListViewModeList = 1,   // "list-view"
};

// What a navigation of the "owned-list" page comes to.
enum class LXOwnedListNavigation {
  LoadTemplate,  // the template itself: load it
  Download,      // "qor://purchased_view/download": toggle the works on the shelf
  LoadMore,      // "qor://purchased_view/load_more": ask for the next page
  Open,          // a link the user followed: the opener decides; never loaded in the page
  Ignore,        // anything else: cancelled
};

// Speaks the "owned-list" page's protocol for the purchased views: renders
// pages of works with the six window variables, keeps every work's download
// state and progress current from the shelf and the download manager, and
// turns the page's download taps into shelf changes. Scripts go to the
// evaluator, and only once the page has loaded (nothing is queued before).
// Main thread, except that download progress may change on any thread.
class LXOwnedListPageDriver : public NSObject {
 public:
  using Evaluator = std::function<void(const std::string& script)>;
  using RunningProgress = std::function<Ref<NSProgress>(uint64_t worksID)>;

  static constexpr const char* kDownloadURI = "qor://purchased_view/download?worksID=works_id";
  static constexpr const char* kLoadMoreURI = "qor://purchased_view/load_more";

  // `runningProgress` answers the download manager's running download of a
  // works (the app context's when none is given).
  static Ref<LXOwnedListPageDriver> create(Evaluator evaluator, RunningProgress runningProgress = nullptr);
  ~LXOwnedListPageDriver() override;

  // Set when the template finished loading; page calls wait for it.
  void setWebViewLoaded(bool loaded) { webViewLoaded_ = loaded; }
  bool isWebViewLoaded() const { return webViewLoaded_; }
  // The template's own file URL: the one address the page may load.
  void setTemplateURL(std::string url) { templateURL_ = std::move(url); }

  // --- Page calls
  // renderList with the works (mode "html" when `replace`, else "append"),
  // followed by one status batch for their ids.
  void render(const Value::Array& works, bool replace, bool hasMore);
  // One "changeStatus" script for the ids (numbers or decimal strings); each
  // running download's progress follows on the next turn.
  void sendStatusBatch(const std::vector<Value>& worksIDs);
  void changeWorksView(uint64_t mode);
  void toggleEditMode();
  // "updateDownloadProgress" for the progress at once (main thread).
  void sendProgress(const Ref<NSProgress>& progress);

  // --- Shelf and downloads
  // Follows the shelf's changes (replacing an earlier manager's; the changes
  // of one turn become one status batch on the next) and observes
  // the downloads of the works already on their way.
  void bindShelfManager(const Ref<LXLocalShelfManager>& shelfManager);
  const Ref<LXLocalShelfManager>& shelfManager() const { return shelfManager_; }
  // Observes the progress's "indeterminate" and "fractionCompleted" once and
  // sends its value.
  void observeProgress(const Ref<NSProgress>& progress);
  void stopObservingProgress(const Ref<NSProgress>& progress);
  size_t numberOfObservedProgresses() const { return observedProgresses_.size(); }

  // --- Page actions
  // Only a link the user clicked in the main frame acts.
  LXOwnedListNavigation navigationForURL(const std::string& url, bool mainFrame, bool linkClicked) const;
  // What a download action did to the shelf.
  struct DownloadOutcome {
    size_t started = 0;   // works added to the shelf or resumed
    bool failed = false;  // a shelf save failed
  };
  // Adds, pauses or resumes each works of the "worksID" query value of a
  // download URL on the bound shelf.
  DownloadOutcome performDownloadAction(const std::string& url);

  // --- The protocol's words
  // "download" off the shelf; an unknown state is logged and reads "error".
  static std::string stateWord(const Ref<LXLocalShelfItem>& item);
  static const char* viewName(uint64_t mode) { return mode == LXOwnedListViewModeList ? "list-view" : "detail-view"; }
  // A works id: a number, or a string wholly a decimal unsigned 64-bit integer
  // once white space and line ends are trimmed.
  static std::optional<uint64_t> scanWorksID(const Value& value);
  // The render call with the router's URIs.
  static std::string renderScript(const LXRouter& router, const Value::Array& works, bool replace, bool hasMore);

  void observeValueForKeyPath(const std::string& keyPath, NSObject* object, const NSKeyValueChangeRecord& change,
                              void* context) override;

 private:
  LXOwnedListPageDriver() = default;
  void evaluate(const std::string& script);
  void shelfDidChange(const Ref<NSNotification>& notification);
  void sendPendingProgress();

  Evaluator evaluator_;
  RunningProgress runningProgress_;
  std::string templateURL_;
  bool webViewLoaded_ = false;
  Ref<LXLocalShelfManager> shelfManager_;
  std::set<Ref<NSProgress>> observedProgresses_;
  // Works whose shelf items changed in this turn, in order.
  std::vector<uint64_t> changedWorksIDs_;
  std::set<uint64_t> changedWorksIDSet_;

  // Progress changes from any thread wait here for main, one per works id.
  std::mutex pendingLock_;
  std::map<uint64_t, Weak<NSProgress>> pendingProgress_;
  bool progressScheduled_ = false;
};
