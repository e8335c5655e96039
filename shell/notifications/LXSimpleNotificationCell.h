#pragma once

#include "platform/foundation/NSAttributedString.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITableViewCell.h"
#include "shell/notifications/LXMyNotification.h"

class ZKSeparatorView;

// A notification as a block of text, black with a red dot in the left margin
// while unread, gray once read; a double hairline below.
class LXSimpleNotificationCell : public UITableViewCell {
 public:
  static Ref<LXSimpleNotificationCell> create();
  LXSimpleNotificationCell();

  void setupWithNotification(const LXMyNotification& notification);
  // The content with the device's font and minimum line height, gray when read.
  static Ref<NSAttributedString> attributedContentForNotification(const LXMyNotification& notification);
  // The text's fitted height for the cell width plus the default insets above
  // and below, measured with one label shared by all rows.
  static double heightForNotification(const LXMyNotification& notification, double cellWidth);

  const Ref<UILabel>& notificationLabel() const { return notificationLabel_; }
  // nullptr until an unread notification was shown.
  UIView* redDot() const { return redDot_.get(); }

  void layoutSubviews() override;
  void setHighlighted(bool highlighted, bool animated) override;
  std::string className() const override { return "LXSimpleNotificationCell"; }

 private:
  Ref<ZKSeparatorView> bottomSeparatorView_;
  Ref<UILabel> notificationLabel_;
  Ref<UIView> redDot_;
};
