#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "app/LXRouter.h"
#include "platform/uikit/UILabel.h"
#include "shell/url/LXURLOpenerNeighbours.h"
#include "ui/share/LXComposeViewController.h"

// The sheet on which a review is commented on, the review named under the
// text. Made by the "/review/comment/add/" route ("reviewID", "author",
// "works_title") or directly. Main thread only.
class LXReviewWriteCommentViewController : public LXComposeViewController,
                                           public LXRouteParametersReceiver,
                                           public LXRequiresSignInToOpen {
 public:
  static constexpr const char* kClassName = "LXReviewWriteCommentViewController";
  // Comments of 5000 UTF-16 units or more are refused.
  static constexpr uint64_t kLongestComment = 4999;

  void setParams(const Ref<LXRouteQueryDictionary>& params) override;

  uint64_t reviewID() const { return reviewID_; }
  // "Comment <author>'s review of <title>", the title cut after six characters.
  const std::string& pageTitle() const { return pageTitle_; }
  // nullptr until the view is loaded.
  const Ref<UILabel>& contentLabel() const { return contentLabel_; }

  void viewDidLoad() override;
  void lx_submit();
  void lx_dismiss() { lx_dismissWithCompletion(nullptr); }
  void lx_dismissWithCompletion(std::function<void()> completion);
  std::string className() const override { return kClassName; }

 private:
  uint64_t reviewID_ = 0;
  std::string pageTitle_;
  Ref<UILabel> contentLabel_;
};
