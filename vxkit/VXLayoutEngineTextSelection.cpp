/*
 * Drives a text selection through its phases and asks the engine for the rectangles that mark a
 * range. Each step sets the phase on the selection, then updateTextSelection() sends the session,
 * with page and point filled in, to the engine and stores the result. A selection is begun,
 * continued as often as needed and ended; the overload taking a granularity can also reopen an
 * ended one. All state lives in the selection, none here.
 */
#include "vxkit/VXLayoutEngineTextSelection.h"

#include "engine/api/VTTextSelection.h"

namespace {

bool updateTextSelection(VXLayoutEngine& engine, VXTextSelection& selection, CGPoint point, VXPage& page) {
  // The engine works on a copy, so a failed update leaves the selection's own session as it was.
  VTTextSelectionSession session = selection.underlyingSession();
  session.page = page.internalPage();
  session.point = {point.x, point.y};
  if (!VTLayoutEngineUpdateTextSelection(engine.internalLayoutEngine(), &session)) return false;
  selection.setUnderlyingSession(session);
  return true;
}

}  // namespace

Ref<VXTextSelection> beginTextSelectionWithGranularity(VXLayoutEngine& engine, uint64_t granularity, CGPoint point,
                                                       VXPage& page) {
  Ref<VXTextSelection> selection = VXTextSelection::init();
  // These settings go in before the update, because that is where the session is copied out of the
  // selection.
  selection->setGranularity(granularity);
  selection->setAffinity(VTTextSelectionAffinityForward);
  selection->setPhase(VTTextSelectionPhaseBegan);
  return updateTextSelection(engine, *selection, point, page) ? selection : nullptr;
}

bool continueTextSelection(VXLayoutEngine& engine, VXTextSelection& selection, CGPoint point, VXPage& page) {
  if (selection.phase() >= VTTextSelectionPhaseEnded) return false;
  selection.setPhase(VTTextSelectionPhaseChanged);
  return updateTextSelection(engine, selection, point, page);
}

bool continueTextSelection(VXLayoutEngine& engine, VXTextSelection& selection, uint64_t granularity,
                           uint64_t affinity, CGPoint point, VXPage& page) {
  if (selection.phase() > VTTextSelectionPhaseEnded) return false;
  // Reopening must come before the call below, which refuses an ended selection: phase 2 becomes 1
  // here and then passes its check.
  if (selection.phase() == VTTextSelectionPhaseEnded) selection.setPhase(VTTextSelectionPhaseChanged);
  selection.setGranularity(granularity);
  selection.setAffinity(affinity);
  return continueTextSelection(engine, selection, point, page);
}

bool endTextSelection(VXLayoutEngine& engine, VXTextSelection& selection, CGPoint point, VXPage& page) {
  if (selection.phase() >= VTTextSelectionPhaseEnded) return false;
  // Set before the update, so the engine sees the final phase; if the update fails, a second call
  // is still refused.
  selection.setPhase(VTTextSelectionPhaseEnded);
  return updateTextSelection(engine, selection, point, page);
}

Ref<VXTextSelectionMnemonicInfo> textSelectionMnemonic(VXLayoutEngine& engine, uint64_t mnemonic,
                                                       std::shared_ptr<VXTextSelectionStorage> storage,
                                                       VXPage& page) {
  // The locations are copied out before the storage is moved into the result. The storage must not
  // be null.
  const VXTextLocation start = storage->startLocation(), end = storage->endLocation();
  VTTextSelectionMnemonicInfo* info = VTLayoutEngineCreateTextSelectionMnemonicInfo(
      engine.internalLayoutEngine(), page.internalPage(), start.paragraphIndex, start.relativeCharacterIndex, end.paragraphIndex,
      end.relativeCharacterIndex, uint32_t(mnemonic));
  return VXTextSelectionMnemonicInfo::initWithInternalInfo(info, std::move(storage), mnemonic);
}

Ref<VXTextSelectionMnemonicInfo> textSelectionMnemonic(VXLayoutEngine& engine, uint64_t mnemonic,
                                                       VXTextLocation startLocation, VXTextLocation endLocation,
                                                       VXPage& page) {
  return textSelectionMnemonic(engine, mnemonic,
                               VXPlaceholderTextSelection::initWithStartLocation(startLocation, endLocation), page);
}

Ref<VXTextSelectionMnemonicInfo> textSelectionMnemonicForFirstLinesOfParagraphsOfPage(VXLayoutEngine& engine,
                                                                                      uint64_t mnemonic,
                                                                                      VXPage& page) {
  // No storage goes with the result, since the lines are found from the page and not from a given
  // range.
  return VXTextSelectionMnemonicInfo::initWithInternalInfo(
      VTLayoutEngineCreateFirstLinesMnemonicInfo(engine.internalLayoutEngine(), page.internalPage(), uint32_t(mnemonic)), nullptr, mnemonic);
}
