#pragma once

#include <cstdint>
#include <functional>

#include "platform/foundation/Value.h"
#include "reader/core/context/LXReaderQorPublication.h"

// A book's notes screen, as the layers that open it see it (the screen itself
// comes later, by route). The opener hands it the block that takes the reader
// to the note the user picks.
class LXNotesScreen {
 public:
  // The chosen location, and the chosen annotation's UUID (null when none).
  using ExternalLocationHandler = std::function<void(const LXReaderExternalLocation& location, const Value& annotation)>;
  virtual ~LXNotesScreen() = default;
  virtual uint64_t worksID() const = 0;
  virtual void setDidSelectExternalLocation(ExternalLocationHandler handler) = 0;
};

// The reader's route parameters that open a works at the location a notes
// screen chose, with the annotation to show there (null for none).
inline Value LXNotesReaderRouteParams(uint64_t worksID, const LXReaderExternalLocation& location,
                                      const Value& annotation) {
  return Value::dictionary(
      {{"worksID", worksID},
       {"location", Value::array({location.chapterIndex, location.blockID, location.relativeCharacterIndex,
                                  location.blockID2, location.relativeCharacterIndex2})},
       {"annotation", annotation}});
}
