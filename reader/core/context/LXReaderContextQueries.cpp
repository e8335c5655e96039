/*
 * Answers questions about a publication's contents list, paragraphs, pages and images by chapter
 * index and block id. A typical public method opens a StyleBracket, takes a ChapterHold and asks
 * the held cache or its entity; the underscored helpers open no bracket and rely on their caller
 * for it. Paragraph indexes are the common currency: block ids and pages are turned into them
 * before ranges or contents items are looked up. The contents list and the table of resolved item
 * paragraphs are shared between threads under tablesMutex_. A lookup that fails reports it through
 * its result, such as LXReaderQorNotFound, nullptr, nullopt or false.
 */
#include <algorithm>

#include "foundation/ZKFatal.h"
#include "platform/foundation/Unicode.h"
#include "reader/core/chapter/LXReaderQorChapterCache.h"
#include "reader/core/chapter/LXReaderQorChapterFormat.h"
#include "reader/core/chapter/LXReaderQorLayoutEngine.h"
#include "reader/core/chapter/LXReaderQorTableOfContentsItem.h"
#include "reader/core/chapter/LXReaderQorWarning.h"
#include "reader/core/context/LXReaderContext.h"

namespace {

// Gives the %llu format the exact type it expects; on some platforms uint64_t is unsigned long,
// which does not match it.
unsigned long long ull(uint64_t value) { return static_cast<unsigned long long>(value); }

}  // namespace

// --- Table of contents

const std::vector<Ref<LXReaderQorTableOfContentsItem>>& LXReaderContext::tableOfContents(
    std::vector<Ref<LXReaderQorTableOfContentsItem>>& holder) {
  {
    std::lock_guard lock(tablesMutex_);
    // The list is copied into the caller's holder and the returned reference points there, so it
    // can be read after the lock is gone. It lives as long as the holder does.
    if (tableOfContents_) return holder = *tableOfContents_;
  }
  // Read without the lock: the publication may be slow, and a second reader
  // that races here only reads the same list again.
  std::vector<Ref<LXReaderQorTableOfContentsItem>> items;
  const uint64_t count = publication_->numberOfTableOfContentsItems();
  for (uint64_t i = 0; i < count; ++i) {
    Ref<LXReaderQorTableOfContentsItem> item = publication_->tableOfContentsItemAtIndex(i);
    // The searches below dereference items without a null check, so a nil item must not get into
    // the list.
    if (!item) ZKFatal("Table-of-contents item #%llu of publication \"%s\" is nil.", ull(i),
                       publication_->publicationTitle().c_str());
    items.push_back(std::move(item));
  }
  std::lock_guard lock(tablesMutex_);
  // The first reader to get here stores its list, and one that lost the race drops its own and
  // takes the stored one. All of them thus work with the same item objects, which matters because
  // itemParagraphIndexes_ is keyed by item address.
  if (!tableOfContents_) tableOfContents_ = std::move(items);
  return holder = *tableOfContents_;
}

uint64_t LXReaderContext::numberOfTableOfContentsItems() {
  std::vector<Ref<LXReaderQorTableOfContentsItem>> holder;
  return tableOfContents(holder).size();
}

Ref<LXReaderQorTableOfContentsItem> LXReaderContext::tableOfContentsItemAtIndex(uint64_t index) {
  std::vector<Ref<LXReaderQorTableOfContentsItem>> holder;
  const auto& items = tableOfContents(holder);
  if (index >= items.size()) {
    LXReaderQorLogWarning("Table-of-contents item index %llu is out of range (%zu items).", ull(index), items.size());
    return nullptr;
  }
  return items[index];
}

// Compares with isEqualToItem rather than by address, so an equal copy of an item is found too.
// Among equal items the first index wins.
uint64_t LXReaderContext::indexOfTableOfContentsItem(const LXReaderQorTableOfContentsItem& item) {
  std::vector<Ref<LXReaderQorTableOfContentsItem>> holder;
  const auto& items = tableOfContents(holder);
  for (size_t i = 0; i < items.size(); ++i)
    if (items[i]->isEqualToItem(item)) return i;
  return LXReaderQorNotFound;
}

// Gives the paragraph at which a contents item starts. An index resolved earlier comes from the
// table; otherwise the item's block id is looked up in the entity of the held chapter.
// LXReaderQorNotFound covers a bad item, an item of another chapter, an empty hold and an unknown
// block id.
uint64_t LXReaderContext::paragraphIndexOfItem(const Ref<LXReaderQorTableOfContentsItem>& item, uint64_t chapterIndex,
                                               const ChapterHold& hold) {
  {
    std::lock_guard lock(tablesMutex_);
    if (auto it = itemParagraphIndexes_.find(item.get()); it != itemParagraphIndexes_.end()) return it->second;
  }
  if (item->chapterIndex() >= numberOfChapters()) {
    LXReaderQorLogWarning("Invalid chapter index.");
    return LXReaderQorNotFound;
  }
  if (item->blockID() == LXReaderQorNotFound) {
    LXReaderQorLogWarning("Invalid block id.");
    return LXReaderQorNotFound;
  }
  // Block id 0 stands for the start of the chapter, so it is answered even without a hold.
  if (item->blockID() == 0) return 0;
  // Only items of the queried chapter are asked, with that chapter's cache.
  if (item->chapterIndex() != chapterIndex || !hold) return LXReaderQorNotFound;
  const Ref<VXEntity> entity = hold.cache->entity();
  if (!entity) return LXReaderQorNotFound;
  uint64_t index = entity->indexForParagraphWithBlockID(item->blockID());
  if (index == LXReaderQorNotFound) {
    // The id may name a container instead of a paragraph; the item then starts at the container's
    // first block. If 40 is a container listing 41 and 42, the paragraph of 41 is the answer.
    std::optional<std::vector<uint64_t>> ids = hold.cache->blockIDsForContainerWithID(item->blockID());
    if (ids && !ids->empty()) index = entity->indexForParagraphWithBlockID(ids->front());
  }
  if (index == LXReaderQorNotFound) {
    LXReaderQorLogWarning("Failed to recognize block id #%llu in chapter #%llu of publication \"%s\".",
                          ull(item->blockID()), ull(chapterIndex), publication_->publicationTitle().c_str());
    return LXReaderQorNotFound;
  }
  // Only resolved indexes get this far, so a failed lookup is not remembered and is tried again on
  // the next call. The lock was not held during the lookup, hence the fresh check of the table.
  std::lock_guard lock(tablesMutex_);
  // Kept only while this table (which holds the item) lives.
  if (tableOfContents_) itemParagraphIndexes_[item.get()] = index;
  return index;
}

// Finds the contents item whose section holds the paragraph: a binary search for the first item at
// or after it, then a choice between that item and the one before. With items at paragraphs 0, 5
// and 12 of the chapter, paragraph 7 makes the search stop at 12, which starts too late, so the
// item at 5 is returned. Paragraph 5 stops at its own item and returns it directly.
Ref<LXReaderQorTableOfContentsItem> LXReaderContext::_tableOfContentsItemForParagraphAtIndex(
    uint64_t paragraphIndex, uint64_t chapterIndex, const ChapterHold& hold) {
  std::vector<Ref<LXReaderQorTableOfContentsItem>> holder;
  const auto& items = tableOfContents(holder);
  if (items.empty()) return nullptr;
  // Items are in reading order: by chapter, then by paragraph; an item whose
  // paragraph is unknown sorts after every paragraph of its chapter.
  auto itemIsBefore = [&](const Ref<LXReaderQorTableOfContentsItem>& item) {
    // Items of other chapters are ordered by chapter alone, because the hold can resolve
    // paragraphs of its own chapter only.
    if (item->chapterIndex() != chapterIndex) return item->chapterIndex() < chapterIndex;
    return paragraphIndexOfItem(item, chapterIndex, hold) < paragraphIndex;
  };
  size_t low = 0, high = items.size();
  while (low < high) {
    const size_t middle = low + (high - low) / 2;
    if (itemIsBefore(items[middle])) low = middle + 1;
    else high = middle;
  }
  // If every item lies before the paragraph, low equals the size: with three items it is 3, and
  // the clamp makes it 2, the last item. The subtraction relies on the early return for an empty
  // list.
  size_t index = std::min(low, items.size() - 1);
  auto covers = [&](const Ref<LXReaderQorTableOfContentsItem>& item) {
    // A section does not carry over into the next chapter. A paragraph ahead of its chapter's
    // first item gets nullptr, not the last item of the chapter before.
    if (item->chapterIndex() != chapterIndex) return false;
    const uint64_t start = paragraphIndexOfItem(item, chapterIndex, hold);
    return start != LXReaderQorNotFound && start <= paragraphIndex;
  };
  if (covers(items[index])) return items[index];
  if (index > 0 && covers(items[index - 1])) return items[index - 1];
  return nullptr;
}

// Falls back to the publication title when there is no item, or when the item's title is absent or
// empty.
std::string LXReaderContext::headerTextOfItem(const Ref<LXReaderQorTableOfContentsItem>& item) {
  if (item && item->title() && !item->title()->empty()) return *item->title();
  return publication_->publicationTitle();
}

Ref<LXReaderQorTableOfContentsItem> LXReaderContext::tableOfContentsItemForPageAtIndex(uint64_t pageIndex,
                                                                                      uint64_t chapterIndex) {
  StyleBracket bracket(*styleManager_);
  // Without contents items the answer is known already, so no layout engine is requested.
  if (numberOfTableOfContentsItems() == 0) return nullptr;
  ChapterHold hold;
  Ref<_LXVXLayoutEngine> engine = _layoutEngineForChapterAtIndex(chapterIndex, hold);
  uint64_t paragraph = 0;
  // The last line decides, so a page on which a new section begins partway down belongs to that
  // new section, not to the one it continues from above.
  if (!engine || !engine->getParagraphIndexOfLastLine(&paragraph, nullptr, pageIndex)) return nullptr;
  return _tableOfContentsItemForParagraphAtIndex(paragraph, chapterIndex, hold);
}

std::string LXReaderContext::textOfHeaderForPageAtIndex(uint64_t pageIndex, uint64_t chapterIndex) {
  return headerTextOfItem(tableOfContentsItemForPageAtIndex(pageIndex, chapterIndex));
}

// The character index is left unnamed because it has no effect here: items are matched by whole
// paragraphs.
Ref<LXReaderQorTableOfContentsItem> LXReaderContext::tableOfContentsItemForParagraphWithBlockID(
    uint64_t blockID, uint64_t, uint64_t chapterIndex) {
  StyleBracket bracket(*styleManager_);
  if (numberOfTableOfContentsItems() == 0) return nullptr;
  ChapterHold hold = _cacheForChapterAtIndex(chapterIndex);
  Ref<VXEntity> entity = hold ? hold.cache->entity() : nullptr;
  if (!entity) return nullptr;
  const uint64_t paragraph = entity->indexForParagraphWithBlockID(blockID);
  if (paragraph == LXReaderQorNotFound) return nullptr;
  return _tableOfContentsItemForParagraphAtIndex(paragraph, chapterIndex, hold);
}

std::string LXReaderContext::textOfHeaderForParagraphWithBlockID(uint64_t blockID, uint64_t relativeCharacterIndex,
                                                                 uint64_t chapterIndex) {
  return headerTextOfItem(tableOfContentsItemForParagraphWithBlockID(blockID, relativeCharacterIndex, chapterIndex));
}

// --- Paragraphs

namespace {

// The entity of a held chapter, or nullptr.
Ref<VXEntity> entityOf(const LXReaderContext::ChapterHold& hold) { return hold ? hold.cache->entity() : nullptr; }

}  // namespace

uint64_t LXReaderContext::numberOfParagraphsInChapter(uint64_t chapterIndex) {
  StyleBracket bracket(*styleManager_);
  ChapterHold hold = _cacheForChapterAtIndex(chapterIndex);
  Ref<VXEntity> entity = entityOf(hold);
  // LXReaderQorNotFound means that the chapter has no cache or entity, which differs from a count
  // of 0. Test for it before using the result as a loop bound.
  return entity ? entity->numberOfParagraphs() : LXReaderQorNotFound;
}

uint64_t LXReaderContext::indexOfParagraphWithBlockID(uint64_t blockID, uint64_t chapterIndex) {
  StyleBracket bracket(*styleManager_);
  ChapterHold hold = _cacheForChapterAtIndex(chapterIndex);
  Ref<VXEntity> entity = entityOf(hold);
  return entity ? entity->indexForParagraphWithBlockID(blockID) : LXReaderQorNotFound;
}

uint64_t LXReaderContext::blockIDForParagraphAtIndex(uint64_t paragraphIndex, uint64_t chapterIndex) {
  StyleBracket bracket(*styleManager_);
  ChapterHold hold = _cacheForChapterAtIndex(chapterIndex);
  Ref<VXEntity> entity = entityOf(hold);
  return entity ? entity->blockIDForParagraphAtIndex(paragraphIndex) : LXReaderQorNotFound;
}

uint64_t LXReaderContext::containerBlockIDForParagraphWithBlockID(uint64_t blockID, uint64_t chapterIndex) {
  StyleBracket bracket(*styleManager_);
  ChapterHold hold = _cacheForChapterAtIndex(chapterIndex);
  if (!hold) return LXReaderQorNotFound;
  // Kept in a local because container points to a value found inside it. A block that is unknown,
  // has no container entry or has one that is not a number ends in LXReaderQorNotFound.
  const Value info = hold.cache->blockInfoWithID(blockID);
  const Value* container = info.isDictionary() ? info.find(LXReaderQorChapterParserContainerBlockIDInfoKey) : nullptr;
  return container && container->isNumber() ? container->asUInt64() : LXReaderQorNotFound;
}

std::optional<std::vector<uint64_t>> LXReaderContext::blockIDsForContainerWithID(uint64_t containerID,
                                                                                 uint64_t chapterIndex) {
  StyleBracket bracket(*styleManager_);
  ChapterHold hold = _cacheForChapterAtIndex(chapterIndex);
  return hold ? hold.cache->blockIDsForContainerWithID(containerID) : std::nullopt;
}

std::optional<std::string> LXReaderContext::charactersWithRange(NSRange range, uint64_t chapterIndex) {
  StyleBracket bracket(*styleManager_);
  ChapterHold hold = _cacheForChapterAtIndex(chapterIndex);
  Ref<VXEntity> entity = entityOf(hold);
  if (!entity) return std::nullopt;
  // The entity delivers UTF-16 and the caller receives UTF-8, so the byte length can differ from
  // range.length: a single unit holding é becomes two bytes.
  std::optional<std::u16string> characters = entity->charactersWithRange(range);
  return characters ? std::optional(utf16ToUtf8(*characters)) : std::nullopt;
}

// Works on a hold the caller already has, so the two public range methods share it without
// fetching the chapter twice.
NSRange LXReaderContext::_rangeOfCharactersForParagraphAtIndex(uint64_t paragraphIndex, const ChapterHold& hold) {
  Ref<VXEntity> entity = entityOf(hold);
  if (!entity) return {};
  NSRange range = entity->rangeOfCharactersForParagraphAtIndex(paragraphIndex);
  if (range.location != NSNotFound) return range;
  // A paragraph without characters (an image) sits where the text before it ends.
  const uint64_t count = entity->numberOfParagraphs();
  // Walks back from the paragraph just before this one; the clamp keeps an index past the end
  // within the entity. If paragraph 3 is an image, 2 has no characters either and 1 covers
  // location 10 with length 5, the result is location 15 with length 0. For paragraph 0 the body
  // does not run.
  for (uint64_t i = std::min(paragraphIndex, count); i-- > 0;) {
    NSRange before = entity->rangeOfCharactersForParagraphAtIndex(i);
    if (before.location != NSNotFound) return {before.end(), 0};
  }
  return {};
}

NSRange LXReaderContext::rangeOfCharactersForParagraphAtIndex(uint64_t paragraphIndex, uint64_t chapterIndex) {
  StyleBracket bracket(*styleManager_);
  // The hold is a temporary here; it lives until the helper has returned, so the chapter stays
  // held during the lookup.
  return _rangeOfCharactersForParagraphAtIndex(paragraphIndex, _cacheForChapterAtIndex(chapterIndex));
}

NSRange LXReaderContext::rangeOfCharactersForParagraphWithBlockID(uint64_t blockID, uint64_t chapterIndex) {
  StyleBracket bracket(*styleManager_);
  ChapterHold hold = _cacheForChapterAtIndex(chapterIndex);
  Ref<VXEntity> entity = entityOf(hold);
  if (!entity) return {};
  const uint64_t paragraph = entity->indexForParagraphWithBlockID(blockID);
  if (paragraph == LXReaderQorNotFound) {
    LXReaderQorLogWarning("Failed to recognize block id #%llu in chapter #%llu of publication \"%s\".", ull(blockID),
                          ull(chapterIndex), publication_->publicationTitle().c_str());
    return {};
  }
  return _rangeOfCharactersForParagraphAtIndex(paragraph, hold);
}

std::optional<std::string> LXReaderContext::abstractForParagraphWithBlockID(uint64_t blockID,
                                                                            uint64_t relativeCharacterIndex,
                                                                            std::string* imageKey,
                                                                            uint64_t chapterIndex) {
  StyleBracket bracket(*styleManager_);
  ChapterHold hold = _cacheForChapterAtIndex(chapterIndex);
  Ref<VXEntity> entity = entityOf(hold);
  if (!entity) return std::nullopt;
  const uint64_t paragraph = entity->indexForParagraphWithBlockID(blockID);
  if (paragraph == LXReaderQorNotFound) {
    LXReaderQorLogWarning("Failed to recognize block id #%llu in chapter #%llu of publication \"%s\".", ull(blockID),
                          ull(chapterIndex), publication_->publicationTitle().c_str());
    return std::nullopt;
  }
  std::optional<std::string> key;
  std::optional<std::string> abstract = entity->abstractForParagraphAtIndex(paragraph, relativeCharacterIndex, &key);
  // The caller's string is written only when there is both an abstract and a key. Otherwise it
  // keeps its old content, so clear it beforehand if it is reused between calls.
  if (abstract && imageKey && key) *imageKey = *key;
  return abstract;
}

bool LXReaderContext::isFormulaParagraphWithBlockID(uint64_t blockID, uint64_t chapterIndex) {
  StyleBracket bracket(*styleManager_);
  ChapterHold hold = _cacheForChapterAtIndex(chapterIndex);
  Ref<VXEntity> entity = entityOf(hold);
  if (!entity) return false;
  const uint64_t paragraph = entity->indexForParagraphWithBlockID(blockID);
  // An unknown block id simply counts as no formula, without the warning that the range and
  // abstract lookups log.
  return paragraph != LXReaderQorNotFound && entity->isFormulaParagraphAtIndex(paragraph);
}

// --- Pages

bool LXReaderContext::_getBlockIDForParagraphOfLineForPageAtIndex(bool first, uint64_t* blockID,
                                                                  uint64_t* relativeCharacterIndex, uint64_t pageIndex,
                                                                  uint64_t chapterIndex) {
  ChapterHold hold;
  Ref<_LXVXLayoutEngine> engine = _layoutEngineForChapterAtIndex(chapterIndex, hold);
  if (!engine) return false;
  uint64_t paragraph = 0;
  // The engine writes relativeCharacterIndex itself, so that value may already have changed when
  // the block id lookup below fails.
  const bool known = first ? engine->getParagraphIndexOfFirstLine(&paragraph, relativeCharacterIndex, pageIndex)
                           : engine->getParagraphIndexOfLastLine(&paragraph, relativeCharacterIndex, pageIndex);
  if (!known) return false;
  // A caller that passes no blockID wants just the character index or whether the page is known,
  // so the entity is not needed.
  if (!blockID) return true;
  Ref<VXEntity> entity = entityOf(hold);
  *blockID = entity ? entity->blockIDForParagraphAtIndex(paragraph) : LXReaderQorNotFound;
  // On this failure *blockID has been overwritten with LXReaderQorNotFound; rely on the return
  // value, not on the old content.
  if (*blockID == LXReaderQorNotFound) {
    LXReaderQorLogWarning("Failed to recognize paragraph index #%llu in chapter #%llu of publication \"%s\".",
                          ull(paragraph), ull(chapterIndex), publication_->publicationTitle().c_str());
    return false;
  }
  return true;
}

bool LXReaderContext::getBlockIDForParagraphOfFirstLineForPageAtIndex(uint64_t* blockID,
                                                                      uint64_t* relativeCharacterIndex,
                                                                      uint64_t pageIndex, uint64_t chapterIndex) {
  StyleBracket bracket(*styleManager_);
  return _getBlockIDForParagraphOfLineForPageAtIndex(true, blockID, relativeCharacterIndex, pageIndex, chapterIndex);
}

bool LXReaderContext::getBlockIDForParagraphOfLastLineForPageAtIndex(uint64_t* blockID,
                                                                     uint64_t* relativeCharacterIndex,
                                                                     uint64_t pageIndex, uint64_t chapterIndex) {
  StyleBracket bracket(*styleManager_);
  return _getBlockIDForParagraphOfLineForPageAtIndex(false, blockID, relativeCharacterIndex, pageIndex, chapterIndex);
}

uint64_t LXReaderContext::indexOfPageForParagraphWithBlockID(uint64_t blockID, uint64_t relativeCharacterIndex,
                                                             uint64_t chapterIndex) {
  StyleBracket bracket(*styleManager_);
  ChapterHold hold;
  Ref<_LXVXLayoutEngine> engine = _layoutEngineForChapterAtIndex(chapterIndex, hold);
  Ref<VXEntity> entity = entityOf(hold);
  // Both are needed: the entity turns the block id into a paragraph index, and the engine turns
  // that index into a page.
  if (!engine || !entity) return LXReaderQorNotFound;
  const uint64_t paragraph = entity->indexForParagraphWithBlockID(blockID);
  if (paragraph == LXReaderQorNotFound) {
    LXReaderQorLogWarning("Failed to recognize block id #%llu in chapter #%llu of publication \"%s\".", ull(blockID),
                          ull(chapterIndex), publication_->publicationTitle().c_str());
    return LXReaderQorNotFound;
  }
  // The character index goes along because a long paragraph can run over several pages.
  return engine->indexOfPageWithParagraphIndex(paragraph, relativeCharacterIndex);
}

// --- Images

Ref<UIImage> LXReaderContext::imageForKey(const std::string& imageKey, uint64_t chapterIndex) {
  StyleBracket bracket(*styleManager_);
  // The hold stays in a local until the cache has answered. As in the other image methods, a
  // chapter without a cache gives the same kind of answer as an image that is not there.
  ChapterHold hold = _cacheForChapterAtIndex(chapterIndex);
  return hold ? hold.cache->UIImageForKey(imageKey, CGSize{0, 0}) : nullptr;
}

Ref<UIImage> LXReaderContext::expandedImageWithBlockID(uint64_t blockID, uint64_t chapterIndex) {
  StyleBracket bracket(*styleManager_);
  ChapterHold hold = _cacheForChapterAtIndex(chapterIndex);
  return hold ? hold.cache->expandedImageWithBlockID(blockID) : nullptr;
}

bool LXReaderContext::isExpandableImageForKey(const std::string& imageKey, uint64_t blockID, uint64_t chapterIndex) {
  StyleBracket bracket(*styleManager_);
  ChapterHold hold = _cacheForChapterAtIndex(chapterIndex);
  return hold && hold.cache->isExpandableImageForKey(imageKey, blockID);
}

Ref<_LXVXLayoutEngine> LXReaderContext::layoutEngineForImageTextWithID(uint64_t blockID, CGSize constrainedSize,
                                                                       uint64_t chapterIndex) {
  StyleBracket bracket(*styleManager_);
  ChapterHold hold = _cacheForChapterAtIndex(chapterIndex);
  return hold ? hold.cache->layoutEngineForImageTextWithID(blockID, constrainedSize) : nullptr;
}

Ref<_LXVXLayoutEngine> LXReaderContext::layoutEngineForFootnoteWithID(uint64_t footnoteID, CGSize constrainedSize,
                                                                      uint64_t chapterIndex) {
  StyleBracket bracket(*styleManager_);
  ChapterHold hold = _cacheForChapterAtIndex(chapterIndex);
  return hold ? hold.cache->layoutEngineForFootnoteWithID(footnoteID, constrainedSize) : nullptr;
}

// Steps from one expandable image to its neighbour, crossing chapters when needed. If chapter 4
// lists 11, 15 and 20, the image after 15 is 20 in the same chapter; after 20 comes the first id
// of the next chapter that lists any, and before 11 the last id of the nearest earlier one.
bool LXReaderContext::_getBlockIDForExpandableImageNextTo(bool preceding, uint64_t* blockID, uint64_t* chapterIndex,
                                                          uint64_t imageBlockID, uint64_t imageChapterIndex) {
  ChapterHold hold = _cacheForChapterAtIndex(imageChapterIndex);
  if (!hold) return false;
  std::optional<std::vector<uint64_t>> ids = hold.cache->blockIDsForExpandableImages();
  // Without a list the iterator is a mere placeholder; the test below checks ids first, so it is
  // not compared.
  auto at = ids ? std::find(ids->begin(), ids->end(), imageBlockID) : std::vector<uint64_t>::iterator{};
  if (!ids || at == ids->end()) {
    // The id came from a tap or a stored location that no longer fits the chapter.
    LXReaderQorLogWarning("No expandable image with block id #%llu in chapter #%llu of publication \"%s\".",
                          ull(imageBlockID), ull(imageChapterIndex), publication_->publicationTitle().c_str());
    return false;
  }
  // Either output may be null. The starting image arrives by value, so a caller may point both
  // outputs at the very variables it passed in and step on from there.
  auto answer = [&](uint64_t id, uint64_t chapter) {
    if (blockID) *blockID = id;
    if (chapterIndex) *chapterIndex = chapter;
    return true;
  };
  if (preceding && at != ids->begin()) return answer(*(at - 1), imageChapterIndex);
  if (!preceding && at + 1 != ids->end()) return answer(*(at + 1), imageChapterIndex);
  // The nearest chapter that lists expandable images; malformed ones on the way announce themselves.
  auto nearest = [&](uint64_t chapter) {
    ChapterHold other = _cacheForChapterAtIndex(chapter);
    std::optional<std::vector<uint64_t>> list = other ? other.cache->blockIDsForExpandableImages() : std::nullopt;
    // The emptiness test must stand before front() and back(), which are undefined on an empty
    // vector. Going back enters a chapter at its last image, going forward at its first.
    return list && !list->empty() && answer(preceding ? list->back() : list->front(), chapter);
  };
  if (preceding) {
    // The decrement inside the condition starts at the chapter before and stops after 0 without
    // wrapping: from chapter 2 it visits 1 and 0, from chapter 0 none.
    for (uint64_t chapter = imageChapterIndex; chapter-- > 0;)
      if (nearest(chapter)) return true;
  } else {
    for (uint64_t chapter = imageChapterIndex + 1; chapter < numberOfChapters(); ++chapter)
      if (nearest(chapter)) return true;
  }
  // No neighbour in that direction: both outputs are left as they were.
  return false;
}

bool LXReaderContext::getBlockIDForExpandableImagePreceding(uint64_t* blockID, uint64_t* chapterIndex,
                                                            uint64_t imageBlockID, uint64_t imageChapterIndex) {
  // Opened here because the shared helper opens no bracket, and it has to cover the other chapters
  // visited as well.
  StyleBracket bracket(*styleManager_);
  return _getBlockIDForExpandableImageNextTo(true, blockID, chapterIndex, imageBlockID, imageChapterIndex);
}

bool LXReaderContext::getBlockIDForExpandableImageFollowing(uint64_t* blockID, uint64_t* chapterIndex,
                                                            uint64_t imageBlockID, uint64_t imageChapterIndex) {
  StyleBracket bracket(*styleManager_);
  return _getBlockIDForExpandableImageNextTo(false, blockID, chapterIndex, imageBlockID, imageChapterIndex);
}
