#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "app/LXRemoteReview.h"
#include "app/LXRouter.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"
#include "reader/pages/LXReaderRatingView.h"
#include "shell/url/LXURLOpenerNeighbours.h"
#include "ui/share/LXComposeViewController.h"

// The sheet on which a works is rated with one to five stars and reviewed,
// optionally posting the review to the publisher's network and to Weibo too.
// Writing again replaces the user's review. Made by the "/review/add/" route
// ("worksID", "theme" 1 dark, "rating" 1-5 stars from the reader) or
// directly; a preset review fills the text and the stars. Main thread only.
class LXWriteReviewViewController : public LXComposeViewController,
                                    public LXRouteParametersReceiver,
                                    public LXRequiresSignInToOpen {
 public:
  static constexpr const char* kClassName = "LXWriteReviewViewController";

  // Also asks for the works profile, whose own review presets the stars
  // while none is chosen.
  void setParams(const Ref<LXRouteQueryDictionary>& params) override;

  uint64_t worksID() const { return worksID_; }
  void setWorksID(uint64_t worksID) { worksID_ = worksID; }
  // Set before the view loads.
  const Ref<LXRemoteReview>& presetReview() const { return presetReview_; }
  void setPresetReview(const Ref<LXRemoteReview>& review) { presetReview_ = review; }

  // nullptr until the view is loaded.
  const Ref<LXReaderRatingView>& ratingView() const { return ratingView_; }
  const Ref<UILabel>& shareToLabel() const { return shareToLabel_; }
  const Ref<UIButton>& halvikButton() const { return halvikButton_; }
  const Ref<UIButton>& weiboButton() const { return weiboButton_; }

  void viewDidLoad() override;
  // The text is optional and unlimited: the stars are checked on submit.
  bool canSubmit() override { return true; }
  void lx_submit();
  void lx_dismiss() { lx_dismissWithCompletion(nullptr); }
  void lx_dismissWithCompletion(std::function<void()> completion);
  void lx_toggleHalvikButton();
  void lx_toggleWeiboButton();
  std::string className() const override { return kClassName; }

 protected:
  void themeStyleDidChange() override;

 private:
  void lx_loadWorksProfile();
  Ref<UIButton> makeToggle(const char* imageName, UIEdgeInsets insets, void (LXWriteReviewViewController::*action)());

  Ref<UILabel> shareToLabel_;
  Ref<UIButton> halvikButton_;
  Ref<UIButton> weiboButton_;
  Ref<LXReaderRatingView> ratingView_;
  uint64_t worksID_ = 0;
  Ref<LXRemoteReview> presetReview_;
};
