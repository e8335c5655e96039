/*
 * Wraps a VTLayoutEngine in an object that owns it and keeps the entity and style sheet alive with
 * it. A factory creates the engine, gives it scale and size, and hands it to the constructor.
 * Typesetting options are forwarded straight to the engine and have to be set before layout().
 * Pages come from layout() or from a layout read back from a directory, and are then queried by
 * index or by paragraph location. Apart from the size and scale given at creation, no setting or
 * result is cached here.
 */
#include "vxkit/VXLayoutEngine.h"

#include "vxkit/VXEntity.h"
#include "vxkit/VXFont.h"
#include "vxkit/VXLog.h"
#include "vxkit/VXPage.h"
#include "vxkit/VXStyleSheet.h"

Ref<VXLayoutEngine> VXLayoutEngine::initWithEntity(const Ref<VXEntity>& entity, const Ref<VXStyleSheet>& styleSheet,
                                                   CGSize constrainedSize, double backingScale) {
  // Missing arguments are passed on as null; the engine's answer decides whether creation fails.
  VTLayoutEngine* engine = VTLayoutEngineCreate(entity ? entity->internalEntity() : nullptr,
                                                styleSheet ? styleSheet->internalStyleSheet() : nullptr);
  if (engine == nullptr) {
    VXLog("Failed to create layout engine.");
    return nullptr;
  }
  VTLayoutEngineSetBackingScale(engine, backingScale);
  const VTSize size{constrainedSize.width, constrainedSize.height};
  VTLayoutEngineSetConstrainedSize(engine, &size);
  // The size is kept beside the engine so that a holder can tell whether a layout is still
  // current: VXLabel compares it with its text bounds.
  return std::make_shared<VXLayoutEngine>(engine, entity, styleSheet, constrainedSize, backingScale);
}

Ref<VXLayoutEngine> VXLayoutEngine::initWithEntity(const Ref<VXEntity>& entity, const Ref<VXStyleSheet>& styleSheet,
                                                   CGSize constrainedSize) {
  return initWithEntity(entity, styleSheet, constrainedSize, VXFont::currentBackingScale());
}

Ref<VXLayoutEngine> VXLayoutEngine::layoutEngineWithEntity(const Ref<VXEntity>& entity,
                                                           const Ref<VXStyleSheet>& styleSheet,
                                                           CGSize constrainedSize) {
  return initWithEntity(entity, styleSheet, constrainedSize);
}

// Takes over the caller's reference to the engine, so the caller must not release it afterwards.
VXLayoutEngine::VXLayoutEngine(VTLayoutEngine* owned, Ref<VXEntity> entity, Ref<VXStyleSheet> styleSheet,
                               CGSize constrainedSize, double backingScale)
    : layoutEngine_(owned),
      entity_(std::move(entity)),
      styleSheet_(std::move(styleSheet)),
      constrainedSize_(constrainedSize),
      backingScale_(backingScale) {}

// The body runs before the members are destroyed, so the engine is released while the entity and
// style sheet are still held.
VXLayoutEngine::~VXLayoutEngine() { VTRelease(layoutEngine_); }

double VXLayoutEngine::firstPassAdjustmentRatioTolerance() const {
  return VTLayoutEngineGetFirstPassAdjustmentRatioTolerance(layoutEngine_);
}
void VXLayoutEngine::setFirstPassAdjustmentRatioTolerance(double tolerance) {
  VTLayoutEngineSetFirstPassAdjustmentRatioTolerance(layoutEngine_, tolerance);
}
double VXLayoutEngine::secondPassAdjustmentRatioTolerance() const {
  return VTLayoutEngineGetSecondPassAdjustmentRatioTolerance(layoutEngine_);
}
void VXLayoutEngine::setSecondPassAdjustmentRatioTolerance(double tolerance) {
  VTLayoutEngineSetSecondPassAdjustmentRatioTolerance(layoutEngine_, tolerance);
}
uint64_t VXLayoutEngine::numberOfOptimumFitAlgorithmPasses() const {
  return VTLayoutEngineGetNumberOfOptimumFitAlgorithmPasses(layoutEngine_);
}
void VXLayoutEngine::setNumberOfOptimumFitAlgorithmPasses(uint64_t passes) {
  // Values above 255 wrap: 257 passes reach the engine as 1.
  VTLayoutEngineSetNumberOfOptimumFitAlgorithmPasses(layoutEngine_, static_cast<uint8_t>(passes));
}
uint64_t VXLayoutEngine::maxNumberOfLines() const { return VTLayoutEngineGetMaxNumberOfLines(layoutEngine_); }
void VXLayoutEngine::setMaxNumberOfLines(uint64_t lines) {
  // Values wrap at 65536: 65537 arrives as 1, and 65536 as 0, which means no limit.
  VTLayoutEngineSetMaxNumberOfLines(layoutEngine_, static_cast<uint16_t>(lines));
}
bool VXLayoutEngine::shouldReadjustLineBreak() const { return VTLayoutEngineGetShouldReadjustLineBreak(layoutEngine_); }
void VXLayoutEngine::setShouldReadjustLineBreak(bool value) {
  VTLayoutEngineSetShouldReadjustLineBreak(layoutEngine_, value);
}
bool VXLayoutEngine::allowsPagination() const { return VTLayoutEngineGetAllowsPagination(layoutEngine_); }
void VXLayoutEngine::setAllowsPagination(bool value) { VTLayoutEngineSetAllowsPagination(layoutEngine_, value); }
bool VXLayoutEngine::allowsWidow() const { return VTLayoutEngineGetAllowsWidow(layoutEngine_); }
void VXLayoutEngine::setAllowsWidow(bool value) { VTLayoutEngineSetAllowsWidow(layoutEngine_, value); }
bool VXLayoutEngine::allowsOrphan() const { return VTLayoutEngineGetAllowsOrphan(layoutEngine_); }
void VXLayoutEngine::setAllowsOrphan(bool value) { VTLayoutEngineSetAllowsOrphan(layoutEngine_, value); }
bool VXLayoutEngine::prefersGalleryMode() const { return VTLayoutEngineGetPrefersGalleryMode(layoutEngine_); }
void VXLayoutEngine::setPrefersGalleryMode(bool value) { VTLayoutEngineSetPrefersGalleryMode(layoutEngine_, value); }

// Options set after this call do not belong to the pages it made; VXLabel sets its own first and
// drops the engine when this answers false.
bool VXLayoutEngine::layout() { return VTLayoutEngineLayout(layoutEngine_); }

// Names the layout file for both reading and writing, so an override changes the two together, and
// files saved under another name are no longer found.
std::optional<std::string> VXLayoutEngine::layoutIdentifier() const { return styleSheet_->identifier(); }

bool VXLayoutEngine::readLayoutFromDirectory(const std::string& directory) {
  // Held in a local so that the pointer from c_str() stays valid throughout the call; a missing
  // identifier is passed as null.
  const std::optional<std::string> identifier = layoutIdentifier();
  return VTLayoutEngineReadLayoutFromDirectory(layoutEngine_, directory.c_str(),
                                               identifier ? identifier->c_str() : nullptr);
}

bool VXLayoutEngine::writeLayoutToDirectory(const std::string& directory) {
  const std::optional<std::string> identifier = layoutIdentifier();
  return VTLayoutEngineWriteLayoutToDirectory(layoutEngine_, directory.c_str(),
                                              identifier ? identifier->c_str() : nullptr);
}

namespace {

// The engine's answer lands in the calling method's locals first and is copied on from here, which
// is what lets a caller pass null for a part it does not need and keeps its variables unchanged on
// failure.
bool storeLocation(bool found, uint64_t paragraph, uint64_t character, uint64_t* paragraphIndex,
                   uint64_t* relativeCharacterIndex) {
  if (!found) return false;
  if (paragraphIndex != nullptr) *paragraphIndex = paragraph;
  if (relativeCharacterIndex != nullptr) *relativeCharacterIndex = character;
  return true;
}

}  // namespace

bool VXLayoutEngine::getParagraphIndexOfFirstLine(uint64_t* paragraphIndex, uint64_t* relativeCharacterIndex,
                                                  uint64_t pageIndex) const {
  uint64_t paragraph = 0, character = 0;
  const bool found = VTLayoutEngineGetFirstLineLocationOfPage(layoutEngine_, pageIndex, &paragraph, &character);
  return storeLocation(found, paragraph, character, paragraphIndex, relativeCharacterIndex);
}

bool VXLayoutEngine::getParagraphIndexOfLastLine(uint64_t* paragraphIndex, uint64_t* relativeCharacterIndex,
                                                 uint64_t pageIndex) const {
  uint64_t paragraph = 0, character = 0;
  const bool found = VTLayoutEngineGetLastLineLocationOfPage(layoutEngine_, pageIndex, &paragraph, &character);
  return storeLocation(found, paragraph, character, paragraphIndex, relativeCharacterIndex);
}

// The reverse of the two lookups above: the same kind of location goes in and a page index comes
// out.
uint64_t VXLayoutEngine::indexOfPageWithParagraphIndex(uint64_t paragraphIndex, uint64_t relativeCharacterIndex) const {
  return VTLayoutEngineGetIndexOfPageWithLocation(layoutEngine_, paragraphIndex, relativeCharacterIndex);
}

uint64_t VXLayoutEngine::numberOfPages() const { return VTLayoutEngineGetNumberOfPages(layoutEngine_); }

Ref<VXPage> VXLayoutEngine::pageAtIndex(uint64_t index) const {
  VTPage* page = VTLayoutEngineCreatePageAtIndex(layoutEngine_, index);
  if (page == nullptr) return nullptr;
  Ref<VXPage> wrapped = VXPage::initWithInternalPage(page);
  // The Create call's reference belongs to this method and is given up whether or not wrapping
  // succeeded, so the wrapper has to hold its own.
  VTRelease(page);
  return wrapped;
}
