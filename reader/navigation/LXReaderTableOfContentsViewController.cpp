/*
 * Shows a publication's table of contents as a one-section table under a header, with a close
 * button and a status bar overlay floating above it. Rows come from the reader context, and each
 * entry is turned into a location that gives the row its page number through the delegate and is
 * sent to the delegate on a tap. Loading builds the views, layout passes set insets and measure
 * the header, and the presentation hook applies the theme and scrolls to the current entry. Books
 * use a fixed row height, while composite publications measure each row with a template cell and
 * measure again when the width changes.
 */
#include "reader/navigation/LXReaderTableOfContentsViewController.h"

#include "foundation/HVKLogger.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/Unicode.h"
#include "platform/uikit/UIAccessibility.h"
#include "platform/uikit/UIDevice.h"
#include "ui/ZKViewAdditions.h"
#include "ui/layout/ZKLayoutConstraintActivation.h"
#include "ui/layout/ZKLayoutGuide.h"
#include "ui/layout/ZKViewLayoutAdditions.h"
#include "ui/look/ZKUIInterface.h"
#include "ui/widgets/ZKDeviceClassValue.h"

namespace {

double buttonTop() { return zk_deviceClassValue(13, 15); }
double buttonLeading() { return zk_deviceClassValue(13, 15); }
double hintFontSize() { return zk_deviceClassValue(13, 14); }
double bottomInset() { return zk_deviceClassValue(60, 62); }
double bookRowHeight() { return zk_deviceClassValue(45, 47); }
double bookEstimatedRowHeight() { return zk_deviceClassValue(45, 47); }
double compositeEstimatedRowHeight() { return zk_deviceClassValue(130, 132); }
constexpr double kOverlayAlpha = 0.95;
constexpr double kMeasuringHeight = 100000;
constexpr unsigned kErrorLevel = 3;
constexpr const char* kCellIdentifier = "_LXReaderTableOfContentsItemCell";

// Stands for an entry that leads nowhere. It also goes to the delegate when such a row is tapped.
constexpr LXReaderExternalLocation kUnresolvedLocation = {NSNotFound, NSNotFound, NSNotFound, NSNotFound, NSNotFound};

// One missing field is enough to fail: {2, NSNotFound, 0, 5, 0} is not resolved although four of
// its fields are set.
bool isResolved(const LXReaderExternalLocation& location) {
  for (uint64_t field : {location.chapterIndex, location.blockID, location.relativeCharacterIndex, location.blockID2,
                         location.relativeCharacterIndex2}) {
    if (field == NSNotFound) return false;
  }
  return true;
}

std::string describe(const LXReaderQorTableOfContentsItem& item) {
  return "<LXReaderQorTableOfContentsItem chapterIndex=" + std::to_string(item.chapterIndex()) +
         " blockID=" + std::to_string(item.blockID()) + " title=" + item.title().value_or("") + ">";
}

}  // namespace

Ref<LXReaderTableOfContentsViewController> LXReaderTableOfContentsViewController::initWithContext(
    Ref<LXReaderContext> context) {
  return std::make_shared<LXReaderTableOfContentsViewController>(std::move(context));
}

LXReaderTableOfContentsViewController::LXReaderTableOfContentsViewController(Ref<LXReaderContext> context)
    : context_(std::move(context)) {
  if (UI_USER_INTERFACE_IDIOM() == UIUserInterfaceIdiomPad) setModalPresentationStyle(UIModalPresentationFormSheet);
  // The context is read here without a check, so it must not be null. Every style other than dark
  // counts as light. The field is set directly, as there is no view to restyle yet.
  themeStyle_ = context_->themeStyleType() == LXReaderStyleThemeStyleTypeDark ? ZKThemeStyleDark : ZKThemeStyleLight;
}

void LXReaderTableOfContentsViewController::setThemeStyle(ZKThemeStyle style) {
  // An unchanged style costs no restyling. Before the view is loaded the new one is only stored,
  // and the presentation hook applies it later.
  if (style == themeStyle_) return;
  themeStyle_ = style;
  _themeStyleDidChange();
}

UIStatusBarStyle LXReaderTableOfContentsViewController::preferredStatusBarStyle() const {
  return themeStyle_ == ZKThemeStyleDark ? UIStatusBarStyleLightContent : UIStatusBarStyleDefault;
}

// --- Building and laying out ---

void LXReaderTableOfContentsViewController::viewDidLoad() {
  // Builds the views without background colours; those come from _themeStyleDidChange, so that a
  // later change of theme takes the same path.
  UIViewController::viewDidLoad();
  Ref<LXReaderTableOfContentsViewController> self = selfAs<LXReaderTableOfContentsViewController>();
  UIView& root = *view();
  Ref<_ZKLayoutSupport> topGuide = zk_topLayoutGuide(*this);

  topOverlayView_ = UIView::create();
  // The overlay lies over the top of the table, and touches there should still reach the rows
  // beneath.
  topOverlayView_->setUserInteractionEnabled(false);
  topOverlayView_->setTranslatesAutoresizingMaskIntoConstraints(false);
  root.addSubview(topOverlayView_);

  cancellationButton_ = _LXReaderTableOfContentsCancellationButton::create();
  cancellationButton_->setTranslatesAutoresizingMaskIntoConstraints(false);
  UIAccessibilitySetLabel(*cancellationButton_, "Close");
  // The controller owns the button through its view, so a strong capture in the button's action
  // would keep the controller alive for good.
  Weak<LXReaderTableOfContentsViewController> weak = self;
  cancellationButton_->addTarget(self, "_didClickCancellationButton:withEvent:", UIControlEventTouchUpInside,
                                 [weak](UIResponder&, NSObject*, UIEvent*) {
                                   if (auto controller = weak.lock()) controller->dismissViewControllerAnimated(true);
                                 });
  root.addSubview(cancellationButton_);

  tableView_ = UITableView::create(CGRectZero, UITableViewStylePlain);
  tableView_->setDataSource(Ref<UITableViewDataSource>(self));
  tableView_->setDelegate(Ref<UITableViewDelegate>(self));
  tableView_->setSeparatorStyle(UITableViewCellSeparatorStyleNone);
  tableView_->setTranslatesAutoresizingMaskIntoConstraints(false);
  // Index 0 puts the table behind the overlay and the button although it is added last, so rows
  // scroll underneath both.
  root.insertSubviewAtIndex(tableView_, 0);

  // The views must already share an ancestor before constraints between them can be activated. The
  // table fills the whole root, also under the status bar; its insets, set during layout, keep the
  // first content clear of the button.
  zk_activateConstraints({
      zk_topAnchor(*topOverlayView_)->constraintEqualToAnchor(topGuide->topAnchor()),
      zk_bottomAnchor(*topOverlayView_)->constraintEqualToAnchor(topGuide->bottomAnchor()),
      zk_leadingAnchor(*topOverlayView_)->constraintEqualToAnchor(zk_leadingAnchor(root)),
      zk_trailingAnchor(*topOverlayView_)->constraintEqualToAnchor(zk_trailingAnchor(root)),
      zk_topAnchor(*cancellationButton_)->constraintEqualToAnchor(topGuide->bottomAnchor(), buttonTop()),
      zk_leadingAnchor(*cancellationButton_)->constraintEqualToAnchor(zk_leadingAnchor(root), buttonLeading()),
      zk_topAnchor(*tableView_)->constraintEqualToAnchor(zk_topAnchor(root)),
      zk_bottomAnchor(*tableView_)->constraintEqualToAnchor(zk_bottomAnchor(root)),
      zk_leadingAnchor(*tableView_)->constraintEqualToAnchor(zk_leadingAnchor(root)),
      zk_trailingAnchor(*tableView_)->constraintEqualToAnchor(zk_trailingAnchor(root)),
  });

  const Ref<LXReaderQorPublication>& publication = context_->publication();
  // Filled here but not yet attached: its height depends on the table's width, which is known only
  // in viewDidLayoutSubviews.
  headerView_ = _LXReaderTableOfContentsHeaderView::create(CGRectZero);
  headerView_->setPublicationTitle(publication->publicationTitle());
  headerView_->setPublicationSubtitle(publication->publicationSubtitle());
  headerView_->setPublicationAuthor(publication->publicationAuthor());
  headerView_->setPublicationTranslator(publication->publicationTranslator());

  tableView_->registerClass([] { return _LXReaderTableOfContentsItemCell::create(kCellIdentifier); }, kCellIdentifier);

  // Decided once, at load. With entries present the label stays null, which _themeStyleDidChange
  // has to allow for.
  if (context_->numberOfTableOfContentsItems() == 0) {
    emptyTOCHintLabel_ = UILabel::create();
    emptyTOCHintLabel_->setText(NSBundle::mainBundle()->localizedStringForKey(
        "LXReaderTableOfContentsViewController.emptyTOCHintLabel.text", {}, "LXReaderCore"));
    emptyTOCHintLabel_->setFont(zk_systemFontOfSize(hintFontSize()));
    emptyTOCHintLabel_->setTextAlignment(NSTextAlignmentCenter);
    emptyTOCHintLabel_->setLineBreakMode(NSLineBreakByTruncatingTail);
    emptyTOCHintLabel_->setTranslatesAutoresizingMaskIntoConstraints(false);
    tableView_->addSubview(emptyTOCHintLabel_);
    zk_activateConstraints({
        zk_centerXAnchor(*emptyTOCHintLabel_)->constraintEqualToAnchor(zk_centerXAnchor(*tableView_)),
        zk_centerYAnchor(*emptyTOCHintLabel_)->constraintEqualToAnchor(zk_centerYAnchor(*tableView_)),
    });
  }
}

void LXReaderTableOfContentsViewController::viewDidLayoutSubviews() {
  UIViewController::viewDidLayoutSubviews();
  CGRect bounds = view()->bounds();
  // The content starts below the close button, the scroll indicator already below the overlay.
  // With the overlay ending at 20, a gap of 13 and a button 30 high, the content inset is 63 and
  // the indicator's is 20.
  double top = CGRectGetMaxY(cancellationButton_->frame()) - CGRectGetMinY(bounds);
  tableView_->setContentInset({top, 0, bottomInset(), 0});
  tableView_->setScrollIndicatorInsets({CGRectGetMaxY(topOverlayView_->frame()) - CGRectGetMinY(bounds), 0, 0, 0});

  // While this flag is on, the header's present frame acts as constraints and would answer the old
  // size. It is off only for measuring and then restored, because the table places its header by
  // frame.
  bool translates = headerView_->translatesAutoresizingMaskIntoConstraints();
  headerView_->setTranslatesAutoresizingMaskIntoConstraints(false);
  double width = tableView_->bounds().size.width;
  // Labels that wrap need their width before they can tell their height, so this comes ahead of
  // the fitting.
  headerView_->setPreferredMaxLayoutWidth(width);
  headerView_->updateConstraintsIfNeeded();
  // The width is required and the height asked for is weak, so the result is as tall as the
  // contents need at exactly this width.
  double height = headerView_->systemLayoutSizeFittingSize({width, 0}, UILayoutPriorityRequired,
                                                           UILayoutPriorityFittingSizeLevel)
                      .height;
  headerView_->setTranslatesAutoresizingMaskIntoConstraints(translates);
  remeasureRowsIfWidthChanged();
  CGRect frame = headerView_->frame();
  // Attaching a header makes the table lay out again, which can lead back here. The comparison
  // ends that: the frame was set from the same numbers, so an unchanged width and height match
  // exactly.
  if (!tableView_->tableHeaderView() || frame.size.width != width || frame.size.height != height) {
    headerView_->setFrame({{0, 0}, {width, height}});
    // The table reads a header's height when it is assigned, so the header is taken off and put
    // back to have the new height counted.
    tableView_->setTableHeaderView(nullptr);
    tableView_->setTableHeaderView(headerView_);
  }
}

void LXReaderTableOfContentsViewController::remeasureRowsIfWidthChanged() {
  // Composite rows wrap their abstracts at the table's width: a new width needs new heights.
  double width = tableView_->bounds().size.width;
  // Only composite rows depend on the width, and a negative measuredWidth_ means that no row has
  // been measured yet. After rows were measured at 320, a width of 480 reloads once, and the next
  // call at 480 returns here.
  if (!context_->publication()->isCompositePublication() || measuredWidth_ < 0 || measuredWidth_ == width) return;
  // reloadData drops the selection, so it is remembered and put back without scrolling.
  std::optional<NSIndexPath> selected = tableView_->indexPathForSelectedRow();
  // Set before the reload, so that a layout pass started from here finds the width unchanged and
  // does not reload again.
  measuredWidth_ = width;
  tableView_->reloadData();
  if (selected) tableView_->selectRowAtIndexPath(*selected, false, UITableViewScrollPositionNone);
  tableView_->layoutIfNeeded();
}

void LXReaderTableOfContentsViewController::_themeStyleDidChange() {
  // Touching the views now would force them to load. The style is kept in themeStyle_ until the
  // presentation hook calls this again.
  if (!isViewLoaded()) return;
  zk_setThemeStyle(*view(), themeStyle_);
  setNeedsStatusBarAppearanceUpdate();
  bool dark = themeStyle_ == ZKThemeStyleDark;
  Ref<UIColor> background = dark ? zk_darkBackgroundColor() : zk_lightBackgroundColor();
  view()->setBackgroundColor(background);
  // Slightly see-through, so rows passing below the status bar still show faintly.
  topOverlayView_->setBackgroundColor(background->colorWithAlphaComponent(kOverlayAlpha));
  tableView_->setBackgroundColor(background);
  tableView_->setIndicatorStyle(dark ? UIScrollViewIndicatorStyleWhite : UIScrollViewIndicatorStyleDefault);
  if (emptyTOCHintLabel_) emptyTOCHintLabel_->setTextColor(dark ? UIColor::colorWithWhite(0.4, 1) : zk_grayColor());
}

// --- Presentation ---

void LXReaderTableOfContentsViewController::zk_willBePresentedAnimated(bool animated) {
  ZKPresentationHooks::zk_willBePresentedAnimated(animated);
  // The hook may come before anything asked for the view.
  const Ref<UIView>& root = view();
  // Asking for the view above has loaded it; without that this call would return early and the
  // first presentation would have no colours.
  _themeStyleDidChange();
  // Layout sets the content inset and attaches the header, and both the offset and the row
  // positions below depend on them.
  root->layoutIfNeeded();
  remeasureRowsIfWidthChanged();
  UIEdgeInsets inset = tableView_->contentInset();
  // The top of inset content lies at minus the inset: with a top inset of 63 the offset is -63.
  // The list stays there when no current entry is found below.
  tableView_->setContentOffset({-inset.left, -inset.top});
  Ref<LXReaderTableOfContentsViewControllerDelegate> delegate = this->delegate();
  if (!delegate) return;
  uint64_t pageIndex = UINT64_MAX, chapterIndex = UINT64_MAX;
  // False means that there is no current page to mark. The indices are not used then.
  if (!delegate->readerTableOfContentsViewControllerGetIndexOfCurrentPage(*this, &pageIndex, &chapterIndex)) return;
  Ref<LXReaderQorTableOfContentsItem> item = context_->tableOfContentsItemForPageAtIndex(pageIndex, chapterIndex);
  if (!item) return;
  uint64_t row = context_->indexOfTableOfContentsItem(*item);
  if (row == UINT64_MAX) return;
  NSIndexPath path = NSIndexPath::indexPathForRow(int64_t(row), 0);
  // Replaces the top offset set above. It happens without animation, so the list first appears
  // with the current entry in place.
  tableView_->selectRowAtIndexPath(path, false, UITableViewScrollPositionMiddle);
  // Null when the row is not on screen. The selected background reaches a little over its
  // neighbour, so the cell has to lie in front.
  if (UITableViewCell* cell = tableView_->cellForRowAtIndexPath(path)) zk_bringToFront(*cell);
}

void LXReaderTableOfContentsViewController::zk_wasPresentedAnimated(bool animated) {
  ZKPresentationHooks::zk_wasPresentedAnimated(animated);
  tableView_->flashScrollIndicators();
}

// --- Entries ---

LXReaderExternalLocation LXReaderTableOfContentsViewController::_externalLocationForItem(
    const LXReaderQorTableOfContentsItem& item, bool* isPlaceholder) {
  // Turns an entry into a location at the start of a block. A block that is itself a paragraph
  // keeps its numbers: chapter 3 with block 17 gives {3, 17, 0, 17, 0}. The other cases look for a
  // paragraph to stand in, or give up and answer the unresolved location.
  uint64_t k = item.chapterIndex(), b = item.blockID();
  LXReaderExternalLocation location = {k, b, 0, b, 0};
  bool placeholder = false;
  // An unresolved entry also counts as a placeholder, so callers that test only the flag treat it
  // the same way.
  auto unresolved = [&] {
    location = kUnresolvedLocation;
    placeholder = true;
  };
  // Comes first because the calls below use k as an index. With 12 chapters the last valid one is
  // 11, so 12 is refused.
  if (k == UINT64_MAX || b == UINT64_MAX || k >= context_->numberOfChapters()) {
    unresolved();
  } else if (context_->statusForChapterAtIndex(k) == LXReaderContextChapterStatusPlaceholder) {
    // The chapter's contents are not there yet, so its blocks cannot be looked up. A composite
    // publication keeps the chapter and block as given, so a tap still names a target; a book's
    // entry becomes unresolved.
    placeholder = true;
    if (!context_->publication()->isCompositePublication()) unresolved();
  } else if (b == 0) {
    // Block 0 means the start of the chapter, so the paragraph holding the first line of the
    // chapter's page 0 is taken.
    uint64_t first = 0;
    if (context_->getBlockIDForParagraphOfFirstLineForPageAtIndex(&first, nullptr, 0, k)) {
      location.blockID = first;
    } else {
      HVKLogger::sharedLogger()->logWithLevel(kErrorLevel, "Unrecognized table-of-contents item \"%s\".",
                                              describe(item).c_str());
      unresolved();
    }
  } else if (context_->indexOfParagraphWithBlockID(b, k) == UINT64_MAX) {
    // The block exists as no paragraph of its own but may be a container. Then its first inner
    // block is taken: a container holding 41 and 42 gives blockID 41.
    std::optional<std::vector<uint64_t>> inner = context_->blockIDsForContainerWithID(b, k);
    if (inner && !inner->empty()) {
      location.blockID = inner->front();
    } else {
      unresolved();
    }
  }
  if (isPlaceholder) *isPlaceholder = placeholder;
  return location;
}

// --- Table ---

int64_t LXReaderTableOfContentsViewController::numberOfRowsInSection(UITableView&, int64_t) {
  return int64_t(context_->numberOfTableOfContentsItems());
}

Ref<UITableViewCell> LXReaderTableOfContentsViewController::cellForRowAtIndexPath(UITableView& tableView,
                                                                                  NSIndexPath indexPath) {
  // The identifier is registered in viewDidLoad with this one cell class, so the cast succeeds for
  // this controller's table.
  auto cell = std::dynamic_pointer_cast<_LXReaderTableOfContentsItemCell>(
      tableView.dequeueReusableCellWithIdentifier(kCellIdentifier, indexPath));
  int64_t row = indexPath.row();
  // Cells are reused, so each property is set on every pass, also to false, or an earlier row's
  // state would remain. In a table of one row the cell is both topmost and bottommost.
  cell->setTopmostItem(row == 0);
  cell->setBottommostItem(row + 1 == tableView.numberOfRowsInSection(indexPath.section));
  Ref<LXReaderQorTableOfContentsItem> item = context_->tableOfContentsItemAtIndex(uint64_t(row));
  bool composite = context_->publication()->isCompositePublication();
  cell->setItem(item);
  cell->setCompositeItem(composite);
  // Starts as true, so a row whose item is missing is shown as a placeholder.
  bool placeholder = true;
  LXReaderExternalLocation location = item ? _externalLocationForItem(*item, &placeholder) : kUnresolvedLocation;
  uint64_t pageNumber = UINT64_MAX;
  Ref<LXReaderTableOfContentsViewControllerDelegate> delegate = this->delegate();
  // Both tests are needed: a placeholder in a composite publication can have a fully set location.
  // Where the delegate is not asked, UINT64_MAX stands for no page number.
  if (!placeholder && !composite && isResolved(location) && delegate) {
    pageNumber = delegate->readerTableOfContentsViewControllerPageNumberForExternalLocation(*this, location);
  }
  cell->setPlaceholderItem(placeholder);
  cell->setPageNumber(pageNumber);
  return cell;
}

double LXReaderTableOfContentsViewController::heightForRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) {
  // Book rows share one height, so nothing is measured and measuredWidth_ is left alone.
  if (!context_->publication()->isCompositePublication()) return bookRowHeight();
  // One cell kept just for measuring. It is filled anew for each row and is not shown in the
  // table.
  if (!templateCell_) {
    templateCell_ = _LXReaderTableOfContentsItemCell::create();
    templateCell_->setTranslatesAutoresizingMaskIntoConstraints(false);
    // Outside any window the template has no look to inherit, and separators
    // without their colours measure nothing; with the screen's look, the first
    // row's extra top line is counted as thick as it is drawn.
    zk_setThemeStyle(*templateCell_, themeStyle_);
  }
  double width = tableView.bounds().size.width;
  // Tells remeasureRowsIfWidthChanged which width the current heights belong to.
  measuredWidth_ = width;
  // Item, kind and width have to be in place before contents and constraints are brought up to
  // date, and only then is the height right for this row.
  templateCell_->setItem(context_->tableOfContentsItemAtIndex(uint64_t(indexPath.row())));
  templateCell_->setCompositeItem(true);
  templateCell_->setPreferredMaxLayoutWidth(width);
  templateCell_->updateCellContentsIfNeeded();
  templateCell_->updateConstraintsIfNeeded();
  // Measured through the content view, which holds the chain from title to abstract.
  double height = templateCell_->contentView()
                      ->systemLayoutSizeFittingSize({width, 0}, UILayoutPriorityRequired, UILayoutPriorityFittingSizeLevel)
                      .height;
  // The first row's contents sit below the list's extra top line as well: without
  // room for it, a screen of large pixels squeezes that row's title away.
  if (indexPath.row() == 0) {
    height += templateCell_->bottommostTopSeparatorView()->systemLayoutSizeFittingSize({0, 0}).height;
  }
  return height + 2;
}

double LXReaderTableOfContentsViewController::estimatedHeightForRowAtIndexPath(UITableView&, NSIndexPath) {
  // The table uses estimates for rows it has not measured yet, so a long composite list need not
  // be measured whole before it is shown.
  return context_->publication()->isCompositePublication() ? compositeEstimatedRowHeight() : bookEstimatedRowHeight();
}

void LXReaderTableOfContentsViewController::didHighlightRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) {
  std::optional<NSIndexPath> selected = tableView.indexPathForSelectedRow();
  // Matters only when the selected row is directly below the pressed one: with row 5 selected,
  // pressing row 4 goes on and pressing row 6 returns.
  if (!selected || selected->section != indexPath.section || selected->row() != indexPath.row() + 1) return;
  // The selected background reaches half a separator over the pressed row above it.
  if (UITableViewCell* cell = tableView.cellForRowAtIndexPath(*selected)) zk_bringToFront(*cell);
}

void LXReaderTableOfContentsViewController::didSelectRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) {
  tableView.deselectRowAtIndexPath(indexPath, true);
  Ref<LXReaderTableOfContentsViewControllerDelegate> delegate = this->delegate();
  if (!delegate) return;
  Ref<LXReaderQorTableOfContentsItem> item = context_->tableOfContentsItemAtIndex(uint64_t(indexPath.row()));
  LXReaderExternalLocation location = item ? _externalLocationForItem(*item) : kUnresolvedLocation;
  // An unresolved location is passed on too, so the delegate has to check for NSNotFound. Closing
  // the screen is also left to it.
  delegate->readerTableOfContentsViewControllerDidSelectExternalLocation(*this, location);
}
