#pragma once

#include <cstdint>

#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UIViewController.h"
#include "reader/core/context/LXReaderContext.h"
#include "reader/navigation/_LXReaderTableOfContentsCancellationButton.h"
#include "reader/navigation/_LXReaderTableOfContentsHeaderView.h"
#include "reader/navigation/_LXReaderTableOfContentsItemCell.h"
#include "ui/controllers/ZKViewControllerAdditions.h"
#include "ui/look/ZKThemeStyle.h"

class LXReaderTableOfContentsViewController;

// The reader's side of the table of contents. The defaults are what a reader
// that does not answer means: no current page, no page numbers, taps ignored.
class LXReaderTableOfContentsViewControllerDelegate {
 public:
  virtual ~LXReaderTableOfContentsViewControllerDelegate() = default;
  // The page being read; false when there is none. Asked before each presentation.
  virtual bool readerTableOfContentsViewControllerGetIndexOfCurrentPage(
      LXReaderTableOfContentsViewController& /*controller*/, uint64_t* /*pageIndex*/, uint64_t* /*chapterIndex*/) {
    return false;
  }
  // The zero-based page number in the whole publication; all ones when unknown.
  virtual uint64_t readerTableOfContentsViewControllerPageNumberForExternalLocation(
      LXReaderTableOfContentsViewController& /*controller*/, const LXReaderExternalLocation& /*location*/) {
    return UINT64_MAX;
  }
  // A row was tapped; the screen does not dismiss itself.
  virtual void readerTableOfContentsViewControllerDidSelectExternalLocation(
      LXReaderTableOfContentsViewController& /*controller*/, const LXReaderExternalLocation& /*location*/) {}
};

// The table of contents of the open publication: a header with its title,
// subtitle, author and translator, a row per entry (page numbers for a book;
// bold titles, dates and abstracts for a serial), unavailable entries as
// placeholders and the entry of the page being read selected. A tap hands
// the entry's reading location to the delegate; the round button closes it.
class LXReaderTableOfContentsViewController : public UIViewController,
                                              public UITableViewDataSource,
                                              public UITableViewDelegate,
                                              public ZKPresentationHooks {
 public:
  // The only way to make one.
  static Ref<LXReaderTableOfContentsViewController> initWithContext(Ref<LXReaderContext> context);
  explicit LXReaderTableOfContentsViewController(Ref<LXReaderContext> context);

  Ref<LXReaderTableOfContentsViewControllerDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const Ref<LXReaderTableOfContentsViewControllerDelegate>& delegate) { delegate_ = delegate; }
  // The same, and the screen keeps the delegate alive for as long as it lives.
  void setRetainedDelegate(const Ref<LXReaderTableOfContentsViewControllerDelegate>& delegate) {
    retainedDelegate_ = delegate;
    delegate_ = delegate;
  }
  ZKThemeStyle themeStyle() const { return themeStyle_; }
  void setThemeStyle(ZKThemeStyle style);
  const Ref<LXReaderContext>& context() const { return context_; }

  // The entry's reading location and whether it is a placeholder; a location
  // that cannot be resolved holds the not-found value in all five fields.
  LXReaderExternalLocation _externalLocationForItem(const LXReaderQorTableOfContentsItem& item,
                                                    bool* isPlaceholder = nullptr);

  const Ref<UITableView>& tableView() const { return tableView_; }
  const Ref<_LXReaderTableOfContentsHeaderView>& headerView() const { return headerView_; }
  const Ref<_LXReaderTableOfContentsCancellationButton>& cancellationButton() const { return cancellationButton_; }
  const Ref<UIView>& topOverlayView() const { return topOverlayView_; }
  const Ref<UILabel>& emptyTOCHintLabel() const { return emptyTOCHintLabel_; }

  UIStatusBarStyle preferredStatusBarStyle() const override;
  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;
  void zk_willBePresentedAnimated(bool animated) override;
  void zk_wasPresentedAnimated(bool animated) override;

  int64_t numberOfRowsInSection(UITableView& tableView, int64_t section) override;
  Ref<UITableViewCell> cellForRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) override;
  double heightForRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) override;
  double estimatedHeightForRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) override;
  void didHighlightRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) override;
  void didSelectRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) override;

 private:
  void _themeStyleDidChange();
  void remeasureRowsIfWidthChanged();

  Ref<UIView> topOverlayView_;
  Ref<_LXReaderTableOfContentsCancellationButton> cancellationButton_;
  Ref<UITableView> tableView_;
  Ref<_LXReaderTableOfContentsHeaderView> headerView_;
  Ref<UILabel> emptyTOCHintLabel_;
  Ref<_LXReaderTableOfContentsItemCell> templateCell_;
  // The table width the composite rows were measured at.
  double measuredWidth_ = -1;
  Weak<LXReaderTableOfContentsViewControllerDelegate> delegate_;
  Ref<LXReaderTableOfContentsViewControllerDelegate> retainedDelegate_;
  ZKThemeStyle themeStyle_ = ZKThemeStyleLight;
  Ref<LXReaderContext> context_;
};
