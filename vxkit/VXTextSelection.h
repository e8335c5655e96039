#pragma once

#include <cstdint>

#include "engine/api/VTTextSelection.h"
#include "platform/foundation/NSObject.h"

// A paragraph index and a character index counted from that paragraph's first character.
struct VXTextLocation {
  uint64_t paragraphIndex = 0;
  uint64_t relativeCharacterIndex = 0;
  bool operator==(const VXTextLocation&) const = default;
};

// Anything that can say where a selection starts and ends.
class VXTextSelectionStorage {
 public:
  virtual ~VXTextSelectionStorage() = default;
  virtual VXTextLocation startLocation() const = 0;
  virtual VXTextLocation endLocation() const = 0;
};

// A selection the finger makes: its two ends and how the engine moves them
// (granularity 1 by word, else by character; affinity 0 moves the end, 1 the
// start; phase 0 began, 1 changed, 2 ended). The setters store without checking.
class VXTextSelection : public NSObject, public VXTextSelectionStorage {
 public:
  VXTextSelection() = default;
  // Every field 0.
  static Ref<VXTextSelection> init() { return std::make_shared<VXTextSelection>(); }

  VXTextLocation startLocation() const override { return startLocation_; }
  VXTextLocation endLocation() const override { return endLocation_; }
  uint64_t granularity() const { return granularity_; }
  uint64_t affinity() const { return affinity_; }
  uint64_t phase() const { return phase_; }
  void setStartLocation(VXTextLocation location) { startLocation_ = location; }
  void setEndLocation(VXTextLocation location) { endLocation_ = location; }
  void setGranularity(uint64_t granularity) { granularity_ = granularity; }
  void setAffinity(uint64_t affinity) { affinity_ = affinity; }
  void setPhase(uint64_t phase) { phase_ = phase; }

  // A new selection of the receiver's class with the same five values.
  virtual Ref<VXTextSelection> copy() const;

  // The engine's session for the selection: both locations, granularity,
  // affinity and phase cut to 32 bits, no page, the point (0, 0).
  VTTextSelectionSession underlyingSession() const;
  // Takes over the session's two locations only.
  void setUnderlyingSession(const VTTextSelectionSession& session);

 private:
  VXTextLocation startLocation_;
  VXTextLocation endLocation_;
  uint64_t granularity_ = 0;
  uint64_t affinity_ = 0;
  uint64_t phase_ = 0;
};

// A fixed selection between two stored locations (an annotation, a bookmark)
// to be drawn; granularity, affinity and phase stay 0.
class VXPlaceholderTextSelection final : public VXTextSelection {
  struct Token {};

 public:
  explicit VXPlaceholderTextSelection(Token) {}
  static Ref<VXPlaceholderTextSelection> initWithStartLocation(VXTextLocation startLocation,
                                                               VXTextLocation endLocation);
  Ref<VXTextSelection> copy() const override;
};
