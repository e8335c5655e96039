/*
 * Makes a reader context whose publication and works() share one object: the base gets a copy of
 * the pointer before the member takes it over.
 */
#include "reader/core/context/LXExtendedReaderContext.h"

Ref<LXExtendedReaderContext> LXExtendedReaderContext::contextWithWorksID(uint64_t worksID) {
  return std::make_shared<LXExtendedReaderContext>(LXWorks::worksWithID(worksID));
}

LXExtendedReaderContext::LXExtendedReaderContext(Ref<LXWorks> works)
    : LXReaderContext(LXWorksPublication::publicationWithWorks(works)), works_(std::move(works)) {}
