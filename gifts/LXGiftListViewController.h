#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "gifts/LXGiftListViewControllerViews.h"
#include "platform/net/NSURLResponse.h"
#include "platform/web/UIWebView.h"
#include "reader/screen/LXReaderView.h"
#include "ui/controllers/ZKViewControllerAdditions.h"
#include "ui/controls/ZKSegmentedControl.h"
#include "ui/look/ZKThemeStyle.h"
#include "web/base/LXScreenImageButton.h"
#include "web/base/LXScreenTitleBar.h"

// The user's gifts: the received gifts (tab 0) and the sent gift packs (tab 1)
// side by side in a paging view, each a "gift-list" page fed 12 entries at a
// time, under a tab control that follows the swipe and slides away while a
// list scrolls down. Taps in a list open the gift or pack page through the
// URL opener. Main thread only.
class LXGiftListViewController : public UIViewController,
                                 public UIWebViewDelegate,
                                 public LXReaderViewDataSource,
                                 public LXReaderViewDelegate,
                                 public ZKSegmentedControlDelegate,
                                 public ZKPresentationHooks,
                                 public ZKKeyboardFollowing {
 public:
  static constexpr const char* kClassName = "LXGiftListViewController";
  static constexpr const char* kInitializer = "initWithIndexOfSelectedItem:";
  static constexpr uint64_t kPageSize = 12;
  static constexpr double kControlDuration = 0.25;

  // 1 opens on the sent packs, anything else on the received gifts.
  static Ref<LXGiftListViewController> initWithIndexOfSelectedItem(uint64_t index);
  static Ref<LXGiftListViewController> initWithNibName() { return initWithIndexOfSelectedItem(0); }
  static void registerScreen();
  explicit LXGiftListViewController(uint64_t index);
  ~LXGiftListViewController() override;

  // "qor://p/gift-pack?identifier=…" and "qor://p/gift?uuid=…", percent-encoded.
  static std::string gift_pack_uri(const std::string& identifier);
  static std::string gift_uri(const std::string& uuid);

  ZKThemeStyle themeStyle() const { return themeStyle_; }
  void setThemeStyle(ZKThemeStyle style);
  UIStatusBarStyle preferredStatusBarStyle() const override {
    return themeStyle_ == ZKThemeStyleDark ? UIStatusBarStyleLightContent : UIStatusBarStyleDefault;
  }

  // Empty / nullptr until the view is loaded.
  const std::vector<Ref<_LXGiftListViewController_WebView>>& webViews() const { return webViews_; }
  const Ref<LXScreenTitleBar>& titleBar() const { return titleBar_; }
  const Ref<LXScreenImageButton>& popButton() const { return popButton_; }
  const Ref<ZKSegmentedControl>& tabSegmentedControl() const { return tabSegmentedControl_; }
  const Ref<LXReaderView>& horizontalScrollView() const { return horizontalScrollView_; }
  uint64_t indexOfSelectedItem() const;
  // The control's offset below the hairline: 0 shown, minus its height collapsed.
  double tabSegmentedControlTopConstant() const { return tabSegmentedControlTopConstant_; }
  double horizontalScrollViewBottomConstant() const { return horizontalScrollViewBottomConstant_; }

  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;
  void zk_willBePresentedAnimated(bool animated) override;
  void zk_willBeDismissedAnimated(bool animated) override;
  void zk_keyboardWillChangeToFrame(CGRect frame, const ZKKeyboardAnimateHandler& animate) override;
  std::string className() const override { return kClassName; }

  // Lists.
  void _reloadDataForWebView(const Ref<_LXGiftListViewController_WebView>& list);
  void _loadMoreDataForWebView(const Ref<_LXGiftListViewController_WebView>& list);
  bool shouldStartLoadWithRequest(UIWebView& webView, const NSURLRequest& request, UIWebViewNavigationType type) override;
  void webViewDidFinishLoad(UIWebView& webView) override;
  void didFailLoadWithError(UIWebView& webView, const Ref<NSError>& error) override;

  // Paging view.
  uint64_t numberOfPagesInChapter(LXReaderView& readerView, uint64_t chapter) override;
  Ref<LXReaderPageView> viewForPageAtIndexPath(LXReaderView& readerView, NSIndexPath indexPath) override;
  void willDisplayView(LXReaderView& readerView, LXReaderPageView& view, NSIndexPath indexPath) override;
  void didEndDisplayingView(LXReaderView& readerView, LXReaderPageView& view, NSIndexPath indexPath) override;

  // Paging view and lists.
  void scrollViewWillBeginDragging(UIScrollView& scrollView) override;
  void scrollViewDidScroll(UIScrollView& scrollView) override;
  void scrollViewWillEndDragging(UIScrollView& scrollView, CGPoint velocity, CGPoint& targetContentOffset) override;
  void scrollViewDidEndDragging(UIScrollView& scrollView, bool willDecelerate) override;
  void scrollViewDidEndDecelerating(UIScrollView& scrollView) override;
  void scrollViewDidScrollToTop(UIScrollView& scrollView) override;

  // Tab control.
  void segmentedControlDidSelectItem(ZKSegmentedControl&, ZKSegmentedControlItem&, uint64_t index, UIEvent*) override;
  void segmentedControlDidSelectCurrentItem(ZKSegmentedControl&, ZKSegmentedControlItem&, uint64_t index,
                                            UIEvent*) override;

  // Shows or collapses the tab control over 0.25 s.
  void _showTabSegmentedControl();
  void _collapseTabSegmentedControl();

 private:
  void _themeStyleDidChange();
  void _numberOfGiftsDidChange();
  // The paging view at the page of the selected tab, without animation.
  void showSelectedTab();
  void loadTemplate(_LXGiftListViewController_WebView& list);
  // The tab of a list; a list of no tab is a programming error.
  uint64_t tabOf(const _LXGiftListViewController_WebView& list) const;
  _LXGiftListViewController_WebView* listOfWebView(const UIWebView& webView) const;
  _LXGiftListViewController_WebView* listOfScrollView(const UIScrollView& scrollView) const;
  bool isPager(const UIScrollView& scrollView) const;
  // Hands a reply to the page and counts it in the list's paging record.
  void render(_LXGiftListViewController_WebView& list, const Value& reply, const Ref<NSHTTPURLResponse>& response,
              bool append);
  void reloadDidFail(_LXGiftListViewController_WebView& list);
  void setTabSegmentedControlTopConstant(double constant);

  uint64_t tabSegmentedControlInitialIndexOfSelectedItem_;
  ZKThemeStyle themeStyle_ = 0;
  Ref<LXScreenTitleBar> titleBar_;
  Ref<LXScreenImageButton> popButton_;
  Ref<ZKSegmentedControl> tabSegmentedControl_;
  double tabSegmentedControlTopConstant_ = 0;
  double tabSegmentedControlTopLayoutConstraintInitialConstant_ = 0;
  double tabSegmentedControlDraggingInitialVerticalContentOffset_ = 0;
  Ref<LXReaderView> horizontalScrollView_;
  double horizontalScrollViewBottomConstant_ = 0;
  std::vector<Ref<_LXGiftListViewController_WebView>> webViews_;
};
