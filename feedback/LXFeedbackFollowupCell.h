#pragma once

#include <vector>

#include "feedback/LXFeedbackAttachmentContainerView.h"
#include "feedback/LXFeedbackFollowup.h"
#include "platform/uikit/NSLayoutConstraint.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITableViewCell.h"
#include "ui/controls/ZKSeparatorView.h"
#include "ui/look/ZKThemeStyle.h"

class LXFeedbackFollowupCell;

class LXFeedbackFollowupCellDelegate {
 public:
  virtual ~LXFeedbackFollowupCellDelegate() = default;
  // An image of the row was tapped; the sources are the full-size URLs.
  virtual void feedbackFollowupCellDidTapImageAtIndex(LXFeedbackFollowupCell& /*cell*/, uint64_t /*index*/,
                                                      const std::vector<LXFeedbackImageSource>& /*imageSources*/) {}
};

// One message of a thread: the author's avatar, name and date over the text.
// The help desk's rows and the user's own differ by their background.
class LXFeedbackFollowupCell : public UITableViewCell,
                               public ZKThemeStyleObserving,
                               public LXFeedbackAttachmentContainerViewDelegate {
 public:
  static constexpr const char* kReuseIdentifier = "FeedbackFollowupCell";
  static Ref<LXFeedbackFollowupCell> create();
  LXFeedbackFollowupCell();
  ~LXFeedbackFollowupCell() override;

  const Ref<LXFeedbackFollowup>& feedbackFollowup() const { return followup_; }
  // Stores the message and refills the row.
  void setFeedbackFollowup(const Ref<LXFeedbackFollowup>& followup);
  LXFeedbackFollowupCellDelegate* delegate() const { return delegate_.lock().get(); }
  void setDelegate(const Ref<LXFeedbackFollowupCellDelegate>& delegate) { delegate_ = delegate; }
  bool isTemplateLayoutCell() const { return templateLayoutCell_; }
  void setTemplateLayoutCell(bool is) { templateLayoutCell_ = is; }
  void setContentViewWidth(double width);

  // Whether a message is the help desk's: its author is not the signed-in user.
  static bool isHelpDeskMessage(const LXFeedbackFollowup& followup);
  // Whether it is the signed-in anonymous user's own.
  static bool isAnonymousUsersMessage(const LXFeedbackFollowup& followup);

  const Ref<UIImageView>& avatarView() const { return avatarView_; }
  const Ref<UILabel>& usernameLabel() const { return usernameLabel_; }
  const Ref<UILabel>& dateLabel() const { return dateLabel_; }
  const Ref<UILabel>& contentLabel() const { return contentLabel_; }
  const Ref<LXFeedbackAttachmentContainerView>& attachmentContainerView() const { return attachments_; }
  const Ref<ZKSeparatorView>& separatorView() const { return separatorView_; }

  void attachmentContainerViewDidTapImageAtIndex(LXFeedbackAttachmentContainerView& view, uint64_t index) override;
  void zk_themeStyleDidChange() override;
  std::string className() const override { return "LXFeedbackFollowupCell"; }

 protected:
  virtual void build();
  void reloadModel();
  void updateBackground();

  Ref<LXFeedbackFollowup> followup_;
  Weak<LXFeedbackFollowupCellDelegate> delegate_;
  bool templateLayoutCell_ = false;
  Ref<UIImageView> avatarView_;
  Ref<ImageLoadOperation> avatarLoad_;
  Ref<UILabel> usernameLabel_;
  Ref<UILabel> dateLabel_;
  Ref<UILabel> contentLabel_;
  Ref<LXFeedbackAttachmentContainerView> attachments_;
  Ref<ZKSeparatorView> separatorView_;
  Ref<NSLayoutConstraint> contentLabelBottomConstraint_;
};

// The row of a message with images: the thumbnails under the text.
class LXAttachmentFeedbackFollowupCell : public LXFeedbackFollowupCell {
 public:
  static constexpr const char* kReuseIdentifier = "AttachmentFeedbackFollowupCell";
  static Ref<LXAttachmentFeedbackFollowupCell> create();
  std::string className() const override { return "LXAttachmentFeedbackFollowupCell"; }

 protected:
  void build() override;
};
