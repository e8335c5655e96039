/*
 * Gives each chapter one cache object that opens the built entity, its sub-entities and its block
 * infos on demand and keeps what it loaded until a purge. A build is trusted only while the stamps
 * on its directory match the machine, style version, screen scale, entity version and package
 * file; isValid() checks them and buildEntity() writes them last. Builds that could not be written
 * to disk live in a process-wide map instead, and the loaders look there before the directory.
 * Methods ending in Locked expect mutex_ to be held. That mutex is taken before the map's own
 * lock, never after it.
 */
#include "reader/core/chapter/LXReaderQorChapterCache.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/utsname.h>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>
#include <bit>
#include <charconv>
#include <cstdio>

#include "platform/foundation/AppNotifications.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/StorageFault.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSPathUtilities.h"
#include "platform/foundation/NSPropertyListSerialization.h"
#include "platform/uikit/UIScreen.h"
#include "reader/core/chapter/LXReaderQorChapterFormat.h"
#include "reader/core/chapter/LXReaderQorWarning.h"
#include "reader/core/styles/LXReaderStylePresets.h"

namespace {

// Guards every chapter's cache slot: two threads asking at once get one cache.
std::mutex gChapterCacheSlotLock;

std::string errorText(const Ref<NSError>& error) { return error ? error->localizedDescription() : "(null)"; }

// The result of fileExistsAtPath alone is not enough, since a plain file at the path exists too.
bool isDirectory(const std::string& path) {
  bool directory = false;
  return NSFileManager::defaultManager()->fileExistsAtPath(path, &directory) && directory;
}

// A decimal block id that fills the whole key and is not all ones.
std::optional<uint64_t> blockIDFromKey(const std::string& key) {
  // "42" gives 42. "42x" stops before the end, "-1" is no unsigned number and a value beyond 64
  // bits overflows, so all three give nullopt.
  uint64_t id = 0;
  const char* end = key.data() + key.size();
  auto [next, error] = std::from_chars(key.data(), end, id);
  if (key.empty() || error != std::errc() || next != end || id == LXReaderQorNotFound) return std::nullopt;
  return id;
}

}  // namespace

// Getting and making ------------------------------------------------------------

Ref<LXReaderQorChapterCache> LXReaderQorChapterGetCache(const Ref<LXReaderQorChapter>& chapter) {
  if (!chapter || !chapter->chapterPackage()) {
    LXReaderQorLogWarning("Attempted to retrieve cache for a placeholder chapter.");
    return nullptr;
  }
  // Held while the cache is made as well as during the lookup; otherwise two threads could both
  // find the slot empty and each make a cache.
  std::lock_guard lock(gChapterCacheSlotLock);
  if (chapter->cacheSlot_) return chapter->cacheSlot_;
  Ref<LXReaderQorChapterCache> cache = LXReaderQorChapterCache::initWithChapter(chapter);
  if (!cache) {
    LXReaderQorLogWarning("Failed to create LXReaderQorChapterCache instance for chapter \"%s\".",
                          chapter->description().c_str());
    return nullptr;
  }
  // No answer counts as permission. Only an explicit false leaves the slot empty, and then each
  // call makes a new cache that lives as long as its caller holds it.
  std::optional<bool> allowsCache = chapter->allowsChapterCache();
  if (!allowsCache || *allowsCache) chapter->cacheSlot_ = cache;
  return cache;
}

Ref<LXReaderQorChapterCache> LXReaderQorChapterCache::initWithChapter(const Ref<LXReaderQorChapter>& chapter) {
  if (!chapter || !chapter->chapterPackage()) {
    LXReaderQorLogWarning("A placeholder chapter cannot be cached.");
    return nullptr;
  }
  // The directory must already exist: nothing here creates it, and a chapter without one gets no
  // cache at all.
  std::optional<std::string> directory = chapter->chapterCacheDirectory();
  if (!directory || !isDirectory(*directory)) {
    LXReaderQorLogWarning(
        "Chapter \"%s\" may have cache mechanism disabled or the returned cache directory is not valid.",
        chapter->description().c_str());
    return nullptr;
  }
  auto cache = std::make_shared<LXReaderQorChapterCache>(chapter);
  // The observer holds the cache weakly. A strong capture would keep the cache alive through the
  // notification center, so its destructor, which removes the observer, would never run.
  Weak<LXReaderQorChapterCache> weakCache = cache;
  NSNotificationCenter::defaultCenter()->addObserver(
      cache.get(),
      [weakCache](const Ref<NSNotification>&) {
        if (Ref<LXReaderQorChapterCache> strong = weakCache.lock()) strong->purge();
      },
      UIApplicationDidReceiveMemoryWarningNotification);
  return cache;
}

// The chapter's slot owns the cache, so the cache refers back weakly; two strong references would
// keep both alive for good. Methods must therefore expect chapter_.lock() to fail.
LXReaderQorChapterCache::LXReaderQorChapterCache(const Ref<LXReaderQorChapter>& chapter) : chapter_(chapter) {}

LXReaderQorChapterCache::~LXReaderQorChapterCache() { NSNotificationCenter::defaultCenter()->removeObserver(this); }

std::optional<std::string> LXReaderQorChapterCache::cacheDirectory() const {
  Ref<LXReaderQorChapter> chapter = chapter_.lock();
  if (!chapter) return std::nullopt;
  return chapter->chapterCacheDirectory();
}

// Closing the descriptor releases the flock. A lock made with -1 holds no file and has nothing to
// close.
LXReaderQorChapterCache::BuildLock::~BuildLock() {
  if (fd_ >= 0) ::close(fd_);
}

// Returns null when the build must not go ahead: the chapter is gone, the lock file failed to open
// for a reason other than a storage fault, or another build kept the lock past kBuildLockWait. The
// caller keeps the returned object for as long as it builds.
std::unique_ptr<LXReaderQorChapterCache::BuildLock> LXReaderQorChapterCache::lockForBuilding() {
  std::optional<std::string> directory = cacheDirectory();
  if (!directory) return nullptr;
  // The lock file sits beside the directory, not in it: "/c/7/" becomes "/c/7.lock". evict()
  // empties the directory, and deleting the file there would let a second build lock a new file
  // while the first still held the old one.
  std::string path = *directory;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  path += ".lock";
  NSFileManager::defaultManager()->createDirectoryAtPath(stringByDeletingLastPathComponent(path), true);
  // Close-on-exec keeps a program started meanwhile from inheriting the descriptor, which would
  // hold the lock after this process closed it.
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0 && storageFaultOfErrno(errno) != StorageFault::none) {
    // A disk that cannot take the lock file takes no other build's files
    // either: the build goes ahead, to be held in memory.
    LXReaderQorLogWarning("Failed to open the build lock at \"%s\"; building without it.", path.c_str());
    return std::make_unique<BuildLock>(-1);
  }
  if (fd < 0) {
    LXReaderQorLogWarning("Failed to open the build lock at \"%s\".", path.c_str());
    return nullptr;
  }
  // Each open file takes the lock on its own, so two threads of one process
  // exclude each other as two processes do.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(kBuildLockWait);
  // flock has no timeout, so the lock is tried without blocking every 20 ms until the deadline. A
  // lock held elsewhere or an interrupting signal means another try; any other error ends the wait
  // at once.
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if ((errno != EWOULDBLOCK && errno != EINTR) || std::chrono::steady_clock::now() >= deadline) {
      ::close(fd);
      LXReaderQorLogWarning("Gave up waiting for another build of the cache at \"%s\".", directory->c_str());
      return nullptr;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return std::make_unique<BuildLock>(fd);
}

std::string LXReaderQorChapterCache::describeChapter() const {
  Ref<LXReaderQorChapter> chapter = chapter_.lock();
  return chapter ? chapter->description() : "(null)";
}

void LXReaderQorChapterCache::purge() {
  std::lock_guard lock(mutex_);
  purgeLocked();
}

// The container and image lists are derived from the block infos, so they are dropped together
// with them. Entities already handed out live on through their own references; the next request
// loads everything afresh.
void LXReaderQorChapterCache::purgeLocked() {
  entity_ = nullptr;
  layoutEngine_ = nullptr;
  blockInfos_.reset();
  containerIDs_.reset();
  expandableImageIDs_.reset();
}

// Stamps -------------------------------------------------------------------------

const std::string& LXReaderQorChapterCache::hostArchInfo() {
  // The CPU type and subtype numbers a cache of another machine was stamped
  // with; unknown machines stamp zeros and their byte order, never a stop.
  static const std::string stamp = [] {
    struct utsname name {};
    std::string machine = ::uname(&name) == 0 ? name.machine : "";
    if (machine == "x86_64") return std::string("16777223-3-1");
    if (machine == "aarch64") return std::string("16777228-0-1");
    // An unknown little-endian machine is stamped "0-0-1" and a big-endian one "0-0-2", so caches
    // do not pass between the two.
    int order = std::endian::native == std::endian::little ? 1 : std::endian::native == std::endian::big ? 2 : 0;
    return "0-0-" + std::to_string(order);
  }();
  return stamp;
}

namespace {

// Builds that could not be written, kept for the rest of the process by
// directory, so that every later cache of the chapter reads them.
struct MemoryBuilds {
  std::mutex mutex;
  // The values are kept as const void because this map stands outside the cache class.
  // keepMemoryBuild is the only writer, so each one is a MemoryBuild and the cast back in
  // memoryBuild() holds.
  std::map<std::string, std::shared_ptr<const void>> builds;

  static MemoryBuilds& shared() {
    // Allocated once and never destroyed, so a cache still in use while the process exits does not
    // reach a dead map.
    static MemoryBuilds* kept = new MemoryBuilds;
    return *kept;
  }
};

}  // namespace

std::shared_ptr<const LXReaderQorChapterCache::MemoryBuild> LXReaderQorChapterCache::memoryBuild() const {
  std::optional<std::string> directory = cacheDirectory();
  if (!directory) return nullptr;
  // Declared outside the block so that the lock covers just the map lookup. The package stamp,
  // which needs a file system call, is compared after the lock is released.
  std::shared_ptr<const MemoryBuild> kept;
  {
    MemoryBuilds& builds = MemoryBuilds::shared();
    std::lock_guard lock(builds.mutex);
    auto found = builds.builds.find(*directory);
    if (found == builds.builds.end()) return nullptr;
    kept = std::static_pointer_cast<const MemoryBuild>(found->second);
  }
  // A package replaced since is not the one held.
  return kept->package == packageStamp() ? kept : nullptr;
}

void LXReaderQorChapterCache::keepMemoryBuild(const std::string& directory, std::shared_ptr<const MemoryBuild> build) {
  MemoryBuilds& builds = MemoryBuilds::shared();
  std::lock_guard lock(builds.mutex);
  builds.builds[directory] = std::move(build);
}

void LXReaderQorChapterCache::forgetMemoryBuild(const std::string& directory) {
  MemoryBuilds& builds = MemoryBuilds::shared();
  std::lock_guard lock(builds.mutex);
  // Drops only the map's reference; a thread that already fetched this build can finish reading
  // it.
  builds.builds.erase(directory);
}

bool LXReaderQorChapterCache::isHeldInMemory() { return memoryBuild() != nullptr; }

Ref<VXEntity> LXReaderQorChapterCache::memorySubEntity(const std::string& name) {
  std::shared_ptr<const MemoryBuild> kept = memoryBuild();
  if (!kept) return nullptr;
  auto found = kept->subEntities.find(name);
  return found == kept->subEntities.end() ? nullptr : found->second;
}

bool LXReaderQorChapterCache::isValid() {
  // A build held in memory has no stamps on disk to compare, and memoryBuild() has already matched
  // it to the package.
  if (isHeldInMemory()) return true;
  std::optional<std::string> directory = cacheDirectory();
  if (!directory) return false;
  std::optional<std::string> host =
      VXEntity::extendedAttributeStringForKey(LXReaderQorChapterCacheHostArchInfoAttributeName, *directory);
  if (!host || *host != hostArchInfo()) return false;
  std::optional<std::string> style =
      VXEntity::extendedAttributeStringForKey(LXReaderQorChapterCacheStyleVersionAttributeName, *directory);
  if (!style || *style != LXReaderStylePresets::sharedPresets().version()) return false;
  // A missing attribute is an empty optional, which never equals a string, so a directory without
  // this stamp is invalid too.
  if (VXEntity::extendedAttributeStringForKey(LXReaderQorChapterCacheScreenScaleAttributeName, *directory) !=
      screenScaleStamp())
    return false;
  if (!VXEntity::validateEntityVersionOfPath(*directory)) return false;
  std::optional<std::string> package = packageStamp();
  // When the package file cannot be examined there is nothing to compare with, and the cache may
  // still pass on its other stamps.
  if (package &&
      VXEntity::extendedAttributeStringForKey(LXReaderQorChapterCachePackageAttributeName, *directory) != package)
    return false;
  // Whole by its stamps, but files cut or damaged since their build must be
  // built again from the package, not read: the entity has to open, and its
  // last paragraph (the first a cut file loses) to read with its block id.
  // Kept once opened, as the reader asks for it next.
  std::lock_guard lock(mutex_);
  Ref<VXEntity> opened = entityLocked();
  if (!opened) return false;
  const uint64_t count = opened->numberOfParagraphs();
  // An empty entity passes, and testing zero first keeps count - 1 from wrapping around. With 5
  // paragraphs, the one at index 4 is read.
  if (count == 0 || opened->blockIDForParagraphAtIndex(count - 1) != UINT64_MAX) return true;
  LXReaderQorLogWarning("The entity at \"%s\" is damaged; it is built again.", directory->c_str());
  // The damaged entity was just stored in entity_; without this purge, entity() would go on
  // returning it.
  purgeLocked();
  return false;
}

void LXReaderQorChapterCache::writePackageStamp(const std::optional<std::string>& stamp, const std::string& directory) {
  VXEntity::setExtendedAttributeString(stamp, LXReaderQorChapterCachePackageAttributeName, directory);
}

std::optional<std::string> LXReaderQorChapterCache::packageStamp() const {
  Ref<LXReaderQorChapter> owner = chapter();
  Ref<LXReaderQorPackage> package = owner ? owner->chapterPackage() : nullptr;
  struct stat info {};
  if (!package || ::stat(package->packagePath().c_str(), &info) != 0) return std::nullopt;
  char stamp[64];
  // Size, then modification time in seconds and nanoseconds: 2048 bytes changed at 100 s and 5 ns
  // give "2048-100.000000005". The zero padding keeps 5 ns distinct from 500000000 ns.
  std::snprintf(stamp, sizeof stamp, "%lld-%lld.%09ld", static_cast<long long>(info.st_size),
                static_cast<long long>(info.st_mtim.tv_sec), static_cast<long>(info.st_mtim.tv_nsec));
  return stamp;
}

void LXReaderQorChapterCache::writeHostArchStamp(const std::string& directory) {
  VXEntity::setExtendedAttributeString(hostArchInfo(), LXReaderQorChapterCacheHostArchInfoAttributeName, directory);
}

std::string LXReaderQorChapterCache::screenScaleStamp() {
  char stamp[32];
  // %g drops trailing zeros: a scale of 2.0 is stamped "2" and 1.5 is stamped "1.5". Writing and
  // checking both go through this function, so the texts compare exactly.
  std::snprintf(stamp, sizeof stamp, "%g", UIScreen::mainScreen()->scale());
  return stamp;
}

void LXReaderQorChapterCache::writeStyleVersionStamp(const std::string& directory) {
  VXEntity::setExtendedAttributeString(LXReaderStylePresets::sharedPresets().version(),
                                       LXReaderQorChapterCacheStyleVersionAttributeName, directory);
  VXEntity::setExtendedAttributeString(screenScaleStamp(), LXReaderQorChapterCacheScreenScaleAttributeName, directory);
}

void LXReaderQorChapterCache::writeEntityVersionStamp(const std::string& directory) {
  VXEntity::setEntityVersion(VXEntity::currentEntityVersion(), directory);
}

// Once these are gone isValid() refuses the directory, whatever files it still holds, unless a
// build is held in memory.
void LXReaderQorChapterCache::removeStampsOfDirectory(const std::string& directory) {
  VXEntity::setExtendedAttributeString(std::nullopt, LXReaderQorChapterCacheHostArchInfoAttributeName, directory);
  VXEntity::setExtendedAttributeString(std::nullopt, LXReaderQorChapterCacheStyleVersionAttributeName, directory);
  VXEntity::setExtendedAttributeString(std::nullopt, LXReaderQorChapterCacheScreenScaleAttributeName, directory);
  VXEntity::setEntityVersion(std::nullopt, directory);
  VXEntity::setExtendedAttributeString(std::nullopt, LXReaderQorChapterCachePackageAttributeName, directory);
}

// Entities -----------------------------------------------------------------------

Ref<VXEntity> LXReaderQorChapterCache::entity() {
  std::lock_guard lock(mutex_);
  return entityLocked();
}

Ref<VXEntity> LXReaderQorChapterCache::entityLocked() {
  if (entity_) return entity_;
  // Memory comes first, because a build is held there when its files could not be written, and the
  // directory may then contain nothing usable. A failed load is not remembered, so the next call
  // tries again.
  if (std::shared_ptr<const MemoryBuild> kept = memoryBuild()) return entity_ = kept->entity;
  std::optional<std::string> directory = cacheDirectory();
  if (directory) entity_ = VXEntity::entityWithContentsOfDirectory(*directory);
  if (!entity_) {
    LXReaderQorLogWarning("Failed to load entity from directory at \"%s\".", directory.value_or("(null)").c_str());
  }
  return entity_;
}

namespace {

// Opens the sub-entity anew on each call; nothing is kept in the cache object. Without a directory
// the bare name serves just for the warning.
Ref<VXEntity> openSubEntity(const std::optional<std::string>& directory, const std::string& name,
                            const char* missingMessage, const char* failureMessage) {
  std::string path = directory ? *directory + "/" + name : name;
  if (!directory || !isDirectory(path)) {
    LXReaderQorLogWarning(missingMessage, path.c_str());
    return nullptr;
  }
  Ref<VXEntity> entity = VXEntity::entityWithContentsOfDirectory(path);
  if (!entity) LXReaderQorLogWarning(failureMessage, path.c_str());
  return entity;
}

}  // namespace

Ref<VXEntity> LXReaderQorChapterCache::imageTextEntityWithID(uint64_t blockID) {
  // A memory build keys its sub-entities by the same names as the subdirectories on disk, such as
  // "image-text-12" for block 12.
  if (Ref<VXEntity> kept = memorySubEntity("image-text-" + std::to_string(blockID))) return kept;
  return openSubEntity(cacheDirectory(), "image-text-" + std::to_string(blockID),
                       "Image text entity directory \"%s\" does not exist or is not a directory.",
                       "Failed to load image text entity from directory at \"%s\".");
}

Ref<VXEntity> LXReaderQorChapterCache::footnoteEntityWithID(uint64_t footnoteID) {
  if (Ref<VXEntity> kept = memorySubEntity("footnote-" + std::to_string(footnoteID))) return kept;
  return openSubEntity(cacheDirectory(), "footnote-" + std::to_string(footnoteID),
                       "Footnote entity directory \"%s\" does not exist or is not a directory.",
                       "Failed to load footnote entity from directory at \"%s\".");
}

// Block infos --------------------------------------------------------------------

const Value* LXReaderQorChapterCache::blockInfosLocked() {
  // The pointer leads into blockInfos_, which a purge resets, so it may be used only while mutex_
  // is held. blockInfoWithID() returns a copy for that reason.
  if (blockInfos_) return &*blockInfos_;
  if (std::shared_ptr<const MemoryBuild> kept = memoryBuild()) return &*(blockInfos_ = kept->blockInfos);
  std::optional<std::string> directory = cacheDirectory();
  std::string path = directory.value_or("(null)") + "/" + LXReaderQorChapterCacheBlockInfosFileName;
  Value infos = directory ? NSPropertyListSerialization::propertyListWithContentsOfFile(path) : Value();
  if (infos.isNull()) {
    LXReaderQorLogWarning("Failed to load block infos at \"%s\".", path.c_str());
    return nullptr;
  }
  if (!infos.isDictionary()) {
    LXReaderQorLogWarning("Malformed block infos at \"%s\".", path.c_str());
    return nullptr;
  }
  blockInfos_ = std::move(infos);
  return &*blockInfos_;
}

Value LXReaderQorChapterCache::blockInfoWithID(uint64_t blockID) {
  std::lock_guard lock(mutex_);
  const Value* infos = blockInfosLocked();
  if (!infos) return Value();
  const Value* info = infos->find(std::to_string(blockID));
  if (!info) {
    // Blocks without extra information (plain text) have none: asked for on every selection.
    LXReaderQorLogDebug("Block info for block #%lu does not exist.", static_cast<unsigned long>(blockID));
    return Value();
  }
  if (!info->isDictionary()) {
    LXReaderQorLogWarning("Malformed block info for block #%lu.", static_cast<unsigned long>(blockID));
    return Value();
  }
  return *info;
}

// Removing the stamps makes the next isValid() fail, so the chapter can be built again. What is
// already loaded stays in place until a purge.
void LXReaderQorChapterCache::reportDamagedCacheLocked(const std::string& message) {
  LXReaderQorLogWarning("%s", message.c_str());
  if (std::optional<std::string> directory = cacheDirectory()) removeStampsOfDirectory(*directory);
}

// Puts ids into reading order. If blocks 7 and 9 are paragraphs 4 and 1, the pairs (4,7) and (1,9)
// sort to give 9, 7. An id with no paragraph marks the cache as damaged, and ids is left as it
// was.
bool LXReaderQorChapterCache::sortByParagraphLocked(std::vector<uint64_t>& ids) {
  Ref<VXEntity> entity = entityLocked();
  if (!entity) return false;
  std::vector<std::pair<uint64_t, uint64_t>> keyed;
  keyed.reserve(ids.size());
  for (uint64_t id : ids) {
    uint64_t index = entity->indexForParagraphWithBlockID(id);
    if (index == LXReaderQorNotFound) {
      reportDamagedCacheLocked("Malformed chapter cache.");
      return false;
    }
    keyed.emplace_back(index, id);
  }
  std::sort(keyed.begin(), keyed.end());
  for (size_t i = 0; i < keyed.size(); ++i) ids[i] = keyed[i].second;
  return true;
}

bool LXReaderQorChapterCache::collectBlockIDsLocked(const std::function<bool(const Value& info)>& test,
                                                    const std::function<void(uint64_t id, const Value& info)>& take) {
  const Value* infos = blockInfosLocked();
  if (!infos) return false;
  for (const auto& [key, info] : infos->dictionaryItems()) {
    // The test comes before the key is parsed, so a malformed key counts as damage only on an
    // entry the caller wants. Entries taken before a failure have already reached `take`, which is
    // why callers collect into a local and discard it on false.
    if (!test(info)) continue;
    std::optional<uint64_t> id = blockIDFromKey(key);
    if (!id) {
      reportDamagedCacheLocked("Invalid block id \"" + key + "\".");
      return false;
    }
    take(*id, info);
  }
  return true;
}

std::optional<std::vector<uint64_t>> LXReaderQorChapterCache::blockIDsForContainerWithID(uint64_t containerID) {
  std::lock_guard lock(mutex_);
  // One pass groups the blocks of all containers: blocks 11 and 12 that both name container 5
  // become 5: {11, 12}. The map is stored only once every group is sorted, so a failure leaves no
  // partial result and the next call starts over.
  if (!containerIDs_) {
    std::map<uint64_t, std::vector<uint64_t>> containers;
    bool collected = collectBlockIDsLocked(
        [](const Value& info) { return info.find(LXReaderQorChapterParserContainerBlockIDInfoKey) != nullptr; },
        [&](uint64_t id, const Value& info) {
          containers[info[LXReaderQorChapterParserContainerBlockIDInfoKey].asUInt64()].push_back(id);
        });
    if (!collected) return std::nullopt;
    for (auto& [container, ids] : containers) {
      if (!sortByParagraphLocked(ids)) return std::nullopt;
    }
    containerIDs_ = std::move(containers);
  }
  auto found = containerIDs_->find(containerID);
  // An unknown container gives nullopt, just as a failed load does.
  if (found == containerIDs_->end()) return std::nullopt;
  return found->second;
}

std::optional<std::vector<uint64_t>> LXReaderQorChapterCache::blockIDsForExpandableImages() {
  std::lock_guard lock(mutex_);
  if (!expandableImageIDs_) {
    std::vector<uint64_t> ids;
    bool collected = collectBlockIDsLocked(
        [](const Value& info) { return info[LXReaderQorChapterParserImageBlockExpandableInfoKey].asBool(); },
        [&](uint64_t id, const Value&) { ids.push_back(id); });
    // The sort needs the entity even for an empty list. A chapter with no expandable images thus
    // gives an empty vector when its entity opens, and nullopt when it does not.
    if (!collected || !sortByParagraphLocked(ids)) return std::nullopt;
    expandableImageIDs_ = std::move(ids);
  }
  return expandableImageIDs_;
}

// Management ---------------------------------------------------------------------

bool LXReaderQorChapterCache::evict() {
  purge();
  if (std::optional<std::string> directory = cacheDirectory()) forgetMemoryBuild(*directory);
  std::optional<std::string> directory = cacheDirectory();
  if (!directory) {
    LXReaderQorLogWarning("Failed to retrieve contents of chapter cache directory at \"%s\", error \"%s\".", "(null)",
                          "the chapter has gone away");
    return false;
  }
  // Stamps go before files: if a removal below fails and some files stay, the half-emptied
  // directory cannot pass as a valid cache.
  removeStampsOfDirectory(*directory);
  forgetMemoryLayouts(*directory);
  Ref<NSFileManager> files = NSFileManager::defaultManager();
  Ref<NSError> error;
  std::vector<std::string> names = files->contentsOfDirectoryAtPath(*directory, &error);
  if (error) {
    LXReaderQorLogWarning("Failed to retrieve contents of chapter cache directory at \"%s\", error \"%s\".",
                          directory->c_str(), errorText(error).c_str());
    return false;
  }
  for (const std::string& name : names) {
    std::string path = *directory + "/" + name;
    if (!files->removeItemAtPath(path, &error)) {
      LXReaderQorLogWarning("Failed to remove item at \"%s\", error \"%s\".", path.c_str(), errorText(error).c_str());
      // Stops at the first item that cannot be removed; the items after it stay on disk.
      return false;
    }
  }
  return true;
}

// Builds the entity, then vouches for it. The stamps are written only after buildEntityCache()
// succeeds, so a build that fails or is cut short never gains them from here.
bool LXReaderQorChapterCache::buildEntity() {
  // Taken first: a package replaced while the build reads it must not pass as the one built.
  const std::optional<std::string> package = packageStamp();
  if (!buildEntityCache()) return false;
  // What is held in memory was never written: no stamp may vouch for it.
  if (isHeldInMemory()) return true;
  if (std::optional<std::string> directory = cacheDirectory()) {
    writeHostArchStamp(*directory);
    writeStyleVersionStamp(*directory);
    writeEntityVersionStamp(*directory);
    writePackageStamp(package, *directory);
  }
  return true;
}
