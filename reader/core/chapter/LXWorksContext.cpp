/*
 * Translates package ids, paragraph ids and character offsets of one works into the chapter
 * positions its reader context understands, and back, and draws images, bookmarks and annotations
 * from them. Lookups go through readerContext(), which makes the reader on demand and may answer
 * null; that becomes -1, false, nullopt, nullptr, an empty range or the unchanged input.
 * locationRangeWithBlockID underlies the conversions: it places a paragraph or a container of
 * paragraphs on the chapter's character axis. slotMutex_ guards the reader and controller slots,
 * handoffLock_ the making of a reader.
 */
#include "reader/core/chapter/LXWorksContext.h"

#include <algorithm>

#include "app/LXAppContext.h"
#include "platform/foundation/NSBundle.h"
#include "reader/core/context/LXReaderDisplayString.h"

namespace {

constexpr uint64_t kNone = LXReaderQorNotFound;

bool isKnown(NSRange range) { return range.location != NSNotFound; }

// The signed methods below report "not found" as -1, the reader as kNone; this is the bridge
// between the two.
int64_t signedIndex(uint64_t index) { return index == kNone ? -1 : static_cast<int64_t>(index); }

}  // namespace

Ref<LXWorksContext> LXWorksContext::initWithID(uint64_t worksID) { return std::make_shared<LXWorksContext>(worksID); }

void LXWorksContext::registerWithShelf() {
  LXWorksContextProvider::registerMaker([](uint64_t worksID) -> Ref<LXLocalWorksContext> { return initWithID(worksID); });
}

// Answers a reference of the caller's own, so the reader stays alive for the caller even if the
// slot is emptied meanwhile.
Ref<LXExtendedReaderContext> LXWorksContext::currentReaderContext() {
  std::lock_guard lock(slotMutex_);
  return readerContext_;
}

Ref<LXExtendedReaderContext> LXWorksContext::readerContext() {
  // Held from the test to the store, so two threads cannot each make a reader. slotMutex_ is taken
  // just briefly inside the calls below.
  ZKHandoffLockGuard guard(handoffLock_);
  if (!currentReaderContext() && !isObsoleted()) setReaderContext(LXExtendedReaderContext::contextWithWorksID(worksID()));
  // Read from the slot again, because setReaderContext may have ended this context over the works'
  // status, and didBecomeObsolete empties the slot.
  return currentReaderContext();
}

void LXWorksContext::setReaderContext(Ref<LXExtendedReaderContext> context) {
  {
    // Released at the closing brace, before setObsoleted runs, since didBecomeObsolete takes the
    // same mutex. Setting the reader already held returns early and does not look at the status
    // again.
    std::lock_guard lock(slotMutex_);
    if (context == readerContext_) return;
    readerContext_ = context;
  }
  // Only an installed, complete works can be read; anything else ends this context.
  if (!context || context->works()->status() != LXWorksStatusInstalled) setObsoleted(true);
}

void LXWorksContext::didBecomeObsolete() {
  std::lock_guard lock(slotMutex_);
  readerContext_ = nullptr;
}

Ref<LXWorks> LXWorksContext::works() {
  Ref<LXExtendedReaderContext> reader = readerContext();
  return reader ? reader->works() : nullptr;
}

void LXWorksContext::setReaderViewController(Weak<LXReaderProgressProvider> controller) {
  std::lock_guard lock(slotMutex_);
  readerViewController_ = std::move(controller);
}

float LXWorksContext::progressOf(const LXReaderExternalLocation& location) {
  Ref<LXReaderProgressProvider> controller;
  {
    // The controller is held weakly, so it may be gone. The lock covers just the promotion to a
    // strong reference and is free while the controller works out its answer; -1 means no
    // controller.
    std::lock_guard lock(slotMutex_);
    controller = readerViewController_.lock();
  }
  return controller ? controller->progressForExternalLocation(location) : -1.0f;
}

uint64_t LXWorksContext::currentUserID() { return LXAppContext::sharedContext()->userID(); }

// Null ids are dropped, so a position in this list need not be the package's index; use
// indexWithPackageID for that.
std::vector<int64_t> LXWorksContext::arrayOfPackageIDs() {
  std::vector<int64_t> ids;
  if (Ref<LXWorks> current = works())
    for (const Value& id : current->arrayOfPackageIDs())
      if (!id.isNull()) ids.push_back(id.asInt64());
  return ids;
}

std::optional<std::string> LXWorksContext::etagWithPackageID(int64_t packageID) {
  Ref<LXWorks> current = works();
  return current ? current->etagWithPackageID(packageID) : std::nullopt;
}

int64_t LXWorksContext::indexWithPackageID(int64_t packageID) {
  Ref<LXWorks> current = works();
  return current ? current->indexWithPackageID(packageID) : -1;
}

int64_t LXWorksContext::indexWithParagraphID(int64_t paragraphID, int64_t packageID) {
  return indexWithParagraphIDAtPackageIndex(paragraphID, indexWithPackageID(packageID));
}

// A negative packageIndex is answered with -1, so the result of indexWithPackageID can be passed
// in untested. A container has no index of its own and takes the smallest among its members:
// members at 7, 5 and 6 give 5. If none of them is found, the minimum stays kNone and comes back
// as -1.
int64_t LXWorksContext::indexWithParagraphIDAtPackageIndex(int64_t paragraphID, int64_t packageIndex) {
  if (packageIndex < 0) return -1;
  Ref<LXExtendedReaderContext> reader = readerContext();
  if (!reader) return -1;
  const uint64_t chapter = static_cast<uint64_t>(packageIndex);
  const uint64_t blockID = static_cast<uint64_t>(paragraphID);
  if (auto members = reader->blockIDsForContainerWithID(blockID, chapter); members && !members->empty()) {
    uint64_t smallest = kNone;
    for (uint64_t member : *members) smallest = std::min(smallest, reader->indexOfParagraphWithBlockID(member, chapter));
    return signedIndex(smallest);
  }
  return signedIndex(reader->indexOfParagraphWithBlockID(blockID, chapter));
}

// In the result blockID and blockID2 hold paragraph indexes, no longer block ids, while the
// offsets are kept. A paragraph that is not found turns from -1 into all ones in the unsigned
// field.
LXReaderExternalLocation LXWorksContext::searchRangeWithExternalLocation(const LXReaderExternalLocation& location) {
  const auto chapter = static_cast<int64_t>(location.chapterIndex);
  LXReaderExternalLocation range = location;
  range.blockID = static_cast<uint64_t>(indexWithParagraphIDAtPackageIndex(static_cast<int64_t>(location.blockID), chapter));
  range.blockID2 =
      static_cast<uint64_t>(indexWithParagraphIDAtPackageIndex(static_cast<int64_t>(location.blockID2), chapter));
  return range;
}

Ref<UIImage> LXWorksContext::imageWithImageKey(const std::string& imageKey, int64_t packageID) {
  const int64_t chapter = indexWithPackageID(packageID);
  if (chapter < 0) return nullptr;
  Ref<LXExtendedReaderContext> reader = readerContext();
  return reader ? reader->imageForKey(imageKey, static_cast<uint64_t>(chapter)) : nullptr;
}

// nullopt from the reader means the id is a plain paragraph, an empty list a container without
// members. A container spans from the start of its front member to the end of its back one, so the
// members must come in reading order: {10, 5} and {20, 4} give {10, 14}, with any gap between them
// included.
NSRange LXWorksContext::locationRangeWithBlockID(uint64_t blockID, uint64_t chapterIndex) {
  Ref<LXExtendedReaderContext> reader = readerContext();
  if (!reader) return {};
  auto members = reader->blockIDsForContainerWithID(blockID, chapterIndex);
  if (!members) return reader->rangeOfCharactersForParagraphWithBlockID(blockID, chapterIndex);
  if (members->empty()) return {};
  NSRange first = reader->rangeOfCharactersForParagraphWithBlockID(members->front(), chapterIndex);
  if (members->size() == 1) return first;
  NSRange last = reader->rangeOfCharactersForParagraphWithBlockID(members->back(), chapterIndex);
  // Also keeps the unsigned subtraction below from wrapping round when the back member ends before
  // the front one starts.
  if (!isKnown(first) || !isKnown(last) || last.end() < first.location) return {};
  return {first.location, last.end() - first.location};
}

// Moves both ends from a paragraph to its container, where it has one, and shifts the offsets to
// match. With a container starting at 100 and the paragraph at 140, offset 5 becomes offset 45 in
// the container. readerPlace undoes this step.
LXReaderExternalLocation LXWorksContext::serverCompatibleLocationWithExternalLocation(
    const LXReaderExternalLocation& location) {
  Ref<LXExtendedReaderContext> reader = readerContext();
  if (!reader) return location;
  const uint64_t chapter = location.chapterIndex;
  // (container, how far the paragraph starts into it), or the paragraph itself.
  auto serverPlace = [&](uint64_t blockID) -> std::pair<uint64_t, uint64_t> {
    const uint64_t container = reader->containerBlockIDForParagraphWithBlockID(blockID, chapter);
    if (container == kNone) return {blockID, 0};
    NSRange paragraph = locationRangeWithBlockID(blockID, chapter);
    NSRange whole = locationRangeWithBlockID(container, chapter);
    // Without both ranges no shift can be computed, and a paragraph before its container would
    // make the difference wrap round; the paragraph then stands for itself.
    if (!isKnown(paragraph) || !isKnown(whole) || paragraph.location < whole.location) return {blockID, 0};
    return {container, paragraph.location - whole.location};
  };
  LXReaderExternalLocation server = location;
  auto [startBlock, startShift] = serverPlace(location.blockID);
  server.blockID = startBlock;
  server.relativeCharacterIndex = location.relativeCharacterIndex + startShift;
  // The shift depends on the block alone, so an end in the same block reuses the start's place
  // whatever its offset.
  if (location.blockID2 == location.blockID) {
    server.blockID2 = startBlock;
    server.relativeCharacterIndex2 = location.relativeCharacterIndex2 + startShift;
  } else {
    auto [endBlock, endShift] = serverPlace(location.blockID2);
    server.blockID2 = endBlock;
    server.relativeCharacterIndex2 = location.relativeCharacterIndex2 + endShift;
  }
  return server;
}

// Turns an offset into a container into a member paragraph and an offset there; a block that is no
// container passes unchanged.
std::pair<uint64_t, uint64_t> LXWorksContext::readerPlace(LXReaderContext& reader, uint64_t chapterIndex,
                                                           uint64_t blockID, uint64_t offset) {
  auto members = reader.blockIDsForContainerWithID(blockID, chapterIndex);
  if (!members || members->empty()) return {blockID, offset};
  NSRange whole = locationRangeWithBlockID(blockID, chapterIndex);
  if (!isKnown(whole)) return {blockID, offset};
  const uint64_t absolute = whole.location + offset;
  // Walked from the back, the first member that starts at or before the position is the one that
  // holds it. With members at 100 and 140, offset 45 is position 145 and gives the second member,
  // offset 5; offset 39 stays in the first.
  for (auto member = members->rbegin(); member != members->rend(); ++member) {
    NSRange paragraph = reader.rangeOfCharactersForParagraphWithBlockID(*member, chapterIndex);
    if (isKnown(paragraph) && paragraph.location <= absolute) return {*member, absolute - paragraph.location};
  }
  // The position lies before the members whose ranges are known: no block fits, and the second
  // number is a position in the chapter, not an offset in a block.
  return {kNone, absolute};
}

LXReaderExternalLocation LXWorksContext::readerCompatibleLocationWithExternalLocation(
    const LXReaderExternalLocation& location) {
  Ref<LXExtendedReaderContext> reader = readerContext();
  if (!reader) return location;
  const uint64_t chapter = location.chapterIndex;
  LXReaderExternalLocation converted = location;
  std::tie(converted.blockID, converted.relativeCharacterIndex) =
      readerPlace(*reader, chapter, location.blockID, location.relativeCharacterIndex);
  // Here the offsets must match too, not just the blocks: two offsets into one container can fall
  // in different member paragraphs.
  if (location.blockID2 == location.blockID && location.relativeCharacterIndex2 == location.relativeCharacterIndex) {
    converted.blockID2 = converted.blockID;
    converted.relativeCharacterIndex2 = converted.relativeCharacterIndex;
  } else {
    std::tie(converted.blockID2, converted.relativeCharacterIndex2) =
        readerPlace(*reader, chapter, location.blockID2, location.relativeCharacterIndex2);
  }
  return converted;
}

// Turns a location into a character range of its chapter. For a block of 20 characters at 100,
// offsets 3 and 7 give {103, 4}, or {103, 5} when inclusive, which counts the end character as
// well.
NSRange LXWorksContext::locationRangeWithReaderExternalLocation(const LXReaderExternalLocation& location,
                                                                bool inclusive) {
  const uint64_t chapter = location.chapterIndex;
  NSRange first = locationRangeWithBlockID(location.blockID, chapter);
  NSRange last = location.blockID2 == location.blockID ? first : locationRangeWithBlockID(location.blockID2, chapter);
  if (!isKnown(first) || !isKnown(last) || last.location < first.location) return {};
  const uint64_t start = first.location + location.relativeCharacterIndex;
  const uint64_t end = last.location + location.relativeCharacterIndex2;
  if (end < start) return {};
  const uint64_t limit = last.end();
  // An end offset past its block is cut to the block's end, and no inclusive character is added
  // there: offset 30 in the block of 20 at 100 gives {103, 17} either way.
  const uint64_t clipped = std::min(end, limit);
  // A start offset past its block is no location the reader makes; it yields nothing.
  if (clipped < start) return {start, 0};
  return {start, clipped - start + (inclusive && clipped < limit ? 1 : 0)};
}

std::optional<std::string> LXWorksContext::displayStringWithExternalLocation(const LXReaderExternalLocation& location,
                                                                             bool inclusive) {
  Ref<LXExtendedReaderContext> reader = readerContext();
  if (!reader) return std::nullopt;
  return LXReaderDisplayStringWithExternalLocation(*reader, location, inclusive);
}

// Finds the progress and a short text or image for a bookmark. The early returns leave progress
// and content untouched, whereas a bookmark that is found but has no excerpt still gets its
// progress before the answer is false.
bool LXWorksContext::getBookmarkData(int64_t packageID, int64_t paragraphID, int64_t offset, float* progress,
                                     std::string* content, std::string* imageKey) {
  const int64_t packageIndex = indexWithPackageID(packageID);
  if (packageIndex < 0) return false;
  Ref<LXExtendedReaderContext> reader = readerContext();
  if (!reader) return false;
  const auto chapter = static_cast<uint64_t>(packageIndex);
  const auto blockID = static_cast<uint64_t>(paragraphID);
  const auto place = static_cast<uint64_t>(offset);
  // A bookmark is a single point, so both ends are the same place. The converted form names a
  // member paragraph when paragraphID is a container, which the excerpt below needs.
  const LXReaderExternalLocation here =
      readerCompatibleLocationWithExternalLocation({chapter, blockID, place, blockID, place});

  std::optional<std::string> excerpt;
  if (reader->blockIDsForContainerWithID(blockID, chapter)) {
    excerpt = reader->abstractForParagraphWithBlockID(here.blockID, here.relativeCharacterIndex, imageKey, chapter);
  } else {
    const uint64_t index = reader->indexOfParagraphWithBlockID(blockID, chapter);
    if (index == kNone) return false;
    // The bookmark's own paragraph first, then up to four after it, each from
    // its start, until one has something to show.
    for (uint64_t tried = 0; tried < 5; ++tried) {
      // An index without a paragraph is skipped, so near the chapter's end fewer than five
      // paragraphs are looked at.
      const uint64_t candidate = reader->blockIDForParagraphAtIndex(index + tried, chapter);
      if (candidate == kNone) continue;
      // A formula's source means nothing in a list: it is named for what it is.
      if (reader->isFormulaParagraphWithBlockID(candidate, chapter)) {
        excerpt = NSBundle::mainBundle()->localizedStringForKey("Formula", "", "LXReaderCore");
        break;
      }
      // The bookmark's offset has a meaning in its own paragraph alone, so the following ones are
      // read from 0.
      excerpt = reader->abstractForParagraphWithBlockID(candidate, tried == 0 ? place : 0, imageKey, chapter);
      if (excerpt && !excerpt->empty()) break;
    }
  }
  if (progress) *progress = progressOf(here);
  // An empty excerpt still counts as success; false means that the last paragraph asked gave
  // nullopt.
  if (!excerpt) return false;
  if (content) *content = *excerpt;
  return true;
}

bool LXWorksContext::getAnnotationData(int64_t packageID, int64_t startParagraphID, int64_t startOffset,
                                       int64_t endParagraphID, int64_t endOffset, float* progress,
                                       std::string* content, std::string*) {
  const int64_t packageIndex = indexWithPackageID(packageID);
  if (packageIndex < 0) return false;
  Ref<LXExtendedReaderContext> reader = readerContext();
  if (!reader) return false;
  const LXReaderExternalLocation location{static_cast<uint64_t>(packageIndex), static_cast<uint64_t>(startParagraphID),
                                          static_cast<uint64_t>(startOffset), static_cast<uint64_t>(endParagraphID),
                                          static_cast<uint64_t>(endOffset)};
  // Inclusive, so an annotation whose two offsets are equal still covers one character. A range
  // that is unknown or empty ends here, before an output is written.
  NSRange range = locationRangeWithReaderExternalLocation(location, true);
  if (!isKnown(range) || range.length == 0) return false;
  // The text is built just when the caller wants it; if the display string cannot be made, the
  // plain characters of the range stand in, and failing those an empty string.
  if (content) {
    // A passage over several paragraphs keeps them apart, one line each.
    std::optional<std::string> text =
        LXReaderDisplayStringWithExternalLocation(*reader, readerCompatibleLocationWithExternalLocation(location), true);
    *content = text ? *text : reader->charactersWithRange(range, location.chapterIndex).value_or("");
  }
  if (progress) *progress = progressOf(location);
  return true;
}

// Steps one character forward, crossing into the next paragraph after the last one: in a paragraph
// of 5, offset 3 goes to 4, and offset 4 to offset 0 of the paragraph that follows.
bool LXWorksContext::nextLocation(int64_t packageIndex, int64_t paragraphID, int64_t offset, int64_t* nextParagraphID,
                                  int64_t* nextOffset) {
  const int64_t index = indexWithParagraphIDAtPackageIndex(paragraphID, packageIndex);
  if (index < 0) return false;
  Ref<LXExtendedReaderContext> reader = readerContext();
  if (!reader) return false;
  const auto chapter = static_cast<uint64_t>(packageIndex);
  NSRange range = locationRangeWithBlockID(static_cast<uint64_t>(paragraphID), chapter);
  if (!isKnown(range)) return false;
  if (offset >= 0 && static_cast<uint64_t>(offset) + 1 < range.length) {
    if (nextParagraphID) *nextParagraphID = paragraphID;
    if (nextOffset) *nextOffset = offset + 1;
    return true;
  }
  const uint64_t next = reader->blockIDForParagraphAtIndex(static_cast<uint64_t>(index) + 1, chapter);
  // Written before the test, so at the chapter's end the caller gets the not-found id along with
  // false, and nextOffset stays as it was.
  if (nextParagraphID) *nextParagraphID = static_cast<int64_t>(next);
  if (next == kNone) return false;
  if (nextOffset) *nextOffset = 0;
  return true;
}

bool LXWorksContext::prevLocation(int64_t packageIndex, int64_t paragraphID, int64_t offset, int64_t* prevParagraphID,
                                  int64_t* prevOffset) {
  // A step back inside the paragraph needs neither the reader nor an index.
  if (offset >= 1) {
    if (prevParagraphID) *prevParagraphID = paragraphID;
    if (prevOffset) *prevOffset = offset - 1;
    return true;
  }
  const int64_t index = indexWithParagraphIDAtPackageIndex(paragraphID, packageIndex);
  // Covers two cases at once: -1 for a paragraph that is not found and 0 for the chapter's first,
  // which has none before it.
  if (index < 1) return false;
  Ref<LXExtendedReaderContext> reader = readerContext();
  if (!reader) return false;
  const auto chapter = static_cast<uint64_t>(packageIndex);
  const uint64_t previous = reader->blockIDForParagraphAtIndex(static_cast<uint64_t>(index) - 1, chapter);
  if (prevParagraphID) *prevParagraphID = static_cast<int64_t>(previous);
  if (previous == kNone) return false;
  NSRange range = locationRangeWithBlockID(previous, chapter);
  if (!isKnown(range)) return false;
  // Lands on the last character of the previous paragraph: a length of 12 gives offset 11, the
  // place from which nextLocation steps forward again.
  if (prevOffset) *prevOffset = static_cast<int64_t>(range.length) - 1;
  return true;
}
