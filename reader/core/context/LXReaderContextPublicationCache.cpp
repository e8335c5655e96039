/*
 * Builds the chapter caches of a publication that are not valid yet, in two concurrent passes. The
 * first weighs the chapters, so the progress total is known before any work starts; the second
 * builds under that progress. Both share an atomic failure counter that doubles as the stop
 * signal: once it is above zero, iterations that have not started return at once, while a build
 * already running finishes.
 */
#include <atomic>
#include <vector>

#include "foundation/HVKLogger.h"
#include "platform/foundation/NSProgress.h"
#include "reader/core/chapter/LXReaderQorChapterCache.h"
#include "reader/core/chapter/LXReaderQorWarning.h"
#include "reader/core/context/LXReaderContext.h"

namespace {

// Relative weights for the progress: three packaged chapters and two without a package give a
// total of 3 * 100 + 2 * 1 = 302 units.
constexpr int64_t kPackagedChapterUnits = 100;
constexpr int64_t kPlaceholderChapterUnits = 1;

}  // namespace

namespace {

// One build of a directory at a time, across processes and copies of a chapter;
// what another build left valid is kept. A stale build (another screen scale,
// older presets or package) is emptied first: its footnote and image-text
// directories would otherwise stop the new build.
bool buildLockedIfStillInvalid(LXReaderQorChapterCache& cache) {
  std::unique_ptr<LXReaderQorChapterCache::BuildLock> building = cache.lockForBuilding();
  if (!building) return false;
  // Asked again under the lock, since the caller's check was made without it and another build may
  // have finished in between; evicting now would throw that work away.
  if (cache.isValid()) return true;
  cache.evict();
  return cache.build();
}

}  // namespace

bool LXReaderContext::buildCacheForPublication(const Ref<LXReaderQorPublication>& publication,
                                               Ref<NSProgress>* publicationProgress) {
  const Ref<DispatchQueue>& queue = cacheQueue();
  const uint64_t count = publication->numberOfChapters();
  if (count == 0) return true;
  // Must come before the vector below, which takes count as its size.
  if (count == LXReaderQorNotFound) return false;

  std::atomic<int32_t> failures{0};
  std::atomic<uint64_t> total{0};
  std::vector<int64_t> units(count, 0);
  const std::string title = publication->publicationTitle();
  auto nilChapter = [&](uint64_t i) {
    LXReaderQorLogWarning("Chapter #%llu of publication \"%s\" is nil.", static_cast<unsigned long long>(i),
                          title.c_str());
    failures.fetch_add(1);
  };

  queue->apply(count, [&](size_t i) {
    if (failures.load() > 0) return;
    Ref<LXReaderQorChapter> chapter = publication->chapterAtIndex(i);
    if (!chapter) return nilChapter(i);
    units[i] = chapter->chapterPackage() ? kPackagedChapterUnits : kPlaceholderChapterUnits;
    total.fetch_add(units[i]);
  });
  if (failures.load() > 0) return false;

  Ref<NSProgress> progress = NSProgress::progressWithTotalUnitCount(static_cast<int64_t>(total.load()));
  progress->setCancellable(true);
  progress->setPausable(false);
  // Handed over before building starts, so another thread can cancel while this call blocks. The
  // earlier returns leave the caller's pointer as it was.
  if (publicationProgress) *publicationProgress = progress;

  auto cancelled = [&] {
    HVKLogger::sharedLogger()->logWithLevel(7, "\"%s\" is cancelled.", "LXReaderQorPublicationBuildCache");
    failures.fetch_add(1);
  };
  queue->apply(count, [&](size_t i) {
    if (failures.load() > 0) return;
    if (progress->isCancelled()) return cancelled();
    // Current progress belongs to the thread, so becoming current and resigning must pair up
    // within one iteration. That is why the branches below record a failure without returning.
    progress->becomeCurrentWithPendingUnitCount(units[i]);
    Ref<LXReaderQorChapter> chapter = publication->chapterAtIndex(i);
    if (!chapter) {
      nilChapter(i);
    } else if (chapter->chapterPackage()) {
      Ref<LXReaderQorChapterCache> cache = LXReaderQorChapterGetCache(chapter);
      if (!cache) {
        LXReaderQorLogWarning("Failed to initiate cache for chapter #%llu of publication \"%s\".",
                              static_cast<unsigned long long>(i), title.c_str());
        failures.fetch_add(1);
      } else if (failures.load() > 0) {
        // Another chapter failed meanwhile: this one is not started.
      } else if (progress->isCancelled()) {
        cancelled();
      } else if (!cache->isValid() && !buildLockedIfStillInvalid(*cache)) {
        LXReaderQorLogWarning("Failed to build cache for chapter #%llu of publication \"%s\".",
                              static_cast<unsigned long long>(i), title.c_str());
        failures.fetch_add(1);
      }
    }
    progress->resignCurrent();
  });
  return failures.load() == 0;
}
