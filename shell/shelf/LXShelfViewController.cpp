/*
 * Runs the shelf screen: a grid of local books with browsing, searching and editing modes. Data
 * flows one way: a shelf change, a new session or a finished search ends in a reload, which copies
 * the manager's items and redraws the grid, and cells, taps and counts then read the list through
 * _localShelfItems(). The editing and searching flags exclude each other, because entering one
 * mode first leaves the other. Index paths are valid only for the list they were taken from, so
 * selections and removals are carried across changes by publication ID. Shelf entries are removed
 * on the calling thread, while their directories are deleted on a background queue.
 */
#include "shell/shelf/LXShelfViewController.h"

#include <climits>
#include <cstdlib>
#include <set>

#include "app/LXAppContext.h"
#include "data/LXDownloadManager.h"
#include "app/LXNeighbours.h"
#include "app/LXRouter.h"
#include "data/LXWorks.h"
#include "foundation/HVKLogger.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/uikit/MainThreadGuard.h"
#include "platform/uikit/NSLayoutConstraint.h"
#include "platform/uikit/UIAlertController.h"
#include "platform/uikit/UIPopoverPresentationController.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIViewControllerSignInAlert.h"
#include "reader/screen/LXReaderDeviceTable.h"
#include "shell/root/LXRootViewController.h"
#include "shell/shelf/LXShelfCollectionViewFlowLayout.h"
#include "shell/shelf/LXShelfItemCell.h"
#include "ui/LXLocalizedString.h"
#include "ui/alerts/LXStorageFaultBar.h"
#include "ui/look/ZKUIInterface.h"
#include "ui/tabbar/ZKTabBarPresentation.h"

namespace {

// Per device class: 3.5-inch, 4-inch, 4.7-inch, 5.5-inch phones, tablet, retina tablet.
constexpr LXReaderDeviceRow kGapBelowToolbar = {15, 15, 20, 20, 18, 18};
constexpr LXReaderDeviceRow kSideInset = {17, 17, 19, 19, 35, 35};
constexpr LXReaderDeviceRow kBottomInset = {87, 87, 87, 87, 119, 119};
constexpr LXReaderDeviceRow kEmptyResultsFontSize = {13, 13, 14, 14, 14, 14};

struct ShelfMetrics {
  double gap, side, bottom, fontSize;
};

// Chosen once for the running device and kept for the life of the process.
const ShelfMetrics& metrics() {
  // A function-local static is initialized on the first call, so the device lookup runs then and
  // not at program start.
  static const ShelfMetrics values = {LXReaderDeviceValue(kGapBelowToolbar), LXReaderDeviceValue(kSideInset),
                                      LXReaderDeviceValue(kBottomInset), LXReaderDeviceValue(kEmptyResultsFontSize)};
  return values;
}

constexpr const char* kShelfItemCellIdentifier = "LXShelfItemCell";
constexpr const char* kFailedItemSheetTitleKey = "shelf.failed-item-sheet.title";
constexpr const char* kFailedItemRetryKey = "shelf.failed-item-sheet.retry-button.title";
constexpr const char* kFailedItemRemovalKey = "shelf.failed-item-sheet.removal-button.title";

// Without this, the last slash of "books/7/" would leave an empty name after it. "books/7//"
// becomes "books/7", while a lone "/" stays as it is.
std::string withoutTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// The real path of an existing directory, or "".
std::string realDirectory(const std::string& path) {
  // With a null buffer, realpath() allocates the result, which the caller must free. It fails on a
  // path that does not exist, and that gives the empty string.
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (!resolved) return {};
  std::string result(resolved);
  std::free(resolved);
  return result;
}

// Works directories are removed only below the user's home, and links in them
// are removed, never followed: a link planted in a book's files must not take
// anything else with it.
void removeWorksDirectory(const std::string& home, const std::string& path) {
  // The path is split so that only the parent is resolved. For "/home/u/books/7/" the name is "7"
  // and the parent is the real path of "/home/u/books". Resolving the whole path would turn a link
  // named "7" into its target, and the target would be removed instead of the link.
  const std::string trimmed = withoutTrailingSlashes(path);
  const size_t slash = trimmed.rfind('/');
  const std::string name = slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
  const std::string parent = realDirectory(slash == std::string::npos ? "." : trimmed.substr(0, slash));
  if (parent.empty()) return;  // nothing there to remove
  const std::string realHome = realDirectory(home);
  // The added slash keeps siblings out: "/home/user2" starts with "/home/user" but not with
  // "/home/user/". An unresolvable home counts as not below, so nothing is removed.
  const bool below = !realHome.empty() && (parent == realHome || parent.starts_with(realHome + "/"));
  // The last name was never resolved, so "." and ".." must be refused here: joined to the parent,
  // they would mean the parent itself or the directory above it.
  if (!below || name.empty() || name == "." || name == "..") {
    HVKLogger::sharedLogger()->logWithLevel(4, "shelf: not removing %s, it is not below the user's home",
                                            trimmed.c_str());
    return;
  }
  // The path is rebuilt from the resolved parent, so the removal acts on the location that was
  // just compared with the home.
  NSFileManager::defaultManager()->removeItemAtPath(parent + "/" + name);
}

}  // namespace

// --- Creation ---------------------------------------------------------------------

Ref<UIViewController> LXShelfViewController::matchRoute(const std::string& route, const Value& params) {
  // The context's own router is asked first, and the registered one only when that router is
  // absent or has no match. The comparison below avoids asking the same router twice. The result
  // is null when neither knows the route.
  const Ref<LXRouter>& appRouter = LXAppContext::sharedContext()->router();
  if (appRouter)
    if (Ref<UIViewController> screen = appRouter->match(route, params)) return screen;
  Ref<LXRouter> registered = LXNeighbours::shared<LXRouter>(LXRouter::kClassName);
  return registered && registered != appRouter ? registered->match(route, params) : nullptr;
}

// Both arguments are ignored, since loadView() builds the view in code.
Ref<LXShelfViewController> LXShelfViewController::initWithNibName(const std::string*, const Ref<NSBundle>&) {
  return std::make_shared<LXShelfViewController>(Token());
}

LXShelfViewController::LXShelfViewController(Token) {}

LXShelfViewController::~LXShelfViewController() {
  // Observers are registered under the raw pointer, so they must be dropped before the object's
  // memory is released.
  NSNotificationCenter::defaultCenter()->removeObserver(this);
}

void LXShelfViewController::loadView() {
  // The grid is the controller's view, not a child of it. Toolbars and hints are therefore
  // subviews of a scrolling view, and stay in place only because their constraints are solved
  // again on each scroll.
  collectionView_ = UICollectionView::create(UIScreen::mainScreen()->bounds(), LXShelfCollectionViewFlowLayout::create());
  setView(collectionView_);
}

void LXShelfViewController::viewDidLoad() {
  UIViewController::viewDidLoad();
  lx_setRequiresSignInAlert(*this, true);
  zk_setHidesTabBarWhenPresented(*this, false);

  UICollectionView& grid = *collectionView_;
  grid.setAlwaysBounceVertical(true);
  grid.setAllowsSelection(true);
  grid.setAllowsMultipleSelection(false);
  grid.setBackgroundColor(zk_lightBackgroundColor());
  // The top inset is only a starting value. viewDidLayoutSubviews() adds the height covered by the
  // toolbar once frames exist.
  grid.setContentInset({metrics().gap, metrics().side, metrics().bottom, metrics().side});
  grid.registerClass([] { return LXShelfItemCell::create(); }, kShelfItemCellIdentifier);
  grid.setDataSource(selfAs<LXShelfViewController>());
  grid.setDelegate(selfAs<LXShelfViewController>());

  // The order matters: buildHints() inserts its views below the overlay made by buildToolbars(),
  // and the reload started by setLocalShelfManager() further down uses views from both.
  buildToolbars();
  buildHints();

  _longPressGestureRecognizer = std::make_shared<UILongPressGestureRecognizer>();
  _longPressGestureRecognizer->setCancelsTouchesInView(true);
  // The grid owns the recognizer and this controller owns the grid, so a strong reference in the
  // handler would form a cycle and keep all three alive.
  Weak<LXShelfViewController> weak = selfAs<LXShelfViewController>();
  _longPressGestureRecognizer->addTarget("_handleLongPressGestureRecognizer:", [weak](UIGestureRecognizer& recognizer) {
    if (auto self = weak.lock()) self->handleLongPress(recognizer);
  });
  grid.addGestureRecognizer(_longPressGestureRecognizer);

  Ref<LXAppContext> context = LXAppContext::sharedContext();
  // The first shelf is taken directly, as the notification below reports later session changes
  // only.
  setLocalShelfManager(context->shelfManager());
  NSNotificationCenter::defaultCenter()->addObserver(
      this, [weak](const Ref<NSNotification>&) {
        if (auto self = weak.lock()) self->appContextDidChangeAPISession();
      },
      LXAppContextDidChangeAPISessionNotification, context.get());

  lx_registerForPreviewing();
}

void LXShelfViewController::buildToolbars() {
  UICollectionView& grid = *collectionView_;
  _toolbar = LXShelfToolbar::create();
  _toolbar->searchBar()->setDelegate(selfAs<LXShelfViewController>());
  Weak<LXShelfViewController> weak = selfAs<LXShelfViewController>();
  // The receiver handed to the action is the target given here, this controller, which is what
  // makes the static_cast in the handler valid.
  _toolbar->modificationButton()->addTarget(selfAs<UIResponder>(), "_didClickToolbarModificationButton:",
                                            UIControlEventTouchUpInside, [](UIResponder& receiver, NSObject*, UIEvent*) {
                                              static_cast<LXShelfViewController&>(receiver)
                                                  .didClickToolbarModificationButton();
                                            });
  _toolbar->cancellationButton()->addTarget(selfAs<UIResponder>(), "_didClickToolbarCancellationButton:",
                                            UIControlEventTouchUpInside, [](UIResponder& receiver, NSObject*, UIEvent*) {
                                              static_cast<LXShelfViewController&>(receiver)
                                                  .didClickToolbarCancellationButton();
                                            });
  _toolbar->setBackgroundColor(UIColor::clearColor());
  _toolbar->setTranslatesAutoresizingMaskIntoConstraints(false);
  grid.addSubview(_toolbar);

  _toolbarTopOverlayView = ZKBlurredBackgroundView::create();
  _toolbarTopOverlayView->setTranslatesAutoresizingMaskIntoConstraints(false);
  // The blur must lie behind the toolbar, or it would cover the search bar and buttons.
  grid.insertSubviewBelowSubview(_toolbarTopOverlayView, _toolbar.get());

  _toolbarBottomSeparatorView = ZKSeparatorView::create();
  _toolbarBottomSeparatorView->setSeparatorAxis(0);
  _toolbarBottomSeparatorView->setSeparatorSizeClass(1);
  _toolbarBottomSeparatorView->setSeparatorColors({zk_lightGrayColor()});
  _toolbarBottomSeparatorView->setTranslatesAutoresizingMaskIntoConstraints(false);
  grid.addSubview(_toolbarBottomSeparatorView);

  _bottomToolbar = LXShelfBottomToolbar::create();
  _bottomToolbar->setDelegate(selfAs<LXShelfViewController>());
  // The bar stays in the hierarchy all the time; _setEditing() reveals it by alpha alone.
  _bottomToolbar->setAlpha(0);
  _bottomToolbar->setTranslatesAutoresizingMaskIntoConstraints(false);
  grid.addSubview(_bottomToolbar);

  // The keys are the names used in the format strings below, so renaming one means changing both
  // places.
  const NSLayoutConstraint::Views views = {{"topLayoutGuide", topLayoutGuide()},
                                           {"_toolbar", _toolbar},
                                           {"_toolbarTopOverlayView", _toolbarTopOverlayView},
                                           {"_toolbarBottomSeparatorView", _toolbarBottomSeparatorView},
                                           {"_bottomToolbar", _bottomToolbar}};
  std::vector<Ref<NSLayoutConstraint>> constraints;
  for (const char* format : {"H:|[_toolbar]|", "H:|[_toolbarTopOverlayView]|", "H:|[_toolbarBottomSeparatorView]|",
                             "V:|[topLayoutGuide][_toolbar][_toolbarBottomSeparatorView]", "H:|[_bottomToolbar]|",
                             "V:[_bottomToolbar]|"})
    for (auto& constraint : NSLayoutConstraint::constraintsWithVisualFormat(format, 0, {}, views))
      constraints.push_back(constraint);
  // The backdrop starts at the grid's visible top, above the toolbar, so that it also covers the
  // strip taken by the top layout guide. The toolbar itself begins below that guide.
  constraints.push_back(NSLayoutConstraint::constraintWithItem(_toolbarTopOverlayView, NSLayoutAttributeTop,
                                                               NSLayoutRelationEqual, collectionView_,
                                                               NSLayoutAttributeTop, 1, 0));
  constraints.push_back(NSLayoutConstraint::constraintWithItem(_toolbarTopOverlayView, NSLayoutAttributeBottom,
                                                               NSLayoutRelationEqual, _toolbar,
                                                               NSLayoutAttributeBottom, 1, 0));
  NSLayoutConstraint::activateConstraints(constraints);
}

void LXShelfViewController::buildHints() {
  UICollectionView& grid = *collectionView_;
  _emptySearchingResultsHintLabel = UILabel::create();
  _emptySearchingResultsHintLabel->setText(lx_localizedString("shelf.empty-searching-results-hint-label.text"));
  _emptySearchingResultsHintLabel->setFont(zk_systemFontOfSize(metrics().fontSize));
  _emptySearchingResultsHintLabel->setTextColor(zk_grayColor());
  _emptySearchingResultsHintLabel->setTextAlignment(NSTextAlignmentCenter);
  _emptySearchingResultsHintLabel->setLineBreakMode(NSLineBreakByTruncatingTail);
  // Both hints start hidden, and the first reload decides whether either one is shown.
  _emptySearchingResultsHintLabel->setHidden(true);

  _shelfEmptyHintView = LXShelfEmptyHintView::create();
  _shelfEmptyHintView->storeButton()->addTarget(
      selfAs<UIResponder>(), "_didClickShelfEmptyHintViewStoreButton:", UIControlEventTouchUpInside,
      [](UIResponder& receiver, NSObject*, UIEvent*) {
        // The root controller is looked up at the time of the tap; without one the tap does
        // nothing.
        if (auto root = lx_rootViewController(static_cast<LXShelfViewController&>(receiver))) root->openStore();
      });
  _shelfEmptyHintView->userCenterButton()->addTarget(
      selfAs<UIResponder>(), "_didClickShelfEmptyHintViewUserCenterButton:", UIControlEventTouchUpInside,
      [](UIResponder& receiver, NSObject*, UIEvent*) {
        if (auto root = lx_rootViewController(static_cast<LXShelfViewController&>(receiver))) root->openUserCenter();
      });
  _shelfEmptyHintView->setHidden(true);

  std::vector<Ref<NSLayoutConstraint>> constraints;
  for (const Ref<UIView>& hint : {Ref<UIView>(_emptySearchingResultsHintLabel), Ref<UIView>(_shelfEmptyHintView)}) {
    hint->setTranslatesAutoresizingMaskIntoConstraints(false);
    // Keeping the hints below the backdrop lets the toolbar area cover them where they overlap.
    grid.insertSubviewBelowSubview(hint, _toolbarTopOverlayView.get());
    // The centring constraints are also kept in members, because viewDidLayoutSubviews() sets
    // their constants again.
    centerXConstraints_.push_back(NSLayoutConstraint::constraintWithItem(
        hint, NSLayoutAttributeCenterX, NSLayoutRelationEqual, collectionView_, NSLayoutAttributeCenterX, 1, 0));
    centerYConstraints_.push_back(NSLayoutConstraint::constraintWithItem(
        hint, NSLayoutAttributeCenterY, NSLayoutRelationEqual, collectionView_, NSLayoutAttributeCenterY, 1, 0));
    constraints.push_back(centerXConstraints_.back());
    constraints.push_back(centerYConstraints_.back());
  }
  constraints.push_back(NSLayoutConstraint::constraintWithItem(_shelfEmptyHintView, NSLayoutAttributeWidth,
                                                               NSLayoutRelationEqual, collectionView_,
                                                               NSLayoutAttributeWidth, 1, 0));
  NSLayoutConstraint::activateConstraints(constraints);
}

// --- Layout and appearance --------------------------------------------------------------

void LXShelfViewController::viewDidLayoutSubviews() {
  UIViewController::viewDidLayoutSubviews();
  UICollectionView& grid = *collectionView_;
  // The backdrop's top is the grid's visible top; both frames come from the
  // same solve, so H does not depend on where the grid has scrolled since.
  const double covered =
      CGRectGetMaxY(_toolbarBottomSeparatorView->frame()) - CGRectGetMinY(_toolbarTopOverlayView->frame());
  grid.setScrollIndicatorInsets({covered, 0, 0, 0});
  UIEdgeInsets inset = grid.contentInset();
  const double top = covered + metrics().gap;
  // This check ends the cycle: the inset change, scroll and reload below cause further layout,
  // which arrives here with the same value. It also keeps the user's position, since every scroll
  // requests layout and would otherwise jump back to the top. With 65 points covered and a gap of
  // 15, top is 80 on the first pass and already equal on the next.
  if (inset.top == top) return;
  inset.top = top;
  grid.setContentInset(inset);
  // Our layout places a scroll view's subviews in its visible bounds, which
  // already leaves the content inset out: the hints centre on the grid with no
  // correction for it.
  for (auto& constraint : centerXConstraints_) constraint->setConstant(0);
  for (auto& constraint : centerYConstraints_) constraint->setConstant(0);
  // The resting offset depends on the inset, so a changed inset leaves the old offset pointing at
  // the wrong place.
  _lx_scrollToTopAnimated(false);
  _reloadData();
}

void LXShelfViewController::scrollViewDidScroll(UIScrollView& scrollView) {
  // Constraints to the grid measure its visible part: a new offset moves them.
  scrollView.setNeedsConstraintSolve();
  // The new solution reaches the subviews' frames only through a layout pass, so both requests are
  // needed.
  scrollView.setNeedsLayout();
}

void LXShelfViewController::viewWillAppear(bool animated) {
  UIViewController::viewWillAppear(animated);
  // The screen comes back in browsing mode, whatever mode it was left in.
  _setEditing(false);
  _setSearching(false);
  if (auto root = lx_rootViewController(*this)) root->view()->setNeedsLayout();
}

void LXShelfViewController::viewDidAppear(bool animated) {
  UIViewController::viewDidAppear(animated);
  _reloadData();
}

void LXShelfViewController::_lx_scrollToTopAnimated(bool animated) {
  const UIEdgeInsets inset = collectionView_->contentInset();
  // The resting position is the negative inset: with left 17 and top 80 it is {-17, -80}. An
  // offset of zero would put the first row under the toolbar.
  collectionView_->setContentOffset({-inset.left, -inset.top}, animated);
}

// --- The shelf ----------------------------------------------------------------------------

void LXShelfViewController::setLocalShelfManager(const Ref<LXLocalShelfManager>& manager) {
  if (manager == localShelfManager_) return;
  // Observation stops before the member changes, because observeShelf() uses the current manager
  // as the sender to unregister. A null manager is accepted: nothing is observed and the reload
  // empties the grid.
  observeShelf(false);
  localShelfManager_ = manager;
  observeShelf(true);
  _reloadData();
}

void LXShelfViewController::observeShelf(bool observe) {
  if (!localShelfManager_) return;
  auto center = NSNotificationCenter::defaultCenter();
  const void* sender = localShelfManager_.get();
  const char* names[] = {LXLocalShelfManagerDidAddItemsNotification, LXLocalShelfManagerDidRemoveItemsNotification,
                         LXLocalShelfManagerDidUpdateItemsNotification};
  if (!observe) {
    // Removal is by name and sender, which leaves the session observer registered in viewDidLoad()
    // in place.
    for (const char* name : names) center->removeObserver(this, name, sender);
    return;
  }
  Weak<LXShelfViewController> weak = selfAs<LXShelfViewController>();
  for (const char* name : names) {
    // Additions and removals change the index paths: the selection cannot follow them.
    const bool preserve = std::string_view(name) == LXLocalShelfManagerDidUpdateItemsNotification;
    center->addObserver(
        this, [weak, preserve](const Ref<NSNotification>&) {
          auto self = weak.lock();
          if (!self) return;
          self->_reloadDataShouldPreserveSelectedItems(preserve);
          self->updateEmptyHint();
        },
        name, sender);
  }
}

void LXShelfViewController::appContextDidChangeAPISession() {
  setLocalShelfManager(LXAppContext::sharedContext()->shelfManager());
}

const LXLocalShelfManager::Items& LXShelfViewController::_localShelfItems() const {
  // Searching without a result, as before the first typed character, still shows the whole shelf;
  // a result with no items shows an empty grid. The returned reference is tied to the member
  // behind it, so it must not be used after a reload or a new result.
  if (flags_.searching && _searchingResults) return *_searchingResults;
  return _localShelfItemsCopy;
}

void LXShelfViewController::_reloadDataShouldPreserveSelectedItems(bool preserve) {
  requireMainThread("LXShelfViewController::_reloadData");
  // Before the view loads there is nothing to refresh; viewDidAppear() reloads later.
  if (!collectionView_) return;
  UICollectionView& grid = *collectionView_;
  std::vector<Ref<LXLocalShelfItem>> kept;
  if (preserve && !_localShelfItems().empty()) {
    const auto& shown = _localShelfItems();
    // The selected books are collected before the copy below is replaced, while the index paths
    // still match the list. Paths outside the list are skipped.
    for (const NSIndexPath& path : grid.indexPathsForSelectedItems())
      if (path.item >= 0 && size_t(path.item) < shown.size()) kept.push_back(shown[size_t(path.item)]);
  }
  // This refreshes the full list only. An active search keeps its earlier results, so the grid may
  // go on showing those.
  _localShelfItemsCopy = localShelfManager_ ? localShelfManager_->items() : LXLocalShelfManager::Items{};
  // A selected index path names a place in the old list, not a book.
  for (const NSIndexPath& path : grid.indexPathsForSelectedItems()) grid.deselectItemAtIndexPath(path, false);
  grid.reloadData();
  // Layout is forced so that the grid has taken in the new data before items are selected again.
  grid.layoutIfNeeded();
  if (!kept.empty()) {
    const auto& shown = _localShelfItems();
    // The shelf hands out new rows after a change: the same entry is the same works.
    std::unordered_map<uint64_t, size_t> indexOfWorks;
    // Each ID is mapped to its new place: if works 7 was selected at index 2 and now stands at 0,
    // item 0 is selected. emplace() keeps the first index when an ID occurs twice, and books that
    // are gone simply lose their selection.
    for (size_t index = 0; index < shown.size(); ++index) indexOfWorks.emplace(shown[index]->publicationID(), index);
    for (const auto& item : kept) {
      auto found = indexOfWorks.find(item->publicationID());
      if (found != indexOfWorks.end()) grid.selectItemAtIndexPath({0, int64_t(found->second)}, false);
    }
  }
  // The counts are set after the selection is restored, or the bar would report zero selected
  // books.
  _bottomToolbar->setNumberOfSelectedItems(grid.indexPathsForSelectedItems().size());
  _bottomToolbar->setNumberOfItems(_localShelfItems().size());
  // The hint needs a finished search with no matches. While no result is there yet it stays
  // hidden.
  _emptySearchingResultsHintLabel->setHidden(!(flags_.searching && _searchingResults && _searchingResults->empty()));
  updateEmptyHint();
}

void LXShelfViewController::updateEmptyHint() {
  if (!_shelfEmptyHintView) return;
  // An empty list during a search is left to the search label, so the two hints do not appear
  // together.
  _shelfEmptyHintView->setHidden(flags_.editing || flags_.searching || !_localShelfItems().empty());
}

void LXShelfViewController::updateSelectionCount() {
  // UIKit does not call the delegate for selections made in code, so methods that select or
  // deselect that way call this themselves.
  _bottomToolbar->setNumberOfSelectedItems(collectionView_->indexPathsForSelectedItems().size());
}

// --- Cells and taps -------------------------------------------------------------------------

int64_t LXShelfViewController::numberOfItemsInSection(UICollectionView&, int64_t) {
  return int64_t(_localShelfItems().size());
}

Ref<UICollectionViewCell> LXShelfViewController::cellForItemAtIndexPath(UICollectionView& collectionView,
                                                                        NSIndexPath indexPath) {
  Ref<UICollectionViewCell> reused = collectionView.dequeueReusableCellWithReuseIdentifier(kShelfItemCellIdentifier, indexPath);
  if (auto cell = std::dynamic_pointer_cast<LXShelfItemCell>(reused)) {
    const auto& shown = _localShelfItems();
    // The range is checked again in case the grid asks for a path that the current list no longer
    // has.
    if (indexPath.item >= 0 && size_t(indexPath.item) < shown.size()) cell->setItem(shown[size_t(indexPath.item)]);
    // A reused cell may still have the look of the other mode, so the mode is set every time and
    // without animation.
    cell->setEditing(flags_.editing, false);
  }
  return reused;
}

void LXShelfViewController::didSelectItemAtIndexPath(UICollectionView& collectionView, NSIndexPath indexPath) {
  // While editing, a tap only marks the book, and the grid keeps the selection.
  if (flags_.editing) {
    updateSelectionCount();
    return;
  }
  // Outside editing a tap is a command, so the highlight is dropped at once and does not later
  // count as a chosen book.
  collectionView.deselectItemAtIndexPath(indexPath, false);
  const auto& shown = _localShelfItems();
  if (indexPath.item < 0 || size_t(indexPath.item) >= shown.size()) return;
  // The reference is copied because a state change can lead to a reload, which replaces the list
  // that `shown` refers to.
  const Ref<LXLocalShelfItem> item = shown[size_t(indexPath.item)];
  switch (item->state()) {
    case LXLocalShelfItemStateDownloaded:
      openItem(item);
      break;
    case LXLocalShelfItemStatePending:
    case LXLocalShelfItemStateDownloading:
      changeItemState(item, LXLocalShelfItemStatePaused, "the download cannot be paused");
      break;
    case LXLocalShelfItemStatePaused:
      resumeItem(item);
      break;
    case LXLocalShelfItemStateError:
      offerFailedItemChoices(item, collectionView.cellForItemAtIndexPath(indexPath));
      break;
    default:
      break;  // a state with no meaning here
  }
}

void LXShelfViewController::resumeItem(const Ref<LXLocalShelfItem>& item) {
  // The message is chosen from the state before the change, as the argument is evaluated before
  // changeItemState() stores Pending.
  changeItemState(item, LXLocalShelfItemStatePending,
                  item->state() == LXLocalShelfItemStateError ? "the download cannot be tried again"
                                                               : "the download cannot be resumed");
}

// Downloads start and stop from the stored state: a state the storage refuses
// would show on the cover while nothing happens, so it goes back and the bar
// says why.
void LXShelfViewController::changeItemState(const Ref<LXLocalShelfItem>& item, uint64_t state, const char* refusal) {
  if (!localShelfManager_) return;
  const uint64_t was = item->state();
  item->setState(state);
  if (localShelfManager_->updateItem(item)) return;
  // The fault is that of the last write, so it is read right after the refused update, before
  // another write can replace it.
  const StorageFault fault = DBDatabase::lastWriteFault();
  item->setState(was);
  LXStorageFaultBar::tellUnsaved(fault, refusal);
}

// A failed download may never succeed (the works is gone from the server), so a
// tap asks rather than retrying blindly, and removal is one tap away.
void LXShelfViewController::offerFailedItemChoices(const Ref<LXLocalShelfItem>& item, UIView* cell) {
  // A run the storage failed says so: trying again helps only once space is freed.
  const Ref<LXDownloadManager>& downloads = LXAppContext::sharedContext()->downloadManager();
  // Without a download manager the fault is none, and the title is built from that and the general
  // title key.
  const StorageFault fault = downloads ? downloads->storageFaultOfLastFailure(item->publicationID()) : StorageFault::none;
  Ref<UIAlertController> sheet = UIAlertController::alertControllerWithTitle(
      LXStorageFaultBar::unsavedText(fault, kFailedItemSheetTitleKey), LXShelfItemCell::nameOfItem(*item),
      UIAlertControllerStyleActionSheet);
  Weak<LXShelfViewController> weak = selfAs<LXShelfViewController>();
  // The actions keep the ID instead of the item, since the shelf may hand out new items while the
  // sheet is open. The retry looks the book up again and does nothing if it has gone.
  const uint64_t id = item->publicationID();
  sheet->addAction(UIAlertAction::actionWithTitle(lx_localizedString(kFailedItemRetryKey), UIAlertActionStyleDefault,
                                                  [weak, id](UIAlertAction&) {
                                                    Ref<LXShelfViewController> self = weak.lock();
                                                    if (!self || !self->localShelfManager_) return;
                                                    if (auto found = self->localShelfManager_->itemWithPublicationID(id))
                                                      self->resumeItem(found);
                                                  }));
  sheet->addAction(UIAlertAction::actionWithTitle(lx_localizedString(kFailedItemRemovalKey),
                                                  UIAlertActionStyleDestructive, [weak, id](UIAlertAction&) {
                                                    if (Ref<LXShelfViewController> self = weak.lock())
                                                      self->removeItemsWithPublicationIDs({id});
                                                  }));
  sheet->addAction(UIAlertAction::actionWithTitle(lx_localizedString("Cancel"), UIAlertActionStyleCancel, nullptr));
  if (Ref<UIPopoverPresentationController> popover = sheet->popoverPresentationController()) {
    // A popover needs an anchor to point at. The tapped cell can be null when the grid has no cell
    // for that path, and then the whole view serves.
    UIView* source = cell ? cell : view().get();
    popover->setSourceView(source->selfAs<UIView>());
    popover->setSourceRect(source->bounds());
    popover->setPermittedArrowDirections(UIPopoverArrowDirectionAny);
  }
  if (auto root = lx_rootViewController(*this)) root->presentViewController(sheet, true);
}

void LXShelfViewController::didDeselectItemAtIndexPath(UICollectionView&, NSIndexPath) {
  // Outside editing, the bottom bar is hidden and its count does not matter.
  if (flags_.editing) updateSelectionCount();
}

void LXShelfViewController::openItem(const Ref<LXLocalShelfItem>& item) {
  // The reader is found by route and receives only the publication ID, so the shelf does not
  // depend on the reader's class.
  Ref<UIViewController> reader = matchRoute(kReaderRoute, Value::dictionary({{"worksID", item->publicationID()}}));
  if (!reader) {
    HVKLogger::sharedLogger()->logWithLevel(4, "shelf: no reader screen for works %llu",
                                            static_cast<unsigned long long>(item->publicationID()));
    return;
  }
  if (auto root = lx_rootViewController(*this)) root->lx_presentViewController(reader);
}

// --- Modes -------------------------------------------------------------------------------------

Ref<ZKTabBar> LXShelfViewController::kitTabBar() {
  // The controller's own tab bar is preferred and the root's is the fallback. The result may be
  // null, which the callers check.
  if (Ref<ZKTabBar> bar = zk_tabBar(*this)) return bar;
  if (auto root = lx_rootViewController(*this)) return root->zk_tabBar();
  return nullptr;
}

void LXShelfViewController::_setEditing(bool editing, bool animated) {
  if (editing == flags_.editing) return;
  // Search is left before the flag is set, so the full shelf is back before editing starts. Only
  // entering a mode calls the other method, and always to leave, so the two cannot call each other
  // endlessly.
  if (editing) _setSearching(false, animated);
  flags_.editing = editing;
  // Before the view loads only the flag changes, as there are no views to bring in line.
  if (!isViewLoaded()) return;
  UICollectionView& grid = *collectionView_;
  // Both directions start with nothing selected, so a selection from one mode does not carry over
  // into the other.
  for (const NSIndexPath& path : grid.indexPathsForSelectedItems()) grid.deselectItemAtIndexPath(path, animated);
  grid.setAllowsMultipleSelection(editing);
  // Cells off screen need no change here: cellForItemAtIndexPath() reads the flag when they are
  // next shown.
  for (const auto& cell : grid.visibleCells())
    if (auto shelfCell = std::dynamic_pointer_cast<LXShelfItemCell>(cell)) shelfCell->setEditing(editing, animated);
  updateSelectionCount();
  updateEmptyHint();
  Ref<ZKTabBar> tabBar = kitTabBar();
  // The block captures locals by reference, so it relies on being run before the call returns, as
  // UIKit does.
  UIView::animateWithDuration(animated ? kModeFadeDuration : 0, [&] {
    if (tabBar) tabBar->setAlpha(editing ? 0 : 1);
    _bottomToolbar->setAlpha(editing ? 1 : 0);
    _toolbar->setStatus(editing ? LXShelfToolbarStatusEditing : LXShelfToolbarStatusNormal, animated);
  });
}

void LXShelfViewController::_setSearching(bool searching, bool animated) {
  if (searching == flags_.searching) return;
  if (searching) _setEditing(false, animated);
  flags_.searching = searching;
  if (!isViewLoaded()) return;
  if (!searching) {
    // Raising the generation makes a lookup that is still running out of date, so its late result
    // is dropped even if a new search has begun by then.
    ++searchGeneration_;
    _toolbar->searchBar()->setText("");
    _toolbar->searchBar()->resignFirstResponder();
    _searchingResults.reset();
    // The grid may still show matches from the search, so the whole shelf is loaded again.
    _reloadData();
  }
  updateEmptyHint();
  // When editing is what ended the search, this Normal status is brief: _setEditing() sets Editing
  // afterwards.
  _toolbar->setStatus(searching ? LXShelfToolbarStatusSearching : LXShelfToolbarStatusNormal, animated);
  Ref<ZKTabBar> tabBar = kitTabBar();
  UIView::animateWithDuration(animated ? kModeFadeDuration : 0, [&] {
    // Searching keeps the tab bar visible; only editing replaces it with the bottom toolbar.
    if (tabBar) tabBar->setAlpha(flags_.editing ? 0 : 1);
  });
}

void LXShelfViewController::didClickToolbarModificationButton() { _setEditing(true, true); }

void LXShelfViewController::didClickToolbarCancellationButton() {
  // The cancel button serves both modes. At most one of them is active, and the call for the other
  // returns at once.
  _setEditing(false, true);
  _setSearching(false, true);
}

void LXShelfViewController::handleLongPress(UIGestureRecognizer& recognizer) {
  // A long press reports several times during one gesture. The first report turns editing on, and
  // this check ignores the rest.
  if (flags_.editing || flags_.searching) return;
  UICollectionView& grid = *collectionView_;
  std::optional<NSIndexPath> path = grid.indexPathForItemAtPoint(recognizer.locationInView(&grid));
  // A press in a gap between books, or where no shelf cell is shown, does not start editing.
  if (!path || !dynamic_cast<LXShelfItemCell*>(grid.cellForItemAtIndexPath(*path))) return;
  _setEditing(true, true);
  // The book is selected after the mode switch, because _setEditing() clears the selection and
  // first allows multiple selection.
  grid.selectItemAtIndexPath(*path, false);
  updateSelectionCount();
}

void LXShelfViewController::shelfBottomToolbarDidToggleSelection(LXShelfBottomToolbar& toolbar) {
  UICollectionView& grid = *collectionView_;
  // A partial selection is completed before it can be cleared: with 2 of 5 selected all 5 become
  // selected, and with 5 of 5 none. On an empty shelf 0 < 0 is false, so the other branch runs and
  // finds nothing.
  if (toolbar.numberOfSelectedItems() < toolbar.numberOfItems()) {
    for (int64_t section = 0; section < grid.numberOfSections(); ++section)
      for (int64_t item = 0; item < grid.numberOfItemsInSection(section); ++item)
        grid.selectItemAtIndexPath({section, item}, false);
  } else {
    // The paths are copied first, so the loop does not walk a list that shrinks as items are
    // deselected.
    const auto selected = grid.indexPathsForSelectedItems();
    for (auto it = selected.rbegin(); it != selected.rend(); ++it) grid.deselectItemAtIndexPath(*it, false);
  }
  updateSelectionCount();
}

void LXShelfViewController::shelfBottomToolbarDidClickDeletionButton(LXShelfBottomToolbar&, UIButton&) {
  if (!flags_.editing) return;
  // Removal comes first because leaving editing clears the selection it reads.
  removeSelectedItems();
  _setEditing(false, true);
}

void LXShelfViewController::removeSelectedItems() {
  const auto& shown = _localShelfItems();
  // The paths are turned into IDs before anything is removed, since each removal can shift the
  // books behind it. The set also drops duplicates.
  std::set<uint64_t> ids;
  for (const NSIndexPath& path : collectionView_->indexPathsForSelectedItems())
    if (path.item >= 0 && size_t(path.item) < shown.size()) ids.insert(shown[size_t(path.item)]->publicationID());
  removeItemsWithPublicationIDs(ids);
}

void LXShelfViewController::removeItemsWithPublicationIDs(const std::set<uint64_t>& ids) {
  if (ids.empty()) return;
  // Works already held in the cache are marked before their data goes; uncached ones are not
  // loaded for this.
  for (uint64_t id : ids)
    if (Ref<LXWorks> works = LXWorks::worksIfCachedWithID(id)) works->setNeedsBootstrap();
  if (localShelfManager_) localShelfManager_->removeItemsWithPublicationIDs({ids.begin(), ids.end()});

  const Ref<LXFileManager>& fileManager = LXAppContext::sharedContext()->fileManager();
  if (!fileManager) return;
  Ref<LXFileRouter> router = fileManager->router();
  const std::optional<std::string> home = router->homePath();
  if (!home) return;
  std::vector<std::string> paths;
  // The router is used here on the calling thread, and the background task receives plain strings,
  // so it shares no objects with the screen. IDs without a path are skipped.
  for (uint64_t id : ids)
    if (auto path = router->pathForWorksID(id)) paths.push_back(*path);
  DispatchQueue::global(DispatchQueuePriority::Background)->async([home = *home, paths = std::move(paths)] {
    for (const std::string& path : paths) removeWorksDirectory(home, path);
  });
}

// --- Search -------------------------------------------------------------------------------------

void LXShelfViewController::searchBarTextDidBeginEditing(UISearchBar&) { _setSearching(true, true); }

void LXShelfViewController::textDidChange(UISearchBar&, const std::string& searchText) {
  if (!flags_.searching) return;
  // Each edit gets its own number: if "a" starts lookup 1 and "ab" lookup 2, a late answer to 1 no
  // longer matches and is discarded.
  const uint64_t generation = ++searchGeneration_;
  if (searchText.empty()) {
    // Clearing the text shows the whole shelf but stays in search mode. The number was raised
    // above, so a pending answer cannot bring old matches back.
    _searchingResults.reset();
    _reloadData();
    return;
  }
  // The strong reference keeps the controller alive until the lookup answers or its callback is
  // released.
  Ref<LXShelfViewController> self = selfAs<LXShelfViewController>();
  findItemsWithPattern(searchText, [self, generation](std::optional<LXLocalShelfManager::Items> results) {
    // The mode is checked as well as the number, because the user may have left the search while
    // the lookup ran.
    if (!self->flags_.searching || generation != self->searchGeneration_) return;
    self->_searchingResults = std::move(results);
    self->_reloadData();
  });
}

void LXShelfViewController::findItemsWithPattern(
    const std::string& pattern, std::function<void(std::optional<LXLocalShelfManager::Items>)> completion) {
  // Without a manager the completion is not called, and the grid keeps what it shows.
  if (localShelfManager_) localShelfManager_->findItemsWithPattern(pattern, std::move(completion));
}
