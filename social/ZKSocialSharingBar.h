#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/uikit/NSLayoutConstraint.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIGestureRecognizer.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITapGestureRecognizer.h"
#include "platform/uikit/UIView.h"

// Where else a text goes: 0 the publisher's network, 1 WeChat, 2 Weibo. Item
// sets are masks of bit 1 << type.
using ZKSocialSharingBarItemType = uint64_t;
enum : ZKSocialSharingBarItemType {
  ZKSocialSharingBarItemTypeHalvik = 0,
  ZKSocialSharingBarItemTypeWeChat = 1,
  ZKSocialSharingBarItemTypeWeibo = 2,
};
inline constexpr uint64_t ZKSocialSharingBarAllItems = 7;

// 0 no switch, 1 public, 2 private.
using ZKSocialSharingBarContentsVisibility = uint64_t;
enum : ZKSocialSharingBarContentsVisibility {
  ZKSocialSharingBarContentsVisibilityNone = 0,
  ZKSocialSharingBarContentsVisibilityPublic = 1,
  ZKSocialSharingBarContentsVisibilityPrivate = 2,
};

// 1 dark; any other value light.
using ZKSocialSharingBarStyle = uint64_t;
inline constexpr ZKSocialSharingBarStyle ZKSocialSharingBarStyleDark = 1;

class ZKSocialSharingBar;
class _ZKSocialSharingBarItemButton;

// The bar's owner: what a choice means and whether the visibility may change.
// Which methods it answers is read once, when it becomes the delegate.
class ZKSocialSharingBarDelegate {
 public:
  enum : uint64_t {
    kAnswersShouldChangeContentsVisibility = 1,
    kAnswersDidSelectItem = 2,
    kAnswersDidSelectDisabledItem = 4,
  };
  virtual ~ZKSocialSharingBarDelegate() = default;
  // The methods this delegate answers; by default all three.
  virtual uint64_t socialSharingBarDelegateAnswers() const { return 7; }
  // Before a tap on the switch takes effect; false refuses it.
  virtual bool socialSharingBarShouldChangeContentsVisibility(ZKSocialSharingBar& /*bar*/,
                                                              ZKSocialSharingBarContentsVisibility /*visibility*/) {
    return true;
  }
  // After the user toggled an enabled item.
  virtual void socialSharingBarDidSelectItemWithType(ZKSocialSharingBar& /*bar*/, ZKSocialSharingBarItemType /*type*/,
                                                     _ZKSocialSharingBarItemButton& /*sender*/, UIEvent* /*event*/) {}
  // The user tapped a disabled item; no event when the tap came around it.
  virtual void socialSharingBarDidSelectDisabledItemWithType(ZKSocialSharingBar& /*bar*/,
                                                             ZKSocialSharingBarItemType /*type*/,
                                                             _ZKSocialSharingBarItemButton& /*sender*/,
                                                             UIEvent* /*event*/) {}
};

// A 30-point rounded toggle of one network; while selected it carries a
// green check badge over its lower trailing corner, in the bar.
class _ZKSocialSharingBarItemButton : public UIButton {
 public:
  explicit _ZKSocialSharingBarItemButton(CGRect frame) : UIButton(frame) {}
  // The button of one item type.
  static Ref<_ZKSocialSharingBarItemButton> create(ZKSocialSharingBarItemType type);

  virtual ZKSocialSharingBarItemType itemType() const = 0;
  virtual Ref<UIImage> itemImage() const = 0;
  ZKSocialSharingBarStyle style() const { return style_; }
  void setStyle(ZKSocialSharingBarStyle style);
  const Ref<UIImageView>& checkBadgeView() const { return badge_; }

  void setSelected(bool selected) override;
  void setEnabled(bool enabled) override;
  void setHighlighted(bool highlighted) override;
  void setAlpha(double alpha) override;
  void setHidden(bool hidden) override;
  // Takes the toggle and its badge out of the bar.
  void removeFromBar();
  // A disabled toggle lets taps through to the bar, which reports them.
  UIView* hitTest(CGPoint point, UIEvent* event) override;
  CGSize intrinsicContentSize() const override { return {30, 30}; }
  std::string className() const override { return "_ZKSocialSharingBarItemButton"; }

 protected:
  void build();

 private:
  void recolor();

  ZKSocialSharingBarStyle style_ = 0;
  Ref<UIImageView> badge_;
};

// The public/private switch; selected means private.
class _ZKSocialSharingBarContentsVisibilityButton : public UIButton {
 public:
  explicit _ZKSocialSharingBarContentsVisibilityButton(CGRect frame) : UIButton(frame) {}
  static Ref<_ZKSocialSharingBarContentsVisibilityButton> create();
  ZKSocialSharingBarStyle style() const { return style_; }
  void setStyle(ZKSocialSharingBarStyle style);
  void setSelected(bool selected) override;
  std::string className() const override { return "_ZKSocialSharingBarContentsVisibilityButton"; }

 private:
  void applyImages();
  ZKSocialSharingBarStyle style_ = 0;
};

// One line for a screen where the user writes: a title, toggles for the
// networks the text also goes to, and a public/private switch at the end.
// Going private fades the title and toggles out and slides a hint in. The bar
// only shows and reports; the delegate decides.
class ZKSocialSharingBar : public UIView, public UIGestureRecognizerDelegate {
 public:
  explicit ZKSocialSharingBar(CGRect frame) : UIView(frame) {}
  static Ref<ZKSocialSharingBar> create(CGRect frame = CGRectZero);

  ZKSocialSharingBarStyle style() const { return style_; }
  void setStyle(ZKSocialSharingBarStyle style);
  uint64_t allowedItems() const { return allowedItems_; }
  void setAllowedItems(uint64_t items);
  uint64_t enabledItems() const { return enabledItems_; }
  void setEnabledItems(uint64_t items);
  uint64_t selectedItems() const { return selectedItems_; }
  void setSelectedItems(uint64_t items);
  ZKSocialSharingBarContentsVisibility contentsVisibility() const { return contentsVisibility_; }
  // A value other than 0, 1 or 2 stops the process.
  void setContentsVisibility(ZKSocialSharingBarContentsVisibility visibility);
  ZKSocialSharingBarDelegate* delegate() const { return delegate_.lock().get(); }
  void setDelegate(const Ref<ZKSocialSharingBarDelegate>& delegate);

  const Ref<UILabel>& titleLabel() const { return titleLabel_; }
  const Ref<UILabel>& hintLabel() const { return hintLabel_; }
  // The item's button, nullptr when the item is not allowed.
  Ref<_ZKSocialSharingBarItemButton> itemButton(ZKSocialSharingBarItemType type) const;
  const Ref<_ZKSocialSharingBarContentsVisibilityButton>& contentsVisibilityButton() const { return visibilityButton_; }
  const Ref<UITapGestureRecognizer>& disabledItemTapGestureRecognizer() const { return tap_; }
  // The constraints the bar installed on itself (empty until the next layout pass after a change).
  const std::vector<Ref<NSLayoutConstraint>>& installedConstraints() const { return constraints_; }
  // A button's tap area: its frame grown to at least 44 by 44 points.
  static CGRect hitAreaOfButton(const UIView& button);

  void updateConstraints() override;
  bool shouldReceiveTouch(UIGestureRecognizer& recognizer, UITouch& touch) override;
  std::string className() const override { return "ZKSocialSharingBar"; }

 protected:
  // Makes the bar's views; create() calls it, and so must a subclass's maker.
  void build();

 private:
  void recolor();
  void updateItemButtons();
  void applyEnabledItems();
  void applySelectedItems();
  void applyContentsVisibility(bool animated);
  // Drops the installed constraints; the next layout pass builds them anew.
  void rebuildConstraints();
  void itemTapped(_ZKSocialSharingBarItemButton& button, UIEvent* event);
  void switchTapped();
  // The first disabled toggle, in subview order, whose tap area holds the point (bar coordinates).
  Ref<_ZKSocialSharingBarItemButton> disabledButtonAt(CGPoint point) const;
  void disabledItemTapped(UIGestureRecognizer& recognizer);
  std::vector<Ref<_ZKSocialSharingBarItemButton>> buttonsInOrder() const;

  ZKSocialSharingBarStyle style_ = 0;
  uint64_t allowedItems_ = ZKSocialSharingBarAllItems;
  uint64_t enabledItems_ = ZKSocialSharingBarAllItems;
  uint64_t selectedItems_ = 0;
  ZKSocialSharingBarContentsVisibility contentsVisibility_ = ZKSocialSharingBarContentsVisibilityPublic;
  Weak<ZKSocialSharingBarDelegate> delegate_;
  uint64_t delegateAnswers_ = 0;

  Ref<UILabel> titleLabel_;
  Ref<UILabel> hintLabel_;
  std::array<Ref<_ZKSocialSharingBarItemButton>, 3> buttons_;
  Ref<_ZKSocialSharingBarContentsVisibilityButton> visibilityButton_;
  std::vector<Ref<NSLayoutConstraint>> constraints_;
  Ref<UITapGestureRecognizer> tap_;
};
