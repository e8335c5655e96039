#pragma once

#include <cstddef>
#include <string>

#include "reader/core/context/LXReaderQorPublication.h"

// Base of the four placeholders: pages without typeset content. A placeholder
// answers none of the chapter's optional members, so it has no package and no
// cache; it is told apart by its kind alone.
class _LXReaderQorPlaceholderChapter : public NSObject, public LXReaderQorChapter {
 public:
  // True for the same object and for any placeholder of this one's kind (or a
  // kind derived from it); false for nullptr and everything else.
  virtual bool isEqual(const LXReaderQorChapter* other) const = 0;
  // The hash of the kind's name, so equal placeholders hash alike.
  size_t hash() const;
  // The kind's name without its leading underscore.
  std::string description() const override = 0;
};

// Equality of chapters as the reader screen compares them: a placeholder by
// its kind, any other chapter by identity.
bool LXReaderQorChapterIsEqual(const LXReaderQorChapter* chapter, const LXReaderQorChapter* other);
