#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "web/base/LXWebErrorView.h"
#include "store/categories/LXStoreThemedWebViewController.h"

// A store category's landing page on the "category-index" template: the
// category's sections from "store/index" by "id", a slice at a time as the
// user scrolls, under its own title bar with back, search and category
// buttons. Pulling the page down loads it again.
class LXStoreCategoryIndexViewController : public LXStoreThemedWebViewController, public LXWebErrorViewDelegate {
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

  bool respondsToRefreshButton() const override { return true; }
  bool respondsToShelfButton() const override { return false; }
  void webErrorViewDidSelectRefreshButton(LXWebErrorView&) override { _reloadData(); }
  void webErrorViewDidSelectShelfButton(LXWebErrorView&) override {}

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
};
