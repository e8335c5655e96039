#pragma once

#include "feedback/LXFeedback.h"
#include "platform/uikit/NSLayoutConstraint.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITableViewCell.h"
#include "ui/controls/ZKSeparatorView.h"
#include "ui/look/ZKThemeStyle.h"

// A row of the thread list: the thread's opening text, at most two lines, and
// its date. The unread row (LXUnreadFeedbackCell) adds a red new-reply line on
// top and sets the text bold.
class LXFeedbackCell : public UITableViewCell, public ZKThemeStyleObserving {
 public:
  static constexpr const char* kReuseIdentifier = "FeedbackCell";
  static Ref<LXFeedbackCell> create();
  LXFeedbackCell();

  const Ref<LXFeedback>& feedback() const { return feedback_; }
  // Stores the thread and refills the texts and the background.
  void setFeedback(const Ref<LXFeedback>& feedback);
  // The width the text wraps at, for measuring.
  void setContentViewWidth(double width);

  const Ref<UIImageView>& theNewReplyHintIcon() const { return icon_; }
  const Ref<UILabel>& theNewReplyHintLabel() const { return hintLabel_; }
  const Ref<UILabel>& contentLabel() const { return contentLabel_; }
  const Ref<UILabel>& dateLabel() const { return dateLabel_; }
  const Ref<ZKSeparatorView>& separatorView() const { return separatorView_; }

  // The thread's text as one running paragraph: the pieces between newlines,
  // empty ones dropped, joined by single spaces.
  static std::string runningText(const std::string& text);

  void zk_themeStyleDidChange() override;
  std::string className() const override { return "LXFeedbackCell"; }

 protected:
  virtual void build();
  void reloadModel();
  void updateBackground();

  Ref<LXFeedback> feedback_;
  Ref<UIImageView> icon_;
  Ref<UILabel> hintLabel_;
  Ref<UILabel> contentLabel_;
  Ref<UILabel> dateLabel_;
  Ref<ZKSeparatorView> separatorView_;
  Ref<NSLayoutConstraint> contentLabelTopConstraint_;
};

class LXUnreadFeedbackCell : public LXFeedbackCell {
 public:
  static constexpr const char* kReuseIdentifier = "UnreadFeedbackCell";
  static Ref<LXUnreadFeedbackCell> create();
  std::string className() const override { return "LXUnreadFeedbackCell"; }

 protected:
  void build() override;
};
