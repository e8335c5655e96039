#pragma once

#include "platform/graphics/CGGeometry.h"
#include "reader/core/styles/LXReaderStyleTypes.h"
#include "vxkit/VXEntity.h"
#include "vxkit/VXLayoutEngine.h"
#include "vxkit/VXStyleSheet.h"

// The layout engine of the chapter cache: the kit's engine typeset with the
// sheet, page size and content style of the style manager current when it was
// made. Every engine allows widows and orphans, and on a phone its first pass
// tolerates the engine's default ratio cubed. Making an engine, and asking
// whether it is valid, need a current style manager (a stop without one).
class _LXVXLayoutEngine : public VXLayoutEngine {
 public:
  // A main entity's engine, not yet typeset: read a layout file into it, or lay it out.
  static Ref<_LXVXLayoutEngine> layoutEngineWithEntity(const Ref<VXEntity>& entity);
  // An image text's or footnote's engine over the sheet, typeset at once; a zero width or
  // height is not constrained (1000000 points). nullptr (logged) when it does not typeset.
  static Ref<_LXVXLayoutEngine> layoutEngineWithImageTextOrFootnoteEntity(const Ref<VXEntity>& entity,
                                                                         const Ref<VXStyleSheet>& styleSheet,
                                                                         CGSize constrainedSize);
  // The kit's engine over the sheet and size, with the options above.
  static Ref<_LXVXLayoutEngine> initWithEntity(const Ref<VXEntity>& entity, const Ref<VXStyleSheet>& styleSheet,
                                               CGSize constrainedSize, double backingScale);

  using VXLayoutEngine::VXLayoutEngine;

  LXReaderStyleContentStyleType contentStyleType() const { return contentStyleType_; }
  // The current style manager's content and theme styles, and the page size
  // and backing scale of its screen, are the ones the engine was made for:
  // its pages draw in its sheet's colours and fit the screen they are shown on.
  bool isValid() const;
  // The sheet's identifier (the content style's name) with the page size and
  // backing scale, "Medium-335x589-2x": a layout file serves only the pages it
  // was made for, so devices and screen sizes sharing a cache keep their own.
  std::optional<std::string> layoutIdentifier() const override;

 private:
  LXReaderStyleContentStyleType contentStyleType_ = LXReaderStyleContentStyleTypeMedium;
  LXReaderStyleThemeStyleType themeStyleType_ = LXReaderStyleThemeStyleTypeLight;
};
