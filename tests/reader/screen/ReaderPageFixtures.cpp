/*
 * Builds chapter packages and reader contexts for page tests, and puts a rendered page on screen.
 * A package is either the sample book's or a zip made here with Python; readerContextWithPackages
 * wraps packages in chapters and waits for their page counts, after which PageOnScreen::show can
 * render one of those pages. The waits pump the main queue instead of blocking it, so the
 * completions they wait for can run there.
 */
#include "ReaderPageFixtures.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>

#include "engine/api/VTTextSelection.h"
#include "platform/dispatch/PumpMain.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/Data.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIWindow.h"
#include "reader/core/chapter/LXChapter.h"
#include "reader/core/chapter/LXReaderQorTableOfContentsItem.h"
#include "tests/reader/core/ChapterFixtures.h"
#include "vxkit/VXTextSelectionMnemonicInfo.h"

std::string samplePackage(uint64_t chapterID) {
  return sourceDir() + "/resources/sample/book/" + std::to_string(chapterID);
}

std::string packageWithContent(const TempDir& dir, const std::string& document) {
  // The counter lives across calls, so two packages made in one directory do not overwrite each
  // other. It goes up only when the package name is built, which keeps content-0 paired with
  // package-0.
  static int counter = 0;
  const std::string content = dir.file("content-" + std::to_string(counter));
  const std::string package = dir.file("package-" + std::to_string(counter++));
  Data(std::string_view(document)).writeToFile(content);
  // The document goes into the zip under the entry name "content", whatever its numbered file on
  // disk is called.
  runCommand("/usr/bin/python3 -c \"import sys, zipfile; z = zipfile.ZipFile(sys.argv[2], 'w'); "
             "z.write(sys.argv[1], 'content'); z.close()\" '" + content + "' '" + package + "'");
  return package;
}

Ref<LXReaderContext> readerContextWithPackages(const std::vector<std::string>& packagePaths,
                                               uint64_t typesettingStyle) {
  auto publication = std::make_shared<ListPublication>();
  // Caches of every context made here, for the life of the process.
  static TempDir caches;
  // Chapter IDs keep rising across calls, so no two chapters made here share a cache directory: a
  // first call with two packages uses cache-9000 and cache-9001, and the next call starts at 9002.
  static uint64_t chapterID = 9000;
  for (const std::string& path : packagePaths) {
    Ref<LXChapter> chapter = LXChapter::initWithWorksID(77, chapterID);
    const std::string cache = caches.file("cache-" + std::to_string(chapterID++));
    std::filesystem::create_directories(cache);
    chapter->setChapterCacheDirectory(cache);
    chapter->setPackagePath(path);
    chapter->setChapterTypesettingStyle(typesettingStyle);
    publication->chapters.push_back(chapter);
  }
  Ref<LXReaderContext> context = LXReaderContext::contextWithPublication(publication);
  std::atomic<bool> counted{false};
  context->buildChapterNumberOfPagesCacheWithCompletion([&] { counted = true; });
  // A null context tells the caller that the page count did not finish within 120 seconds.
  if (!pumpMainUntil([&] { return counted.load(); }, 120)) return nullptr;
  return context;
}

PageOnScreen::PageOnScreen() {
  window = UIWindow::create(UIScreen::mainScreen()->bounds());
  view = LXReaderContentPageView::initWithReuseIdentifier(LXReaderContentPageView::kClassName);
  view->setFrame(window->bounds());
  window->addSubview(view);
  window->makeKeyAndVisible();
  window->layoutIfNeeded();
}

// Pending main-queue work runs out while the window and the view still exist, since members are
// destroyed only after this body.
PageOnScreen::~PageOnScreen() { pumpMainUntilIdle(); }

bool PageOnScreen::show(LXReaderContext& context, uint64_t pageIndex, uint64_t chapterIndex) {
  // The page is installed before it is drawn: wait for a new picture too.
  Ref<VXPage> before = view->page();
  // Holding the old page and picture keeps them alive, so a new object cannot take an old address
  // and be mistaken for it in the comparison below.
  Ref<CGImage> shownBefore = view->renderingLayer().backingLayer()->contents();
  context.renderPage(pageIndex, chapterIndex, view);
  const bool shown = pumpMainUntil([&] {
    Ref<VXPage> page = view->page();
    Ref<CGImage> contents = view->renderingLayer().backingLayer()->contents();
    return page && page != before && contents && contents != shownBefore;
  }, 60);
  // The job ends after the picture (marks, overlays); a barrier runs once it has.
  auto drained = std::make_shared<std::atomic<bool>>(false);
  // The block owns the flag through its own copy of the pointer, so it may still run after the
  // wait below has given up.
  LXReaderContext::renderingQueue()->barrierAsync([drained] { *drained = true; });
  const bool ended = pumpMainUntil([&] { return drained->load(); }, 60);
  pumpMainUntilIdle();
  window->layoutIfNeeded();
  return shown && ended;
}

Ref<VXTextSelectionMnemonicInfo> mnemonicWithRects(const std::vector<CGRect>& rects, bool includesStart,
                                                   bool includesEnd) {
  // The rectangles lie behind the header in the same allocation, so the size is the header plus
  // one entry per rectangle.
  const size_t bytes = sizeof(VTTextSelectionMnemonicInfo) + rects.size() * sizeof(VTTextSelectionMnemonicRect);
  auto* info = static_cast<VTTextSelectionMnemonicInfo*>(std::malloc(bytes));
  std::memset(info, 0, bytes);
  info->includes_start_rect = includesStart;
  info->includes_end_rect = includesEnd;
  info->rect_count = rects.size();
  for (size_t i = 0; i < rects.size(); ++i) {
    info->rects[i].rect = {rects[i].origin.x, rects[i].origin.y, rects[i].size.width, rects[i].size.height};
    info->rects[i].block_id = ~uint64_t{0};
    info->rects[i].paragraph_index = i;
  }
  return VXTextSelectionMnemonicInfo::initWithInternalInfo(info, nullptr, 1);
}
