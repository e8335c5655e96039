/*
 * Shows the category tree in two side-by-side collection views: the row selected on the left
 * decides which subcategories the right one lists. The manager supplies the tree, and its
 * notifications drive the reloads and the change between lists, spinner and error view. A tap on
 * the left changes selectedCategoryID for observers, while a tap on the right reports a category
 * to the delegate. What the right side shows is read from the left view's selection, so that
 * selection has to be set before the right side is reloaded. Whether the spinner or the error view
 * is showing is read from its alpha and hidden flag, with no separate state kept.
 */
#include "store/categories/LXStoreCategoryListView.h"

#include <cmath>

#include "platform/foundation/NSNotificationCenter.h"
#include "platform/uikit/NSLayoutAnchor.h"
#include "platform/uikit/UIScreen.h"
#include "store/categories/LXStoreCategoryListCells.h"
#include "ui/LXLocalizedString.h"
#include "ui/controls/LXReaderActivityIndicatorView.h"
#include "ui/controls/LXScreenErrorView.h"
#include "ui/controls/ZKSeparatorView.h"
#include "ui/look/ZKUIInterface.h"

namespace {

// Share of the width given to the first level. A view 320 points wide splits into 96 and 224 in
// style 0, and into 128 and 192 in the other styles.
constexpr double kCategoryListScreenColumnFraction = 0.3;
constexpr double kCategoryListCompactColumnFraction = 0.4;
// Small enough that, in practice, just an alpha of zero counts as not shown; a view that is barely
// faded in already counts as shown.
constexpr double kCategoryListShownAlpha = 2.220446049250313e-16;
constexpr const char* kCategoryListAggregateTitleKey =
    "LXStoreCategoryListView.secondLevelCollectionViewAggregateCell.titleLabel.text[categoryName=%@]";

Ref<UIColor> categoryListRGB(double red, double green, double blue) {
  return UIColor::colorWithRed(red / 255, green / 255, blue / 255, 1);
}

// The table's format with the name in place of its one placeholder; the name
// is data, never read as a format.
std::string categoryListAggregateTitle(const std::string& name) {
  std::string format = lx_localizedString(kCategoryListAggregateTitleKey);
  // A format without the placeholder is returned as it is, since replace() would throw on npos.
  // The search runs once, before the name goes in, so a name that itself contains "%@" is left
  // intact.
  size_t at = format.find("%@");
  if (at == std::string::npos) return format;
  return format.replace(at, 2, name);
}

bool categoryListViewShown(const UIView& view) { return !view.isHidden() && view.alpha() >= kCategoryListShownAlpha; }

}  // namespace

Ref<LXStoreCategoryListView> LXStoreCategoryListView::create(CGRect frame, Ref<LXStoreCategoryListManager> manager) {
  // Construction takes two steps because build() hands out owning references to the view, and
  // those need a shared_ptr that already holds it. A view made through the constructor alone has
  // no subviews and no manager.
  auto view = std::make_shared<LXStoreCategoryListView>(frame);
  view->build(manager ? std::move(manager) : LXStoreCategoryListManager::sharedManager());
  return view;
}

LXStoreCategoryListView::LXStoreCategoryListView(CGRect frame) : UIView(frame) {}

// The observers were registered under this pointer in build(), so the same pointer removes them.
LXStoreCategoryListView::~LXStoreCategoryListView() { NSNotificationCenter::defaultCenter()->removeObserver(this); }

void LXStoreCategoryListView::build(Ref<LXStoreCategoryListManager> manager) {
  manager_ = std::move(manager);
  auto self = selfAs<LXStoreCategoryListView>();
  // Blocks kept by the subviews and the notification center capture this weak reference. A strong
  // one would keep the view alive through objects it owns itself, and the destructor would not
  // run.
  Weak<LXStoreCategoryListView> weak = self;

  // Each layout is created before the collection view that takes it, and both are kept in members
  // because later style changes and the centring of the selected row talk to them directly.
  collectionViewLayout_ = _LXStoreCategoryListView_CollectionViewLayout::init();
  secondLevelCollectionViewLayout_ = _LXStoreCategoryListView_SecondLevelCollectionViewLayout::init();
  collectionView_ = UICollectionView::create(CGRectZero, collectionViewLayout_);
  collectionView_->setAlwaysBounceVertical(true);
  collectionView_->setShowsVerticalScrollIndicator(false);
  // UIKit honours a tap on the status bar when a single scroll view on screen accepts it, so the
  // first level gives way to the second.
  collectionView_->setScrollsToTop(false);
  collectionView_->setDataSource(self);
  collectionView_->setDelegate(self);
  addSubview(collectionView_);
  secondLevelCollectionView_ = UICollectionView::create(CGRectZero, secondLevelCollectionViewLayout_);
  secondLevelCollectionView_->setAlwaysBounceVertical(true);
  secondLevelCollectionView_->setDataSource(self);
  secondLevelCollectionView_->setDelegate(self);
  addSubview(secondLevelCollectionView_);

  // The factories must be registered before anything asks for a cell. The reuse identifiers also
  // justify the static casts in cellForItemAtIndexPath, so an identifier and its class have to
  // change together.
  collectionView_->registerClass([] { return _LXStoreCategoryListView_CollectionViewCell::create(); },
                                 _LXStoreCategoryListView_CollectionViewCell::kReuseIdentifier);
  secondLevelCollectionView_->registerClass(
      [] { return _LXStoreCategoryListView_SecondLevelCollectionViewAggregateCell::create(); },
      _LXStoreCategoryListView_SecondLevelCollectionViewAggregateCell::kReuseIdentifier);
  secondLevelCollectionView_->registerClass([] { return _LXStoreCategoryListView_SecondLevelCollectionViewCell::create(); },
                                            _LXStoreCategoryListView_SecondLevelCollectionViewCell::kReuseIdentifier);

  collectionViewRightSeparatorView_ = ZKSeparatorView::create();
  collectionViewRightSeparatorView_->setSeparatorAxis(1);
  collectionViewRightSeparatorView_->setSeparatorSizeClass(1);
  collectionViewRightSeparatorView_->setSeparatorColors({categoryListRGB(209, 223, 228)});
  addSubview(collectionViewRightSeparatorView_);

  errorView_ = LXScreenErrorView::create("LXStoreCategoryListView.refreshButton.title");
  // Zero alpha is the "not shown" state that _showsErrorView reads, so the view starts without an
  // error.
  errorView_->setAlpha(0);
  // The error view is placed by the constraints below; constraints derived from its autoresizing
  // mask would conflict with them.
  errorView_->setTranslatesAutoresizingMaskIntoConstraints(false);
  errorView_->refreshButton()->addTarget(self, "_didClickRefreshButton:withEvent:", UIControlEventTouchUpInside,
                                         [weak](UIResponder&, NSObject*, UIEvent*) {
                                           if (auto view = weak.lock()) view->_startLoadingAnimated(true);
                                         });
  addSubview(errorView_);
  // The first level spans the view's height, so its middle is the view's.
  NSLayoutConstraint::activateConstraints({
      errorView_->centerXAnchor()->constraintEqualToAnchor(centerXAnchor()),
      errorView_->centerYAnchor()->constraintEqualToAnchor(centerYAnchor()),
  });
  activityIndicatorView_ = LXReaderActivityIndicatorView::create();
  activityIndicatorView_->setAlpha(0);
  activityIndicatorView_->sizeToFit();
  addSubview(activityIndicatorView_);

  auto center = NSNotificationCenter::defaultCenter();
  // Both observers name this view's manager as the sender, so posts from another manager do not
  // reach it.
  center->addObserver(
      this, [weak](const Ref<NSNotification>&) {
        if (auto view = weak.lock()) view->_storeCategoryListManagerDidUpdateCategoriesNotification();
      },
      LXStoreCategoryListManagerDidUpdateCategoriesNotification, manager_.get());
  center->addObserver(
      this, [weak](const Ref<NSNotification>&) {
        if (auto view = weak.lock()) view->_storeCategoryListManagerDidFailToUpdateCategoriesNotification();
      },
      LXStoreCategoryListManagerDidFailToUpdateCategoriesNotification, manager_.get());
  // Loading begins after the observers are in place, so its outcome cannot be missed. If the
  // manager already has a tree nothing is fetched, and the first layout with a size shows the
  // selection.
  if (!manager_->categories()) _startLoadingAnimated(false);
  _styleDidChange();
}

// --- Style and colours -----------------------------------------------------------------

void LXStoreCategoryListView::setStyle(uint64_t style) {
  // Setting the same style again returns early, which keeps the second level's scroll position.
  if (style == style_) return;
  style_ = style;
  _styleDidChange();
}

void LXStoreCategoryListView::_styleDidChange() {
  // The layouts learn the style before the reload, so the new item count is arranged by the
  // matching rules. The steps after it follow from the style as well: the column split changes
  // with the next layout pass, and the colours depend on style and theme together.
  collectionViewLayout_->setStyle(style_);
  secondLevelCollectionViewLayout_->setStyle(style_);
  // The second level's item count depends on the style.
  reloadDataAndScrollToTop(*secondLevelCollectionView_);
  collectionViewRightSeparatorView_->setHidden(style_ != 0);
  setNeedsLayout();
  zk_themeStyleDidChange();
}

void LXStoreCategoryListView::zk_themeStyleDidChange() {
  // Theme and style together choose the backgrounds. On dark, the two styles use the same pair of
  // colours with the levels swapped; on light, each style has its own pair except for the light
  // background they share.
  bool dark = zk_themeStyle(*this) == ZKThemeStyleDark;
  bool screenStyle = style_ == 0;
  Ref<UIColor> firstLevel, secondLevel;
  if (dark) {
    firstLevel = screenStyle ? categoryListRGB(34, 34, 34) : zk_darkBackgroundColor();
    // The grid sits a shade above the first level's (34, 34, 34), as the light look does.
    secondLevel = screenStyle ? zk_darkBackgroundColor() : categoryListRGB(34, 34, 34);
  } else {
    firstLevel = screenStyle ? categoryListRGB(228, 236, 238) : zk_lightBackgroundColor();
    secondLevel = screenStyle ? zk_lightBackgroundColor() : zk_whiteColor();
  }
  collectionView_->setBackgroundColor(firstLevel);
  secondLevelCollectionView_->setBackgroundColor(secondLevel);
  UIScrollViewIndicatorStyle indicators = dark ? UIScrollViewIndicatorStyleWhite : UIScrollViewIndicatorStyleDefault;
  collectionView_->setIndicatorStyle(indicators);
  secondLevelCollectionView_->setIndicatorStyle(indicators);
  activityIndicatorView_->setStyle(dark ? 1 : 0);
}

// --- Layout and selection --------------------------------------------------------------

void LXStoreCategoryListView::layoutSubviews() {
  UIView::layoutSubviews();
  CGRect bounds = this->bounds();
  double fraction = style_ == 0 ? kCategoryListScreenColumnFraction : kCategoryListCompactColumnFraction;
  double leftWidth = bounds.size.width * fraction;
  collectionView_->setFrame(CGRectMake(0, 0, leftWidth, bounds.size.height));
  secondLevelCollectionView_->setFrame(CGRectMake(leftWidth, 0, bounds.size.width - leftWidth, bounds.size.height));
  // One device pixel in points: 0.5 at scale 2. With a first level 96 points wide the line then
  // starts at 95.5 and covers that column's last pixel, taking no width from the second level.
  double pixel = 1 / UIScreen::mainScreen()->scale();
  collectionViewRightSeparatorView_->setFrame(CGRectMake(leftWidth - pixel, 0, pixel, bounds.size.height));
  activityIndicatorView_->setCenter({CGRectGetMidX(bounds), CGRectGetMidY(collectionView_->frame())});
  // The selection is first shown once the view has a size.
  if (!CGRectEqualToRect(frame(), CGRectZero) && manager_->categories() &&
      collectionView_->indexPathsForSelectedItems().empty())
    _selectedCategoryIDDidChange();
}

void LXStoreCategoryListView::setSelectedCategoryID(uint64_t categoryID) {
  // An unchanged id neither notifies observers nor moves the lists. A new id is stored even if the
  // tree does not contain it.
  if (categoryID == selectedCategoryID_) return;
  changeValueForKey("selectedCategoryID", [&] { selectedCategoryID_ = categoryID; });
  _selectedCategoryIDDidChange();
}

Value LXStoreCategoryListView::valueForKey(const std::string& key) const {
  // Lets key-value observers read the id under the key that the change calls announce; other keys
  // go to UIView.
  if (key == "selectedCategoryID") return Value(static_cast<unsigned long long>(selectedCategoryID_));
  return UIView::valueForKey(key);
}

void LXStoreCategoryListView::_selectedCategoryIDDidChange() {
  const auto& categories = manager_->categories();
  // Before the view has a size or the manager a tree there is nothing to select. The stored id is
  // kept, and layoutSubviews or the update notification calls this again later.
  if (CGRectEqualToRect(frame(), CGRectZero) || !categories || categories->empty()) return;
  // Row 0 is the fallback for an id found nowhere. With roots 1 (children 11, 12) and 2 (child
  // 21), id 21 selects row 1 and id 99 selects row 0, while selectedCategoryID_ itself stays 99.
  // If an id occurs under two roots, the earlier one wins.
  int64_t row = 0;
  for (size_t i = 0; i < categories->size(); ++i) {
    const auto& root = (*categories)[i];
    bool found = root->categoryID() == selectedCategoryID_;
    for (const auto& subcategory : root->subcategories()) found = found || subcategory->categoryID() == selectedCategoryID_;
    if (found) {
      row = static_cast<int64_t>(i);
      break;
    }
  }
  // The row's layout must exist before it can be selected and centred.
  collectionView_->layoutIfNeeded();
  NSIndexPath indexPath = NSIndexPath::indexPathForItem(row, 0);
  // In UIKit, selecting from code does not call didSelectItemAtIndexPath, so a stored subcategory
  // id is not overwritten with the id of its first-level row.
  collectionView_->selectItemAtIndexPath(indexPath, false);
  if (auto attributes = collectionViewLayout_->layoutAttributesForItemAtIndexPath(indexPath)) {
    // Centred vertically, within the content's reach.
    double height = collectionView_->bounds().size.height;
    // The largest offset that still fills the view. The outer max covers content shorter than the
    // view, where the plain difference would fall below the top offset and turn the clamp's range
    // around.
    double maximum = std::max(-collectionView_->contentInset().top,
                              collectionView_->contentSize().height + collectionView_->contentInset().bottom - height);
    // With a height of 400, content of 1100 and no insets, the range is 0 to 700. A row centred at
    // 577.5 gives 377.5; one at 27.5 gives -172.5, raised to 0; one at 1072.5 gives 872.5, cut to
    // 700.
    double y = CGRectGetMidY(attributes->frame()) - height / 2;
    y = std::min(std::max(y, -collectionView_->contentInset().top), maximum);
    collectionView_->setContentOffset({collectionView_->contentOffset().x, y});
  }
  // This has to follow the selection above, because the second level's data comes from
  // openCategory(), which reads the selected row.
  reloadDataAndScrollToTop(*secondLevelCollectionView_);
}

void LXStoreCategoryListView::reloadDataAndScrollToTop(UICollectionView& collectionView) {
  collectionView.reloadData();
  // The resting position at the top is the negative inset: with a top inset of 64 the offset is
  // -64. An offset of 0 would leave the first row scrolled up under the inset.
  collectionView.setContentOffset({-collectionView.contentInset().left, -collectionView.contentInset().top});
}

Ref<LXStoreRootCategory> LXStoreCategoryListView::openCategory() const {
  const auto& categories = manager_->categories();
  // The open category follows the first level's selected row and not selectedCategoryID_, which
  // may name a subcategory or an id the tree lacks. The range check below covers a selection that
  // no longer fits a replaced tree.
  auto selected = collectionView_->indexPathsForSelectedItems();
  if (!categories || selected.size() != 1) return nullptr;
  int64_t item = selected[0].item;
  if (item < 0 || static_cast<size_t>(item) >= categories->size()) return nullptr;
  return (*categories)[static_cast<size_t>(item)];
}

// --- Data source and taps --------------------------------------------------------------

int64_t LXStoreCategoryListView::numberOfItemsInSection(UICollectionView& collectionView, int64_t) {
  if (&collectionView == collectionView_.get()) {
    const auto& categories = manager_->categories();
    return categories ? static_cast<int64_t>(categories->size()) : 0;
  }
  auto open = openCategory();
  // Item 0 is the aggregate row, hence the extra one. Three subcategories make 5 items in style 0
  // (aggregate, three, filler) and 4 otherwise; four make 5 in both. With nothing open, n is 0 and
  // the aggregate row stands alone.
  int64_t n = open ? static_cast<int64_t>(open->subcategories().size()) : 0;
  // Style 0 fills its last grid row with a blank filler.
  if (style_ == 0) return n + n % 2 + 1;
  return n + 1;
}

Ref<UICollectionViewCell> LXStoreCategoryListView::cellForItemAtIndexPath(UICollectionView& collectionView,
                                                                         NSIndexPath indexPath) {
  if (&collectionView == collectionView_.get()) {
    auto cell = std::static_pointer_cast<_LXStoreCategoryListView_CollectionViewCell>(
        collectionView.dequeueReusableCellWithReuseIdentifier(_LXStoreCategoryListView_CollectionViewCell::kReuseIdentifier,
                                                              indexPath));
    const auto& categories = manager_->categories();
    if (categories && indexPath.item >= 0 && static_cast<size_t>(indexPath.item) < categories->size()) {
      const auto& category = (*categories)[static_cast<size_t>(indexPath.item)];
      // The badge is set on each pass, for true and false alike, because a reused cell may still
      // carry the state of another row.
      cell->setShowsExclusiveBadge(category->categoryID() == 0);
      cell->titleLabel()->setText(category->categoryName());
    }
    return cell;
  }
  auto open = openCategory();
  if (indexPath.item == 0) {
    auto cell = std::static_pointer_cast<_LXStoreCategoryListView_SecondLevelCollectionViewAggregateCell>(
        collectionView.dequeueReusableCellWithReuseIdentifier(
            _LXStoreCategoryListView_SecondLevelCollectionViewAggregateCell::kReuseIdentifier, indexPath));
    // With no open category the name is empty, and the title is the format with its placeholder
    // removed.
    cell->titleLabel()->setText(categoryListAggregateTitle(open ? open->categoryName() : ""));
    return cell;
  }
  auto cell = std::static_pointer_cast<_LXStoreCategoryListView_SecondLevelCollectionViewCell>(
      collectionView.dequeueReusableCellWithReuseIdentifier(
          _LXStoreCategoryListView_SecondLevelCollectionViewCell::kReuseIdentifier, indexPath));
  // Shifts past the aggregate row: item 1 is subcategory 0. Item 0 has already returned, so the
  // subtraction cannot go below zero.
  size_t index = static_cast<size_t>(indexPath.item - 1);
  if (open && index < open->subcategories().size()) {
    const auto& subcategory = open->subcategories()[index];
    cell->titleLabel()->setText(subcategory->categoryName());
    cell->amountLabel()->setText(std::to_string(subcategory->numberOfPublications()));
  } else {
    // This is the filler of style 0. The texts are cleared because a reused cell would otherwise
    // show its previous subcategory.
    cell->titleLabel()->setText("");
    cell->amountLabel()->setText("");
  }
  return cell;
}

void LXStoreCategoryListView::didSelectItemAtIndexPath(UICollectionView& collectionView, NSIndexPath indexPath) {
  if (&collectionView == collectionView_.get()) {
    // The tapped row is already selected when this is called, so the reload picks up its
    // subcategories.
    reloadDataAndScrollToTop(*secondLevelCollectionView_);
    const auto& categories = manager_->categories();
    if (!categories || indexPath.item < 0 || static_cast<size_t>(indexPath.item) >= categories->size()) return;
    // Opening a row only shows its subcategories: observers hear of it, the delegate does not.
    uint64_t categoryID = (*categories)[static_cast<size_t>(indexPath.item)]->categoryID();
    // The member is set directly: setSelectedCategoryID would select and centre the row again,
    // moving the list under the finger, and reload the second level twice. Tapping the open row
    // again still notifies observers.
    changeValueForKey("selectedCategoryID", [&] { selectedCategoryID_ = categoryID; });
    return;
  }
  // A pick is a momentary action, so no highlight stays behind. openCategory() is unaffected, as
  // it reads the first level's selection.
  collectionView.deselectItemAtIndexPath(indexPath, false);
  auto open = openCategory();
  if (!open) return;
  Ref<LXStoreCategory> picked;
  // The aggregate row stands for the open first-level category itself. With three subcategories,
  // item 3 picks index 2, while the filler at item 4 gives index 3, matches nothing and ends at
  // the check below without a call to the delegate.
  if (indexPath.item == 0) picked = open;
  else if (static_cast<size_t>(indexPath.item - 1) < open->subcategories().size())
    picked = open->subcategories()[static_cast<size_t>(indexPath.item - 1)];
  if (!picked) return;
  if (auto delegate = delegate_.lock()) delegate->storeCategoryListView_didSelectCategory(*this, picked);
}

// --- Loading states --------------------------------------------------------------------

bool LXStoreCategoryListView::_showsErrorView() const { return categoryListViewShown(*errorView_); }

bool LXStoreCategoryListView::_showsActivityIndicatorView() const {
  return categoryListViewShown(*activityIndicatorView_);
}

void LXStoreCategoryListView::_setShowsActivityIndicatorView(bool shows, bool animated) {
  // UIKit sets alpha to its final value as soon as an animation begins, so during a fade this
  // compares against the state being faded to, and a repeated request does nothing.
  if (shows == _showsActivityIndicatorView()) return;
  // The spinner starts before the fade-in, so it is already turning as it appears.
  if (shows) activityIndicatorView_->startAnimating();
  Weak<LXStoreCategoryListView> weak = selfAs<LXStoreCategoryListView>();
  UIView::animateWithDuration(
      animated ? kAnimationDuration : 0,
      [weak, shows] {
        auto view = weak.lock();
        if (!view) return;
        // Spinner and lists trade places in one animation. Showing the spinner also clears an
        // earlier error; hiding it leaves the error view as it is.
        view->activityIndicatorView_->setAlpha(shows ? 1 : 0);
        view->collectionView_->setAlpha(shows ? 0 : 1);
        view->secondLevelCollectionView_->setAlpha(shows ? 0 : 1);
        view->collectionViewRightSeparatorView_->setAlpha(shows ? 0 : 1);
        if (shows) view->errorView_->setAlpha(0);
      },
      [weak, shows](bool finished) {
        auto view = weak.lock();
        // Stopping waits for the end of the fade-out. If the fade was interrupted, finished is
        // false and the spinner keeps turning, since a newer request may have brought it back.
        if (view && finished && !shows) view->activityIndicatorView_->stopAnimating();
      });
}

void LXStoreCategoryListView::_setShowsErrorView(bool shows, bool animated) {
  if (shows == _showsErrorView()) return;
  Weak<LXStoreCategoryListView> weak = selfAs<LXStoreCategoryListView>();
  UIView::animateWithDuration(
      animated ? kAnimationDuration : 0,
      [weak, shows] {
        auto view = weak.lock();
        if (!view) return;
        view->errorView_->setAlpha(shows ? 1 : 0);
        // Hiding the error fades out the error view alone; it does not bring back the lists.
        if (!shows) return;
        view->collectionView_->setAlpha(0);
        view->secondLevelCollectionView_->setAlpha(0);
        view->collectionViewRightSeparatorView_->setAlpha(0);
        // Clearing the spinner's alpha here also resets what _showsActivityIndicatorView reports,
        // so a later tap on the refresh button can show it again.
        view->activityIndicatorView_->setAlpha(0);
      },
      [weak, shows](bool finished) {
        auto view = weak.lock();
        if (view && finished && shows) view->activityIndicatorView_->stopAnimating();
      });
}

void LXStoreCategoryListView::_startLoadingAnimated(bool animated) {
  // The spinner goes up before the request, because both notification handlers take a visible
  // spinner to mean that this view is waiting for the outcome.
  _setShowsActivityIndicatorView(true, animated);
  manager_->updateCategories();
}

void LXStoreCategoryListView::_storeCategoryListManagerDidUpdateCategoriesNotification() {
  // Reloading drops the first level's selection, so the next call restores it from the stored id
  // and refills the second level from the new tree. It runs for reloads started elsewhere too.
  collectionView_->reloadData();
  _selectedCategoryIDDidChange();
  if (_showsActivityIndicatorView()) _setShowsActivityIndicatorView(false, true);
}

// When this view is waiting, the spinner gives way to the error view, whose button starts the next
// attempt.
void LXStoreCategoryListView::_storeCategoryListManagerDidFailToUpdateCategoriesNotification() {
  // A failed reload started elsewhere leaves a view that shows categories alone.
  if (_showsActivityIndicatorView()) _setShowsErrorView(true, true);
}
