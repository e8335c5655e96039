#pragma once

#include <cstdint>
#include <memory>

#include "vxkit/VXLayoutEngine.h"
#include "vxkit/VXPage.h"
#include "platform/graphics/CGGeometry.h"
#include "vxkit/VXTextSelection.h"
#include "vxkit/VXTextSelectionMnemonicInfo.h"

// The layout engine's text selection calls (its TextSelection and
// TextSelectionMnemonic categories). Points are page points. A failed engine update
// answers NO (nil for a beginning) and leaves the selection's locations; the
// phase changes before the update is tried and stays changed.

// A new selection (affinity 0, phase 0) at the point, or nil where no character answers.
Ref<VXTextSelection> beginTextSelectionWithGranularity(VXLayoutEngine& engine, uint64_t granularity, CGPoint point,
                                                       VXPage& page);
// Phase 0 becomes 1, then the selection follows the point; an ended selection answers NO.
bool continueTextSelection(VXLayoutEngine& engine, VXTextSelection& selection, CGPoint point, VXPage& page);
// Reopens an ended selection (phase 1) with the granularity and affinity, then
// continues it; a phase above 2 answers NO.
bool continueTextSelection(VXLayoutEngine& engine, VXTextSelection& selection, uint64_t granularity,
                           uint64_t affinity, CGPoint point, VXPage& page);
// A selection below phase 2 ends at the point; an ended one answers NO.
bool endTextSelection(VXLayoutEngine& engine, VXTextSelection& selection, CGPoint point, VXPage& page);

// The rectangles covering the storage's range on the page (mnemonic 0
// underline, 1 background), or nil; a location the entity no longer has gives nil.
Ref<VXTextSelectionMnemonicInfo> textSelectionMnemonic(VXLayoutEngine& engine, uint64_t mnemonic,
                                                       std::shared_ptr<VXTextSelectionStorage> storage, VXPage& page);
// The same for two locations, kept as a placeholder selection.
Ref<VXTextSelectionMnemonicInfo> textSelectionMnemonic(VXLayoutEngine& engine, uint64_t mnemonic,
                                                       VXTextLocation startLocation, VXTextLocation endLocation,
                                                       VXPage& page);
// The rectangles of the first line of each paragraph on the page (and of its top line), without storage.
Ref<VXTextSelectionMnemonicInfo> textSelectionMnemonicForFirstLinesOfParagraphsOfPage(VXLayoutEngine& engine,
                                                                                      uint64_t mnemonic,
                                                                                      VXPage& page);
