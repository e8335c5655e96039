/*
 * Presents a works to the reader as a run of chapters, a table of contents and descriptive texts.
 * Manifest lookups hand out references into the manifest, so the methods keep a strong reference
 * to it while they read and copy out what they return. Chapter indexes are tested against the
 * placeholder pages first and then mapped into the package array. Apart from the works, the state
 * kept here is the deepest contents level with the manifest it was computed from, guarded by a
 * mutex.
 */
#include "reader/core/chapter/LXWorksPublication.h"

#include <algorithm>

#include "app/LXAppContext.h"
#include "app/LXUser.h"
#include "foundation/ZKISO8601DateFormatting.h"
#include "foundation/ZKStringUtilities.h"
#include "platform/foundation/NSBundle.h"
#include "reader/core/chapter/LXChapter.h"
#include "reader/core/chapter/LXReaderQorWarning.h"

namespace {

// The result points into the manifest or at a shared empty array, so the caller must hold the
// manifest while using it. A null manifest or a value that is not an array counts as empty, which
// lets callers take sizes and loop unchecked.
const Value::Array& arrayOf(const Ref<const Value>& manifest, std::string_view key) {
  static const Value::Array empty;
  if (!manifest) return empty;
  const Value::Array* items = (*manifest)[key].arrayIf();
  return items ? *items : empty;
}

// A table-of-contents text: trimmed, nullopt when nothing is left.
std::optional<std::string> entryText(const Value& value) {
  if (!value.isString()) return std::nullopt;
  std::string_view trimmed = zk_stringByTrimmingWhitespaceAndNewlines(value.string());
  return trimmed.empty() ? std::nullopt : std::optional<std::string>(trimmed);
}

std::optional<Date> entryDate(const Value& value) {
  std::optional<std::string> text = entryText(value);
  return text ? zk_dateByParsingISO8601Representation(*text) : std::nullopt;
}

// The fallback replaces only a value that is not a string; an empty string is returned as it is.
std::string textOr(const Value& value, std::string fallback) {
  return value.isString() ? value.string() : std::move(fallback);
}

}  // namespace

Ref<LXWorksPublication> LXWorksPublication::publicationWithWorks(Ref<LXWorks> works) {
  return std::make_shared<LXWorksPublication>(std::move(works));
}

// nullopt means no manifest or no string under the key; an empty string comes back as a value, so
// callers with a fallback test for both.
std::optional<std::string> LXWorksPublication::manifestText(std::string_view key) {
  Ref<const Value> current = manifest();
  if (!current) return std::nullopt;
  const Value& value = (*current)[key];
  return value.isString() ? std::optional(value.string()) : std::nullopt;
}

uint64_t LXWorksPublication::numberOfPhysicalChapters() { return arrayOf(manifest(), "packages").size(); }

uint64_t LXWorksPublication::numberOfChapters() {
  return numberOfPhysicalChapters() + numberOfPlaceholderChapters();
}

uint64_t LXWorksPublication::chapterLanguageOfText(const Value& language) {
  if (!language.isString() || language.string().empty()) return LXReaderQorNotFound;
  const std::string& text = language.string();
  if (text.size() > 4) {
    LXReaderQorLogWarning("Invalid chapter language string \"%s\".", text.c_str());
    return LXReaderQorNotFound;
  }
  // Shorter codes are padded with zero bytes: "en" is 0x65, 0x6E, 0, 0 and gives 0x656E0000, which
  // is listed, while "eng" gives 0x656E6700 and is not found. The cast to uint8_t keeps bytes
  // above 0x7F from being sign-extended over the earlier ones.
  uint64_t code = 0;
  for (size_t i = 0; i < 4; ++i) code = (code << 8) | (i < text.size() ? static_cast<uint8_t>(text[i]) : 0);
  static constexpr uint64_t kKnown[] = {0x636E0000, 0x64650000, 0x656E0000, 0x65730000, 0x66720000, 0x6A700000};
  return std::find(std::begin(kKnown), std::end(kKnown), code) != std::end(kKnown) ? code : LXReaderQorNotFound;
}

// With two beginning pages and three packages, index 0 is the beginning page, 1 the gift message,
// 2 to 4 are packages 0 to 2, and 5 or more gives the ending page. The subtraction cannot wrap
// because smaller indexes have already returned.
Ref<LXReaderQorChapter> LXWorksPublication::chapterAtIndex(uint64_t index) {
  const uint64_t beginning = numberOfBeginningPlaceholderChapters();
  if (index < beginning)
    return index == 1 ? LXReaderQorChapter::giftMessagePlaceholderChapter()
                      : LXReaderQorChapter::publicationBeginnningPlaceholderChapter();
  Ref<const Value> current = manifest();
  const Value::Array& packages = arrayOf(current, "packages");
  if (index - beginning >= packages.size()) return LXReaderQorChapter::publicationEndingPlaceholderChapter();

  const Value& package = packages[index - beginning];
  const uint64_t worksID = works_->ID();
  const uint64_t chapterID = package["id"].asUInt64();
  auto chapter = LXChapter::initWithWorksID(worksID, chapterID);
  const Value& payload = package["payload"];
  chapter->setChapterTitle(textOr(payload["title"], ""));
  chapter->setChapterAuthor(textOr(payload["author"], ""));
  chapter->setChapterAbstract(textOr(payload["abstract"], ""));
  chapter->setChapterLanguage(chapterLanguageOfText((*current)["language"]));
  chapter->setChapterTypesettingStyle(works_->isGallery() ? 1 : 0);

  const Ref<LXFileManager>& files = works_->fileManager();
  std::optional<std::string> content = files->router()->contentPathForWorksID(worksID, chapterID);
  if (!content || !files->fileExistsAtPath(*content)) {
    // Not installed: a chapter the reader cannot show.
    chapter->setPurchasableStatus(LXReaderQorNotFound);
    // The texts, language and typesetting style are already set, so the chapter can still be
    // listed, but it has no package path or cache directory.
    return chapter;
  }
  // Within a composite publication a chapter is readable even when the works is not owned. The
  // paths below are set either way; only the status tells the two cases apart.
  const bool readable = isCompositePublication() || works_->isOwned();
  chapter->setPurchasableStatus(readable ? 0 : LXReaderQorNotFound);
  std::string cache = *files->router()->cachePathForWorksID(worksID, chapterID);
  files->ensurePathAccessible(cache, true);
  chapter->setChapterCacheDirectory(cache);
  chapter->setPackagePath(*content);
  return chapter;
}

uint64_t LXWorksPublication::numberOfTableOfContentsItems() { return arrayOf(manifest(), "toc").size(); }

Ref<LXReaderQorTableOfContentsItem> LXWorksPublication::tableOfContentsItemAtIndex(uint64_t index) {
  Ref<const Value> current = manifest();
  const Value::Array& toc = arrayOf(current, "toc");
  if (index >= toc.size()) return nullptr;
  const Value& entry = toc[index];
  auto item = LXReaderQorTableOfContentsItem::init();
  // A contents entry may name a package that has no chapter; its negative index becomes the
  // not-found value and the entry is still returned.
  const int64_t chapterIndex = works_->indexWithPackageID(entry["package_id"].asInt64());
  item->setChapterIndex(chapterIndex < 0 ? LXReaderQorNotFound : static_cast<uint64_t>(chapterIndex));
  item->setBlockID(entry["paragraph_id"].asUInt64());
  item->setTitle(entryText(entry["title"]));
  item->setAbstract(entryText(entry["abstract"]));
  item->setLevel(entry["level"].asUInt64());
  item->setMaximumLevel(maximumTableOfContentsLevel(current));
  item->setUpdateTime(entryDate(entry["update_time"]));
  item->setPublishTime(entryDate(entry["publish_time"]));
  return item;
}

uint64_t LXWorksPublication::maximumTableOfContentsLevel(const Ref<const Value>& manifest) {
  std::lock_guard lock(levelMutex_);
  // The cache is keyed by manifest identity. The weak reference does not keep a replaced manifest
  // alive, and once expired it locks to null, so it cannot match a new manifest. The lock is held
  // during the scan, so concurrent callers wait and reuse the result.
  if (levelManifest_.lock() == manifest) return maximumLevel_;
  uint64_t deepest = 0;
  for (const Value& entry : arrayOf(manifest, "toc")) deepest = std::max(deepest, entry["level"].asUInt64());
  levelManifest_ = manifest;
  maximumLevel_ = deepest;
  return deepest;
}

uint64_t LXWorksPublication::publicationCategory() {
  Ref<const Value> current = manifest();
  const uint64_t kind = current ? (*current)["root_kind"].asUInt64() : 0;
  return kind == 1 || kind == 2 ? kind : 0;
}

uint64_t LXWorksPublication::publicationSpecificThemeStyleType() {
  // A missing theme is nullopt, which compares unequal to the text and gives 0.
  return manifestText("gallery_theme") == "night" ? 1 : 0;
}

std::string LXWorksPublication::publicationPublisher() {
  std::optional<std::string> publisher = manifestText("publisher");
  if (publisher && !publisher->empty()) return *publisher;
  return NSBundle::mainBundle()->localizedStringForKey("Lumevo", {}, "Localizable");
}

std::string LXWorksPublication::publicationProvider() {
  std::optional<std::string> provider = manifestText("provider");
  if (provider && !provider->empty()) return *provider;
  // The author stands in for a missing or empty provider; without an author the result is empty.
  return publicationAuthor().value_or("");
}

std::string LXWorksPublication::publicationGiftRecipient() {
  const Ref<LXUser>& user = LXAppContext::sharedContext()->user();
  return user ? user->name() : std::string();
}

std::string LXWorksPublication::publicationGiftSender() {
  Ref<const Value> current = manifest();
  return current ? textOr((*current)["gift"]["from"], "") : "";
}

std::string LXWorksPublication::publicationGiftMessage() {
  Ref<const Value> current = manifest();
  return current ? textOr((*current)["gift"]["note"], "") : "";
}

// Judges the works as a whole, where a full version counts like ownership; chapterAtIndex decides
// per chapter and looks at composite instead.
std::optional<uint64_t> LXWorksPublication::purchasableStatus() const {
  if (works_->isOwned() || works_->isFullVersion()) return 0;
  return LXReaderQorNotFound;
}
