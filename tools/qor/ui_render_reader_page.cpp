// `qor ui-render reader-page`: a content page of the sample book as the reader
// shows it, rendered by a real reader context, with every kind of mark.
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/dispatch/ManualClock.h"
#include "platform/dispatch/PumpMain.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UITouchDriver.h"
#include "reader/core/context/LXReaderAnnotation.h"
#include "reader/screen/LXReaderContentPageView.h"
#include "tools/qor/ReaderBook.h"
#include "tools/qor/UiRenderDemos.h"

namespace fs = std::filesystem;

namespace {

// The book's second chapter: its first page holds the paragraphs the marks
// need (the first chapter opens with a title page).
constexpr uint64_t kChapter = 2;
constexpr double kPullDistance = 60;

// The marks of the demo page: a selection in the second paragraph on the page,
// an underline in the third, three notes ending in the fourth and one note,
// highlighted, over the last lines.
class PageDemoMarks : public LXReaderContentPageViewDelegate {
 public:
  Ref<VXTextSelectionMnemonicInfo> selection, underline, highlight;
  std::vector<Ref<LXReaderAnnotation>> notes, highlighted;

  uint64_t numberOfBackgroundSelectionsInReaderContentPageView(LXReaderContentPageView&) override {
    return selection ? 1 : 0;
  }
  Ref<VXTextSelectionMnemonicInfo> readerContentPageViewBackgroundSelectionMnemonicAtIndex(LXReaderContentPageView&,
                                                                                          uint64_t) override {
    return selection;
  }
  uint64_t numberOfUnderlineSelectionsInReaderContentPageView(LXReaderContentPageView&) override {
    return underline ? 1 : 0;
  }
  Ref<VXTextSelectionMnemonicInfo> readerContentPageViewUnderlineSelectionMnemonicAtIndex(LXReaderContentPageView&,
                                                                                         uint64_t) override {
    return underline;
  }
  std::vector<Ref<LXReaderAnnotation>> annotationsInReaderContentPageView(LXReaderContentPageView&) override {
    std::vector<Ref<LXReaderAnnotation>> all = notes;
    all.insert(all.end(), highlighted.begin(), highlighted.end());
    return all;
  }
  std::vector<Ref<LXReaderAnnotation>> highlightedAnnotationsInReaderContentPageView(
      LXReaderContentPageView&) override {
    return highlighted;
  }
  Ref<VXTextSelectionMnemonicInfo> readerContentPageViewMnemonicOfHighlightedAnnotation(
      LXReaderContentPageView&, const Ref<LXReaderAnnotation>&) override {
    return highlight;
  }
};

// The paragraphs whose first lines the page shows, in order.
std::vector<uint64_t> paragraphsOnPage(const Ref<VXTextSelectionMnemonicInfo>& firstLines) {
  std::vector<uint64_t> paragraphs;
  for (uint64_t i = 0; firstLines && i < firstLines->numberOfRects(); ++i) {
    const uint64_t p = firstLines->paragraphIndexOfRectAtIndex(i);
    if (paragraphs.empty() || paragraphs.back() != p) paragraphs.push_back(p);
  }
  return paragraphs;
}

Ref<LXReaderAnnotation> note(LXReaderContext& context, const std::string& id, uint64_t paragraph, uint64_t end,
                             const Ref<VXTextSelectionMnemonicInfo>& mnemonic) {
  const uint64_t block = context.blockIDForParagraphAtIndex(paragraph, kChapter);
  Ref<LXReaderAnnotation> annotation =
      LXReaderAnnotation::initWithAnnotationIdentifier(id, {kChapter, block, 0, block, end});
  annotation->setMnemonicInfo(mnemonic);
  if (mnemonic && mnemonic->numberOfRects() > 0) annotation->setEffectiveMnemonicIndex(mnemonic->numberOfRects() - 1);
  return annotation;
}

// An app home for the run when none is set: the caches of the book land there.
class DemoHome {
 public:
  DemoHome() {
    if (const char* home = std::getenv("APP_HOME"); home && *home) return;
    char pattern[] = "/tmp/qor-reader-page-XXXXXX";
    if (char* made = ::mkdtemp(pattern)) {
      path_ = made;
      ::setenv("APP_HOME", made, 1);
    }
  }
  ~DemoHome() {
    if (path_.empty()) return;
    std::error_code error;
    fs::remove_all(path_, error);
    ::unsetenv("APP_HOME");
  }
  DemoHome(const DemoHome&) = delete;
  DemoHome& operator=(const DemoHome&) = delete;

 private:
  std::string path_;
};

}  // namespace

namespace {

// A window showing the first page of the demo chapter, rendered; the page
// view and the context in `view` and `context`.
Ref<UIWindow> renderedSamplePage(bool dark, bool bookmarked, const Ref<LXReaderContentPageViewDelegate>& delegate,
                                 Ref<LXReaderContentPageView>& view, Ref<LXReaderContext>& context, std::string& error) {
  static DemoHome home;
  context = openCountedSampleBook(error);
  if (!context) return nullptr;
  if (dark) context->setThemeStyleType(LXReaderStyleThemeStyleTypeDark);

  Ref<UIWindow> window = UIWindow::create(UIScreen::mainScreen()->bounds());
  view = LXReaderContentPageView::initWithReuseIdentifier(LXReaderContentPageView::kClassName);
  view->setFrame(window->bounds());
  window->addSubview(view);
  window->makeKeyAndVisible();
  window->layoutIfNeeded();

  view->setDelegate(delegate);
  view->headerView()->setHeaderText(context->textOfHeaderForPageAtIndex(0, kChapter));
  view->headerView()->setBookmarked(bookmarked);
  if (dark) {
    view->headerView()->setStyle(1);
    view->footerView()->setStyle(1);
  }
  view->footerView()->setPageNumber(0);
  view->footerView()->setNumberOfPages(context->numberOfPagesInChapter(kChapter));

  context->renderPage(0, kChapter, view);
  if (!pumpMainUntil([&] { return view->page() && view->renderingLayer().backingLayer()->contents(); }, 120)) {
    error = "the page was not rendered";
    return nullptr;
  }
  // The job goes on after the picture (marks, overlays); a barrier runs once it has ended.
  std::atomic<bool> drained{false};
  LXReaderContext::renderingQueue()->barrierAsync([&] { drained = true; });
  pumpMainUntil([&] { return drained.load(); }, 60);
  // Pictures arrive late, from the miscellaneous queue.
  pumpMainUntil([&] {
    for (const Ref<CALayer>& placeholder : view->renderingLayer().imageLayers())
      if (placeholder->contentsGravity() != kCAGravityResizeAspectFill) return false;
    return true;
  }, 30);
  return window;
}

}  // namespace

Ref<UIWindow> readerSamplePageWindow(bool dark, std::string& error) {
  Ref<LXReaderContentPageView> view;
  Ref<LXReaderContext> context;
  return renderedSamplePage(dark, false, nullptr, view, context, error);
}

Ref<UIWindow> readerPageDemo(bool pulled, std::string& error, bool dark) {
  auto marks = std::make_shared<PageDemoMarks>();
  Ref<LXReaderContentPageView> view;
  Ref<LXReaderContext> context;
  Ref<UIWindow> window = renderedSamplePage(dark, !pulled, marks, view, context, error);
  if (!window) return nullptr;
  // The marks, now that the page and its layout are known.
  const Ref<VXPage> page = view->page();
  const std::vector<uint64_t> paragraphs =
      paragraphsOnPage(context->textSelectionMnemonicForFirstLinesOfParagraphsOfPage(1, page));
  // Character offsets kept within each paragraph.
  auto within = [&](uint64_t paragraph, uint64_t offset) {
    const NSRange range = context->rangeOfCharactersForParagraphAtIndex(paragraph, kChapter);
    return range.location == NSNotFound ? 0 : std::min<uint64_t>(offset, range.length);
  };
  if (paragraphs.size() >= 5) {
    const uint64_t p1 = paragraphs[1], p2 = paragraphs[2], p3 = paragraphs[3], p4 = paragraphs[4];
    marks->selection = context->textSelectionMnemonic(1, {p1, within(p1, 4)}, {p1, within(p1, 30)}, page);
    marks->underline = context->textSelectionMnemonic(0, {p2, 0}, {p2, within(p2, 20)}, page);
    const Ref<VXTextSelectionMnemonicInfo> noted =
        context->textSelectionMnemonic(1, {p3, 0}, {p3, within(p3, 30)}, page);
    for (const char* id : {"note-1", "note-2", "note-3"})
      marks->notes.push_back(note(*context, id, p3, within(p3, 30), noted));
    marks->highlight = context->textSelectionMnemonic(1, {p4, within(p4, 6)}, {p4, within(p4, 36)}, page);
    marks->highlighted.push_back(note(*context, "note-4", p4, within(p4, 36), marks->highlight));
  }
  view->redisplayTextSelections();
  pumpMainUntilIdle();

  if (pulled) {
    ScopedManualClock clock;
    UITouchDriver driver(window, clock.clock());
    const CGPoint from{window->bounds().size.width / 2, 200};
    driver.drag(from, {from.x, from.y + kPullDistance}, 0.25, 15, false);
  }
  window->layoutIfNeeded();
  return window;
}
