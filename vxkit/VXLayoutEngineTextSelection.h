#pragma once

#include <cstdint>
#include <memory>

#include "engine/api/VTLayoutEngine.h"
#include "engine/api/VTPage.h"
#include "platform/graphics/CGGeometry.h"
#include "vxkit/VXTextSelection.h"
#include "vxkit/VXTextSelectionMnemonicInfo.h"

// The layout engine's text selection calls (its TextSelection and
// TextSelectionMnemonic categories), over the engine objects a kit layout
// engine and page hold. Points are page points. A failed engine update
// answers NO (nil for a beginning) and leaves the selection's locations; the
// phase changes before the update is tried and stays changed.

// A new selection (affinity 0, phase 0) at the point, or nil where no character answers.
Ref<VXTextSelection> beginTextSelectionWithGranularity(VTLayoutEngine* engine, uint64_t granularity, CGPoint point,
                                                       VTPage* page);
// Phase 0 becomes 1, then the selection follows the point; an ended selection answers NO.
bool continueTextSelection(VTLayoutEngine* engine, VXTextSelection& selection, CGPoint point, VTPage* page);
// Reopens an ended selection (phase 1) with the granularity and affinity, then
// continues it; a phase above 2 answers NO.
bool continueTextSelection(VTLayoutEngine* engine, VXTextSelection& selection, uint64_t granularity,
                           uint64_t affinity, CGPoint point, VTPage* page);
// A selection below phase 2 ends at the point; an ended one answers NO.
bool endTextSelection(VTLayoutEngine* engine, VXTextSelection& selection, CGPoint point, VTPage* page);

// The rectangles covering the storage's range on the page (mnemonic 0
// underline, 1 background), or nil; a location the entity no longer has gives nil.
Ref<VXTextSelectionMnemonicInfo> textSelectionMnemonic(VTLayoutEngine* engine, uint64_t mnemonic,
                                                       std::shared_ptr<VXTextSelectionStorage> storage, VTPage* page);
// The same for two locations, kept as a placeholder selection.
Ref<VXTextSelectionMnemonicInfo> textSelectionMnemonic(VTLayoutEngine* engine, uint64_t mnemonic,
                                                       VXTextLocation startLocation, VXTextLocation endLocation,
                                                       VTPage* page);
// The rectangles of the first line of each paragraph on the page (and of its top line), without storage.
Ref<VXTextSelectionMnemonicInfo> textSelectionMnemonicForFirstLinesOfParagraphsOfPage(VTLayoutEngine* engine,
                                                                                      uint64_t mnemonic,
                                                                                      VTPage* page);
