#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "commerce/cart/LXCommerceCartManager.h"
#include "commerce/cart/LXStoreCartViews.h"
#include "commerce/cart/_LXStoreCartViewController_Toolbar.h"
#include "platform/uikit/UICollectionView.h"
#include "platform/uikit/UIPanGestureRecognizer.h"
#include "platform/uikit/UITapGestureRecognizer.h"
#include "platform/uikit/UIViewController.h"
#include "ui/controllers/ZKViewControllerAdditions.h"
#include "ui/controls/LXReaderActivityIndicatorView.h"
#include "ui/controls/LXScreenErrorView.h"
#include "ui/look/ZKThemeStyle.h"
#include "web/base/LXScreenImageButton.h"
#include "web/base/LXScreenLoadingStates.h"
#include "web/base/LXScreenTitleBar.h"

// The cart: a row per line of the server cart, salable rows selectable (all
// of them after a fresh load), the toolbar's count, total and checkout through
// the purchase sheet, a left swipe to uncover a row's delete button, and a tap
// right of a row's mark to open its works. Pulls, profile flushes and
// purchases reload it with the selection kept. Main thread only.
class LXStoreCartViewController : public UIViewController,
                                  public UICollectionViewDataSource,
                                  public UICollectionViewDelegate,
                                  public UIGestureRecognizerDelegate,
                                  public _LXStoreCartViewController_CollectionViewCellDelegate,
                                  public ZKPresentationHooks {
 public:
  static constexpr const char* kClassName = "LXStoreCartViewController";
  static constexpr double kFadeDuration = 0.3;

  // What the screen asks of the server cart; the manager's requests unless a
  // test puts its own in place.
  struct CartService {
    std::function<void(LXCommerceCartManager::LoadCompletion)> load;
    std::function<void(uint64_t publicationID, std::function<void(const std::optional<std::string>&)>)> remove;
  };
  static void setCartServiceForTesting(std::optional<CartService> service);

  static Ref<LXStoreCartViewController> create();
  LXStoreCartViewController();
  ~LXStoreCartViewController() override;

  // ZKThemeStyle: 2 dark, anything else light.
  uint64_t themeStyle() const { return themeStyle_; }
  void setThemeStyle(uint64_t style);
  UIStatusBarStyle preferredStatusBarStyle() const override;

  const std::optional<std::vector<Ref<LXStoreCartItem>>>& cartItems() const { return cartItems_; }
  const Ref<UICollectionView>& collectionView() const { return collectionView_; }
  const Ref<_LXStoreCartViewController_Toolbar>& toolbar() const { return toolbar_; }
  const Ref<_LXStoreCartViewController_EmptyView>& emptyView() const { return emptyView_; }
  const Ref<LXScreenErrorView>& errorView() const { return errorView_; }
  const Ref<LXReaderActivityIndicatorView>& activityIndicatorView() const { return activityIndicatorView_; }
  const Ref<LXScreenTitleBar>& titleBar() const { return titleBar_; }
  const Ref<LXScreenImageButton>& popButton() const { return popButton_; }
  const Ref<UITapGestureRecognizer>& collectionViewTapGestureRecognizer() const { return tap_; }
  const Ref<UIPanGestureRecognizer>& collectionViewPanGestureRecognizer() const { return pan_; }
  // The row swiped or left open; nullptr when none.
  Ref<_LXStoreCartViewController_CollectionViewCell> panningCell() const { return panningCell_.lock(); }

  // Whether a load has not answered yet.
  bool isLoading() const { return answeredGeneration_ != loadGeneration_; }
  // The selected rows' items from top to bottom: what checkout buys.
  std::vector<Ref<LXStoreCartItem>> selectedCartItems() const;
  bool showsActivityIndicatorView() const;
  bool showsErrorView() const;
  // Loads the cart; with `preserve` the selected works stay selected where still salable.
  void reloadDataShouldPreserveSelectedItems(bool preserve);
  void startLoadingAnimated(bool animated);
  void selectAllSelectableCartItems();
  void deselectAllSelectableCartItems();
  // The toolbar's select-all mark: all while not all are selected, else none.
  void didClickToolbarSelectionIndicator();
  // Checkout: the selected items, top to bottom, in the purchase sheet.
  void didClickToolbarConfirmationButton();
  void resetPanningCellAnimated(bool animated);
  // The tap's action: the works under the point (in the list) opens its profile.
  void openWorksAtPoint(CGPoint point);
  // The profile link of an item: its id and its title percent-encoded.
  static std::string profileURLForItem(const LXStoreCartItem& item);
  // The pan's steps, for the recognizer and for tests: the row under the point
  // (in the list), then the translation along x in the row, then the release.
  void panDidBegin(CGPoint point);
  void panDidChange(double translationX);
  void panDidEnd();

  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;
  void zk_willBePresentedAnimated(bool animated) override;
  void zk_wasPresentedAnimated(bool animated) override;

  int64_t numberOfItemsInSection(UICollectionView& collectionView, int64_t section) override;
  Ref<UICollectionViewCell> cellForItemAtIndexPath(UICollectionView& collectionView, NSIndexPath indexPath) override;
  bool shouldHighlightItemAtIndexPath(UICollectionView& collectionView, NSIndexPath indexPath) override;
  void didHighlightItemAtIndexPath(UICollectionView& collectionView, NSIndexPath indexPath) override;
  bool shouldSelectItemAtIndexPath(UICollectionView& collectionView, NSIndexPath indexPath) override;
  void didSelectItemAtIndexPath(UICollectionView& collectionView, NSIndexPath indexPath) override;
  void didDeselectItemAtIndexPath(UICollectionView& collectionView, NSIndexPath indexPath) override;
  void scrollViewWillBeginDragging(UIScrollView& scrollView) override;
  void scrollViewDidScrollToTop(UIScrollView& scrollView) override;

  bool gestureRecognizerShouldBegin(UIGestureRecognizer& recognizer) override;
  bool shouldReceiveTouch(UIGestureRecognizer& recognizer, UITouch& touch) override;
  // Whether a tap at the point (in the list) opens a works rather than toggling its row.
  bool tapOpensWorksAtPoint(CGPoint point) const;

  void collectionViewCellDidClickDeletionButton(_LXStoreCartViewController_CollectionViewCell& cell) override;
  std::string className() const override { return kClassName; }

 private:
  void themeStyleDidChange();
  void setShowsActivityIndicatorView(bool shows, bool animated);
  void setShowsErrorView(bool shows, bool animated);
  void loadDidFinish(uint64_t generation, bool preserve, const std::optional<std::vector<uint64_t>>& selectedIDs,
                     std::optional<std::vector<Ref<LXStoreCartItem>>> items, const std::optional<std::string>& error);
  void endRefreshing();
  void updateNumberOfSelectableItems();
  void updateSelections();
  _LXStoreCartViewController_CollectionViewCell* cellAtPoint(CGPoint point) const;
  void handlePan(UIPanGestureRecognizer& pan);

  uint64_t themeStyle_ = 0;
  std::optional<std::vector<Ref<LXStoreCartItem>>> cartItems_;
  // Only the newest load's reply is applied.
  uint64_t loadGeneration_ = 0;
  uint64_t answeredGeneration_ = 0;
  // Works whose removal is in flight: a second tap sends nothing more.
  std::vector<uint64_t> removing_;

  Ref<LXScreenTitleBar> titleBar_;
  Ref<LXScreenImageButton> popButton_;
  Ref<_LXStoreCartViewController_CollectionViewLayout> layout_;
  Ref<UICollectionView> collectionView_;
  Ref<UITapGestureRecognizer> tap_;
  Ref<UIPanGestureRecognizer> pan_;
  Weak<_LXStoreCartViewController_CollectionViewCell> panningCell_;
  double panningCellInitialTranslationX_ = 0;
  Ref<_LXStoreCartViewController_EmptyView> emptyView_;
  Ref<LXScreenErrorView> errorView_;
  Ref<LXReaderActivityIndicatorView> activityIndicatorView_;
  Ref<_LXStoreCartViewController_Toolbar> toolbar_;
  // The list, the empty view and the toolbar take turns with the error view and the indicator.
  std::unique_ptr<LXScreenLoadingStates> loadingStates_;
};

// Registers the screen under its class name; LXCommerceRegisterNeighbours calls it.
void LXCommerceRegisterCartScreen();
