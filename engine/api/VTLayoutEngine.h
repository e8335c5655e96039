#pragma once

#include <cstdint>
#include <memory>
#include <mutex>

#include "engine/api/VTGeometry.h"
#include "engine/base/VTObject.h"
#include "engine/model/VTEntity.h"
#include "engine/model/VTStyleSheet.h"
#include "engine/typesetter/Typesetter.h"

class VTPage;

// A place in the text: a paragraph and a character counted from the
// paragraph's first character.
struct VTTextLocation {
  uint64_t paragraph_index;
  uint64_t character_index;
};

// One entity typeset with one style sheet into pages. Lengths at the interface
// are points; the typesetter works in device pixels, `backing_scale` apart.
// The style sheet stays frozen (its styles cannot change) while the engine lives.
class VTLayoutEngine final : public VTObject {
 public:
  VTLayoutEngine(veltrix::model::Entity& entity, veltrix::model::StyleSheet& style_sheet);
  ~VTLayoutEngine() override;
  VTTypeID type_id() const override;

  veltrix::model::Entity& entity() const { return entity_; }
  veltrix::model::StyleSheet& style_sheet() const { return style_sheet_; }
  veltrix::typesetter::Typesetter& typesetter() const { return *typesetter_; }

  double backing_scale = 1.0;
  // Held while a page is built, so pages of one engine are built one at a time.
  // A mutex, not a spin lock: building a page may break a long paragraph for
  // seconds, which the threads waiting for the next page would spend spinning.
  std::mutex page_lock;

 private:
  veltrix::model::Entity& entity_;
  veltrix::model::StyleSheet& style_sheet_;
  std::unique_ptr<veltrix::typesetter::Typesetter> typesetter_;
};

VTTypeID VTLayoutEngineGetTypeID();
// A new layout engine (one reference), or null after a warning when the entity
// or the style sheet is missing or of another type.
VTLayoutEngine* VTLayoutEngineCreate(VTEntity* entity, VTStyleSheet* style_sheet);

// Options. Set the backing scale first, then the constrained size, then the
// rest, before the first layout; bad values stop the process.
void VTLayoutEngineSetBackingScale(VTLayoutEngine* engine, double backing_scale);
void VTLayoutEngineSetConstrainedSize(VTLayoutEngine* engine, const VTSize* size);
double VTLayoutEngineGetFirstPassAdjustmentRatioTolerance(VTLayoutEngine* engine);
void VTLayoutEngineSetFirstPassAdjustmentRatioTolerance(VTLayoutEngine* engine, double tolerance);
double VTLayoutEngineGetSecondPassAdjustmentRatioTolerance(VTLayoutEngine* engine);
void VTLayoutEngineSetSecondPassAdjustmentRatioTolerance(VTLayoutEngine* engine, double tolerance);
uint8_t VTLayoutEngineGetNumberOfOptimumFitAlgorithmPasses(VTLayoutEngine* engine);
void VTLayoutEngineSetNumberOfOptimumFitAlgorithmPasses(VTLayoutEngine* engine, uint8_t passes);
// 0 means no limit.
uint16_t VTLayoutEngineGetMaxNumberOfLines(VTLayoutEngine* engine);
void VTLayoutEngineSetMaxNumberOfLines(VTLayoutEngine* engine, uint16_t lines);
bool VTLayoutEngineGetShouldReadjustLineBreak(VTLayoutEngine* engine);
void VTLayoutEngineSetShouldReadjustLineBreak(VTLayoutEngine* engine, bool value);
bool VTLayoutEngineGetAllowsPagination(VTLayoutEngine* engine);
void VTLayoutEngineSetAllowsPagination(VTLayoutEngine* engine, bool value);
bool VTLayoutEngineGetAllowsWidow(VTLayoutEngine* engine);
void VTLayoutEngineSetAllowsWidow(VTLayoutEngine* engine, bool value);
bool VTLayoutEngineGetAllowsOrphan(VTLayoutEngine* engine);
void VTLayoutEngineSetAllowsOrphan(VTLayoutEngine* engine, bool value);
bool VTLayoutEngineGetPrefersGalleryMode(VTLayoutEngine* engine);
void VTLayoutEngineSetPrefersGalleryMode(VTLayoutEngine* engine, bool value);

// Typesets the entity into pages once; later calls return true at once.
bool VTLayoutEngineLayout(VTLayoutEngine* engine);
// The saved pages of an earlier layout with the same settings, from
// DIRECTORY/IDENTIFIER.veltrix-layout; false (lay out instead) when missing,
// damaged or made for another entity.
bool VTLayoutEngineReadLayoutFromDirectory(VTLayoutEngine* engine, const char* directory, const char* identifier);
bool VTLayoutEngineWriteLayoutToDirectory(VTLayoutEngine* engine, const char* directory, const char* identifier);

uint64_t VTLayoutEngineGetNumberOfPages(VTLayoutEngine* engine);
// A new page (one reference), or null after a warning.
VTPage* VTLayoutEngineCreatePageAtIndex(VTLayoutEngine* engine, uint64_t page_index);
// Where the page's first line starts. False, nothing stored, when the page has
// no line or the index is not a page (saved progress may name one no longer there).
bool VTLayoutEngineGetFirstLineLocationOfPage(VTLayoutEngine* engine, uint64_t page_index, uint64_t* paragraph_index,
                                              uint64_t* relative_character_index);
// The last character of the page's last line; as above otherwise.
bool VTLayoutEngineGetLastLineLocationOfPage(VTLayoutEngine* engine, uint64_t page_index, uint64_t* paragraph_index,
                                             uint64_t* relative_character_index);
// The first page that does not end before the location; all ones when none.
uint64_t VTLayoutEngineGetIndexOfPageWithLocation(VTLayoutEngine* engine, uint64_t paragraph_index,
                                                  uint64_t relative_character_index);
