#pragma once

#include "reader/screen/LXReaderScreenSelectionNeighbours.h"

// The shared selection menu, footnote popover and loupe of this library as
// the reader screen sees them, and the expanded image viewer made for it.
Ref<LXReaderSelectionMenuInterface> LXReaderScreenSelectionMenu();
Ref<LXReaderFootnotePopoverInterface> LXReaderScreenFootnotePopover();
Ref<LXReaderMagnifierInterface> LXReaderScreenMagnifier();
Ref<UIViewController> LXReaderScreenExpandedImageViewer(const Ref<LXReaderContext>& context, uint64_t imageBlockID,
                                                        uint64_t chapterIndex,
                                                        LXReaderExpandedImageViewerAnswers answers);
