#pragma once

#include <cstdint>
#include <string>

#include "reader/core/chapter/LXWorksContext.h"
#include "tools/qor/ApiSession.h"

// The text of a works the signed-in user installed, as the reader reads it,
// for the commands that take a place in it.

// The works' context with its chapter caches built; null with FAILURE set
// ("works 42 is not installed") when it cannot be read.
Ref<LXWorksContext> installedWorksText(QorUserRuntime& runtime, uint64_t worksID, std::string& failure);
// "" when the works has the package, else why not.
std::string packageRefusal(LXWorksContext& works, uint64_t worksID, int64_t packageID);
// "" when the offset lies in the paragraph of the package, else why not.
std::string placeRefusal(LXWorksContext& works, int64_t packageID, int64_t paragraphID, int64_t offset);
