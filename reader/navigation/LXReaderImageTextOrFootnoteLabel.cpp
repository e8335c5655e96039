/*
 * Turns an engine made by the owner's handler into the one-page layout that the label shows. Each
 * request asks the handler anew and gives up with nullptr when there is no handler, no area, no
 * engine or no single page.
 */
#include "reader/navigation/LXReaderImageTextOrFootnoteLabel.h"

#include "foundation/HVKLogger.h"
#include "vxkit/VXLayoutEngine.h"
#include "vxkit/VXPage.h"

Ref<LXReaderImageTextOrFootnoteLabel> LXReaderImageTextOrFootnoteLabel::create(CGRect frame) {
  return std::make_shared<LXReaderImageTextOrFootnoteLabel>(frame);
}

LXReaderImageTextOrFootnoteLabel::LXReaderImageTextOrFootnoteLabel(CGRect frame) : VXLabel(frame) {
  setTextInset({2, 2, 2, 2});
}

Ref<VXLayoutEngine> LXReaderImageTextOrFootnoteLabel::layoutEngineWithConstrainedSize(CGSize size) const {
  if (!handler_) return nullptr;
  if (size.width <= 0 || size.height <= 0) return nullptr;
  Ref<VXLayoutEngine> engine = handler_(size);
  if (!engine) {
    HVKLogger::sharedLogger()->logWithLevel(4, "Failed to create underlying layout engine.");
    return nullptr;
  }
  // Both settings must be in place before layout() runs, since the page count tested next depends
  // on them.
  engine->setAllowsPagination(false);
  engine->setMaxNumberOfLines(numberOfLines());
  if (!engine->layout() || engine->numberOfPages() != 1 || !engine->pageAtIndex(0)) {
    HVKLogger::sharedLogger()->logWithLevel(4, "Failed to layout.");
    return nullptr;
  }
  return engine;
}
