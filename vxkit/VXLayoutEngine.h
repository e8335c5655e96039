#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "engine/api/VTLayoutEngine.h"
#include "platform/foundation/NSObject.h"
#include "platform/graphics/CGGeometry.h"

class VXEntity;
class VXPage;
class VXStyleSheet;

// One immutable entity typeset with one style sheet into pages of a
// constrained size (points) at a backing scale, through the engine's layout
// engine. The reader keeps one per chapter and content style: it reads the
// saved layout from the chapter's cache directory when it can, else lays out
// and saves.
class VXLayoutEngine : public NSObject {
 public:
  // nullptr (logged) when the engine makes no layout engine.
  static Ref<VXLayoutEngine> initWithEntity(const Ref<VXEntity>& entity, const Ref<VXStyleSheet>& styleSheet,
                                            CGSize constrainedSize, double backingScale);
  // At the main screen's backing scale.
  static Ref<VXLayoutEngine> initWithEntity(const Ref<VXEntity>& entity, const Ref<VXStyleSheet>& styleSheet,
                                            CGSize constrainedSize);
  static Ref<VXLayoutEngine> layoutEngineWithEntity(const Ref<VXEntity>& entity, const Ref<VXStyleSheet>& styleSheet,
                                                    CGSize constrainedSize);

  VXLayoutEngine(VTLayoutEngine* owned, Ref<VXEntity> entity, Ref<VXStyleSheet> styleSheet, CGSize constrainedSize,
                 double backingScale);
  ~VXLayoutEngine() override;

  const Ref<VXEntity>& entity() const { return entity_; }
  const Ref<VXStyleSheet>& styleSheet() const { return styleSheet_; }
  CGSize constrainedSize() const { return constrainedSize_; }
  double backingScale() const { return backingScale_; }
  // The held reference, not retained.
  VTLayoutEngine* internalLayoutEngine() const { return layoutEngine_; }

  // --- TypesettingOptions: set before `layout`.
  double firstPassAdjustmentRatioTolerance() const;
  void setFirstPassAdjustmentRatioTolerance(double tolerance);
  double secondPassAdjustmentRatioTolerance() const;
  void setSecondPassAdjustmentRatioTolerance(double tolerance);
  uint64_t numberOfOptimumFitAlgorithmPasses() const;
  // Its low 8 bits reach the engine.
  void setNumberOfOptimumFitAlgorithmPasses(uint64_t passes);
  uint64_t maxNumberOfLines() const;
  // Its low 16 bits reach the engine; 0 for no limit.
  void setMaxNumberOfLines(uint64_t lines);
  bool shouldReadjustLineBreak() const;
  void setShouldReadjustLineBreak(bool value);
  bool allowsPagination() const;
  void setAllowsPagination(bool value);
  bool allowsWidow() const;
  void setAllowsWidow(bool value);
  bool allowsOrphan() const;
  void setAllowsOrphan(bool value);
  bool prefersGalleryMode() const;
  void setPrefersGalleryMode(bool value);

  // --- Layout: typesets the whole entity into pages.
  bool layout();

  // --- PersistentLayout: the layout file named after `layoutIdentifier()`.
  bool readLayoutFromDirectory(const std::string& directory);
  bool writeLayoutToDirectory(const std::string& directory);
  // The style sheet's identifier; an engine whose files must also tell other
  // settings apart names them here.
  virtual std::optional<std::string> layoutIdentifier() const;

  // --- PageInfo. Either pointer may be null; on false nothing is written
  // (a page index that is no page answers false).
  bool getParagraphIndexOfFirstLine(uint64_t* paragraphIndex, uint64_t* relativeCharacterIndex,
                                    uint64_t pageIndex) const;
  bool getParagraphIndexOfLastLine(uint64_t* paragraphIndex, uint64_t* relativeCharacterIndex,
                                   uint64_t pageIndex) const;
  // All ones when no page holds the location.
  uint64_t indexOfPageWithParagraphIndex(uint64_t paragraphIndex, uint64_t relativeCharacterIndex) const;

  // --- PageCreation.
  uint64_t numberOfPages() const;
  // nullptr when the engine builds no page (an index out of range is logged).
  Ref<VXPage> pageAtIndex(uint64_t index) const;

 private:
  VTLayoutEngine* layoutEngine_;
  Ref<VXEntity> entity_;
  Ref<VXStyleSheet> styleSheet_;
  CGSize constrainedSize_;
  double backingScale_;
};
