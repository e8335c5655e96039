/*
 * Builds a toolbar button in two steps: the constructor sets spacing and colour, then create()
 * calls installGuideView() on the finished shared object, a step that constructing the button
 * directly leaves out.
 */
#include "reader/pages/LXReaderToolbarButton.h"

#include "ui/look/ZKUIInterface.h"

Ref<LXReaderToolbarButton> LXReaderToolbarButton::create(CGRect frame) {
  auto button = std::make_shared<LXReaderToolbarButton>(frame);
  button->installGuideView();
  return button;
}

LXReaderToolbarButton::LXReaderToolbarButton(CGRect frame) : LXReaderButton(frame) {
  setAllowsHighlightedBackgroundColorDeriving(false);
  setContentsLayoutStrategy(LXReaderButtonContentsLayoutStrategyCentered);
  setTitleEdgeInsets({0, 5, 0, 5});
  setForegroundColor(zk_blueColor(), UIControlStateNormal);
}
