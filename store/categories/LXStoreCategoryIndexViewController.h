#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "store/categories/LXStoreThemedWebViewController.h"
#include "ui/controllers/ZKViewControllerAdditions.h"
#include "ui/controls/LXScreenErrorView.h"

// A store category's landing page on the "category-index" template: the
// category's sections from "store/index" by "id", a slice at a time as the
// user scrolls, under its own title bar with back, search and category
// buttons. Pulling the page down loads it again. The page's bottom stands on
// the keyboard's top.
class LXStoreCategoryIndexViewController : public LXStoreThemedWebViewController, public ZKKeyboardFollowing {
 public:
  static constexpr const char* kClassName = "LXStoreCategoryIndexViewController";
  static constexpr const char* kInitializer = "initWithCategoryID:";
  static Ref<LXStoreCategoryIndexViewController> initWithCategoryID(uint64_t categoryID);
  explicit LXStoreCategoryIndexViewController(uint64_t categoryID);

  // Sections delivered, the slice size, the page's sections (all ones until
  // known) and the number of the latest request: only its reply counts.
  struct Pagination {
    uint64_t start = 0;
    uint64_t limit = 5;
    uint64_t total = ~uint64_t{0};
    uint64_t version = 0;
  };

  uint64_t categoryID() const { return categoryID_; }
  const Pagination& pagination() const { return pagination_; }
  bool implementsReloadData() const override { return true; }
  void reloadData() override { _reloadData(); }
  // Loads the template again and asks for the first slice.
  void _reloadData();
  void _loadMoreData();
  // The pull-to-refresh action: the first page again under the spinning
  // control; a failure says so in the HUD in place of the error view.
  void lx_pullToRefresh();

  void viewDidLoad() override;
  std::string className() const override { return kClassName; }
  void lx_webViewDidReloadContentViews(LXWebView& webView) override;
  void lx_webViewWillReleaseResources(LXWebView& webView) override;
  void lx_webViewDidShowContentView(LXWebView& webView) override;

  // The mascot over the refresh button, centred on the page when the first
  // slice fails; nullptr until the view is loaded.
  const Ref<LXScreenErrorView>& pageErrorView() const { return pageErrorView_; }

  void viewDidLayoutSubviews() override;
  void zk_keyboardWillChangeToFrame(CGRect frame, const ZKKeyboardAnimateHandler& animate) override;

  // The category list on this category.
  void _didClickCategoryButton() override;

 private:
  // A reply's "total" (a number or a numeric string) and "widget_list", or false.
  static bool readSlice(const Value& reply, uint64_t* total, const Value** sections);
  void didFailSlice(bool first);

  uint64_t categoryID_;
  Pagination pagination_;
  // The first slice of a pull-to-refresh: the control spins in place of the loading view.
  bool refreshing_ = false;
  Ref<LXScreenErrorView> pageErrorView_;
  // The first slice failed: a template whose load ends after that must not
  // leave the empty page in place of the error view.
  bool firstSliceFailed_ = false;
  // The keyboard's frame in the view, null when none was told.
  CGRect keyboardFrame_ = CGRectNull;
};
