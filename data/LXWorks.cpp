/*
 * Keeps one live object per works id and answers questions about the works from its manifest.
 * worksWithID finds or makes the object in a weak map; the first question about status or manifest
 * runs bootstrap, which looks at the disk and fills status_ and manifest_ under handoffLock_. The
 * text, flag and address getters read members of that manifest, while package look-ups go through
 * a second cache under packageCacheMutex_. setNeedsBootstrap drops all of it, so the disk is read
 * again.
 */
#include "data/LXWorks.h"

#include <map>
#include <vector>

#include "app/LXAppContext.h"
#include "app/LXEnvProduction.h"
#include "foundation/ZKISO8601DateFormatting.h"
#include "foundation/ZKStringUtilities.h"
#include "platform/net/NSJSONSerialization.h"
#include "platform/foundation/CompilerWorkarounds.h"

// String concatenations here trip GCC 12's bogus -Wrestrict (GCC bug 105651).
QOR_BEGIN_IGNORING_GCC_BUG_105651

namespace {

std::mutex& identityMapMutex() {
  static std::mutex mutex;
  return mutex;
}

std::map<uint64_t, Weak<LXWorks>>& identityMap() {
  static auto* map = new std::map<uint64_t, Weak<LXWorks>>();  // never destroyed: works may go during exit
  return *map;
}

std::optional<Value> readJSONFile(NSFileManager& files, const std::string& path) {
  std::optional<Data> data = files.contentsAtPath(path);
  if (!data) return std::nullopt;
  std::optional<Value> value = NSJSONSerialization::JSONObjectWithData(*data);
  if (!value || !value->isDictionary()) return std::nullopt;
  return value;
}

// Only the first two levels of the table of contents are shown.
Value withShallowTableOfContents(Value manifest) {
  const Value* toc = manifest.find("toc");
  if (!toc || !toc->arrayIf() || toc->count() == 0) return manifest;
  Value kept = Value::Array();
  for (const Value& entry : toc->arrayItems()) {
    const Value& level = entry["level"];
    // An entry without a level is kept: of levels 1, 3, none and 2, only the 3 goes.
    if (level.isNull() || level.asInt64() <= 2) kept.append(entry);
  }
  if (kept.count() != toc->count()) manifest.set("toc", std::move(kept));
  return manifest;
}

}  // namespace

// The lock spans look-up and insertion, so two threads asking for the same id cannot each make an
// object.
Ref<LXWorks> LXWorks::worksWithID(uint64_t worksID) {
  std::lock_guard lock(identityMapMutex());
  auto& map = identityMap();
  Ref<LXFileManager> fileManager = LXAppContext::sharedContext()->fileManager();
  if (auto found = map.find(worksID); found != map.end()) {
    // One still held from before a change of user reads that user's files
    // (moved away, when the anonymous user's data went to the account).
    if (Ref<LXWorks> works = found->second.lock(); works && works->fileManager() == fileManager) return works;
  }
  auto works = std::make_shared<LXWorks>(worksID, std::move(fileManager));
  map[worksID] = works;
  // Drop the entries of works nobody holds any more, so the map stays as small as the live set.
  std::erase_if(map, [](const auto& entry) { return entry.second.expired(); });
  return works;
}

Ref<LXWorks> LXWorks::worksIfCachedWithID(uint64_t worksID) {
  std::lock_guard lock(identityMapMutex());
  auto found = identityMap().find(worksID);
  return found == identityMap().end() ? nullptr : found->second.lock();
}

LXWorks::LXWorks(uint64_t worksID, Ref<LXFileManager> fileManager)
    : ID_(worksID), fileManager_(std::move(fileManager)) {}

// The two locks are taken one after the other, never nested: packageCache() runs under
// packageCacheMutex_ and takes handoffLock_ through manifest(), so holding them here in the
// opposite order could deadlock.
void LXWorks::setNeedsBootstrap() {
  {
    ZKHandoffLockGuard guard(handoffLock_);
    status_ = 0;
    manifest_ = nullptr;
  }
  std::lock_guard lock(packageCacheMutex_);
  packageCache_.reset();
}

uint64_t LXWorks::status() {
  bootstrapIfNeeded();
  ZKHandoffLockGuard guard(handoffLock_);
  return status_;
}

Ref<const Value> LXWorks::manifest() {
  bootstrapIfNeeded();
  ZKHandoffLockGuard guard(handoffLock_);
  return manifest_;
}

// Readers that already hold the old manifest keep it unchanged, as the pointer is swapped and the
// value never edited. While status_ is still 0, a later bootstrap finds this manifest and reads
// only the status from disk.
void LXWorks::setManifest(Value manifest) {
  auto value = std::make_shared<const Value>(std::move(manifest));
  ZKHandoffLockGuard guard(handoffLock_);
  manifest_ = std::move(value);
}

void LXWorks::bootstrapIfNeeded() {
  ZKHandoffLockGuard guard(handoffLock_);
  // 0 stands for not read yet; bootstrap always stores at least one bit, so an absent works is not
  // looked up again.
  if (status_ == 0) bootstrap();
}

// Runs with handoffLock_ held by bootstrapIfNeeded. A directory with both manifest files gives 1 |
// 8 = 9, one with only the pending file 2 | 8 = 10. A manifest already in memory is never
// overwritten.
void LXWorks::bootstrap() {
  const Ref<LXFileRouter>& router = fileManager_->router();
  std::optional<std::string> directory = router->pathForWorksID(ID_);
  bool isDirectory = false;
  uint64_t status = 0;
  std::optional<Value> loaded;
  if (directory && fileManager_->fileExistsAtPath(*directory, &isDirectory) && isDirectory) {
    std::string manifestPath = *router->manifestPathForWorksID(ID_);
    if (fileManager_->fileExistsAtPath(manifestPath)) {
      status = LXWorksStatusInstalled;
      if (!manifest_) loaded = readJSONFile(*fileManager_, manifestPath);
    } else {
      status = LXWorksStatusIncomplete;
    }
    std::string pendingPath = *router->pendingManifestPathForWorksID(ID_);
    if (fileManager_->fileExistsAtPath(pendingPath)) {
      status |= LXWorksStatusPendingManifest;
      // Reached with an installed manifest too when that one could not be read as a dictionary, so
      // the pending one stands in.
      if (!manifest_ && !loaded) loaded = readJSONFile(*fileManager_, pendingPath);
    }
  } else {
    status = LXWorksStatusAbsent;
  }
  status_ = status;
  if (loaded) manifest_ = std::make_shared<const Value>(withShallowTableOfContents(std::move(*loaded)));
}

Value LXWorks::manifestValue(std::string_view key) {
  // The local reference keeps this manifest alive while the member is copied out, even if another
  // thread replaces it.
  Ref<const Value> current = manifest();
  return current ? (*current)[key] : Value();
}

std::optional<std::string> LXWorks::title() { return manifestText("title"); }

std::optional<std::string> LXWorks::subtitle() { return manifestText("subtitle"); }

std::optional<std::string> LXWorks::author() { return manifestText("author"); }

std::optional<std::string> LXWorks::translator() { return manifestText("translator"); }

std::optional<std::string> LXWorks::manifestText(std::string_view key) {
  Value value = manifestValue(key);
  return value.isString() ? std::optional(value.string()) : std::nullopt;
}

std::string LXWorks::descriptiveIndexingText() {
  std::vector<std::string> texts;
  for (const char* key : {"title", "subtitle", "author", "translator"}) {
    Value value = manifestValue(key);
    if (!value.isString() || value.string().empty()) continue;
    texts.push_back(value.string());
    std::optional<std::string> latin = zk_stringByTransliteratingHanToLatinAndRemovingNonSpacingMarks(value.string());
    if (latin && !latin->empty() && *latin != value.string()) texts.push_back(std::move(*latin));
  }
  std::string joined;
  for (const std::string& text : texts) {
    // The separator keeps a query from matching across two texts: with "ab" and "cd", "bc" is not
    // found.
    if (!joined.empty()) joined += "\u200B";
    joined += text;
  }
  return joined;
}

std::optional<std::string> LXWorks::coverURL() {
  Value value = manifestValue("cover");
  return value.isString() ? std::optional(value.string()) : std::nullopt;
}

std::string LXWorks::storeWebURLWithPath(const std::string& path) {
  Ref<NSURL> base = LXEnvProduction::sharedEnv()->APIBaseURL();
  if (!base) return std::string("https://") + LXEnvProduction::kDefaultMainHost + path;
  // Only scheme, host and port are taken from the base, so a path in the base address is dropped.
  // The given path must bring its own leading slash.
  std::string origin = base->scheme() + "://" + base->host();
  if (base->port()) origin += ":" + std::to_string(*base->port());
  return origin + path;
}

std::string LXWorks::url() const { return storeWebURLWithPath("/ebook/" + std::to_string(ID_) + "/"); }

std::string LXWorks::webReaderURL() {
  if (!isComposite()) return storeWebURLWithPath("/reader/ebook/" + std::to_string(ID_) + "/");
  Ref<const Value> current = manifest();
  const Value::Array* packages = current ? (*current)["packages"].arrayIf() : nullptr;
  if (!packages || packages->empty()) return url();
  const Value& first = packages->front()["id"];
  if (!first.isNumber()) return url();
  return storeWebURLWithPath("/reader/column/" + std::to_string(ID_) + "/chapter/" + std::to_string(first.asUInt64()) +
                             "/");
}

bool LXWorks::isFullVersion() {
  // A missing or non-numeric "is_partial" counts as the full version.
  Value partial = manifestValue("is_partial");
  return !(partial.isNumber() && partial.asBool());
}

uint64_t LXWorks::identities() {
  Value bits = manifestValue("identities");
  return bits.isNumber() ? bits.asUInt64() : 0;
}
bool LXWorks::isGallery() { return identities() & kIdentityGallery; }
bool LXWorks::isComposite() { return identities() & kIdentityComposite; }
bool LXWorks::isSerial() {
  constexpr uint64_t serial = kIdentityComposite | kIdentitySerial;
  // Both bits are required: 0x88 is a serial, 0x80 alone is composite but not serial, 0x08 alone
  // is neither.
  return (identities() & serial) == serial;
}
bool LXWorks::isGift() { return manifestValue("gift").isDictionary(); }

bool LXWorks::isOwned() {
  Value owned = manifestValue("has_owned");
  return owned.isNumber() && owned.asBool();
}

std::optional<Date> LXWorks::lastPurchaseTime() {
  Value time = manifestValue("last_purchase_time");
  return time.isString() ? zk_dateByParsingISO8601Representation(time.string()) : std::nullopt;
}

// The reference returned is valid only while packageCacheMutex_ stays held, as setNeedsBootstrap
// destroys the map under that lock.
const std::unordered_map<int64_t, LXWorks::PackageEntry>& LXWorks::packageCache() {
  // Callers hold packageCacheMutex_.
  if (packageCache_) return *packageCache_;
  Ref<const Value> current = manifest();
  // Offset from a package's place in the manifest to its chapter index: the third package (i = 2)
  // gets 3, or 4 in a gift.
  const int64_t beginning = static_cast<int64_t>(numberOfBeginningPlaceholderChapters());
  std::unordered_map<int64_t, PackageEntry> cache;
  if (current) {
    if (const Value::Array* packages = (*current)["packages"].arrayIf()) {
      for (size_t i = 0; i < packages->size(); ++i) {
        const Value& package = (*packages)[i];
        const Value& etag = package["etag"];
        // A later package of the same id wins.
        cache[package["id"].asInt64()] = {static_cast<int64_t>(i) + beginning,
                                          etag.isString() ? std::optional(etag.string()) : std::nullopt};
      }
    }
  }
  // Without a manifest an empty map is stored too, so look-ups keep finding nothing until
  // setNeedsBootstrap.
  packageCache_ = std::move(cache);
  return *packageCache_;
}

std::vector<Value> LXWorks::arrayOfPackageIDs() {
  std::vector<Value> ids;
  Ref<const Value> current = manifest();
  if (!current) return ids;
  if (const Value::Array* packages = (*current)["packages"].arrayIf())
    for (const Value& package : *packages) {
      const Value* id = package.find("id");
      // A null fills the place of a missing or non-numeric id, so positions match the manifest's
      // "packages".
      ids.push_back(id && id->isNumber() ? Value(id->asInt64()) : Value());
    }
  return ids;
}

std::optional<std::string> LXWorks::etagWithPackageID(int64_t packageID) {
  std::lock_guard lock(packageCacheMutex_);
  const auto& cache = packageCache();
  auto found = cache.find(packageID);
  // nullopt covers both an unknown package and one whose etag is not a text.
  return found == cache.end() ? std::nullopt : found->second.etag;
}

int64_t LXWorks::indexWithPackageID(int64_t packageID) {
  std::lock_guard lock(packageCacheMutex_);
  const auto& cache = packageCache();
  auto found = cache.find(packageID);
  return found == cache.end() ? -1 : found->second.index;
}

QOR_END_IGNORING_GCC_BUG_105651
