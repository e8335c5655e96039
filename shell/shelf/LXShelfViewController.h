#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/LXRouter.h"
#include "data/LXLocalShelfManager.h"
#include "platform/uikit/UICollectionView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UILongPressGestureRecognizer.h"
#include "platform/uikit/UISearchBar.h"
#include "platform/uikit/UIViewControllerPreviewing.h"
#include "shell/root/LXScreenCapabilities.h"
#include "shell/shelf/LXShelfBottomToolbar.h"
#include "shell/shelf/LXShelfEmptyHintView.h"
#include "shell/shelf/LXShelfToolbar.h"
#include "ui/alerts/LXAlertBarPlacement.h"
#include "ui/bars/ZKBlurredBackgroundView.h"
#include "ui/controls/ZKSeparatorView.h"
#include "ui/tabbar/ZKTabBar.h"

class NSBundle;

// The bookshelf, root of the shelf tab: the signed-in user's local shelf as a
// grid of book cells, newest first. A tap opens a downloaded book in the
// reader, pauses a download or resumes it; the search bar filters the shelf;
// editing (the trash button or a long press) selects books and removes them
// with their files; an empty shelf shows a hint; a firm press previews a
// downloaded book's cover. It keeps no data of its own and redraws on the
// shelf's notifications, on appearing and when the user changes. Main thread.
class LXShelfViewController : public UIViewController,
                              public UICollectionViewDataSource,
                              public UICollectionViewDelegate,
                              public UISearchBarDelegate,
                              public LXShelfBottomToolbarDelegate,
                              public LXAlertBarPlacement,
                              public LXScrollsToTop,
                              public UIViewControllerPreviewingDelegate {
 protected:
  struct Token {
    explicit Token() = default;
  };

 public:
  static constexpr double kModeFadeDuration = 0.3;
  // The route the reader opens by, and the tracking of the firm-press opens.
  static constexpr const char* kReaderRoute = "/reader/";
  static constexpr const char* kProfileRoute = "/profile/";
  static constexpr const char* kPreviewReferrer = "Shelf_via_3D_Touch";

  // The screen of a route with parameters, or nullptr: the app context's
  // router first (made through the "LXRouter" neighbour at launch), then the
  // neighbour's shared router, which is where a router registered after the
  // context was made (a test's) answers.
  static Ref<UIViewController> matchRoute(const std::string& route, const Value& params);

  // The only way to make the screen; it brings its own grid layout. Nib and
  // bundle are not used (the screen has no nib).
  static Ref<LXShelfViewController> initWithNibName(const std::string* nibName = nullptr,
                                                    const Ref<NSBundle>& bundle = nullptr);
  static Ref<LXShelfViewController> init() = delete;
  explicit LXShelfViewController(Token);
  ~LXShelfViewController() override;

  const Ref<UICollectionView>& collectionView() const { return collectionView_; }
  const Ref<LXLocalShelfManager>& localShelfManager() const { return localShelfManager_; }
  // The same manager again does nothing; otherwise observes the new one and reloads.
  void setLocalShelfManager(const Ref<LXLocalShelfManager>& manager);

  bool _isEditing() const { return flags_.editing; }
  bool _isSearching() const { return flags_.searching; }
  void _setEditing(bool editing) { _setEditing(editing, false); }
  void _setEditing(bool editing, bool animated);
  void _setSearching(bool searching) { _setSearching(searching, false); }
  void _setSearching(bool searching, bool animated);
  void _reloadData() { _reloadDataShouldPreserveSelectedItems(false); }
  void _reloadDataShouldPreserveSelectedItems(bool preserve);
  // What the grid shows: the search results while searching with results,
  // else the shelf as copied at the last reload.
  const LXLocalShelfManager::Items& _localShelfItems() const;
  void lx_scrollToTop() override { _lx_scrollToTopAnimated(true); }
  // The first row at the top: offset (-left inset, -top inset).
  void _lx_scrollToTopAnimated(bool animated);
  // Registers the screen for firm-press previews; false where force touch is
  // unavailable.
  bool lx_registerForPreviewing();

  const Ref<LXShelfToolbar>& toolbar() const { return _toolbar; }
  const Ref<ZKBlurredBackgroundView>& toolbarTopOverlayView() const { return _toolbarTopOverlayView; }
  const Ref<ZKSeparatorView>& toolbarBottomSeparatorView() const { return _toolbarBottomSeparatorView; }
  const Ref<LXShelfBottomToolbar>& bottomToolbar() const { return _bottomToolbar; }
  const Ref<UILabel>& emptySearchingResultsHintLabel() const { return _emptySearchingResultsHintLabel; }
  const Ref<LXShelfEmptyHintView>& shelfEmptyHintView() const { return _shelfEmptyHintView; }
  const Ref<UILongPressGestureRecognizer>& longPressGestureRecognizer() const { return _longPressGestureRecognizer; }

  void loadView() override;
  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;

  // UICollectionViewDataSource, UICollectionViewDelegate
  int64_t numberOfItemsInSection(UICollectionView& collectionView, int64_t section) override;
  Ref<UICollectionViewCell> cellForItemAtIndexPath(UICollectionView& collectionView, NSIndexPath indexPath) override;
  void didSelectItemAtIndexPath(UICollectionView& collectionView, NSIndexPath indexPath) override;
  void didDeselectItemAtIndexPath(UICollectionView& collectionView, NSIndexPath indexPath) override;
  // The bars and hints stay on the visible part of the grid as it scrolls.
  void scrollViewDidScroll(UIScrollView& scrollView) override;
  // UISearchBarDelegate
  void searchBarTextDidBeginEditing(UISearchBar& searchBar) override;
  void textDidChange(UISearchBar& searchBar, const std::string& searchText) override;
  // LXShelfBottomToolbarDelegate
  void shelfBottomToolbarDidClickDeletionButton(LXShelfBottomToolbar& toolbar, UIButton& button) override;
  void shelfBottomToolbarDidToggleSelection(LXShelfBottomToolbar& toolbar) override;
  // LXAlertBarPlacement: alert bars hang under the top toolbar.
  Ref<UIView> alertBarTopBarView() override { return _toolbar; }
  // UIViewControllerPreviewingDelegate (the peek takes downloaded books only)
  Ref<UIViewController> previewingContextViewControllerForLocation(UIViewControllerPreviewing& context,
                                                                   CGPoint location) override;
  void previewingContextCommitViewController(UIViewControllerPreviewing& context,
                                             const Ref<UIViewController>& controller) override;

 protected:
  // The shelf search; a subclass may stand between the screen and the shelf.
  virtual void findItemsWithPattern(const std::string& pattern,
                                    std::function<void(std::optional<LXLocalShelfManager::Items>)> completion);

 private:
  void buildToolbars();
  void buildHints();
  void observeShelf(bool observe);
  void updateEmptyHint();
  void updateSelectionCount();
  void openItem(const Ref<LXLocalShelfItem>& item);
  void removeSelectedItems();
  // Takes the books off the shelf and deletes their files in the background.
  void removeItemsWithPublicationIDs(const std::set<uint64_t>& ids);
  void resumeItem(const Ref<LXLocalShelfItem>& item);
  // Sets and stores the state; a state the storage refuses is put back and told with `refusal`.
  void changeItemState(const Ref<LXLocalShelfItem>& item, uint64_t state, const char* refusal);
  // Retry, removal or nothing, for a book whose download failed.
  void offerFailedItemChoices(const Ref<LXLocalShelfItem>& item, UIView* cell);
  void didClickToolbarModificationButton();
  void didClickToolbarCancellationButton();
  void handleLongPress(UIGestureRecognizer& recognizer);
  void appContextDidChangeAPISession();
  Ref<ZKTabBar> kitTabBar();

  Ref<LXShelfToolbar> _toolbar;
  Ref<ZKBlurredBackgroundView> _toolbarTopOverlayView;
  Ref<ZKSeparatorView> _toolbarBottomSeparatorView;
  Ref<LXShelfBottomToolbar> _bottomToolbar;
  Ref<UILabel> _emptySearchingResultsHintLabel;
  Ref<LXShelfEmptyHintView> _shelfEmptyHintView;
  Ref<UILongPressGestureRecognizer> _longPressGestureRecognizer;
  // None outside search mode and while the search text is empty.
  std::optional<LXLocalShelfManager::Items> _searchingResults;
  LXLocalShelfManager::Items _localShelfItemsCopy;
  struct {
    bool editing = false;
    bool searching = false;
  } flags_;
  Ref<LXLocalShelfManager> localShelfManager_;

  Ref<UICollectionView> collectionView_;
  // The centring constraints of the two hints, in the grid.
  std::vector<Ref<NSLayoutConstraint>> centerXConstraints_, centerYConstraints_;
  // Every search and every end of one takes the next number; only the latest
  // search's results are shown, whatever order they arrive in.
  uint64_t searchGeneration_ = 0;
};
