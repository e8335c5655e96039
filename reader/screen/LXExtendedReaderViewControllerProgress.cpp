// The app's reader screen: where a book opens and the saving of the reading
// position (this device's row of the works' progress store, and the fraction
// the bookshelf shows).
#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

#include "app/LXAppContext.h"
#include "data/LXLocalShelfManager.h"
#include "data/LXSyncManager.h"
#include "platform/dispatch/MainThread.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/Unicode.h"
#include "reader/core/chapter/LXChapter.h"
#include "reader/screen/LXExtendedReaderViewController.h"
#include "reader/screen/LXReaderFormat.h"
#include "ui/alerts/LXSimpleProgressHUD.h"
#include "ui/alerts/LXStorageFaultBar.h"
#include "ui/widgets/LXNumberConversion.h"

namespace {

// Chooses the place a book opens at by trying several sources in a fixed order, and writes the
// place reached back to storage. The lookup goes from a position set aside before a move, to the
// route's parameters, to a position held in memory, to the progress manager's current row; a newer
// remote row only raises a bar that can be tapped to go there. A repeating timer saves through
// lx_saveProgress, which writes the shelf fraction and the position separately. A position the
// storage refuses goes into a process-wide map, which a later opening asks before the store.
constexpr double kAutosaveToleranceRatio = 0.1;
// Where a gifted copy's message page stands: after the title page, before the text.
constexpr uint64_t kGiftMessageChapter = 1;

// Positions the storage refused, by user and works: the reader opens there
// again for the rest of the run, and saves them once the storage takes them.
std::map<std::pair<uint64_t, uint64_t>, Ref<LXProgress>>& positionsKeptInMemory() {
  // Allocated on first use and never deleted, so no destructor runs on the map at exit while
  // something may still use it.
  static auto* kept = new std::map<std::pair<uint64_t, uint64_t>, Ref<LXProgress>>();
  return *kept;
}

// The user ID is part of the key because the map outlives a change of account: users 7 and 8
// reading works 500 have separate entries, and neither opens at the other's place.
std::pair<uint64_t, uint64_t> keptPositionKey(uint64_t worksID) {
  return {LXAppContext::sharedContext()->userID(), worksID};
}

// The user hears once that positions live in memory only, and again only
// after a save went through meanwhile.
bool positionInMemoryTold = false;

// The exchange raises the flag and hands back its old value: the first refusal shows the bar,
// later ones return at once until lx_saveProgress lowers the flag.
void tellPositionInMemory(StorageFault fault) {
  if (std::exchange(positionInMemoryTold, true)) return;
  LXStorageFaultBar::tellUnsaved(fault, "the reading position is kept only until the app closes");
}

}  // namespace

// --- Choosing where to open

std::optional<LXReaderExternalLocation> LXExtendedReaderViewController::readerLocationOfProgress(
    const LXProgress& progress) {
  if (!worksContext_) return LXReaderExternalLocation{};
  const int64_t chapter = worksContext_->indexWithPackageID(progress.packageID());
  // A negative index means the works has no such package; the empty result lets a caller holding a
  // kept position go on to its next source.
  if (chapter < 0) return std::nullopt;
  const auto paragraph = static_cast<uint64_t>(progress.paragraphID());
  const auto offset = static_cast<uint64_t>(progress.paragraphOffset());
  // A progress row holds one point, while a location holds a start and an end, so the point fills
  // both: paragraph 12 at offset 30 becomes 12, 30, 12, 30.
  return readerLocation({static_cast<uint64_t>(chapter), paragraph, offset, paragraph, offset});
}

std::optional<LXReaderExternalLocation>
LXExtendedReaderViewController::readerViewControllerShouldRestorePersistentExternalLocation(LXReaderViewController&) {
  Ref<LXExtendedReaderContext> context = extendedContext();
  if (!context || !context->works() || context->works()->status() != LXWorksStatusInstalled) return std::nullopt;
  // The exchange empties locationBeforeMove_ even when the chapter check then rejects the value,
  // so a position set aside is tried once and cannot override a later opening.
  if (std::optional<LXReaderExternalLocation> kept = std::exchange(locationBeforeMove_, std::nullopt);
      kept && kept->chapterIndex < context->numberOfChapters())
    return kept;
  // A route location counts only when it names a place in a chapter of the works.
  if (std::optional<LXReaderExternalLocation> location = LXExtendedReaderRouteLocation(routerParams_);
      location && location->chapterIndex < context->numberOfChapters())
    return location;
  // The route may carry the ID as a number or as a string; any other type, or no such entry, gives
  // 0, which stands for no chapter asked for.
  const Value* chapterValue = routerParams_.isDictionary() ? routerParams_.find("chapterID") : nullptr;
  const uint64_t chapterID =
      chapterValue && (chapterValue->isNumber() || chapterValue->isString()) ? lx_unsignedLongLongValue(*chapterValue) : 0;
  if (chapterID != 0 && worksContext_) {
    const int64_t index = worksContext_->indexWithPackageID(static_cast<int64_t>(chapterID));
    // Index 0 is passed over along with the negative not-found result, so such a route falls
    // through to the saved positions.
    if (index >= 1) {
      const auto chapter = static_cast<uint64_t>(index);
      const uint64_t block = context->blockIDForParagraphAtIndex(0, chapter);
      // Without a first paragraph to point at, the location names the chapter alone, with the
      // other four fields marked as not found.
      if (block == LXReaderQorNotFound)
        return LXReaderExternalLocation{chapter, LXReaderQorNotFound, LXReaderQorNotFound, LXReaderQorNotFound,
                                        LXReaderQorNotFound};
      return LXReaderExternalLocation{chapter, block, 0, block, 0};
    }
  }
  // Asked before the progress manager because an entry here is a position the store refused, and
  // lx_saveProgress erases it once a position is stored. An entry whose package the works lacks
  // falls through to the stored rows.
  if (auto kept = positionsKeptInMemory().find(keptPositionKey(worksID())); kept != positionsKeptInMemory().end())
    if (std::optional<LXReaderExternalLocation> location = readerLocationOfProgress(*kept->second)) return location;
  if (!progressManager_) return std::nullopt;
  Ref<LXProgress> current = progressManager_->currentProgress();
  Ref<LXProgress> remote = progressManager_->remoteProgress();
  // Equal times count as this device's position being current.
  if (remote && !(current && !(current->updateTime() < remote->updateTime()))) {
    std::optional<LXReaderExternalLocation> remoteLocation = readerLocationOfProgress(*remote);
    const uint64_t remotePage = remoteLocation ? pageNumberForExternalLocation(*remoteLocation) : LXReaderQorNotFound;
    // A remote place that resolves to no page cannot be named in the bar, so it is not offered.
    // The offer never changes the result below: the book still opens at this device's own place.
    if (remotePage != LXReaderQorNotFound) {
      std::optional<LXReaderExternalLocation> currentLocation =
          current ? readerLocationOfProgress(*current) : std::nullopt;
      const bool samePage = currentLocation && currentLocation->chapterIndex == remoteLocation->chapterIndex &&
                            pageNumberForExternalLocation(*currentLocation) == remotePage;
      if (!samePage) offerRemoteProgressAtPage(remotePage);
    }
  }
  if (!current) {
    // A gift opens on its giver's message, which stands before the text.
    if (context->works()->isGift() && kGiftMessageChapter < context->numberOfChapters())
      return LXReaderExternalLocation{kGiftMessageChapter, LXReaderQorNotFound, LXReaderQorNotFound,
                                      LXReaderQorNotFound, LXReaderQorNotFound};
    return std::nullopt;
  }
  return readerLocationOfProgress(*current);
}

// One controller is reused while it is held, so a second offer only changes its title. The page
// number counts from 0 and is shown from 1: 41 reads as page 42.
void LXExtendedReaderViewController::offerRemoteProgressAtPage(uint64_t pageNumber) {
  if (!progressAlertController_) {
    progressAlertController_ = LXReaderAlertController::create();
    progressAlertController_->setStyle(LXReaderAlertControllerStyleGreen);
    // It stands over the page's first lines: none of them may show through.
    const Ref<LXReaderAlertView>& bar = progressAlertController_->alertView();
    bar->setOptions(bar->options() | LXReaderAlertViewOptionOpaque);
    progressAlertController_->setDelegate(selfAs<LXExtendedReaderViewController>());
  }
  progressAlertController_->setTitle(
      LXReaderFormat(NSBundle::mainBundle()->localizedStringForKey("You have already read to page %lu.", "",
                                                                  "LXReaderCore"),
                     {std::to_string(pageNumber + 1)}));
  // While the control center is up the bar is only prepared; controlCenterDidDisappear presents
  // it.
  if (!showsControlCenter()) presentProgressAlert(true);
}

void LXExtendedReaderViewController::presentProgressAlert(bool animated) {
  // The bar stands below the top layout guide and its offset: the offset
  // carries it past the header band, so that it never covers a page's
  // running header or its bookmark ribbon.
  const double guide = topLayoutGuide()->length();
  // Only the part of the header band below the guide is added: a guide of 20 and a band ending at
  // 50 give 30, while a guide of 64 gives 0 rather than a negative offset.
  const CGSize offset{0, std::max(0.0, pageHeaderBandBottom() - guide)};
  progressAlertController_->presentInViewController(selfAs<LXExtendedReaderViewController>(), offset, animated,
                                                    nullptr);
}

// The bar's bounds are converted into the given view, so the caller gets the bottom edge in its
// own coordinates, or nothing while no bar is visible.
std::optional<double> LXExtendedReaderViewController::bottomOfBarsOverPagesInView(const UIView& view) const {
  if (!progressAlertController_ || !progressAlertController_->isVisible()) return std::nullopt;
  const LXReaderAlertView& bar = *progressAlertController_->alertView();
  return CGRectGetMaxY(bar.convertRectToView(bar.bounds(), &view));
}

void LXExtendedReaderViewController::readerAlertControllerDidClick(LXReaderAlertController& controller) {
  LXReaderViewController::readerAlertControllerDidClick(controller);
  // The base class may have alerts of its own that report here too; only a tap on the progress bar
  // accepts the remote position.
  if (&controller != progressAlertController_.get()) return;
  Weak<LXExtendedReaderViewController> weak = weakSelfAs<LXExtendedReaderViewController>();
  Weak<LXReaderAlertController> alert = progressAlertController_;
  // The block holds both objects weakly, so a running dismissal keeps neither alive. It clears the
  // member only if that still holds the dismissed alert, since another offer may have replaced it
  // meanwhile.
  progressAlertController_->dismissAnimated(true, [weak, alert] {
    Ref<LXExtendedReaderViewController> self = weak.lock();
    if (self && self->progressAlertController_ == alert.lock()) self->progressAlertController_ = nullptr;
  });
  _promoteRemoteProgress();
}

void LXExtendedReaderViewController::readerAlertControllerDidDismiss(LXReaderAlertController& controller) {
  LXReaderViewController::readerAlertControllerDidDismiss(controller);
  if (&controller == progressAlertController_.get()) progressAlertController_ = nullptr;
}

void LXExtendedReaderViewController::_promoteRemoteProgress() {
  if (!progressManager_) return;
  Ref<LXProgress> remote = progressManager_->remoteProgress();
  if (!remote) return;
  // The remote values go into the current progress before their row is deleted, and the restore
  // comes last so that it runs after both changes.
  progressManager_->updateCurrentProgressWithProgress(remote);
  DBDatabase::shared().remove(remote);
  restorePersistentExternalLocation(false);
}

void LXExtendedReaderViewController::controlCenterWillAppear(bool animated) {
  LXReaderViewController::controlCenterWillAppear(animated);
  LXSimpleProgressHUD::dismiss();
  // The member is not cleared here, so that an offer still held can return when the control center
  // goes.
  if (progressAlertController_) progressAlertController_->dismissAnimated(animated, nullptr);
}

void LXExtendedReaderViewController::controlCenterDidDisappear(bool animated) {
  LXReaderViewController::controlCenterDidDisappear(animated);
  if (progressAlertController_) presentProgressAlert(animated);
}

// --- Saving

float LXExtendedReaderViewController::progressForExternalLocation(const LXReaderExternalLocation& location) {
  // The works context asks from the stores' queues, which main may be waiting
  // for: only main answers, elsewhere the progress is unknown.
  if (!isMainThread()) return -1.0f;
  return LXReaderViewController::progressForExternalLocation(location);
}

void LXExtendedReaderViewController::lx_saveProgress() {
  if (!canSavePersistentExternalLocation()) return;
  StorageFault refused = StorageFault::none;
  bool stored = _saveReadingProgressPercentage();
  // The fault is read right after the failed write, before the position's write can replace it.
  if (!stored) refused = DBDatabase::lastWriteFault();
  if (std::optional<LXProgressKey> key = _progressKeyToSave()) {
    // progressManager_ needs no test here, because _progressKeyToSave gives no key without it.
    if (progressManager_->saveProgressWithPackageID(key->packageID, key->paragraphID, key->paragraphOffset)) {
      positionsKeptInMemory().erase(keptPositionKey(worksID()));
    } else {
      // When both writes fail, the fault of the first is the one reported.
      if (stored) refused = DBDatabase::lastWriteFault();
      stored = false;
      // This row is filled by hand and goes only into the map, replacing any earlier entry for the
      // same user and works; the next successful save erases it.
      Ref<LXProgress> kept = DBDatabase::newRow<LXProgress>(Value(DBDatabase::uniqueIdentifier()));
      kept->setWorksID(worksID());
      kept->setPackageID(key->packageID);
      kept->setParagraphID(key->paragraphID);
      kept->setParagraphOffset(key->paragraphOffset);
      kept->setUpdateTime(Date::now());
      positionsKeptInMemory()[keptPositionKey(worksID())] = kept;
    }
  }
  if (stored) {
    positionInMemoryTold = false;
    return;
  }
  tellPositionInMemory(refused);
}

std::optional<LXExtendedReaderViewController::LXProgressKey> LXExtendedReaderViewController::_progressKeyToSave() {
  const LXReaderExternalLocation location = canonicalizedPersistentExternalLocation();
  std::optional<uint64_t> chapterID = chapterIDAtIndex(location.chapterIndex);
  if (!chapterID || !progressManager_) return std::nullopt;
  const LXReaderExternalLocation server = serverLocation(location);
  // All five fields are checked although only two are saved: a not-found marker cast to a signed
  // number would enter the row as if it were a real paragraph or offset.
  for (uint64_t field : {server.chapterIndex, server.blockID, server.relativeCharacterIndex, server.blockID2,
                         server.relativeCharacterIndex2})
    if (field == NSNotFound || field == LXReaderQorNotFound) return std::nullopt;
  return LXProgressKey{static_cast<int64_t>(*chapterID), static_cast<int64_t>(server.blockID),
                       static_cast<int64_t>(server.relativeCharacterIndex)};
}

bool LXExtendedReaderViewController::_saveReadingProgressPercentage() {
  const uint64_t id = worksID();
  Ref<LXLocalShelfManager> shelf = LXAppContext::sharedContext()->shelfManager();
  // Having nothing to write counts as success; false would make lx_saveProgress report a write
  // fault that no write here caused.
  if (id == 0 || !shelf) return true;
  Ref<LXLocalShelfItem> item = shelf->itemWithPublicationID(id);
  if (!item) return true;
  // Calls the base version directly, so the override's -1 for other threads is never stored as a
  // fraction.
  const float fraction = LXReaderViewController::progressForExternalLocation(externalLocation());
  item->setReadingProgressPercentage(std::isnan(fraction) ? std::nullopt
                                                          : std::optional<double>(static_cast<double>(fraction)));
  // A refused fraction stays on the item, which the shelf shows for the run.
  return shelf->updateItem(item);
}

void LXExtendedReaderViewController::_scheduleProgressAutosavingTimer() {
  // A running timer is kept as it is, so repeated calls never leave two timers saving side by
  // side.
  if (progressAutosavingTimer_) return;
  Ref<LXSyncManager> sync = LXAppContext::sharedContext()->syncManager();
  const double interval = sync ? sync->syncInterval() : 60.0;
  Weak<LXExtendedReaderViewController> weak = weakSelfAs<LXExtendedReaderViewController>();
  // The run loop keeps the timer and the timer keeps this block, so a strong reference would hold
  // the screen alive until the timer is invalidated.
  progressAutosavingTimer_ = NSTimer::create(interval, true, [weak](const Ref<NSTimer>&) {
    Ref<LXExtendedReaderViewController> self = weak.lock();
    if (self && self->context()) self->lx_saveProgress();
  });
  // With the fallback interval of 60 seconds the system may fire up to 6 seconds late, which lets
  // it group wake-ups.
  progressAutosavingTimer_->setTolerance(kAutosaveToleranceRatio * interval);
  // In the common modes the timer also fires while a scroll is being tracked; in the default mode
  // alone it would wait.
  RunLoop::main()->addTimer(progressAutosavingTimer_, kRunLoopCommonModes);
}

void LXExtendedReaderViewController::_invalidateProgressAutosavingTimer() {
  if (!progressAutosavingTimer_) return;
  // Dropping the member alone would not stop the timer, which the run loop also holds. Clearing it
  // afterwards lets the scheduling method make a new one.
  progressAutosavingTimer_->invalidate();
  progressAutosavingTimer_ = nullptr;
}
