/*
 * Builds the JSON by plain concatenation, which needs no escaping because the values are unsigned
 * integers and the keys are fixed text.
 */
#include <string>

#include "reader/core/context/LXReaderQorPublication.h"

std::string LXReaderExternalLocationJSONString(const LXReaderExternalLocation& location) {
  return "{\"chapterIndex\":" + std::to_string(location.chapterIndex) + ",\"blockID\":" +
         std::to_string(location.blockID) + ",\"relativeCharacterIndex\":" +
         std::to_string(location.relativeCharacterIndex) + ",\"blockID2\":" + std::to_string(location.blockID2) +
         ",\"relativeCharacterIndex2\":" + std::to_string(location.relativeCharacterIndex2) + "}";
}
