// The layouts of a chapter cache: the layout engine class, the layout of one
// content style, the four layouts of a full build, and the full build itself.
#include <sys/stat.h>
#include <unistd.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <map>
#include <mutex>

#include "foundation/HVKLogger.h"
#include "foundation/ZKFatal.h"
#include "platform/foundation/NSProgress.h"
#include "platform/uikit/UIDevice.h"
#include "reader/core/chapter/LXReaderQorChapterCache.h"
#include "reader/core/chapter/LXReaderQorLayoutEngine.h"
#include "reader/core/chapter/LXReaderQorWarning.h"
#include "reader/core/styles/LXReaderStyleManager.h"
#include "vxkit/VXFont.h"

namespace {

// A zero side of a sub-entity's size means "not constrained".
constexpr double kUnconstrainedSide = 1000000.0;

std::shared_ptr<LXReaderStyleManager> requireCurrentStyleManager() {
  std::shared_ptr<LXReaderStyleManager> manager = LXReaderStyleManager::currentStyleManager();
  if (!manager) ZKFatal("%s", "`+[LXReaderStyleManager currentStyleManager]` returns nil.");
  return manager;
}

// The text block of a page on the manager's screen, in points.
CGSize currentPageSize(const LXReaderStyleManager& manager) { return manager.contentRectForScreenBounds().size; }

// A length in a file name: whole numbers bare, others with at most three decimals.
std::string layoutNumber(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", value);
  std::string result = text;
  result.erase(result.find_last_not_of('0') + 1);
  if (!result.empty() && result.back() == '.') result.pop_back();
  return result;
}

}  // namespace

// The layout engine ----------------------------------------------------------------

Ref<_LXVXLayoutEngine> _LXVXLayoutEngine::initWithEntity(const Ref<VXEntity>& entity,
                                                         const Ref<VXStyleSheet>& styleSheet, CGSize constrainedSize,
                                                         double backingScale) {
  // The kit makes and sets up the engine; this class takes it over with a reference of its own.
  Ref<VXLayoutEngine> made = VXLayoutEngine::initWithEntity(entity, styleSheet, constrainedSize, backingScale);
  if (!made) return nullptr;
  auto engine = std::make_shared<_LXVXLayoutEngine>(
      static_cast<VTLayoutEngine*>(VTRetain(made->internalLayoutEngine())), entity, styleSheet, constrainedSize,
      backingScale);
  if (UIDevice::currentDevice()->userInterfaceIdiom() == UIUserInterfaceIdiomPhone) {
    engine->setFirstPassAdjustmentRatioTolerance(std::pow(engine->firstPassAdjustmentRatioTolerance(), 3.0));
  }
  engine->setAllowsWidow(true);
  engine->setAllowsOrphan(true);
  return engine;
}

Ref<_LXVXLayoutEngine> _LXVXLayoutEngine::layoutEngineWithEntity(const Ref<VXEntity>& entity) {
  std::shared_ptr<LXReaderStyleManager> manager = requireCurrentStyleManager();
  Ref<_LXVXLayoutEngine> engine =
      initWithEntity(entity, manager->styleSheet(), currentPageSize(*manager), manager->screenScale());
  if (engine) {
    engine->contentStyleType_ = manager->contentStyleType();
    engine->themeStyleType_ = manager->themeStyleType();
  }
  return engine;
}

Ref<_LXVXLayoutEngine> _LXVXLayoutEngine::layoutEngineWithImageTextOrFootnoteEntity(const Ref<VXEntity>& entity,
                                                                                    const Ref<VXStyleSheet>& styleSheet,
                                                                                    CGSize constrainedSize) {
  std::shared_ptr<LXReaderStyleManager> manager = requireCurrentStyleManager();
  if (constrainedSize.width < DBL_EPSILON) constrainedSize.width = kUnconstrainedSide;
  if (constrainedSize.height < DBL_EPSILON) constrainedSize.height = kUnconstrainedSide;
  Ref<_LXVXLayoutEngine> engine = initWithEntity(entity, styleSheet, constrainedSize, VXFont::currentBackingScale());
  if (!engine) return nullptr;
  engine->contentStyleType_ = manager->contentStyleType();
  if (!engine->layout()) {
    LXReaderQorLogWarning("Failed to layout image text or footnote...");
    return nullptr;
  }
  return engine;
}

bool _LXVXLayoutEngine::isValid() const {
  const std::shared_ptr<LXReaderStyleManager> manager = requireCurrentStyleManager();
  const CGSize pageSize = currentPageSize(*manager);
  return manager->contentStyleType() == contentStyleType_ && manager->themeStyleType() == themeStyleType_ &&
         pageSize.width == constrainedSize().width && pageSize.height == constrainedSize().height &&
         manager->screenScale() == backingScale();
}

std::optional<std::string> _LXVXLayoutEngine::layoutIdentifier() const {
  std::optional<std::string> identifier = VXLayoutEngine::layoutIdentifier();
  if (!identifier) return identifier;
  return *identifier + "-" + layoutNumber(constrainedSize().width) + "x" + layoutNumber(constrainedSize().height) + "-" +
         layoutNumber(backingScale()) + "x";
}

// Layouts of the cache -----------------------------------------------------------------

namespace {

bool prefersGallery(const Ref<LXReaderQorChapter>& chapter) { return chapter && chapter->chapterTypesettingStyle() == 1; }

std::string currentContentStyleName() {
  return LXReaderStyleContentStyleTypeToString(requireCurrentStyleManager()->contentStyleType());
}

// Layouts the layout file cannot hold (a chapter past its 16-bit fields) or
// that could not be written, kept for the rest of the process by directory
// and style, so the chapter still reads. An eviction of the directory drops them.
struct MemoryLayouts {
  std::mutex mutex;
  std::map<std::string, Ref<_LXVXLayoutEngine>> engines;

  static MemoryLayouts& shared() {
    static MemoryLayouts* layouts = new MemoryLayouts;
    return *layouts;
  }
  static std::string key(const std::string& directory, const _LXVXLayoutEngine& engine) {
    return directory + "\n" + engine.layoutIdentifier().value_or("");
  }
  void keep(const std::string& key, const Ref<_LXVXLayoutEngine>& engine) {
    std::lock_guard lock(mutex);
    engines[key] = engine;
  }
  Ref<_LXVXLayoutEngine> find(const std::string& key) {
    std::lock_guard lock(mutex);
    auto found = engines.find(key);
    return found == engines.end() ? nullptr : found->second;
  }
  void forget(const std::string& directory) {
    std::lock_guard lock(mutex);
    std::erase_if(engines, [&](const auto& entry) { return entry.first.rfind(directory + "\n", 0) == 0; });
  }
};

// Removes the layout file of the engine's identifier when there is one; false
// when there was none (a size laid out for the first time).
bool dropDamagedLayoutFile(const std::string& directory, const _LXVXLayoutEngine& engine) {
  std::optional<std::string> identifier = engine.layoutIdentifier();
  if (!identifier) return false;
  // The name the engine gives the file of that identifier.
  const std::string path = directory + "/" + *identifier + ".veltrix-layout";
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return false;
  HVKLogger::sharedLogger()->logWithLevel(4, "The layout cache at \"%s\" is damaged; it is made again.", path.c_str());
  return ::unlink(path.c_str()) == 0;
}

}  // namespace

void LXReaderQorChapterCache::forgetMemoryLayouts(const std::string& directory) { MemoryLayouts::shared().forget(directory); }

bool LXReaderQorChapterCache::isLayoutHeldInMemory() {
  Ref<_LXVXLayoutEngine> engine = layoutEngine();
  std::optional<std::string> directory = cacheDirectory();
  return engine && directory && MemoryLayouts::shared().find(MemoryLayouts::key(*directory, *engine)) == engine;
}

Ref<_LXVXLayoutEngine> LXReaderQorChapterCache::layoutEngine() {
  std::lock_guard lock(mutex_);
  if (layoutEngine_ && layoutEngine_->isValid()) return layoutEngine_;
  Ref<VXEntity> entity = entityLocked();
  if (!entity) {
    LXReaderQorLogWarning("Entity is nil.");
    return nullptr;
  }
  layoutEngine_ = _LXVXLayoutEngine::layoutEngineWithEntity(entity);
  if (!layoutEngine_) {
    LXReaderQorLogWarning("Failed to initiate layout engine.");
    return nullptr;
  }
  layoutEngine_->setPrefersGalleryMode(prefersGallery(chapter()));
  std::optional<std::string> directory = cacheDirectory();
  if (!directory || !layoutEngine_->readLayoutFromDirectory(*directory)) {
    Ref<_LXVXLayoutEngine> refused = layoutEngine_;
    layoutEngine_ = directory ? MemoryLayouts::shared().find(MemoryLayouts::key(*directory, *refused)) : nullptr;
    if (layoutEngine_) return layoutEngine_;
    // A file that is there and was refused is damaged, not the book: it is
    // dropped and the layout made again from the entity, in this run.
    if (directory && dropDamagedLayoutFile(*directory, *refused) && buildLayoutForCurrentContentStyle()) {
      Ref<_LXVXLayoutEngine> again = _LXVXLayoutEngine::layoutEngineWithEntity(entity);
      if (again) {
        again->setPrefersGalleryMode(prefersGallery(chapter()));
        if (again->readLayoutFromDirectory(*directory)) return layoutEngine_ = again;
        if ((layoutEngine_ = MemoryLayouts::shared().find(MemoryLayouts::key(*directory, *again)))) return layoutEngine_;
      }
    }
    // Every first opening of a size finds no layout yet; a damaged file is
    // reported by the engine as it reads it.
    LXReaderQorLogDebug(
        "Failed to read layout cache with content style \"%s\" for chapter \"%s\" from directory at \"%s\".",
        currentContentStyleName().c_str(), describeChapter().c_str(), directory.value_or("(null)").c_str());
    return nullptr;
  }
  return layoutEngine_;
}

namespace {

Ref<_LXVXLayoutEngine> typesetSubEntity(const Ref<VXEntity>& entity, const Ref<VXStyleSheet>& styleSheet,
                                        CGSize size) {
  if (!entity) {
    LXReaderQorLogWarning("Entity is nil.");
    return nullptr;
  }
  return _LXVXLayoutEngine::layoutEngineWithImageTextOrFootnoteEntity(entity, styleSheet, size);
}

}  // namespace

Ref<_LXVXLayoutEngine> LXReaderQorChapterCache::layoutEngineForImageTextWithID(uint64_t blockID, CGSize size) {
  return typesetSubEntity(imageTextEntityWithID(blockID), requireCurrentStyleManager()->imageTextStyleSheet(), size);
}

Ref<_LXVXLayoutEngine> LXReaderQorChapterCache::layoutEngineForFootnoteWithID(uint64_t footnoteID, CGSize size) {
  return typesetSubEntity(footnoteEntityWithID(footnoteID), requireCurrentStyleManager()->footnoteStyleSheet(), size);
}

Ref<VXEntity> LXReaderQorChapterCache::entityToLayOut(const std::optional<std::string>& directory) {
  if (std::shared_ptr<const MemoryBuild> kept = memoryBuild()) return kept->entity;
  return directory ? VXEntity::entityWithContentsOfDirectory(*directory) : nullptr;
}

bool LXReaderQorChapterCache::buildLayoutForCurrentContentStyle() {
  std::optional<std::string> directory = cacheDirectory();
  Ref<VXEntity> entity = entityToLayOut(directory);
  if (!entity) {
    LXReaderQorLogWarning("Failed to load entity for chapter \"%s\".", describeChapter().c_str());
    return false;
  }
  Ref<_LXVXLayoutEngine> engine = _LXVXLayoutEngine::layoutEngineWithEntity(entity);
  if (!engine) {
    LXReaderQorLogWarning("Failed to create layout engine for chapter \"%s\".", describeChapter().c_str());
    return false;
  }
  engine->setPrefersGalleryMode(prefersGallery(chapter()));
  std::string style = currentContentStyleName();
  if (!engine->layout()) {
    LXReaderQorLogWarning("Failed to layout with content style \"%s\" for chapter \"%s\".", style.c_str(),
                          describeChapter().c_str());
    return false;
  }
  if (!engine->writeLayoutToDirectory(*directory)) {
    HVKLogger::sharedLogger()->logWithLevel(
        4, "The layout with content style \"%s\" of chapter \"%s\" cannot be saved; it is kept in memory.",
        style.c_str(), describeChapter().c_str());
    MemoryLayouts::shared().keep(MemoryLayouts::key(*directory, *engine), engine);
  }
  return true;
}

std::vector<LXReaderStyleContentStyleType> LXReaderQorChapterCache::allowedChapterContentStyles() {
  return {LXReaderStyleContentStyleTypeSmall, LXReaderStyleContentStyleTypeMedium, LXReaderStyleContentStyleTypeLarge,
          LXReaderStyleContentStyleTypeExtraLarge};
}

bool LXReaderQorChapterCache::buildLayoutCache() {
  std::vector<LXReaderStyleContentStyleType> styles = allowedChapterContentStyles();
  Ref<NSProgress> progress = NSProgress::progressWithTotalUnitCount(static_cast<int64_t>(styles.size() * 2));
  progress->setCancellable(true);
  progress->setPausable(false);
  std::optional<std::string> directory = cacheDirectory();
  Ref<VXEntity> entity = entityToLayOut(directory);
  if (!entity) {
    LXReaderQorLogWarning("Failed to load entity for chapter \"%s\".", describeChapter().c_str());
    return false;
  }
  std::shared_ptr<LXReaderStyleManager> manager = LXReaderStyleManager::styleManager();
  // For the screen the reader lays out for, when a reader asks.
  if (std::shared_ptr<LXReaderStyleManager> current = LXReaderStyleManager::currentStyleManager())
    manager->setScreenBounds(current->screenBounds(), current->screenScale());
  bool gallery = prefersGallery(chapter());
  for (LXReaderStyleContentStyleType style : styles) {
    if (progress->isCancelled()) {
      HVKLogger::sharedLogger()->logWithLevel(7, "\"%s\" is cancelled.", "_buildLayoutCache");
      return false;
    }
    manager->setContentStyleType(style);
    manager->becomeCurrent();
    Ref<_LXVXLayoutEngine> engine = _LXVXLayoutEngine::layoutEngineWithEntity(entity);
    manager->resignCurrent();
    if (!engine) {
      LXReaderQorLogWarning("Failed to create layout engine for chapter \"%s\".", describeChapter().c_str());
      return false;
    }
    engine->setPrefersGalleryMode(gallery);
    std::string name = LXReaderStyleContentStyleTypeToString(manager->contentStyleType());
    if (!engine->layout()) {
      LXReaderQorLogWarning("Failed to layout with content style \"%s\" for chapter \"%s\".", name.c_str(),
                            describeChapter().c_str());
      return false;
    }
    progress->setCompletedUnitCount(progress->completedUnitCount() + 1);
    // A layout the file cannot hold is made again for the style when it is read.
    if (!engine->writeLayoutToDirectory(*directory))
      HVKLogger::sharedLogger()->logWithLevel(
          4, "The layout with content style \"%s\" of chapter \"%s\" cannot be saved; it is laid out when read.",
          name.c_str(), describeChapter().c_str());
    progress->setCompletedUnitCount(progress->completedUnitCount() + 1);
  }
  return true;
}

bool LXReaderQorChapterCache::build() {
  Ref<NSProgress> progress = NSProgress::progressWithTotalUnitCount(123);
  progress->setCancellable(true);
  progress->setPausable(false);
  // A stamp not written leaves the directory not valid, so it is rebuilt at
  // the next check; the stamps themselves never fail the build.
  std::string directory = cacheDirectory().value_or("");
  // Taken first: a package replaced while the build reads it must not pass as the one built.
  const std::optional<std::string> package = packageStamp();
  struct Step {
    int64_t units;
    std::function<bool()> work;
  };
  const Step steps[] = {
      {20, [this] { return buildEntityCache(); }},
      {100, [this] { return buildLayoutCache(); }},
      // What is held in memory was never written: no stamp may vouch for it.
      {1, [&] { return isHeldInMemory() || (writeHostArchStamp(directory), true); }},
      {1, [&] { return isHeldInMemory() || (writeStyleVersionStamp(directory), true); }},
      {1, [&] {
         return isHeldInMemory() || (writeEntityVersionStamp(directory), writePackageStamp(package, directory), true);
       }},
  };
  for (const Step& step : steps) {
    if (progress->isCancelled()) {
      HVKLogger::sharedLogger()->logWithLevel(7, "\"%s\" is cancelled.", "build");
      return false;
    }
    progress->becomeCurrentWithPendingUnitCount(step.units);
    bool done = step.work();
    progress->resignCurrent();
    if (!done) return false;
  }
  return true;
}
