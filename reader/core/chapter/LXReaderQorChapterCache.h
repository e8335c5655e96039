#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/NSObject.h"
#include "platform/foundation/Value.h"
#include "platform/graphics/CGGeometry.h"
#include "reader/core/chapter/LXReaderQorChapterEntityBuilder.h"
#include "reader/core/context/LXReaderQorPublication.h"
#include "reader/core/styles/LXReaderStyleTypes.h"
#include "vxkit/VXEntity.h"
#include "vxkit/VXImageAttachment.h"

class UIImage;
class _LXVXLayoutEngine;

// The stamps of a cache directory, extended attributes of the directory itself.
inline constexpr const char* LXReaderQorChapterCacheHostArchInfoAttributeName = "com.halvik.LXReaderCore.HostArchInfo";
inline constexpr const char* LXReaderQorChapterCacheStyleVersionAttributeName = "com.halvik.LXReaderCore.StyleVersion";
// The main screen's scale ("%g") the cache was built at: the footnote markers'
// pictures and the presets' derived sizes follow the pixel grid, so an entity
// serves only screens of that scale (the layouts also keep to a page size).
inline constexpr const char* LXReaderQorChapterCacheScreenScaleAttributeName = "com.halvik.LXReaderCore.ScreenScale";
// "SIZE-SECONDS.NANOSECONDS" of the package file the cache was built from: a
// package replaced in place under the same ids gets a cache of its own.
inline constexpr const char* LXReaderQorChapterCachePackageAttributeName = "com.halvik.LXReaderCore.Package";
inline constexpr const char* LXReaderQorChapterCacheBlockInfosFileName = "block-infos.plist";

// One chapter's cache directory: the entity files, "block-infos.plist", the
// "image-text-%lu" and "footnote-%lu" sub-entities and one layout file per
// content style, valid only while its stamps fit the running program and the
// package.
// Stamps are written last by a build and removed first by an eviction, so a
// build or eviction that stops halfway leaves a directory that is rebuilt.
//
// The chapter keeps its cache (LXReaderQorChapterGetCache); the cache refers
// back weakly. Lazily loaded state is guarded by the object's lock, so queries,
// purges and evictions may come from any thread; callers never run two builds
// (or a build and an eviction) of one directory at once.
class LXReaderQorChapterCache : public NSObject,
                                public LXReaderQorChapterEntityBuilderDelegate,
                                public VXImageAttachmentManager {
 public:
  // nullptr (logged) for a placeholder or a chapter without an existing cache directory.
  static Ref<LXReaderQorChapterCache> initWithChapter(const Ref<LXReaderQorChapter>& chapter);
  explicit LXReaderQorChapterCache(const Ref<LXReaderQorChapter>& chapter);
  ~LXReaderQorChapterCache() override;

  Ref<LXReaderQorChapter> chapter() const { return chapter_.lock(); }

  // The host, presets, entity-format and package stamps all fit (the package
  // stamp is not checked while the package file cannot be read), or the last
  // build is held in memory.
  bool isValid();
  // Whether the last build of the directory could not be written (a full or
  // read-only disk) and is kept in memory instead: the chapter reads from it
  // for the rest of the process, while its package stays the one built, and
  // with the directory left unstamped the next run builds the cache again. An
  // eviction drops it.
  bool isHeldInMemory();
  // Whether the current content style's layout lives only in this process: the
  // layout file could not hold it (a chapter past the file's fields) or could not
  // be written. The next run lays the chapter out again.
  bool isLayoutHeldInMemory();
  // The main entity, loaded on first use; nullptr (logged) when it cannot be.
  Ref<VXEntity> entity();
  // The sub-entities, opened on each call and not kept.
  Ref<VXEntity> imageTextEntityWithID(uint64_t blockID);
  Ref<VXEntity> footnoteEntityWithID(uint64_t footnoteID);
  // The parser's info of the block; null (logged) when missing or malformed.
  Value blockInfoWithID(uint64_t blockID);
  // The blocks of a container in paragraph order; nullopt for no container or
  // a damaged cache (logged, and the cache unstamped).
  std::optional<std::vector<uint64_t>> blockIDsForContainerWithID(uint64_t containerID);
  // The expandable image blocks in paragraph order; nullopt when the block
  // infos cannot be loaded or the cache is damaged.
  std::optional<std::vector<uint64_t>> blockIDsForExpandableImages();

  // --- Layouts. Each needs a style manager current on the calling thread.
  // The main entity's engine for the current content style, read from its
  // layout file (never typeset here); nullptr (logged) when there is none.
  Ref<_LXVXLayoutEngine> layoutEngine();
  // A new engine of the sub-entity, typeset within the size; not kept. Image
  // texts take the style manager's image-text sheet, footnotes its page sheet.
  Ref<_LXVXLayoutEngine> layoutEngineForImageTextWithID(uint64_t blockID, CGSize constrainedSize);
  Ref<_LXVXLayoutEngine> layoutEngineForFootnoteWithID(uint64_t footnoteID, CGSize constrainedSize);
  // Typesets a fresh entity for the current content style and writes its layout file.
  bool buildLayoutForCurrentContentStyle();
  // The content styles a full build lays out: Small, Medium, Large, ExtraLarge.
  static std::vector<LXReaderStyleContentStyleType> allowedChapterContentStyles();

  // --- Building across processes. One build of a directory at a time, in
  // any process: the lock file "<directory>.lock" lies beside the directory
  // (an eviction empties the directory itself). Released when it goes.
  class BuildLock {
   public:
    explicit BuildLock(int fd) : fd_(fd) {}
    ~BuildLock();
    BuildLock(const BuildLock&) = delete;
    BuildLock& operator=(const BuildLock&) = delete;

   private:
    int fd_;
  };
  static constexpr double kBuildLockWait = 600;
  // Waits up to kBuildLockWait seconds for whoever builds the directory;
  // nullptr (logged) when the wait ends first or the lock file cannot be made.
  // The holder checks again what the other build left before building.
  std::unique_ptr<BuildLock> lockForBuilding();

  // --- Management. Empties the directory (which stays) and the in-memory
  // state; false (logged) when an item cannot be listed or removed.
  bool evict();
  // Entity files, sub-entities and block infos, then the stamps: valid
  // without layouts.
  bool buildEntity();
  // Entity, the four layouts, then the stamps, as 123 units of a cancellable
  // progress (a child of the thread's current one). Needs no current style
  // manager: the layouts are made with one of their own.
  bool build();

  // --- Images of the chapter's pages.
  // The image of a key at its natural size (the proposed size is not used):
  // the shared marker for a footnote key, else the package entry decoded.
  Ref<UIImage> UIImageForKey(const std::string& imageKey, CGSize proposedSize);
  // The same for the kit's pages (an empty object for no image).
  VXImageObject imageForKey(const std::string& imageKey, CGSize proposedSize) override;
  // The large image of an image block (its normal one when there is none).
  Ref<UIImage> expandedImageWithBlockID(uint64_t blockID);
  bool isExpandableImageForKey(const std::string& imageKey, uint64_t blockID);
  // The footnote marker: "ic_footnote" filled with the kit's blue, shared.
  static Ref<UIImage> footnoteImage();

  // "%d-%d-%d": CPU type, subtype and byte order of this machine.
  static const std::string& hostArchInfo();
  // Drops the layouts of the directory kept in memory because their files could not be written.
  static void forgetMemoryLayouts(const std::string& directory);
  // Removes the stamps (the directory reads as not valid).
  static void removeStampsOfDirectory(const std::string& directory);

  // --- Entity builder delegate (during an entity build only).
  void chapterEntityBuilderDidBuildImageTextEntity(_LXReaderQorChapterEntityBuilderImpl*, const LXReaderQorEntity& entity,
                                                   uint64_t blockID) override;
  void chapterEntityBuilderDidBuildFootnoteEntity(_LXReaderQorChapterEntityBuilderImpl*, const LXReaderQorEntity& entity,
                                                  uint64_t footnoteID) override;
  void chapterEntityBuilderDidAddBlockInfo(_LXReaderQorChapterEntityBuilderImpl*, const Ref<const Value>& blockInfo,
                                           uint64_t blockID) override;

 private:
  std::optional<std::string> cacheDirectory() const;
  std::string describeChapter() const;
  void purge();
  static void writeHostArchStamp(const std::string& directory);
  // The presets' version and the screen's scale.
  static void writeStyleVersionStamp(const std::string& directory);
  static std::string screenScaleStamp();
  static void writeEntityVersionStamp(const std::string& directory);
  // The package stamp of the chapter's package file now; nullopt when it cannot be read.
  std::optional<std::string> packageStamp() const;
  // nullopt removes the stamp.
  static void writePackageStamp(const std::optional<std::string>& stamp, const std::string& directory);
  bool buildEntityCache();
  bool buildLayoutCache();
  void writeSubEntity(const LXReaderQorEntity& entity, const std::string& name, const char* createFailure,
                      const char* writeFailure);
  // Each needs the lock held.
  Ref<VXEntity> entityLocked();
  const Value* blockInfosLocked();
  // Block ids of the infos that pass the test, sorted by paragraph; false for
  // a damaged cache (logged).
  bool collectBlockIDsLocked(const std::function<bool(const Value& info)>& test,
                             const std::function<void(uint64_t id, const Value& info)>& take);
  bool sortByParagraphLocked(std::vector<uint64_t>& ids);
  // Logs and unstamps the directory, so the chapter reads as malformed now.
  void reportDamagedCacheLocked(const std::string& message);

  Weak<LXReaderQorChapter> chapter_;
  std::mutex mutex_;
  Ref<VXEntity> entity_;
  std::optional<Value> blockInfos_;
  std::optional<std::map<uint64_t, std::vector<uint64_t>>> containerIDs_;
  std::optional<std::vector<uint64_t>> expandableImageIDs_;
  Ref<_LXVXLayoutEngine> layoutEngine_;
  // A build the storage would not take: what the directory would have held.
  struct MemoryBuild {
    Ref<VXEntity> entity;
    Value blockInfos;
    std::map<std::string, Ref<VXEntity>> subEntities;  // by directory name
    std::optional<std::string> package;                // the package stamp it was built from
  };
  // The directory's build held in memory, or nullptr (also once its package changed).
  std::shared_ptr<const MemoryBuild> memoryBuild() const;
  static void keepMemoryBuild(const std::string& directory, std::shared_ptr<const MemoryBuild> build);
  static void forgetMemoryBuild(const std::string& directory);
  Ref<VXEntity> memorySubEntity(const std::string& name);
  void purgeLocked();
  // What a layout build typesets: the entity as the directory holds it, or as memory does.
  Ref<VXEntity> entityToLayOut(const std::optional<std::string>& directory);
  // Used by the building thread only, during an entity build.
  Value::Dictionary::Storage builderBlockInfos_;  // by block id, sorted once when written
  std::map<std::string, Ref<VXEntity>> builderSubEntities_;
  bool builderError_ = false;
  bool builderWriteFailed_ = false;  // the storage refused a write: the build goes to memory
};

// The cache of a chapter, made on first use and kept with it (unless the
// chapter answers allowsChapterCache with false, which makes one per call);
// nullptr (logged) for a placeholder or when none can be made.
Ref<LXReaderQorChapterCache> LXReaderQorChapterGetCache(const Ref<LXReaderQorChapter>& chapter);
