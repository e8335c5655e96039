#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Unicode.h"
#include "platform/uikit/UIImage.h"
#include "reader/core/context/LXReaderQorPublication.h"

class LXReaderRequestCoordinator;

// The reader context of one open publication, so far as the works context and
// the reader requests use it: the publication, the request coordinator and the
// paragraph queries of a chapter. The queries answer "unknown" here (all ones,
// NSNotFound, nullopt, nullptr); the typesetting context answers them from the
// chapter caches.
class LXReaderContext : public NSObject {
 public:
  explicit LXReaderContext(Ref<LXReaderQorPublication> publication);
  ~LXReaderContext() override;

  const Ref<LXReaderQorPublication>& publication() const { return publication_; }
  // Made with the context; keeps one live request per request class. Main thread.
  const Ref<LXReaderRequestCoordinator>& requestCoordinator();

  // --- Paragraphs of a chapter (a logical chapter index).
  virtual uint64_t indexOfParagraphWithBlockID(uint64_t blockID, uint64_t chapterIndex);
  virtual uint64_t blockIDForParagraphAtIndex(uint64_t paragraphIndex, uint64_t chapterIndex);
  // All ones when the paragraph lies in no container.
  virtual uint64_t containerBlockIDForParagraphWithBlockID(uint64_t blockID, uint64_t chapterIndex);
  // The paragraphs of a container in order; nullopt when the id is not a container's.
  virtual std::optional<std::vector<uint64_t>> blockIDsForContainerWithID(uint64_t containerID,
                                                                          uint64_t chapterIndex);
  virtual std::optional<std::string> charactersWithRange(NSRange range, uint64_t chapterIndex);
  // In the chapter text, in UTF-16 units; location NSNotFound when unknown.
  virtual NSRange rangeOfCharactersForParagraphWithBlockID(uint64_t blockID, uint64_t chapterIndex);
  // A short excerpt from the place, and the image key of an image paragraph.
  virtual std::optional<std::string> abstractForParagraphWithBlockID(uint64_t blockID, uint64_t relativeCharacterIndex,
                                                                     std::string* imageKey, uint64_t chapterIndex);
  virtual Ref<UIImage> imageForKey(const std::string& imageKey, uint64_t chapterIndex);

 private:
  Ref<LXReaderQorPublication> publication_;
  Ref<LXReaderRequestCoordinator> requestCoordinator_;
};
