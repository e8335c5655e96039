#pragma once

#include <cstdint>
#include <string>

#include "engine/api/VTLayoutEngine.h"
#include "platform/foundation/NSObject.h"
#include "platform/graphics/CGGeometry.h"
#include "reader/core/styles/LXReaderStyleTypes.h"
#include "vxkit/VXEntity.h"
#include "vxkit/VXStyleSheet.h"

// The layout engine of the chapter cache: one entity typeset with the sheet,
// page size and content style of the style manager current when it was made.
// Every engine allows widows and orphans, and on a phone its first pass
// tolerates the engine's default ratio cubed. Making an engine, and asking
// whether it is valid, need a current style manager (a stop without one).
class _LXVXLayoutEngine : public NSObject {
 public:
  // A main entity's engine, not yet typeset: read a layout file into it, or lay it out.
  static Ref<_LXVXLayoutEngine> layoutEngineWithEntity(const Ref<VXEntity>& entity);
  // An image text's or footnote's engine, typeset at once; a zero width or
  // height is not constrained (1000000 points). nullptr (logged) when it does not typeset.
  static Ref<_LXVXLayoutEngine> layoutEngineWithImageTextOrFootnoteEntity(const Ref<VXEntity>& entity,
                                                                         CGSize constrainedSize);
  // The engine over the sheet and size, at the backing scale, with the
  // options above; nullptr when the engine refuses them.
  static Ref<_LXVXLayoutEngine> initWithEntity(const Ref<VXEntity>& entity, const Ref<VXStyleSheet>& styleSheet,
                                               CGSize constrainedSize, double backingScale);

  _LXVXLayoutEngine(Ref<VXEntity> entity, Ref<VXStyleSheet> styleSheet, VTLayoutEngine* engine, CGSize constrainedSize)
      : entity_(std::move(entity)), styleSheet_(std::move(styleSheet)), engine_(engine),
        constrainedSize_(constrainedSize) {}
  ~_LXVXLayoutEngine() override;

  const Ref<VXEntity>& entity() const { return entity_; }
  const Ref<VXStyleSheet>& styleSheet() const { return styleSheet_; }
  CGSize constrainedSize() const { return constrainedSize_; }
  VTLayoutEngine* internalLayoutEngine() const { return engine_; }
  LXReaderStyleContentStyleType contentStyleType() const { return contentStyleType_; }
  // The current style manager's content style is the one the engine was made for.
  bool isValid() const;

  double firstPassAdjustmentRatioTolerance() const;
  bool allowsWidow() const;
  bool allowsOrphan() const;
  bool prefersGalleryMode() const;
  void setPrefersGalleryMode(bool prefers);

  bool layout();
  // DIRECTORY/<sheet identifier>.veltrix-layout; false without an identifier.
  bool readLayoutFromDirectory(const std::string& directory);
  bool writeLayoutToDirectory(const std::string& directory);
  uint64_t numberOfPages() const;

 private:
  Ref<VXEntity> entity_;
  Ref<VXStyleSheet> styleSheet_;
  VTLayoutEngine* engine_;
  CGSize constrainedSize_;
  LXReaderStyleContentStyleType contentStyleType_ = LXReaderStyleContentStyleTypeMedium;
};
