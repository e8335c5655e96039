#pragma once

#include <string>
#include <vector>

#include "platform/uikit/NSLayoutConstraint.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIView.h"
#include "ui/look/ZKThemeStyle.h"
#include "ui/share/ZKActivity.h"

// The share sheet's sizes, chosen once per process by device class: the 3.5-
// and 4-inch phones take the first column, every other device the second.
struct ZKActivitySheetMetrics {
  double sideInset;                  // 35 / 37, every row and the preferred width
  double labelTopInset;              // 18 / 20
  double otherTopInset;              // 25 / 27
  double labelGap;                   // 10 / 12, title to description
  double rowGap;                     // 25 / 27
  double bottomInset;                // 18 / 20
  double titleFontSize;              // 16 / 17
  double descriptionFontSize;        // 13 / 14
  double descriptionMinimumLineHeight;  // 18 / 20
  double tileWidth;                  // W: 50 / 52
  double tileHeight;                 // H: 70 / 72
  double tileSpacing;                // S: 10 / 12
  double tileCornerRadius;           // 10 / 12
  double tileTitleFontSize;          // 12 / 13
  double cancelHeight;               // 37 / 39
  double cancelFontSize;             // 15 / 16

  static const ZKActivitySheetMetrics& shared();
  // Tests that switch device profiles resolve the metrics again.
  static void resetForTesting();
};

// The columns of the activity grid for an available width; one for a width
// too narrow for two tiles or not finite.
uint64_t zk_activityGridColumns(double width, const ZKActivitySheetMetrics& metrics);

class _ZKActivityListView;

class _ZKActivityListViewDelegate {
 public:
  virtual ~_ZKActivityListViewDelegate() = default;
  virtual void activityListViewDidSelectActivity(_ZKActivityListView& /*listView*/, ZKActivity& /*activity*/) {}
};

// One tile: the activity's icon on a rounded square, its title under it. It
// highlights while touched and reports a tap that ends inside its (at least
// 44-point) touch area.
class _ZKActivityListItemView : public UIView, public ZKThemeStyleObserving {
 public:
  using Action = std::function<void(_ZKActivityListItemView& item, UIEvent* event)>;
  explicit _ZKActivityListItemView(CGRect frame);
  static Ref<_ZKActivityListItemView> create(CGRect frame);

  const Ref<ZKActivity>& activity() const { return activity_; }
  void setActivity(const Ref<ZKActivity>& activity);
  void setAction(Action action) { action_ = std::move(action); }
  const Ref<UILabel>& titleLabel() const { return titleLabel_; }
  const Ref<UIImageView>& imageView() const { return imageView_; }

  void layoutSubviews() override;
  void zk_themeStyleDidChange() override;
  bool pointInside(CGPoint point, UIEvent* event) const override;
  void touchesBegan(const std::vector<Ref<UITouch>>& touches, UIEvent* event) override;
  void touchesMoved(const std::vector<Ref<UITouch>>& touches, UIEvent* event) override;
  void touchesEnded(const std::vector<Ref<UITouch>>& touches, UIEvent* event) override;
  void touchesCancelled(const std::vector<Ref<UITouch>>& touches, UIEvent* event) override;
  std::string className() const override { return "_ZKActivityListItemView"; }

 private:
  void build();
  bool touchIsInside(const std::vector<Ref<UITouch>>& touches, UIEvent* event) const;

  Ref<ZKActivity> activity_;
  Action action_;
  Ref<UILabel> titleLabel_;
  Ref<UIImageView> imageView_;
};

// The grid of tiles: full rows spread over the width, a single short row centred.
class _ZKActivityListView : public UIView {
 public:
  explicit _ZKActivityListView(CGRect frame) : UIView(frame) {}
  static Ref<_ZKActivityListView> create(CGRect frame = CGRectZero);

  _ZKActivityListViewDelegate* delegate() const { return delegate_.lock().get(); }
  void setDelegate(const Ref<_ZKActivityListViewDelegate>& delegate) { delegate_ = delegate; }
  // An empty list is stored as none.
  const std::vector<Ref<ZKActivity>>& activities() const { return activities_; }
  void setActivities(const std::vector<Ref<ZKActivity>>& activities);
  const std::vector<Ref<_ZKActivityListItemView>>& itemViews() const { return itemViews_; }
  double preferredMaxLayoutWidth() const { return preferredMaxLayoutWidth_; }
  void setPreferredMaxLayoutWidth(double width);

  CGSize intrinsicContentSize() const override;
  void layoutSubviews() override;
  std::string className() const override { return "_ZKActivityListView"; }

 private:
  void didClickItemView(_ZKActivityListItemView& item);

  Weak<_ZKActivityListViewDelegate> delegate_;
  std::vector<Ref<ZKActivity>> activities_;
  std::vector<Ref<_ZKActivityListItemView>> itemViews_;
  double preferredMaxLayoutWidth_ = 0;
};

// The capsule cancel button under the grid (phones only).
class _ZKActivityCancellationButton : public UIButton, public ZKThemeStyleObserving {
 public:
  explicit _ZKActivityCancellationButton(CGRect frame);
  static Ref<_ZKActivityCancellationButton> create(CGRect frame = CGRectZero);

  CGSize intrinsicContentSize() const override;
  void layoutSubviews() override;
  void zk_themeStyleDidChange() override;
  std::string className() const override { return "_ZKActivityCancellationButton"; }
};

// The sheet's content: an optional title, an optional description, the grid
// and on phones the cancel button, stacked top to bottom.
class _ZKActivityView : public UIView, public ZKThemeStyleObserving {
 public:
  explicit _ZKActivityView(CGRect frame);
  static Ref<_ZKActivityView> create(CGRect frame = CGRectZero);

  const std::string& activityTitle() const { return activityTitle_; }
  void setActivityTitle(const std::string& title);
  const std::string& activityDescription() const { return activityDescription_; }
  void setActivityDescription(const std::string& description);
  const Ref<_ZKActivityListView>& activityListView() const { return listView_; }
  // nullptr on a tablet.
  const Ref<_ZKActivityCancellationButton>& cancellationButton() const { return cancelButton_; }
  const Ref<UILabel>& activityTitleLabel() const { return titleLabel_; }
  const Ref<UILabel>& activityDescriptionLabel() const { return descriptionLabel_; }

  // 320 points wide on a tablet, else the screen's width; as tall as the rows need.
  CGSize preferredContentSize();

  void updateConstraints() override;
  void zk_themeStyleDidChange() override;
  std::string className() const override { return "_ZKActivityView"; }

 private:
  void updateTitleLabel();
  void updateDescriptionLabel();
  // Makes, fills or drops one of the two labels.
  void updateLabel(Ref<UILabel>& label, const std::string& text, bool description);

  std::string activityTitle_;
  std::string activityDescription_;
  Ref<_ZKActivityListView> listView_;
  Ref<_ZKActivityCancellationButton> cancelButton_;
  Ref<UILabel> titleLabel_;
  Ref<UILabel> descriptionLabel_;
  std::vector<Ref<NSLayoutConstraint>> layoutConstraints_;
};
