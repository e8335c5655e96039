/*
 * Opens an installed works for a command and checks that a place named by package, paragraph and
 * offset exists in it. The context comes first, from installedWorksText, because both checks ask
 * it for their indexes. Refusals come back as sentences to print, and an empty string from a check
 * means the place is accepted.
 */
#include "tools/qor/WorksText.h"

#include <algorithm>

#include "data/LXLocalShelfManager.h"
#include "data/LXWorks.h"

Ref<LXWorksContext> installedWorksText(QorUserRuntime& runtime, uint64_t worksID, std::string& failure) {
  const std::string works = "works " + std::to_string(worksID);
  if (!runtime.shelf()) {
    failure = notSignedIn(runtime.context());
    return nullptr;
  }
  if (!(LXWorks::worksWithID(worksID)->status() & LXWorksStatusInstalled)) {
    failure = works + " is not installed";
    return nullptr;
  }
  // The shelf's context while the works is on it; the reader makes its own otherwise.
  Ref<LXLocalWorksContext> held = runtime.shelf()->worksContextWithWorksID(worksID);
  if (!held) held = LXWorksContextProvider::makeContext(worksID);
  // A context of another type casts to null and ends, like a null one, in the "cannot be read"
  // refusal below.
  auto context = std::dynamic_pointer_cast<LXWorksContext>(held);
  // The stores' questions read the chapter caches, which the reader builds on opening.
  Ref<LXExtendedReaderContext> reader = context ? context->readerContext() : nullptr;
  if (!reader || !LXReaderContext::buildCacheForPublication(reader->publication())) {
    failure = works + " cannot be read";
    return nullptr;
  }
  return context;
}

std::string packageRefusal(LXWorksContext& works, uint64_t worksID, int64_t packageID) {
  // Index 0 is the first package, so only a negative index means absent.
  if (works.indexWithPackageID(packageID) >= 0) return {};
  return "package " + std::to_string(packageID) + " is not in works " + std::to_string(worksID);
}

std::string placeRefusal(LXWorksContext& works, int64_t packageID, int64_t paragraphID, int64_t offset) {
  const std::string name = "paragraph " + std::to_string(paragraphID);
  if (works.indexWithParagraphID(paragraphID, packageID) < 0) return name + " is not in package " + std::to_string(packageID);
  const int64_t chapter = works.indexWithPackageID(packageID);
  NSRange range = works.locationRangeWithBlockID(static_cast<uint64_t>(paragraphID), static_cast<uint64_t>(chapter));
  const uint64_t length = range.location == NSNotFound ? 0 : range.length;
  // A 5-character paragraph takes offsets 0 to 4. An empty paragraph, or one without a range,
  // counts as length 0 yet still takes offset 0, through the max with 1. A negative offset turns
  // into a huge unsigned number and is refused too.
  if (static_cast<uint64_t>(offset) >= std::max<uint64_t>(length, 1))
    return "offset " + std::to_string(offset) + " is past the end of " + name + " (" + std::to_string(length) +
           " characters)";
  return {};
}
