#pragma once

#include <string>

#include "app/LXRemoteReview.h"
#include "platform/uikit/UILabel.h"
#include "ui/share/LXShareComposeSheets.h"

// The sheet that posts a review, with a text of the user's own, to the
// publisher's network (at most 140 characters) or Weibo; the review previews
// below the text. Main thread only.
class LXReviewShareViewController : public LXShareComposeSheet {
 public:
  static constexpr const char* kClassName = "LXReviewShareViewController";
  // Longer works titles keep their first fifteen characters.
  static constexpr uint64_t kLongestWorksTitle = 15;

  // The sheet keeps a copy of `review`: the preview never changes the caller's.
  static Ref<LXReviewShareViewController> create(const Ref<ZKActivity>& activity, const Ref<LXRemoteReview>& review,
                                                 const std::string& worksTitle);
  virtual void initWithActivity(const Ref<ZKActivity>& activity, const Ref<LXRemoteReview>& review,
                                const std::string& worksTitle);

  // Never null once made.
  const Ref<LXRemoteReview>& review() const { return review_; }
  // The works title as shown, cut after fifteen characters.
  const std::string& worksTitle() const { return worksTitle_; }
  // nullptr until the view is loaded.
  const Ref<UILabel>& contentLabel() const { return contentLabel_; }
  // "<author>'s review of <title>", a line feed and the review as one run of text.
  Ref<NSAttributedString> attributedContentLabelText() const;

  void viewDidLoad() override;
  void lx_submit() override;
  std::string className() const override { return kClassName; }

 protected:
  std::string titleKey() const override { return "LXReviewShareViewController.titleLabel.text[activityTitle=%@]"; }

 private:
  Ref<LXRemoteReview> review_ = std::make_shared<LXRemoteReview>();
  std::string worksTitle_;
  Ref<UILabel> contentLabel_;
};
