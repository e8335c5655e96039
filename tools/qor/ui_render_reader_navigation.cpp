// `qor ui-render reader-selection-menu` and `reader-footnote`: the reader's
// selection menu and footnote popover over the sample book's demo page.
#include <string>

#include "platform/dispatch/PumpMain.h"
#include "reader/core/chapter/LXReaderQorImageKeyParser.h"
#include "reader/core/context/LXReaderRenderingIntent.h"
#include "reader/core/styles/LXReaderStylePresets.h"
#include "reader/navigation/LXReaderFootnotePopover.h"
#include "reader/navigation/LXReaderSelectionMenu.h"
#include "reader/screen/LXReaderContentPageView.h"
#include "tools/qor/ReaderBook.h"
#include "tools/qor/UiRenderDemos.h"
#include "vxkit/VXPage.h"
#include "vxkit/VXTextSelectionMnemonicInfo.h"

namespace {

// The selection handles reach this far beyond the selected lines.
constexpr double kHandleReach = 18;

// Looks only at the window's direct subviews, where readerPageDemo's page view sits, and takes the
// first one of the right type. A window without one gives null, so both demos test the result
// before they use it.
Ref<LXReaderContentPageView> pageViewOf(const Ref<UIWindow>& window) {
  for (const auto& view : window->subviews())
    if (auto page = std::dynamic_pointer_cast<LXReaderContentPageView>(view)) return page;
  return nullptr;
}

// The fade would finish on the wall clock; the picture shows it finished.
void showAtOnce(LXReaderPopover& popover) {
  // A layer without animations shows the values already set on it, so this must come after
  // presentFromRect, never before. The pump then runs whatever the presentation left on the main
  // queue.
  popover.layer()->removeAllAnimations();
  pumpMainUntilIdle();
}

}  // namespace

Ref<UIWindow> readerSelectionMenuDemo(std::string& error) {
  Ref<UIWindow> window = readerPageDemo(false, error);
  if (!window) return nullptr;
  Ref<LXReaderContentPageView> view = pageViewOf(window);
  // The context that rendered the page stays inside readerPageDemo, which hands back only the
  // window, so the book is opened again to ask about the layout of that page.
  Ref<LXReaderContext> context = view && view->page() ? openCountedSampleBook(error) : nullptr;
  if (!context) return nullptr;
  // The demo page selects from the start of its second paragraph's first line.
  Ref<VXTextSelectionMnemonicInfo> firstLines =
      context->textSelectionMnemonicForFirstLinesOfParagraphsOfPage(1, view->page());
  uint64_t line = 0;
  while (firstLines && line < firstLines->numberOfRects() &&
         firstLines->paragraphIndexOfRectAtIndex(line) == firstLines->paragraphIndexOfRectAtIndex(0))
    ++line;
  if (!firstLines || line >= firstLines->numberOfRects()) {
    error = "the demo page has no second paragraph";
    return nullptr;
  }
  // This rect is in page coordinates. It is converted to the view first and widened after, so the
  // handle reach counts in view units: a line at y 200 with height 24 becomes y 182 with height
  // 60.
  const CGRect lines = firstLines->rectAtIndex(line);
  CGRect source = view->convertRectFromPage(lines);
  source.origin.y -= kHandleReach;
  source.size.height += 2 * kHandleReach;

  Ref<LXReaderSelectionMenu> menu = LXReaderSelectionMenu::sharedMenu();
  // The menu is a shared object and may carry settings from an earlier use, so mode and items are
  // set before each presentation.
  menu->setMode(LXReaderSelectionMenuModeUnderline);
  menu->setAuxiliaryItems(LXReaderSelectionMenuAuxiliaryItems{LXReaderSelectionMenuAuxiliaryItem::initWithItemType(
      LXReaderSelectionMenuAuxiliaryItemTypeURL, "https://example.com/the-sample/notes-on-the-harbour-ledgers")});
  auto style = LXReaderStylePresets::sharedPresets().contentStyleWithType(context->contentStyleType());
  if (style) menu->setLayoutMargins(style->contentInsets);
  menu->presentFromRect(source, view, true);
  showAtOnce(*menu);
  return window;
}

Ref<UIWindow> readerFootnoteDemo(std::string& error) {
  Ref<UIWindow> window = readerPageDemo(false, error);
  if (!window) return nullptr;
  Ref<LXReaderContentPageView> view = pageViewOf(window);
  Ref<VXPage> page = view ? view->page() : nullptr;
  if (!page) {
    error = "the demo page was not rendered";
    return nullptr;
  }
  // As in the menu demo, a second context of the same book stands in for the one readerPageDemo
  // kept to itself.
  Ref<LXReaderContext> context = openCountedSampleBook(error);
  if (!context) return nullptr;
  // The first footnote marker of the page, found as a tap would find it.
  const CGRect bounds = view->convertRectToPage(view->bounds());
  // The bounds were converted, so x and y are page coordinates, as the hit test expects. Rows run
  // from the top and points from the left, which makes the first hit the topmost marker. A marker
  // narrower or lower than the step of 3 could fall between the points.
  for (double y = CGRectGetMinY(bounds); y < CGRectGetMaxY(bounds); y += 3) {
    for (double x = CGRectGetMinX(bounds); x < CGRectGetMaxX(bounds); x += 3) {
      // Declared inside the loop so that a key or rect from one point cannot leak into the next.
      uint64_t blockID = 0;
      std::optional<std::string> key;
      CGRect imageRect = CGRectZero;
      // A hit alone does not settle it: the point needs an image with a key, and the parser then
      // passes over keys of ordinary pictures.
      if (page->performImageHitTestAtPoint({x, y}, &blockID, &key, &imageRect) == 0 || !key) continue;
      Ref<LXReaderQorImageKeyParser> parser = LXReaderQorImageKeyParser::initWithImageKey(*key);
      if (!parser->isFootnote()) continue;
      Ref<LXReaderFootnotePopover> popover = LXReaderFootnotePopover::sharedFootnotePopover();
      popover->setContext(context);
      popover->setFootnoteID(parser->footnoteID());
      popover->setChapterIndex(lx_reader_chapterIndex(*page));
      // Anchored to the whole marker, not to the point that found it; imageRect is in page
      // coordinates and has to go back to the view's.
      popover->presentFromRect(view->convertRectFromPage(imageRect), view, true);
      showAtOnce(*popover);
      return window;
    }
  }
  error = "the demo page has no footnote";
  return nullptr;
}
