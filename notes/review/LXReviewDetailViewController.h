#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/LXRouter.h"
#include "platform/foundation/NSNotification.h"
#include "platform/uikit/UIButton.h"
#include "ui/controls/LXIconButton.h"
#include "ui/share/ZKActivityViewController.h"
#include "web/base/LXWebViewController.h"

// The floating reply button of a review.
class LXReviewReplyButton : public LXIconButton {
 public:
  static Ref<LXReviewReplyButton> create() { return std::make_shared<LXReviewReplyButton>(); }
  LXReviewReplyButton() : LXIconButton(CGRectZero) {}
  std::string className() const override { return "LXReviewReplyButton"; }
};

// One review with its comments on the "review-view" template ("/review/" with
// "id", "worksID", "title" and "style"): votes, the works profile, edit,
// delete and comment deletion come back from the page as in-page actions; the
// reply button opens the comment sheet, the bar's share button the share sheet.
class LXReviewDetailViewController : public LXWebViewController, public LXRouteParametersReceiver {
 public:
  static constexpr const char* kClassName = "LXReviewDetailViewController";
  static Ref<LXReviewDetailViewController> initWithNibName();
  LXReviewDetailViewController();
  ~LXReviewDetailViewController() override;

  void setParams(const Ref<LXRouteQueryDictionary>& params) override;
  uint64_t reviewID() const { return reviewID_; }
  uint64_t worksID() const { return worksID_; }
  const std::string& worksTitle() const { return worksTitle_; }
  // The review shown, null before it arrived.
  const Value& review() const { return review_; }
  uint64_t startOffsetOfComment() const { return startOffsetOfComment_; }
  const Ref<LXReviewReplyButton>& replyButton() const { return replyButton_; }
  // nullptr until the view is loaded.
  const Ref<UIButton>& shareButton() const { return shareButton_; }

  UIStatusBarStyle preferredStatusBarStyle() const override;
  void loadView() override;
  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;
  void updateAppearance() override;

  bool implementsReloadData() const override { return true; }
  void reloadData() override;
  void lx_reloadReview();
  void lx_loadWorksInfo();
  void lx_loadCommentPage();
  void handleWebViewActionWithURL(const Ref<NSURL>& url) override;

  void lx_vote(bool voted, bool isUseful);
  void lx_openProfile();
  void lx_edit();
  void lx_deleteReview();
  void lx_deleteCommentWithID(uint64_t commentID);
  void lx_reply();
  // The share sheet of the review; on a tablet its popover points at `frame`,
  // given in the coordinates of the web view's scroll view.
  void lx_shareWithButonFrame(CGRect frame);

  void lx_webViewDidReloadContentViews(LXWebView& webView) override;
  void lx_webViewWillReleaseResources(LXWebView& webView) override;
  void lx_webViewDidShowLoadingView(LXWebView& webView) override;
  void lx_webViewWillShowContentView(LXWebView& webView, double duration) override;
  void lx_webViewScrollViewDidScroll(LXWebView& webView, UIScrollView& scrollView) override;

  void lx_didAddReview(const Ref<NSNotification>& note);
  void lx_didAddComment(const Ref<NSNotification>& note);

  std::string className() const override { return kClassName; }

  // Every script handed to the page, oldest first.
  const std::vector<std::string>& evaluatedScripts() const { return evaluatedScripts_; }
  // The statuses shown, oldest first ("error: Network failure").
  const std::vector<std::string>& hudMessages() const { return hudMessages_; }
  // The sheets this one presented, oldest first.
  const std::vector<Ref<UIViewController>>& presentedScreens() const { return presentedScreens_; }
  // The last share sheet shown, nullptr before any.
  const Ref<ZKActivityViewController>& shareSheet() const { return shareSheet_; }

 private:
  void startObserving();
  void evaluate(const std::string& script, std::function<void()> done = nullptr);
  void runPendingRender();
  void confirm(const std::string& message, std::function<void()> confirmed);
  void showError(const std::string& status);
  void present(const Ref<UIViewController>& controller);
  void updateWebViewBackgroundColor();
  void stopCommentIndicator(bool shows);
  bool showsError() const;

  Value jsonWorks_;
  uint64_t worksID_ = 0;
  std::string worksTitle_;
  Value review_;
  uint64_t startOffsetOfComment_ = 0;
  Ref<LXReviewReplyButton> replyButton_;
  Ref<UIButton> shareButton_;
  Ref<ZKActivityViewController> shareSheet_;
  std::function<void()> pendingRenderBlock_;
  uint64_t reviewID_ = 0;
  // Replies of an earlier load that a reload started over belong to nobody.
  uint64_t generation_ = 0;
  std::vector<std::string> evaluatedScripts_;
  std::vector<std::string> hudMessages_;
  std::vector<Ref<UIViewController>> presentedScreens_;
};
