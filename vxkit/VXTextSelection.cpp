/*
 * Copies selections and translates them to and from the engine's session structure. A full session
 * goes out, but just the two locations come back, so granularity, affinity and phase keep what the
 * setters stored.
 */
#include "vxkit/VXTextSelection.h"

Ref<VXTextSelection> VXTextSelection::copy() const {
  Ref<VXTextSelection> selection = init();
  selection->setStartLocation(startLocation_);
  selection->setEndLocation(endLocation_);
  selection->setGranularity(granularity_);
  selection->setAffinity(affinity_);
  selection->setPhase(phase_);
  return selection;
}

VTTextSelectionSession VXTextSelection::underlyingSession() const {
  VTTextSelectionSession session{};
  session.start_location = {startLocation_.paragraphIndex, startLocation_.relativeCharacterIndex};
  session.end_location = {endLocation_.paragraphIndex, endLocation_.relativeCharacterIndex};
  // The casts keep the low 32 bits: 4294967297 would become 1.
  session.granularity = uint32_t(granularity_);
  session.affinity = uint32_t(affinity_);
  session.phase = uint32_t(phase_);
  return session;
}

void VXTextSelection::setUnderlyingSession(const VTTextSelectionSession& session) {
  startLocation_ = {session.start_location.paragraph_index, session.start_location.character_index};
  endLocation_ = {session.end_location.paragraph_index, session.end_location.character_index};
}

Ref<VXPlaceholderTextSelection> VXPlaceholderTextSelection::initWithStartLocation(VXTextLocation startLocation,
                                                                                  VXTextLocation endLocation) {
  // Token is private to the class, so code outside cannot call the constructor, while make_shared
  // still can.
  auto selection = std::make_shared<VXPlaceholderTextSelection>(Token{});
  selection->setStartLocation(startLocation);
  selection->setEndLocation(endLocation);
  return selection;
}

// Overridden because the base copy builds a plain VXTextSelection. The copy's other three fields
// start at 0.
Ref<VXTextSelection> VXPlaceholderTextSelection::copy() const {
  return initWithStartLocation(startLocation(), endLocation());
}
