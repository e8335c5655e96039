#pragma once

#include <cstdint>

#include "engine/api/VTGeometry.h"
#include "engine/api/VTLayoutEngine.h"
#include "engine/api/VTPage.h"

// Text selection on the pages of a layout: a session the caller keeps and moves
// to each touch point, and records of the rectangles that cover a range of text
// on one page. Points and rectangles are in page points, y upward.

enum : uint32_t {
  VTTextSelectionGranularityCharacter = 0,
  VTTextSelectionGranularityWord = 1,
};

enum : uint32_t {
  VTTextSelectionAffinityForward = 0,   // the point moves the end
  VTTextSelectionAffinityBackward = 1,  // the point moves the start
};

enum : uint32_t {
  VTTextSelectionPhaseBegan = 0,
  VTTextSelectionPhaseChanged = 1,
  VTTextSelectionPhaseEnded = 2,
};

enum : uint32_t {
  VTTextSelectionMnemonicUnderline = 0,
  VTTextSelectionMnemonicBackground = 1,
};

// The caller fills granularity, affinity, phase, page and point before each
// update; the engine changes only the two locations.
struct VTTextSelectionSession {
  VTTextLocation start_location;
  VTTextLocation end_location;
  uint32_t granularity;  // 1 by word, any other value by character
  uint32_t affinity;
  uint32_t phase;
  VTPage* page;  // not held
  VTPoint point;
};

struct VTTextSelectionMnemonicRect {
  VTRect rect;
  uint64_t range_location;
  uint64_t range_length;
  uint64_t block_id;  // all ones when the paragraph has none
  uint64_t paragraph_index;
  uint64_t line_index;
};

// One heap block; the receiver releases it with free().
struct VTTextSelectionMnemonicInfo {
  bool includes_start_rect;
  bool includes_end_rect;
  uint64_t rect_count;
  VTTextSelectionMnemonicRect rects[];
};

// Moves the session's start or end to the character or word under its point
// on its page; false, the session unchanged, where no character answers.
bool VTLayoutEngineUpdateTextSelection(VTLayoutEngine* engine, VTTextSelectionSession* session);
// The rectangles of the text between two locations on the page, or null when
// none lies on it (also for a location the entity no longer has).
VTTextSelectionMnemonicInfo* VTLayoutEngineCreateTextSelectionMnemonicInfo(
    VTLayoutEngine* engine, VTPage* page, uint64_t start_paragraph_index, uint64_t start_relative_character_index,
    uint64_t end_paragraph_index, uint64_t end_relative_character_index, uint32_t mnemonic_kind);
// The rectangles of the page's top line and of each paragraph's first line on it, or null.
VTTextSelectionMnemonicInfo* VTLayoutEngineCreateFirstLinesMnemonicInfo(VTLayoutEngine* engine, VTPage* page,
                                                                       uint32_t mnemonic_kind);
