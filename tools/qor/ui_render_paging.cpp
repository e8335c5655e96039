// The `paging` demo of `qor ui-render`: the reader's paging view over chapters
// of 3, 0 and 5 numbered, tinted pages, caught half-way between the last page of
// the first chapter and the first page of the third.
#include <algorithm>
#include <cstdio>
#include <string>

#include "platform/uikit/UIFont.h"
#include "platform/uikit/UILabel.h"
#include "reader/screen/LXReaderView.h"
#include "tools/qor/UiRenderDemos.h"

namespace {

// A page showing where it is: its chapter and page, and its number in the run.
class NumberedPageView : public LXReaderPageView {
 public:
  // className() returns this same constant, so the name read from the type and the name read from
  // an instance always agree.
  static constexpr const char* kClassName = "NumberedPageView";

  explicit NumberedPageView(std::string reuseIdentifier) : LXReaderPageView(std::move(reuseIdentifier)) {
    // Zero lifts UIKit's limit on lines; show() writes four lines, one of them blank.
    label_->setNumberOfLines(0);
    label_->setTextAlignment(NSTextAlignmentCenter);
    label_->setFont(UIFont::boldSystemFontOfSize(28));
    label_->setTextColor(UIColor::colorWithRed(0.1, 0.1, 0.15, 1));
    addSubview(label_);
  }

  // Runs on every page handed out, new or reused, and sets both the tint and the whole text, so
  // nothing from an earlier use stays visible. pageNumber counts from zero and is shown plus one:
  // a page with number 3 of 8 reads "4 of 8".
  void show(const NSIndexPath& indexPath, uint64_t pageNumber, uint64_t numberOfPages) {
    // One hue per chapter, lighter page by page.
    double shade = 0.78 + 0.04 * static_cast<double>(indexPathPage(indexPath));
    bool first = indexPathChapter(indexPath) == 0;
    // The shade goes into red for the first chapter and into green for the others. It grows from
    // 0.78 on page 0 to 0.94 on page 4, the longest chapter's last, so it stays below 1.
    setBackgroundColor(first ? UIColor::colorWithRed(shade, 0.86, 0.98, 1) : UIColor::colorWithRed(0.98, shade, 0.80, 1));
    label_->setText("Chapter " + std::to_string(indexPathChapter(indexPath)) + "\nPage " +
                    std::to_string(indexPathPage(indexPath)) + "\n\n" + std::to_string(pageNumber + 1) + " of " +
                    std::to_string(numberOfPages));
  }

  void layoutSubviews() override { label_->setFrame(CGRectInset(bounds(), 24, 24)); }
  std::string className() const override { return kClassName; }

 private:
  Ref<UILabel> label_ = UILabel::create();
};

class DemoBook : public LXReaderViewDataSource {
 public:
  uint64_t numberOfChaptersInReaderView(LXReaderView&) override { return 3; }
  uint64_t numberOfPagesInChapter(LXReaderView&, uint64_t chapter) override {
    // The empty middle chapter leaves the first chapter's last page and the third chapter's first
    // page with no page between them. An index past the table answers zero rather than reading
    // beyond it.
    static constexpr uint64_t kPages[] = {3, 0, 5};
    return chapter < 3 ? kPages[chapter] : 0;
  }
  Ref<LXReaderPageView> viewForPageAtIndexPath(LXReaderView& view, NSIndexPath indexPath) override {
    Ref<NumberedPageView> page = LXReaderPageView::dequeueReusableViewInReaderView<NumberedPageView>(view, indexPath);
    page->show(indexPath, view.pageNumberForIndexPath(indexPath), view.numberOfPages());
    return page;
  }
};

}  // namespace

Ref<UIWindow> pagingDemo(std::string* loadedPages) {
  // A static keeps the book alive after the return, as this demo has no keepAlive to put it in.
  // The book has no state of its own, so repeated calls can share it.
  static Ref<DemoBook> book = std::make_shared<DemoBook>();
  Ref<UIWindow> window = UIWindow::create();
  Ref<LXReaderView> reader = LXReaderView::create(window->bounds());
  reader->registerReusableViewClass<NumberedPageView>();
  reader->setDataSource(book);
  window->addSubview(reader);
  window->makeKeyAndVisible();
  reader->reloadData();
  // indexPathForPage takes the page first and the chapter second: this is page 2 of chapter 0, and
  // the next line asks for page 0 of chapter 2. Both rects are read after reloadData(), once the
  // reader has asked for the counts.
  CGRect from = reader->rectForPageAtIndexPath(indexPathForPage(2, 0));
  CGRect to = reader->rectForPageAtIndexPath(indexPathForPage(0, 2));
  // The mean of the two left edges stops the scroll half-way. With edges at 640 and 960, for
  // instance, the offset would be 800.
  reader->setContentOffset({(CGRectGetMinX(from) + CGRectGetMinX(to)) / 2, 0});
  if (loadedPages) {
    // Sorting makes the report independent of the order in which the reader lists its pages. Lines
    // are appended to the caller's string, chapter before page.
    std::vector<NSIndexPath> paths = reader->indexPathsForVisiblePages();
    std::sort(paths.begin(), paths.end());
    for (const NSIndexPath& path : paths) {
      *loadedPages += "page (" + std::to_string(indexPathChapter(path)) + ", " + std::to_string(indexPathPage(path)) + ")\n";
    }
  }
  return window;
}
