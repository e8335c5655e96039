#pragma once

#include <string>
#include <vector>

#include "reader/core/context/LXReaderContext.h"
#include "reader/screen/LXReaderContentPageView.h"
#include "tests/support/TempDir.h"

// A reader context over chapter packages (the sample book's or made here),
// with every chapter's page count built.
// Chapters typeset as galleries (style 1) put everything on one tall page.
Ref<LXReaderContext> readerContextWithPackages(const std::vector<std::string>& packagePaths,
                                               uint64_t typesettingStyle = 0);
// The sample book's package of a chapter id (1001, 1002, 1003).
std::string samplePackage(uint64_t chapterID);
// A package in `dir` whose content document is the JSON text.
std::string packageWithContent(const TempDir& dir, const std::string& document);

// A content page view the size of the screen in a window of its own.
struct PageOnScreen {
  PageOnScreen();
  ~PageOnScreen();
  // Renders the page through the context and waits (pumping main) until shown.
  bool show(LXReaderContext& context, uint64_t pageIndex, uint64_t chapterIndex);

  Ref<UIWindow> window;
  Ref<LXReaderContentPageView> view;
};

// A mnemonic of rectangles (page points) as the kit would report it.
Ref<VXTextSelectionMnemonicInfo> mnemonicWithRects(const std::vector<CGRect>& rects, bool includesStart,
                                                   bool includesEnd);
