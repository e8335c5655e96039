#include "vxkit/VXLayoutEngineTextSelection.h"

#include "engine/api/VTTextSelection.h"

namespace {

bool updateTextSelection(VTLayoutEngine* engine, VXTextSelection& selection, CGPoint point, VTPage* page) {
  VTTextSelectionSession session = selection.underlyingSession();
  session.page = page;
  session.point = {point.x, point.y};
  if (!VTLayoutEngineUpdateTextSelection(engine, &session)) return false;
  selection.setUnderlyingSession(session);
  return true;
}

}  // namespace

Ref<VXTextSelection> beginTextSelectionWithGranularity(VTLayoutEngine* engine, uint64_t granularity, CGPoint point,
                                                       VTPage* page) {
  Ref<VXTextSelection> selection = VXTextSelection::init();
  selection->setGranularity(granularity);
  selection->setAffinity(VTTextSelectionAffinityForward);
  selection->setPhase(VTTextSelectionPhaseBegan);
  return updateTextSelection(engine, *selection, point, page) ? selection : nullptr;
}

bool continueTextSelection(VTLayoutEngine* engine, VXTextSelection& selection, CGPoint point, VTPage* page) {
  if (selection.phase() >= VTTextSelectionPhaseEnded) return false;
  selection.setPhase(VTTextSelectionPhaseChanged);
  return updateTextSelection(engine, selection, point, page);
}

bool continueTextSelection(VTLayoutEngine* engine, VXTextSelection& selection, uint64_t granularity,
                           uint64_t affinity, CGPoint point, VTPage* page) {
  if (selection.phase() > VTTextSelectionPhaseEnded) return false;
  if (selection.phase() == VTTextSelectionPhaseEnded) selection.setPhase(VTTextSelectionPhaseChanged);
  selection.setGranularity(granularity);
  selection.setAffinity(affinity);
  return continueTextSelection(engine, selection, point, page);
}

bool endTextSelection(VTLayoutEngine* engine, VXTextSelection& selection, CGPoint point, VTPage* page) {
  if (selection.phase() >= VTTextSelectionPhaseEnded) return false;
  selection.setPhase(VTTextSelectionPhaseEnded);
  return updateTextSelection(engine, selection, point, page);
}

Ref<VXTextSelectionMnemonicInfo> textSelectionMnemonic(VTLayoutEngine* engine, uint64_t mnemonic,
                                                       std::shared_ptr<VXTextSelectionStorage> storage,
                                                       VTPage* page) {
  const VXTextLocation start = storage->startLocation(), end = storage->endLocation();
  VTTextSelectionMnemonicInfo* info = VTLayoutEngineCreateTextSelectionMnemonicInfo(
      engine, page, start.paragraphIndex, start.relativeCharacterIndex, end.paragraphIndex,
      end.relativeCharacterIndex, uint32_t(mnemonic));
  return VXTextSelectionMnemonicInfo::initWithInternalInfo(info, std::move(storage), mnemonic);
}

Ref<VXTextSelectionMnemonicInfo> textSelectionMnemonic(VTLayoutEngine* engine, uint64_t mnemonic,
                                                       VXTextLocation startLocation, VXTextLocation endLocation,
                                                       VTPage* page) {
  return textSelectionMnemonic(engine, mnemonic,
                               VXPlaceholderTextSelection::initWithStartLocation(startLocation, endLocation), page);
}

Ref<VXTextSelectionMnemonicInfo> textSelectionMnemonicForFirstLinesOfParagraphsOfPage(VTLayoutEngine* engine,
                                                                                      uint64_t mnemonic,
                                                                                      VTPage* page) {
  return VXTextSelectionMnemonicInfo::initWithInternalInfo(
      VTLayoutEngineCreateFirstLinesMnemonicInfo(engine, page, uint32_t(mnemonic)), nullptr, mnemonic);
}
