// `qor ui-render reader-contents`, `reader-contents-serial` and
// `reader-image-viewer`: the reader's table of contents over the sample book
// and over a small serial, and the expanded image viewer on the sample's
// illustration.
#include <filesystem>
#include <fstream>

#include "platform/dispatch/PumpMain.h"
#include "platform/foundation/AppHome.h"
#include "platform/foundation/NSBundle.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIScrollView.h"
#include "reader/navigation/LXReaderExpandedImageViewController.h"
#include "reader/navigation/LXReaderTableOfContentsViewController.h"
#include "tools/qor/ReaderBook.h"
#include "tools/qor/UiRenderDemos.h"
#include "ui/ZKKitInstall.h"

namespace fs = std::filesystem;

namespace {

// A serial of the sample's three chapters and a fourth not yet out, each
// entry with its date and abstract.
constexpr const char* kSerialManifest = R"({
  "author": "A. N. Writer", "translator": "T. R. Anslator", "has_owned": true, "identities": 128,
  "is_partial": false, "language": "en", "root_kind": 1, "title": "The Harbour Serial",
  "subtitle": "Weekly from the quay",
  "packages": [
    {"etag": "serial-1001", "id": 1001, "payload": {"title": "Episode One: The Harbour"}},
    {"etag": "serial-1002", "id": 1002, "payload": {"title": "Episode Two: The Garden"}},
    {"etag": "serial-1003", "id": 1003, "payload": {"title": "Episode Three: Counting the Catch"}},
    {"etag": "serial-1004", "id": 1004, "payload": {"title": "Episode Four: The Storm"}}],
  "toc": [
    {"level": 0, "package_id": 1001, "paragraph_id": 0, "title": "Episode One: The Harbour",
     "publish_time": "2020-01-06T09:00:00Z",
     "abstract": "Boats come in at first light and the gulls follow them along the harbour wall, while a ledger nobody can read waits on the harbour master's desk for the day's catch."},
    {"level": 0, "package_id": 1002, "paragraph_id": 0, "title": "Episode Two: The Garden",
     "publish_time": "2020-01-13T09:00:00Z", "abstract": "A bamboo grove and a still pond behind the harbour."},
    {"level": 0, "package_id": 1003, "paragraph_id": 0, "title": "Episode Three: Counting the Catch",
     "update_time": "2020-01-20T09:00:00Z",
     "abstract": "Sums, means and waves: the catch is counted, averaged and set against the tides of the season."},
    {"level": 0, "package_id": 1004, "paragraph_id": 0, "title": "Episode Four: The Storm",
     "publish_time": "2020-01-27T09:00:00Z", "abstract": "Coming next week."}]
})";

// Writes the serial beside the app's temporary files, its packages linked to the sample's.
std::optional<fs::path> writeSerialBook(std::string& error) {
  fs::path book = fs::path(NSTemporaryDirectory()) / "ui-render-serial";
  std::error_code failure;
  fs::create_directories(book, failure);
  std::ofstream(book / "manifest") << kSerialManifest;
  for (const char* package : {"1001", "1002", "1003"}) {
    fs::remove(book / package, failure);
    fs::create_symlink(sampleBookPath() / package, book / package, failure);
    if (failure) {
      error = "cannot link " + std::string(package) + ": " + failure.message();
      return std::nullopt;
    }
  }
  return book;
}

// Answers as the reader screen does: the current page is the first page of
// the sample's second chapter section, page numbers count through the book.
class DemoContentsDelegate : public LXReaderTableOfContentsViewControllerDelegate {
 public:
  explicit DemoContentsDelegate(Ref<LXReaderContext> context) : context_(std::move(context)) {}
  bool readerTableOfContentsViewControllerGetIndexOfCurrentPage(LXReaderTableOfContentsViewController&,
                                                                uint64_t* pageIndex, uint64_t* chapterIndex) override {
    if (context_->numberOfTableOfContentsItems() < 2) return false;
    Ref<LXReaderQorTableOfContentsItem> item = context_->tableOfContentsItemAtIndex(1);
    uint64_t page = context_->indexOfPageForParagraphWithBlockID(item->blockID(), 0, item->chapterIndex());
    if (page == UINT64_MAX) return false;
    *pageIndex = page;
    *chapterIndex = item->chapterIndex();
    return true;
  }
  uint64_t readerTableOfContentsViewControllerPageNumberForExternalLocation(
      LXReaderTableOfContentsViewController&, const LXReaderExternalLocation& location) override {
    uint64_t page = context_->indexOfPageForParagraphWithBlockID(location.blockID, location.relativeCharacterIndex,
                                                                 location.chapterIndex);
    if (page == UINT64_MAX) return UINT64_MAX;
    for (uint64_t chapter = 0; chapter < location.chapterIndex; ++chapter) page += context_->numberOfPagesInChapter(chapter);
    return page;
  }

 private:
  Ref<LXReaderContext> context_;
};

// The fade of the presentation would finish on the wall clock; the picture shows it finished.
void finishAnimations(CALayer& layer) {
  layer.removeAllAnimations();
  for (const Ref<CALayer>& sublayer : layer.sublayers()) finishAnimations(*sublayer);
}

// A screen shown flashes its scroll indicators; they fade on the wall clock,
// so the picture waits for the screen at rest rather than catch the fade.
bool indicatorsShow(UIView& view) {
  if (auto* scroll = dynamic_cast<UIScrollView*>(&view); scroll && scroll->scrollIndicatorAlpha() > 0) return true;
  for (const Ref<UIView>& subview : view.subviews())
    if (indicatorsShow(*subview)) return true;
  return false;
}

struct ScreenDemo {
  Ref<UIViewController> root;
  Ref<NSObject> screen;
  std::shared_ptr<void> delegate;
};

Ref<UIWindow> presentOverRoot(const Ref<UIViewController>& screen, std::shared_ptr<void> delegate,
                              std::shared_ptr<void>& keepAlive) {
  auto demo = std::make_shared<ScreenDemo>();
  demo->root = std::make_shared<UIViewController>();
  demo->screen = screen;
  demo->delegate = std::move(delegate);
  Ref<UIWindow> window = UIWindow::create(UIScreen::mainScreen()->bounds());
  window->setRootViewController(demo->root);
  window->makeKeyAndVisible();
  window->layoutIfNeeded();
  demo->root->view()->setBackgroundColor(UIColor::colorWithWhite(0.5, 1));
  demo->root->presentViewController(screen, false);
  pumpMainUntilIdle();
  window->layoutIfNeeded();
  finishAnimations(*window->layer());
  pumpMainUntilIdle();
  constexpr double kIndicatorFadeCap = 5;
  pumpMainUntil([&] { return !indicatorsShow(*window); }, kIndicatorFadeCap);
  keepAlive = demo;
  return window;
}

}  // namespace

Ref<UIWindow> readerNavigationScreenDemo(const std::string& demo, bool dark, std::shared_ptr<void>& keepAlive,
                                         std::string& error) {
  ZKKitInstall();
  fs::path book = sampleBookPath();
  if (demo == "reader-contents-serial") {
    std::optional<fs::path> serial = writeSerialBook(error);
    if (!serial) return nullptr;
    book = *serial;
  }
  Ref<LXReaderContext> context = openCountedReaderBook(book, error);
  if (!context) return nullptr;
  // The theme is remembered in the app home: set it either way.
  context->setThemeStyleType(dark ? LXReaderStyleThemeStyleTypeDark : LXReaderStyleThemeStyleTypeLight);

  if (demo == "reader-image-viewer") {
    // The sample's harbour illustration, in whichever chapter its package landed.
    constexpr uint64_t kHarbourImage = 113;
    for (uint64_t chapter = 0; chapter < context->numberOfChapters(); ++chapter) {
      if (context->statusForChapterAtIndex(chapter) != LXReaderContextChapterStatusReady) continue;
      if (!context->expandedImageWithBlockID(kHarbourImage, chapter)) continue;
      auto viewer = LXReaderExpandedImageViewController::initWithContext(context, kHarbourImage, chapter);
      return presentOverRoot(viewer, nullptr, keepAlive);
    }
    error = "the sample book has no expandable image #113";
    return nullptr;
  }
  auto contents = LXReaderTableOfContentsViewController::initWithContext(context);
  auto delegate = std::make_shared<DemoContentsDelegate>(context);
  contents->setDelegate(delegate);
  return presentOverRoot(contents, delegate, keepAlive);
}
