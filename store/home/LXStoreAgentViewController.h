#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/LXRouter.h"
#include "store/home/LXStoreAgentWorksListManager.h"
#include "web/base/LXWebErrorView.h"
#include "web/base/LXWebViewController.h"

// An author's page ("/agent/" with "id" and an optional "display") on the
// "author" template: the author's information, then the works page after page
// as the user scrolls.
class LXStoreAgentViewController : public LXWebViewController,
                                   public LXRouteParametersReceiver,
                                   public LXWebErrorViewDelegate {
 public:
  static constexpr const char* kClassName = "LXStoreAgentViewController";
  static Ref<LXStoreAgentViewController> create();
  LXStoreAgentViewController();

  void setParams(const Ref<LXRouteQueryDictionary>& params) override;
  const Ref<LXStoreAgentWorksListManager>& manager() const { return manager_; }
  const std::optional<std::string>& listDisplay() const { return listDisplay_; }
  // "WorksList:agent", or "WorksList" without a manager.
  std::string lx_screenName() const;

  bool implementsReloadData() const override { return true; }
  void reloadData() override { lx_reloadData(); }
  void lx_reloadData();
  void lx_loadMoreData();

  void viewDidLoad() override;
  void updateAppearance() override;
  std::string className() const override { return kClassName; }

  void lx_webViewDidReloadContentViews(LXWebView& webView) override;
  void lx_webViewWillReleaseResources(LXWebView& webView) override;
  void lx_webViewScrollViewWillBeginDragging(LXWebView& webView, UIScrollView& scrollView) override;

  bool respondsToRefreshButton() const override { return true; }
  bool respondsToShelfButton() const override { return true; }
  void webErrorViewDidSelectRefreshButton(LXWebErrorView&) override { lx_reloadData(); }
  void webErrorViewDidSelectShelfButton(LXWebErrorView&) override;

  // Every script handed to the page, oldest first.
  const std::vector<std::string>& evaluatedScripts() const { return evaluatedScripts_; }
  // The HUD errors shown, oldest first.
  const std::vector<std::string>& hudMessages() const { return hudMessages_; }

 private:
  void evaluate(const std::string& script, std::function<void()> done = nullptr);

  Ref<LXStoreAgentWorksListManager> manager_;
  std::optional<std::string> listDisplay_;
  std::vector<std::string> evaluatedScripts_;
  std::vector<std::string> hudMessages_;
};
