// The first step of a cache build: the chapter parsed into its entities, each
// sub-entity written as the builder hands it over, then the main entity and
// the block infos.
#include "engine/base/VTObject.h"
#include "foundation/HVKLogger.h"
#include "engine/model/Entity.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/NSPropertyListSerialization.h"
#include "platform/foundation/StorageFault.h"
#include "reader/core/chapter/LXReaderQorChapterCache.h"
#include "reader/core/chapter/LXReaderQorWarning.h"

namespace {

// The kit's handle on an entity the builder made; both hold a reference.
Ref<VXEntity> kitEntity(const LXReaderQorEntity& entity) {
  return std::make_shared<VXEntity>(VTRetain(static_cast<VTObject*>(entity.get())));
}

}  // namespace

bool LXReaderQorChapterCache::buildEntityCache() {
  builderBlockInfos_.clear();
  builderSubEntities_.clear();
  builderError_ = false;
  builderWriteFailed_ = false;
  struct ResetBuilderState {
    LXReaderQorChapterCache* cache;
    ~ResetBuilderState() {
      cache->builderBlockInfos_ = {};
      cache->builderSubEntities_.clear();
      cache->builderError_ = false;
      cache->builderWriteFailed_ = false;
    }
  } reset{this};
  Ref<LXReaderQorChapter> chapter = chapter_.lock();
  std::optional<std::string> directory = chapter ? chapter->chapterCacheDirectory() : std::nullopt;
  if (directory) forgetMemoryBuild(*directory);
  LXReaderQorEntity built;
  if (chapter && directory) {
    built = LXReaderQorChapterEntityBuilder::entityWithChapter(
        chapter, std::static_pointer_cast<LXReaderQorChapterEntityBuilderDelegate>(selfAs<LXReaderQorChapterCache>()));
  }
  if (!built || builderError_) {
    LXReaderQorLogWarning("Failed to build entity for chapter \"%s\".", describeChapter().c_str());
    return false;
  }
  Ref<VXEntity> entity = kitEntity(built);
  // Ids in decimal do not sort as numbers, so the infos are sorted once here.
  Value blockInfos(Value::Dictionary::fromUnsorted(std::move(builderBlockInfos_)));
  bool written = !builderWriteFailed_;
  if (written && !entity->writeContentsToDirectory(*directory)) {
    LXReaderQorLogWarning("Failed to write entity for chapter \"%s\" to directory at \"%s\".",
                          describeChapter().c_str(), directory->c_str());
    written = false;
  }
  std::string path = *directory + "/" + LXReaderQorChapterCacheBlockInfosFileName;
  if (written &&
      !NSPropertyListSerialization::writePropertyListToFile(blockInfos, path, NSPropertyListBinaryFormat_v1_0)) {
    LXReaderQorLogWarning("Failed to write block infos to \"%s\".", path.c_str());
    written = false;
  }
  if (written) return true;
  // The chapter parsed: a cache that could not be written is no damage. What
  // the files would hold is kept, and the unstamped directory is built again
  // when the chapter is next opened.
  HVKLogger::sharedLogger()->logWithLevel(
      4, "The cache of chapter \"%s\" cannot be written; the chapter is read from memory.", describeChapter().c_str());
  auto kept = std::make_shared<MemoryBuild>();
  kept->entity = std::move(entity);
  kept->blockInfos = std::move(blockInfos);
  kept->subEntities = std::move(builderSubEntities_);
  kept->package = packageStamp();
  std::lock_guard lock(mutex_);
  purgeLocked();
  keepMemoryBuild(*directory, std::move(kept));
  return true;
}

void LXReaderQorChapterCache::writeSubEntity(const LXReaderQorEntity& entity, const std::string& name,
                                             const char* createFailure, const char* writeFailure) {
  // The first failure decides the run; the builder still parses to the end.
  if (builderError_) return;
  // Kept until the build ends, in case the storage refuses the files.
  builderSubEntities_[name] = kitEntity(entity);
  if (builderWriteFailed_) return;
  std::string path = cacheDirectory().value_or("(null)") + "/" + name;
  // An existing directory is a failure: it belongs to an earlier, unevicted build.
  Ref<NSError> error;
  if (!NSFileManager::defaultManager()->createDirectoryAtPath(path, false, Value(), &error)) {
    LXReaderQorLogWarning(createFailure, path.c_str());
    const int code = error ? static_cast<int>(error->code()) : 0;
    if (storageFaultOfErrno(code) == StorageFault::none) {
      builderError_ = true;
    } else {
      builderWriteFailed_ = true;
    }
    return;
  }
  if (!builderSubEntities_[name]->writeContentsToDirectory(path)) {
    LXReaderQorLogWarning(writeFailure, path.c_str());
    builderWriteFailed_ = true;
  }
}

void LXReaderQorChapterCache::chapterEntityBuilderDidBuildImageTextEntity(_LXReaderQorChapterEntityBuilderImpl*,
                                                                          const LXReaderQorEntity& entity,
                                                                          uint64_t blockID) {
  writeSubEntity(entity, "image-text-" + std::to_string(blockID),
                 "Failed to create image text entity directory at \"%s\".",
                 "Failed to write image text entity to directory at \"%s\".");
}

void LXReaderQorChapterCache::chapterEntityBuilderDidBuildFootnoteEntity(_LXReaderQorChapterEntityBuilderImpl*,
                                                                         const LXReaderQorEntity& entity,
                                                                         uint64_t footnoteID) {
  writeSubEntity(entity, "footnote-" + std::to_string(footnoteID),
                 "Failed to create footnote entity directory at \"%s\".",
                 "Failed to write footnote entity to directory at \"%s\".");
}

void LXReaderQorChapterCache::chapterEntityBuilderDidAddBlockInfo(_LXReaderQorChapterEntityBuilderImpl*,
                                                                  const Ref<const Value>& blockInfo,
                                                                  uint64_t blockID) {
  if (blockInfo) builderBlockInfos_.emplace_back(std::to_string(blockID), *blockInfo);
}
