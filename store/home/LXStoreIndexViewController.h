#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/LXRouter.h"
#include "web/base/LXWebErrorView.h"
#include "web/base/LXWebViewController.h"

// A named store page ("/store_index/" with "name") on the "store-index"
// template, fetched whole and kept by the session for 600 s.
class LXStoreIndexViewController : public LXWebViewController,
                                   public LXRouteParametersReceiver,
                                   public LXWebErrorViewDelegate {
 public:
  static constexpr const char* kClassName = "LXStoreIndexViewController";
  static Ref<LXStoreIndexViewController> create();
  LXStoreIndexViewController();

  // Takes the first "name"; none clears it.
  void setParams(const Ref<LXRouteQueryDictionary>& params) override;
  const std::optional<std::string>& storeIndexName() const { return storeIndexName_; }
  void setStoreIndexName(std::optional<std::string> name) { storeIndexName_ = std::move(name); }
  // "StoreIndex:<name>", or "StoreIndex" without a name.
  std::string lx_screenName() const;

  bool implementsReloadData() const override { return true; }
  void reloadData() override { _lx_reloadData(); }
  void loadView() override;
  std::string className() const override { return kClassName; }

  bool respondsToRefreshButton() const override { return true; }
  bool respondsToShelfButton() const override { return true; }
  void webErrorViewDidSelectRefreshButton(LXWebErrorView&) override { _lx_reloadData(); }
  // The error view shows the button for any delegate that answers it: like the
  // store home's, it leads to the shelf instead of doing nothing.
  void webErrorViewDidSelectShelfButton(LXWebErrorView&) override;

  // Every script handed to the page, oldest first.
  const std::vector<std::string>& evaluatedScripts() const { return evaluatedScripts_; }

 private:
  void _lx_reloadData();
  static std::string _lx_templateName() { return "store-index"; }

  std::optional<std::string> storeIndexName_;
  std::vector<std::string> evaluatedScripts_;
};
