#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/LXRouter.h"
#include "platform/foundation/NSNotification.h"
#include "web/base/LXWebErrorView.h"
#include "web/base/LXWebViewController.h"

// All reviews of one works on the "review-list" template ("/review_list/"
// with "worksID", "title" and "style"): the user's own review first, then
// everybody's by score, one server page after another as the user scrolls.
// Follows the reviews the user posts and deletes.
class LXReviewListViewController : public LXWebViewController,
                                   public LXRouteParametersReceiver,
                                   public LXWebErrorViewDelegate {
 public:
  static constexpr const char* kClassName = "LXReviewListViewController";
  // The router's plain initialiser: dismiss item, form sheet on iPad, observing.
  static Ref<LXReviewListViewController> initWithNibName();
  LXReviewListViewController();
  ~LXReviewListViewController() override;

  void setParams(const Ref<LXRouteQueryDictionary>& params) override;
  uint64_t worksID() const { return worksID_; }
  const std::string& worksTitle() const { return worksTitle_; }
  // Keeps the full title and shows it, cut, in the bar.
  void setWorksTitle(const std::string& title);
  uint64_t startOffsetOfReviews() const { return startOffsetOfReviews_; }

  UIStatusBarStyle preferredStatusBarStyle() const override;
  // The "theme" handed to the write-review sheet: 1 for a dark screen, else 0.
  uint64_t lx_portModalViewControllerThemeStyleWithStyle(uint64_t style) const { return style == 1 ? 1 : 0; }

  bool implementsReloadData() const override { return true; }
  void reloadData() override;
  void lx_loadMyReview();
  void lx_loadReviewList();
  void lx_loadWorksInfo();

  void lx_webViewDidReloadContentViews(LXWebView& webView) override;
  void lx_webViewWillReleaseResources(LXWebView& webView) override;

  // The error view's refresh button loads the list again.
  bool respondsToRefreshButton() const override { return true; }
  void webErrorViewDidSelectRefreshButton(LXWebErrorView&) override;

  void lx_didAddReview(const Ref<NSNotification>& note);
  void lx_didRemoveReview(const Ref<NSNotification>& note);

  std::string className() const override { return kClassName; }

  // Every script handed to the page, oldest first.
  const std::vector<std::string>& evaluatedScripts() const { return evaluatedScripts_; }
  bool myReviewLoaded() const { return flags_.myReviewLoaded; }
  bool firstReviewPageLoaded() const { return flags_.firstReviewPageLoaded; }

 protected:
  // The review and write-review links go to the app's URL opener.
  bool promptAndOpenURL(const Ref<NSURL>& url) override;

 private:
  void startObserving();
  void evaluate(const std::string& script, std::function<void()> done = nullptr);
  void renderMyReview(const Value& reviews);
  bool showsError() const;

  struct {
    bool myReviewLoaded = false;
    bool firstReviewPageLoaded = false;
  } flags_;
  uint64_t worksID_ = 0;
  std::string worksTitle_;
  uint64_t startOffsetOfReviews_ = 0;
  // Replies of an earlier load that a reload started over belong to nobody.
  uint64_t generation_ = 0;
  std::vector<std::string> evaluatedScripts_;
};
