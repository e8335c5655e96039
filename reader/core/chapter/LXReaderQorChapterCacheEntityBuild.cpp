// The first step of a cache build: the chapter parsed into its entities, each
// sub-entity written as the builder hands it over, then the main entity and
// the block infos.
#include "engine/base/VTObject.h"
#include "engine/model/Entity.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/NSPropertyListSerialization.h"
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
  builderError_ = false;
  struct ResetBuilderState {
    LXReaderQorChapterCache* cache;
    ~ResetBuilderState() {
      cache->builderBlockInfos_ = {};
      cache->builderError_ = false;
    }
  } reset{this};

  Ref<LXReaderQorChapter> chapter = chapter_.lock();
  std::optional<std::string> directory = chapter ? chapter->chapterCacheDirectory() : std::nullopt;
  LXReaderQorEntity built;
  if (chapter && directory) {
    built = LXReaderQorChapterEntityBuilder::entityWithChapter(
        chapter, std::static_pointer_cast<LXReaderQorChapterEntityBuilderDelegate>(selfAs<LXReaderQorChapterCache>()));
  }
  if (!built || builderError_) {
    LXReaderQorLogWarning("Failed to build entity for chapter \"%s\".", describeChapter().c_str());
    return false;
  }
  if (!kitEntity(built)->writeContentsToDirectory(*directory)) {
    LXReaderQorLogWarning("Failed to write entity for chapter \"%s\" to directory at \"%s\".",
                          describeChapter().c_str(), directory->c_str());
    return false;
  }
  std::string path = *directory + "/" + LXReaderQorChapterCacheBlockInfosFileName;
  // Ids in decimal do not sort as numbers, so the infos are sorted once here.
  Value blockInfos(Value::Dictionary::fromUnsorted(std::move(builderBlockInfos_)));
  if (!NSPropertyListSerialization::writePropertyListToFile(blockInfos, path,
                                                            NSPropertyListBinaryFormat_v1_0)) {
    LXReaderQorLogWarning("Failed to write block infos to \"%s\".", path.c_str());
    return false;
  }
  return true;
}

void LXReaderQorChapterCache::writeSubEntity(const LXReaderQorEntity& entity, const std::string& name,
                                             const char* createFailure, const char* writeFailure) {
  // The first failure decides the run; the builder still parses to the end.
  if (builderError_) return;
  std::string path = cacheDirectory().value_or("(null)") + "/" + name;
  // An existing directory is a failure: it belongs to an earlier, unevicted build.
  if (!NSFileManager::defaultManager()->createDirectoryAtPath(path, false)) {
    LXReaderQorLogWarning(createFailure, path.c_str());
    builderError_ = true;
    return;
  }
  if (!kitEntity(entity)->writeContentsToDirectory(path)) {
    LXReaderQorLogWarning(writeFailure, path.c_str());
    builderError_ = true;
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
