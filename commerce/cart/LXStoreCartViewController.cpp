/*
 * Shows the server cart as a list whose selected rows are what the purchase sheet will be given.
 * Loads come from the first display, the retry button, a pull or a notification, and meet in
 * loadDidFinish, which replaces cartItems_, restores or makes the selection and updates the
 * toolbar. The collection view holds the selection itself; the totals are recomputed from its
 * index paths and cartItems_, so the two must stay in step. A swipe uncovers a row's delete
 * button, with panningCell_ naming the one open row, and a confirmed removal takes the row out
 * locally.
 */
#include "commerce/cart/LXStoreCartViewController.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "app/LXAPISessionTeleport.h"
#include "app/LXAppContext.h"
#include "app/LXNeighbours.h"
#include "app/LXUser.h"
#include "commerce/purchase/LXPurchasablePlaceholders.h"
#include "commerce/purchase/LXPurchaseViewController.h"
#include "foundation/ZKStringUtilities.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UINavigationController.h"
#include "shell/root/LXRefreshControl.h"
#include "shell/root/LXRootViewController.h"
#include "shell/url/LXOpenURL.h"
#include "ui/LXLocalizedString.h"
#include "ui/alerts/LXSimpleProgressHUD.h"
#include "ui/controllers/LXStatusBar.h"
#include "ui/look/ZKUIInterface.h"
#include "ui/widgets/ZKDeviceClassValue.h"

namespace {

// While this is set, loads and removals of all cart screens go to the testing service; nullopt
// brings the real manager back.
std::optional<LXStoreCartViewController::CartService>& cartTestingService() {
  static std::optional<LXStoreCartViewController::CartService> service;
  return service;
}

void loadCart(LXCommerceCartManager::LoadCompletion completion) {
  if (cartTestingService()) return cartTestingService()->load(std::move(completion));
  LXCommerceCartManager::loadCartItemsWithCompletionHandler(std::move(completion));
}

void removeFromCart(uint64_t publicationID, std::function<void(const std::optional<std::string>&)> completion) {
  if (cartTestingService()) return cartTestingService()->remove(publicationID, std::move(completion));
  // A temporary manager is enough: it has no state, and the request's callbacks capture the id and
  // the completion, not the manager.
  LXCommerceCartManager().removeCartItemWithPublicationID(publicationID, std::move(completion));
}

}  // namespace

void LXStoreCartViewController::setCartServiceForTesting(std::optional<CartService> service) {
  cartTestingService() = std::move(service);
}

// The observers need a weak reference to the finished object, which the constructor cannot supply
// yet, so screens are made here. One built by make_shared alone would not reload on a flush or a
// purchase.
Ref<LXStoreCartViewController> LXStoreCartViewController::create() {
  auto screen = std::make_shared<LXStoreCartViewController>();
  Weak<LXStoreCartViewController> weak = screen;
  auto reload = [weak](const Ref<NSNotification>&) {
    if (auto self = weak.lock()) self->reloadDataShouldPreserveSelectedItems(true);
  };
  NSNotificationCenter::defaultCenter()->addObserver(screen.get(), reload, LXTeleportDidFlushWorksProfile);
  NSNotificationCenter::defaultCenter()->addObserver(screen.get(), reload, LXTeleportDidPurchase);
  return screen;
}

LXStoreCartViewController::LXStoreCartViewController() = default;

// The observers were registered under this object's raw address, so they have to go before that
// address becomes invalid.
LXStoreCartViewController::~LXStoreCartViewController() { NSNotificationCenter::defaultCenter()->removeObserver(this); }

void LXStoreCartViewController::setThemeStyle(uint64_t style) {
  if (style == themeStyle_) return;
  // Before the view is loaded the style is just remembered; viewDidLoad applies it later.
  themeStyle_ = style;
  themeStyleDidChange();
}

UIStatusBarStyle LXStoreCartViewController::preferredStatusBarStyle() const {
  return themeStyle_ == ZKThemeStyleDark ? UIStatusBarStyleLightContent : UIStatusBarStyleDefault;
}

void LXStoreCartViewController::viewDidLoad() {
  UIViewController::viewDidLoad();
  // The closures below are kept by views and recognizers that this screen owns. They hold it
  // weakly, since a strong capture would form a cycle and the screen would never be freed.
  Weak<LXStoreCartViewController> weak = weakSelfAs<LXStoreCartViewController>();
  auto self = selfAs<LXStoreCartViewController>();
  UIView& root = *view();

  layout_ = _LXStoreCartViewController_CollectionViewLayout::create();
  collectionView_ = UICollectionView::create(root.bounds(), layout_);
  collectionView_->setAlwaysBounceVertical(true);
  collectionView_->setAllowsMultipleSelection(true);
  collectionView_->setDataSource(std::static_pointer_cast<UICollectionViewDataSource>(self));
  collectionView_->setDelegate(std::static_pointer_cast<UICollectionViewDelegate>(self));
  collectionView_->registerClass([] { return _LXStoreCartViewController_CollectionViewCell::create(); },
                                 _LXStoreCartViewController_CollectionViewCell::kReuseIdentifier);
  root.addSubview(collectionView_);

  tap_ = std::make_shared<UITapGestureRecognizer>();
  tap_->addTarget("_handleCollectionViewTapGestureRecognizer:", [weak](UIGestureRecognizer& recognizer) {
    auto self = weak.lock();
    if (self && recognizer.state() == UIGestureRecognizerStateEnded)
      self->openWorksAtPoint(recognizer.locationInView(self->collectionView_.get()));
  });
  pan_ = std::make_shared<UIPanGestureRecognizer>();
  pan_->addTarget("_handleCollectionViewPanGestureRecognizer:", [weak](UIGestureRecognizer& recognizer) {
    if (auto self = weak.lock()) self->handlePan(static_cast<UIPanGestureRecognizer&>(recognizer));
  });
  // Both recognizers sit on the list and ask this screen before acting: shouldReceiveTouch filters
  // the tap, gestureRecognizerShouldBegin the pan. Touches they turn down are left to selection
  // and scrolling.
  for (const Ref<UIGestureRecognizer>& recognizer : {Ref<UIGestureRecognizer>(tap_), Ref<UIGestureRecognizer>(pan_)}) {
    recognizer->setDelegate(std::static_pointer_cast<UIGestureRecognizerDelegate>(self));
    collectionView_->addGestureRecognizer(recognizer);
  }

  titleBar_ = LXScreenTitleBar::create();
  titleBar_->titleLabel()->setText(lx_localizedString("LXStoreCartViewController.titleLabel.text"));
  titleBar_->titleLabel()->setFont(zk_boldSystemFontOfSize(zk_deviceClassValue(16, 17)));
  titleBar_->titleLabel()->setTextAlignment(NSTextAlignmentCenter);
  titleBar_->titleLabel()->setLineBreakMode(NSLineBreakByTruncatingTail);
  popButton_ = LXScreenImageButton::create(LXScreenButtonRole::Pop);
  popButton_->addTarget(self, "_didClickPopButton:withEvent:", UIControlEventTouchUpInside,
                        [weak](UIResponder&, NSObject*, UIEvent*) {
                          auto self = weak.lock();
                          if (!self) return;
                          if (UINavigationController* navigation = self->navigationController())
                            navigation->popViewControllerAnimated(true);
                        });
  titleBar_->setLeftButton(popButton_);
  root.addSubview(titleBar_);

  emptyView_ = _LXStoreCartViewController_EmptyView::create();
  emptyView_->storeButton()->addTarget(self, "_didClickStoreButton:withEvent:", UIControlEventTouchUpInside,
                                       [weak](UIResponder&, NSObject*, UIEvent*) {
                                         auto self = weak.lock();
                                         if (!self) return;
                                         if (auto rootController = lx_rootViewController(*self)) rootController->openStore();
                                       });
  root.addSubview(emptyView_);
  errorView_ = LXScreenErrorView::create("LXStoreCartViewController.refreshButton.title");
  errorView_->refreshButton()->addTarget(self, "_didClickRefreshButton:withEvent:", UIControlEventTouchUpInside,
                                         [weak](UIResponder&, NSObject*, UIEvent*) {
                                           if (auto self = weak.lock()) self->startLoadingAnimated(true);
                                         });
  errorView_->setAlpha(0);
  root.addSubview(errorView_);
  activityIndicatorView_ = LXReaderActivityIndicatorView::create();
  activityIndicatorView_->setAlpha(0);
  root.addSubview(activityIndicatorView_);

  toolbar_ = _LXStoreCartViewController_Toolbar::create();
  toolbar_->confirmationButton()->addTarget(self, "_didClickToolbarConfirmationButton:withEvent:",
                                            UIControlEventTouchUpInside, [weak](UIResponder&, NSObject*, UIEvent*) {
                                              if (auto self = weak.lock()) self->didClickToolbarConfirmationButton();
                                            });
  toolbar_->setSelectionIndicatorAction([weak](ZKSelectionIndicatorView&) {
    if (auto self = weak.lock()) self->didClickToolbarSelectionIndicator();
  });
  root.addSubview(toolbar_);

  // Made after the views it controls and before the first load, because the setters for the
  // spinner and the error view do nothing while loadingStates_ is null.
  loadingStates_ = std::make_unique<LXScreenLoadingStates>(
      weak, std::vector<Weak<UIView>>{collectionView_, emptyView_, toolbar_}, errorView_, activityIndicatorView_);
  lx_addPullToRefreshWithActionHandler(*collectionView_, [weak] {
    if (auto self = weak.lock()) self->reloadDataShouldPreserveSelectedItems(true);
  });
  // Needs the title bar, the list and the spinner to exist, so it comes after they are built.
  themeStyleDidChange();
  startLoadingAnimated(false);
}

void LXStoreCartViewController::viewDidLayoutSubviews() {
  UIViewController::viewDidLayoutSubviews();
  const CGRect bounds = view()->bounds();
  titleBar_->placeInScreen(bounds.size.width, lx_statusBarHeight(*this));
  collectionView_->setFrame(bounds);
  const double toolbarHeight = toolbar_->intrinsicContentSize().height;
  toolbar_->setFrame(CGRectMake(0, CGRectGetMaxY(bounds) - toolbarHeight, bounds.size.width, toolbarHeight));
  // The list fills the whole screen and runs under both bars; the insets keep its first and last
  // rows clear of them. With a height of 667, a title bar ending at 64 and a toolbar of 50, the
  // top inset is 64 and the bottom one 667 - 617 = 50.
  const UIEdgeInsets insets = {CGRectGetMaxY(titleBar_->frame()) - CGRectGetMinY(bounds), 0,
                               CGRectGetMaxY(bounds) - CGRectGetMinY(toolbar_->frame()), 0};
  const UIEdgeInsets old = collectionView_->contentInset();
  // Only a real change of insets moves the list to its top. Doing so on each layout pass would
  // throw away the user's scroll position.
  if (old.top != insets.top || old.bottom != insets.bottom) {
    collectionView_->setContentInset(insets);
    collectionView_->setScrollIndicatorInsets(insets);
    collectionView_->setContentOffset({0, -insets.top});
    lx_fuckUIRefreshControl(*collectionView_);
  }
  // The three states centre on the list.
  const CGPoint centre = {CGRectGetMidX(bounds), CGRectGetMidY(bounds)};
  for (const Ref<UIView>& view : {Ref<UIView>(emptyView_), Ref<UIView>(errorView_), Ref<UIView>(activityIndicatorView_)}) {
    CGSize size = view->intrinsicContentSize();
    // A negative intrinsic size means the view has none of its own, so the size is taken from its
    // constraints instead.
    if (size.width < 0 || size.height < 0) size = view->systemLayoutSizeFittingSize(CGSizeZero);
    // Rounding the origin keeps it on whole points: a view 120 wide in a screen of 375 would start
    // at 127.5 and is placed at 128.
    view->setFrame(CGRectMake(std::round(centre.x - size.width / 2), std::round(centre.y - size.height / 2), size.width,
                              size.height));
  }
}

void LXStoreCartViewController::zk_willBePresentedAnimated(bool animated) {
  ZKPresentationHooks::zk_willBePresentedAnimated(animated);
  themeStyleDidChange();
}

void LXStoreCartViewController::zk_wasPresentedAnimated(bool animated) {
  ZKPresentationHooks::zk_wasPresentedAnimated(animated);
  // Once the cart has been on screen, its badge has done its work.
  if (const Ref<LXUser>& user = LXAppContext::sharedContext()->user()) user->setShowsBadgeForStoreCart(false);
}

void LXStoreCartViewController::themeStyleDidChange() {
  // The style can be set before the view is loaded, when the subviews used below are still null.
  if (!isViewLoaded()) return;
  const bool dark = themeStyle_ == ZKThemeStyleDark;
  zk_setThemeStyle(*view(), static_cast<ZKThemeStyle>(themeStyle_));
  setNeedsStatusBarAppearanceUpdate();
  view()->setBackgroundColor(dark ? zk_darkBackgroundColor() : zk_lightBackgroundColor());
  titleBar_->applyTheme(dark);
  collectionView_->setBackgroundColor(dark ? zk_darkBackgroundColor() : zk_lightBackgroundColor());
  collectionView_->setIndicatorStyle(dark ? UIScrollViewIndicatorStyleWhite : UIScrollViewIndicatorStyleDefault);
  activityIndicatorView_->setStyle(dark ? 1 : 0);
}

// --- Display states

bool LXStoreCartViewController::showsActivityIndicatorView() const {
  // Before the view is loaded there are no loading states, and the answer is false.
  return loadingStates_ && loadingStates_->_showsActivityIndicatorView();
}

bool LXStoreCartViewController::showsErrorView() const { return loadingStates_ && loadingStates_->_showsErrorView(); }

void LXStoreCartViewController::setShowsActivityIndicatorView(bool shows, bool animated) {
  if (loadingStates_) loadingStates_->_setShowsActivityIndicatorView(shows, animated);
}

void LXStoreCartViewController::setShowsErrorView(bool shows, bool animated) {
  if (loadingStates_) loadingStates_->_setShowsErrorView(shows, animated);
}

void LXStoreCartViewController::startLoadingAnimated(bool animated) {
  // The spinner must be up before the load starts, since loadDidFinish uses it to tell a full load
  // from a quiet reload. Without a session the manager calls back inside this very call, so the
  // reverse order would leave the spinner standing after the answer.
  setShowsActivityIndicatorView(true, animated);
  reloadDataShouldPreserveSelectedItems(false);
}

// --- Loading

void LXStoreCartViewController::reloadDataShouldPreserveSelectedItems(bool preserve) {
  // The selection is remembered by publication id, not by row, because the reloaded cart may have
  // lines added, removed or moved.
  std::optional<std::vector<uint64_t>> selectedIDs;
  if (preserve && collectionView_ && cartItems_) {
    std::vector<uint64_t> ids;
    for (const NSIndexPath& path : collectionView_->indexPathsForSelectedItems())
      if (path.item >= 0 && static_cast<size_t>(path.item) < cartItems_->size())
        ids.push_back((*cartItems_)[static_cast<size_t>(path.item)]->publicationID());
    if (!ids.empty()) selectedIDs = std::move(ids);
  }
  // Each load takes a new number, and just the newest may change the list. If loads 1 and 2 are
  // both running, the reply to 1 is dropped, whether it arrives before or after the reply to 2.
  const uint64_t generation = ++loadGeneration_;
  Weak<LXStoreCartViewController> weak = weakSelfAs<LXStoreCartViewController>();
  loadCart([weak, generation, preserve, selectedIDs](std::optional<std::vector<Ref<LXStoreCartItem>>> items,
                                                    const std::optional<std::string>& error) {
    if (auto self = weak.lock()) self->loadDidFinish(generation, preserve, selectedIDs, std::move(items), error);
  });
}

void LXStoreCartViewController::endRefreshing() {
  if (collectionView_ && lx_isRefreshing(*collectionView_)) lx_refreshControl(*collectionView_)->endRefreshing();
}

void LXStoreCartViewController::loadDidFinish(uint64_t generation, bool preserve,
                                              const std::optional<std::vector<uint64_t>>& selectedIDs,
                                              std::optional<std::vector<Ref<LXStoreCartItem>>> items,
                                              const std::optional<std::string>& error) {
  // Records the highest load answered, dropped replies included. The maximum keeps it from going
  // back when replies cross: 3 followed by 2 stays at 3.
  answeredGeneration_ = std::max(answeredGeneration_, generation);
  if (!isViewLoaded()) return;
  // A reply overtaken by a newer load would bring back what changed since.
  if (generation != loadGeneration_) {
    endRefreshing();
    return;
  }
  if (error || !items) {
    // An empty cart whose reload failed may not be empty: the error and its retry stand in.
    if (showsActivityIndicatorView() || !cartItems_ || cartItems_->empty()) {
      endRefreshing();
      setShowsErrorView(true, true);
    } else {
      // Rows already on show stay usable, and the failure is merely announced.
      endRefreshing();
      LXSimpleProgressHUD::showErrorWithStatus(error.value_or(""), static_cast<ZKThemeStyle>(themeStyle_));
    }
    return;
  }
  // With no spinner up, the load came from a pull or a notification. endRefreshing checks the
  // control itself, so it does no harm after a notification.
  if (showsActivityIndicatorView()) setShowsActivityIndicatorView(false, true);
  else endRefreshing();
  // The open row goes with the rows it stood among.
  panningCell_.reset();
  // The new list must be in place before reloadData, because the data source methods read their
  // rows from it.
  cartItems_ = std::move(items);
  emptyView_->setHidden(!cartItems_->empty());
  toolbar_->setHidden(cartItems_->empty());
  // The rows' selection belongs to the old list.
  for (const NSIndexPath& path : collectionView_->indexPathsForSelectedItems()) collectionView_->deselectItemAtIndexPath(path, false);
  collectionView_->reloadData();
  updateNumberOfSelectableItems();
  // A full load starts with each salable line selected, so that the cart is ready to be paid for.
  // A quiet reload keeps the user's own choice, even when that was nothing.
  if (!preserve) {
    selectAllSelectableCartItems();
    return;
  }
  if (selectedIDs && !cartItems_->empty()) {
    // Remembered ids are matched against the new rows. With 7 and 9 remembered and a reply of 9,
    // 12, 7, rows 0 and 2 are selected. A line that is no longer salable is passed over, and an id
    // that has left the cart matches nothing.
    for (size_t row = 0; row < cartItems_->size(); ++row) {
      const NSIndexPath path = NSIndexPath::indexPathForItem(static_cast<int64_t>(row), 0);
      const uint64_t id = (*cartItems_)[row]->publicationID();
      if (std::find(selectedIDs->begin(), selectedIDs->end(), id) == selectedIDs->end()) continue;
      if (shouldSelectItemAtIndexPath(*collectionView_, path)) collectionView_->selectItemAtIndexPath(path, false);
    }
  }
  // Selecting from code does not call the delegate in UIKit, so the totals are brought up to date
  // here, once for all rows.
  updateSelections();
}

// --- Selection and totals

void LXStoreCartViewController::updateNumberOfSelectableItems() {
  uint64_t salable = 0;
  for (const auto& item : cartItems_.value_or(std::vector<Ref<LXStoreCartItem>>{}))
    if (item->isPublicationSalable()) ++salable;
  // Lines that are not salable cannot be selected, so they are left out. Counting them would keep
  // the selection indicator from ever reaching "all selected".
  toolbar_->setNumberOfItems(salable);
}

void LXStoreCartViewController::updateSelections() {
  // The promotion price wins where there is one: a line at 12.50 with a promotion of 9.99 and a
  // second line at 5.00 give 14.99. Once an addition fails the total stays empty, while the count
  // goes on.
  std::optional<NSDecimalNumber> total = NSDecimalNumber::zero();
  uint64_t count = 0;
  for (const NSIndexPath& path : collectionView_->indexPathsForSelectedItems()) {
    // Paths outside the current list are skipped in both the sum and the count.
    if (!cartItems_ || path.item < 0 || static_cast<size_t>(path.item) >= cartItems_->size()) continue;
    const LXStoreCartItem& item = *(*cartItems_)[static_cast<size_t>(path.item)];
    // A sum past 64 bits of cents is no amount at all.
    if (total) total = total->decimalNumberByAdding(item.publicationPromotionPrice().value_or(item.publicationPrice()));
    ++count;
  }
  toolbar_->setNumberOfSelectedItems(count);
  toolbar_->setAmountDue(total);
}

void LXStoreCartViewController::selectAllSelectableCartItems() {
  for (int64_t section = 0; section < collectionView_->numberOfSections(); ++section)
    for (int64_t row = 0; row < collectionView_->numberOfItemsInSection(section); ++row) {
      const NSIndexPath path = NSIndexPath::indexPathForItem(row, section);
      // Selecting from code bypasses the delegate's veto in UIKit, so the rule is asked for
      // explicitly.
      if (shouldSelectItemAtIndexPath(*collectionView_, path)) collectionView_->selectItemAtIndexPath(path, false);
    }
  updateSelections();
}

void LXStoreCartViewController::deselectAllSelectableCartItems() {
  // Works on a list taken beforehand, because each deselection changes the collection view's own.
  std::vector<NSIndexPath> selected = collectionView_->indexPathsForSelectedItems();
  for (auto path = selected.rbegin(); path != selected.rend(); ++path) collectionView_->deselectItemAtIndexPath(*path, false);
  updateSelections();
}

void LXStoreCartViewController::didClickToolbarSelectionIndicator() {
  resetPanningCellAnimated(true);
  // Anything short of a full selection is completed first: 2 of 3 becomes 3 of 3, and the next tap
  // clears it. With no salable line, 0 of 0 takes the second branch and changes nothing.
  if (toolbar_->numberOfSelectedItems() < toolbar_->numberOfItems()) selectAllSelectableCartItems();
  else deselectAllSelectableCartItems();
}

void LXStoreCartViewController::didClickToolbarConfirmationButton() {
  resetPanningCellAnimated(true);
  std::vector<Ref<LXStoreCartItem>> items = selectedCartItems();
  // With nothing selected there is nothing to buy, and no sheet opens.
  if (items.empty()) return;
  // The sheet receives its own list of immutable items, so a reload of this screen does not alter
  // what it was opened with.
  auto sheet = LXPurchaseViewController::create(std::make_shared<LXPurchasablePlaceholderCartItems>(std::move(items)));
  sheet->setThemeStyle(static_cast<ZKThemeStyle>(themeStyle_));
  if (auto root = lx_rootViewController(*this)) root->lx_presentViewController(sheet, true);
}

std::vector<Ref<LXStoreCartItem>> LXStoreCartViewController::selectedCartItems() const {
  std::vector<Ref<LXStoreCartItem>> items;
  if (!cartItems_ || !collectionView_) return items;
  std::vector<NSIndexPath> selected = collectionView_->indexPathsForSelectedItems();
  // Top to bottom, whatever order the rows were picked in.
  std::sort(selected.begin(), selected.end());
  for (const NSIndexPath& path : selected)
    if (path.item >= 0 && static_cast<size_t>(path.item) < cartItems_->size())
      items.push_back((*cartItems_)[static_cast<size_t>(path.item)]);
  return items;
}

// --- Collection view

int64_t LXStoreCartViewController::numberOfItemsInSection(UICollectionView&, int64_t) {
  // Until the first load succeeds there is no list, which counts as no rows.
  return cartItems_ ? static_cast<int64_t>(cartItems_->size()) : 0;
}

Ref<UICollectionViewCell> LXStoreCartViewController::cellForItemAtIndexPath(UICollectionView& collectionView,
                                                                          NSIndexPath indexPath) {
  auto cell = std::static_pointer_cast<_LXStoreCartViewController_CollectionViewCell>(
      collectionView.dequeueReusableCellWithReuseIdentifier(_LXStoreCartViewController_CollectionViewCell::kReuseIdentifier,
                                                            indexPath));
  // Relies on the row count given above still being true. Code that changes cartItems_ therefore
  // has to tell the collection view, by reloadData or by deleting the same row.
  cell->setCartItem((*cartItems_)[static_cast<size_t>(indexPath.item)]);
  cell->setDelegate(std::static_pointer_cast<_LXStoreCartViewController_CollectionViewCellDelegate>(
      selfAs<LXStoreCartViewController>()));
  return cell;
}

bool LXStoreCartViewController::shouldHighlightItemAtIndexPath(UICollectionView& collectionView, NSIndexPath indexPath) {
  // A row that cannot be selected does not light up under the finger either.
  return shouldSelectItemAtIndexPath(collectionView, indexPath);
}

void LXStoreCartViewController::didHighlightItemAtIndexPath(UICollectionView&, NSIndexPath) {
  resetPanningCellAnimated(true);
}

bool LXStoreCartViewController::shouldSelectItemAtIndexPath(UICollectionView&, NSIndexPath indexPath) {
  // The delegate's veto and this class's own selecting both rest on this test, so it checks the
  // range as well as the sale flag.
  return cartItems_ && indexPath.item >= 0 && static_cast<size_t>(indexPath.item) < cartItems_->size() &&
         (*cartItems_)[static_cast<size_t>(indexPath.item)]->isPublicationSalable();
}

void LXStoreCartViewController::didSelectItemAtIndexPath(UICollectionView&, NSIndexPath) {
  resetPanningCellAnimated(true);
  updateSelections();
}

void LXStoreCartViewController::didDeselectItemAtIndexPath(UICollectionView&, NSIndexPath) {
  resetPanningCellAnimated(true);
  updateSelections();
}

void LXStoreCartViewController::scrollViewWillBeginDragging(UIScrollView& scrollView) {
  if (&scrollView == collectionView_.get()) resetPanningCellAnimated(true);
}

void LXStoreCartViewController::scrollViewDidScrollToTop(UIScrollView& scrollView) {
  if (&scrollView == collectionView_.get()) resetPanningCellAnimated(true);
}

// --- Taps

_LXStoreCartViewController_CollectionViewCell* LXStoreCartViewController::cellAtPoint(CGPoint point) const {
  // The point is in the list's coordinates. Between rows, or where no cell of the expected class
  // is on display, the result is nullptr.
  std::optional<NSIndexPath> path = collectionView_->indexPathForItemAtPoint(point);
  if (!path) return nullptr;
  return dynamic_cast<_LXStoreCartViewController_CollectionViewCell*>(collectionView_->cellForItemAtIndexPath(*path));
}

bool LXStoreCartViewController::tapOpensWorksAtPoint(CGPoint point) const {
  _LXStoreCartViewController_CollectionViewCell* cell = cellAtPoint(point);
  // On a line that is not salable the tap is not taken, so it opens no page.
  if (!cell || !cell->cartItem() || !cell->cartItem()->isPublicationSalable()) return false;
  // An uncovered delete button takes its own taps, as controls do.
  const UIButton& deletion = *cell->deletionButton();
  if (!deletion.isHidden() && CGRectContainsPoint(deletion.bounds(), collectionView_->convertPointToView(point, &deletion)))
    return false;
  const UIView& cover = *cell->publicationCoverImageView();
  const CGRect coverInCell = cover.superview()->convertRectToView(cover.frame(), cell);
  // The cover's left edge divides the row: what lies right of it opens the work, the strip to its
  // left is for selection. If the cover starts at 44, a tap at 30 selects and one at 120 opens.
  // The edge is converted through the cover's superview, since a frame is given in the superview's
  // coordinates.
  return collectionView_->convertPointToView(point, cell).x > CGRectGetMinX(coverInCell);
}

bool LXStoreCartViewController::shouldReceiveTouch(UIGestureRecognizer& recognizer, UITouch& touch) {
  // Refusing the touch here, not after the tap has been recognized, leaves it free for the
  // collection view's own selection.
  if (&recognizer != tap_.get()) return true;
  return tapOpensWorksAtPoint(touch.locationInView(collectionView_.get()));
}

bool LXStoreCartViewController::gestureRecognizerShouldBegin(UIGestureRecognizer& recognizer) {
  if (&recognizer != pan_.get()) return true;
  const CGPoint velocity = pan_->velocityInView(collectionView_.get());
  // A swipe must be more sideways than upright: a velocity of (300, 80) opens a row, while (80,
  // 300) or an exact diagonal is left to scrolling.
  if (std::fabs(velocity.x) <= std::fabs(velocity.y)) return false;
  return collectionView_->indexPathForItemAtPoint(pan_->locationInView(collectionView_.get())).has_value();
}

std::string LXStoreCartViewController::profileURLForItem(const LXStoreCartItem& item) {
  // The title is free text and is percent-encoded for the query; the id is plain digits and needs
  // nothing.
  return "qor://p/profile?worksID=" + std::to_string(item.publicationID()) +
         "&title=" + zk_stringByAddingPercentEncoding(item.publicationTitle());
}

void LXStoreCartViewController::openWorksAtPoint(CGPoint point) {
  resetPanningCellAnimated(true);
  if (!cartItems_) return;
  std::optional<NSIndexPath> path = collectionView_->indexPathForItemAtPoint(point);
  // The cart may have been reloaded between the touch and the recognized tap, so the row is looked
  // up afresh and checked against the present list.
  if (!path || path->item < 0 || static_cast<size_t>(path->item) >= cartItems_->size()) return;
  const std::string url = profileURLForItem(*(*cartItems_)[static_cast<size_t>(path->item)]);
  zk_openURL(*UIApplication::sharedApplication(), url, Value(), selfAs<UIViewController>());
}

// --- Swipe to delete

void LXStoreCartViewController::handlePan(UIPanGestureRecognizer& pan) {
  switch (pan.state()) {
    case UIGestureRecognizerStateBegan:
      panDidBegin(pan.locationInView(collectionView_.get()));
      break;
    case UIGestureRecognizerStateChanged:
      // The distance is measured in the cell, which stays put while its container slides.
      if (auto cell = panningCell()) panDidChange(pan.translationInView(cell.get()).x);
      break;
    case UIGestureRecognizerStateEnded:
    // A cancelled pan settles like a finished one, so the row is not left halfway.
    case UIGestureRecognizerStateCancelled:
      panDidEnd();
      break;
    default:
      break;
  }
}

void LXStoreCartViewController::panDidBegin(CGPoint point) {
  _LXStoreCartViewController_CollectionViewCell* found = cellAtPoint(point);
  if (!found) return;
  auto cell = found->selfAs<_LXStoreCartViewController_CollectionViewCell>();
  // One row at most stays open. The old row's closing animation may finish after panningCell_
  // names the new one, which is why its completion compares cells before clearing.
  if (auto open = panningCell(); open && open != cell) resetPanningCellAnimated(true);
  panningCell_ = cell;
  // A row that is already open continues from where it stands: from -80, a drag of 30 to the right
  // gives -50, not a jump to 0.
  panningCellInitialTranslationX_ = cell->containerView()->transform().tx;
  cell->deletionButton()->setHidden(false);
  cell->containerView()->setBackgroundColor(cell->restingBackgroundColor());
  cell->containerView()->setTransform(CGAffineTransformIdentity);
  // Puts the row back at its starting offset after the transform was cleared above.
  panDidChange(0);
}

void LXStoreCartViewController::panDidChange(double translationX) {
  auto cell = panningCell();
  if (!cell) return;
  const double w = cell->deletionButton()->bounds().size.width;
  // The row slides to the left only; a drag beyond its resting place stops at 0.
  double x = std::min(panningCellInitialTranslationX_ + translationX, 0.0);
  // Past the button the row follows the finger a third as far.
  if (x < -w) x = -w + (x + w) / 3;
  cell->containerView()->setTransform(CGAffineTransformMakeTranslation(x, 0));
}

void LXStoreCartViewController::panDidEnd() {
  auto cell = panningCell();
  if (!cell) return;
  const double w = cell->deletionButton()->bounds().size.width;
  // Half the button's width decides. At a width of 80, a row left at -30 closes, while one at -40
  // or further glides to -80 and stays open.
  if (cell->containerView()->transform().tx > -w / 2) {
    resetPanningCellAnimated(true);
  } else {
    Weak<UIView> container = cell->containerView();
    UIView::animateWithDuration(kFadeDuration, 0,
                                UIViewAnimationOptionBeginFromCurrentState | UIViewAnimationOptionCurveEaseIn,
                                [container, w] {
                                  if (auto view = container.lock()) view->setTransform(CGAffineTransformMakeTranslation(-w, 0));
                                });
  }
  // The next pan reads its start from the row's transform, so nothing is carried over.
  panningCellInitialTranslationX_ = 0;
}

void LXStoreCartViewController::resetPanningCellAnimated(bool animated) {
  auto cell = panningCell();
  // Does nothing when no row is open, so selection, scrolling and the toolbar can call it freely.
  if (!cell) return;
  Weak<_LXStoreCartViewController_CollectionViewCell> weakCell = cell;
  Weak<LXStoreCartViewController> weak = weakSelfAs<LXStoreCartViewController>();
  UIView::animateWithDuration(
      animated ? kFadeDuration : 0, 0, UIViewAnimationOptionBeginFromCurrentState | UIViewAnimationOptionCurveEaseOut,
      [weakCell] {
        if (auto cell = weakCell.lock()) cell->containerView()->setTransform(CGAffineTransformIdentity);
      },
      [weakCell, weak](bool) {
        auto cell = weakCell.lock();
        if (!cell) return;
        // The button is hidden after the slide, not before, or it would vanish while still
        // uncovered.
        cell->deletionButton()->setHidden(true);
        cell->containerView()->setBackgroundColor(UIColor::clearColor());
        // Another row may have been opened during the animation; its entry must not be wiped by
        // this one.
        if (auto self = weak.lock(); self && self->panningCell() == cell) self->panningCell_.reset();
      });
}

// --- Deletion

void LXStoreCartViewController::collectionViewCellDidClickDeletionButton(_LXStoreCartViewController_CollectionViewCell& cell) {
  Ref<LXStoreCartItem> item = cell.cartItem();
  if (!item) return;
  const uint64_t id = item->publicationID();
  // A second tap while the removal of this id is still running is ignored, so no second request
  // goes out.
  if (std::find(removing_.begin(), removing_.end(), id) != removing_.end()) return;
  removing_.push_back(id);
  const ZKThemeStyle style = static_cast<ZKThemeStyle>(themeStyle_);
  LXSimpleProgressHUD::showWithThemeStyle(style);
  Weak<LXStoreCartViewController> weak = weakSelfAs<LXStoreCartViewController>();
  removeFromCart(id, [weak, item, style](const std::optional<std::string>& error) {
    auto self = weak.lock();
    if (!self) return;
    // Cleared on failure as well as success, otherwise a failed removal could not be tried again.
    std::erase(self->removing_, item->publicationID());
    if (error) {
      LXSimpleProgressHUD::showErrorWithStatus(*error, style);
      return;
    }
    LXSimpleProgressHUD::dismiss();
    if (!self->cartItems_ || !self->isViewLoaded()) return;
    auto& items = *self->cartItems_;
    // The same object: a list loaded since holds other items and already shows the server's cart.
    auto found = std::find(items.begin(), items.end(), item);
    if (found == items.end()) return;
    // The row is worked out before the erase, which invalidates the iterator.
    const int64_t row = found - items.begin();
    self->panningCell_.reset();
    // The list shrinks before the batch runs, because UIKit compares the data source's count with
    // the old count less the deleted rows: 5 rows with one deleted must now report 4.
    items.erase(found);
    Weak<LXStoreCartViewController> weakAgain = self;
    self->collectionView_->performBatchUpdates(
        [self, row] { self->collectionView_->deleteItemsAtIndexPaths({NSIndexPath::indexPathForItem(row, 0)}); },
        [weakAgain](bool) {
          if (auto self = weakAgain.lock()) {
            // The toolbar waits for the batch to finish, when the selected paths have moved to the
            // rows' new positions and match the shortened list again.
            self->updateNumberOfSelectableItems();
            self->updateSelections();
          }
        });
  });
}

void LXCommerceRegisterCartScreen() {
  // Goes through create(), which attaches the notification observers.
  LXNeighbours::registerClass(LXStoreCartViewController::kClassName, [] {
    return std::static_pointer_cast<NSObject>(LXStoreCartViewController::create());
  });
}
