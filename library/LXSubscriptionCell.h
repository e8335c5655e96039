#pragma once

#include "library/LXSubscription.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITableViewCell.h"

class ZKSeparatorView;

// A subscription as a row: the cover with its shadow, the title in bold above
// the author, and on the history tab "Finished" or "Canceled" at the right.
class LXSubscriptionCell : public UITableViewCell {
 public:
  static Ref<LXSubscriptionCell> create();
  LXSubscriptionCell();

  void setupWithSubscription(const LXSubscription& subscription, bool isSubscribing);

  const Ref<UIImageView>& coverView() const { return coverView_; }
  const Ref<UILabel>& titleLabel() const { return titleLabel_; }
  const Ref<UILabel>& authorLabel() const { return authorLabel_; }
  const Ref<UILabel>& statusLabel() const { return statusLabel_; }

  void layoutSubviews() override;
  void prepareForReuse() override;
  void setHighlighted(bool highlighted, bool animated) override;
  std::string className() const override { return "LXSubscriptionCell"; }

 private:
  Ref<UIImageView> coverView_;
  Ref<UILabel> titleLabel_;
  Ref<UILabel> authorLabel_;
  Ref<UILabel> statusLabel_;
  Ref<ZKSeparatorView> bottomSeparatorView_;
};

// The soft grey shadow of a cover in a row.
void lx_setCoverShadow(UIImageView& cover);
// Loads the cover at `address` when it is http(s), else shows the placeholder.
void lx_setCoverImage(UIImageView& cover, const std::string& address);
// The double hairline along the bottom of a row's content view, held there by constraints.
Ref<ZKSeparatorView> lx_addBottomSeparator(UIView& content);
