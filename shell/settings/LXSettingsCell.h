#pragma once

#include <cstdint>

#include "platform/foundation/Value.h"
#include "platform/uikit/NSLayoutConstraint.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UISwitch.h"
#include "platform/uikit/UITableViewCell.h"

class LXSettingsCell;
class ZKSeparatorView;

class LXSettingsCellDelegate {
 public:
  virtual ~LXSettingsCellDelegate() = default;
  // The user changed the cell's value.
  virtual void settingsCellDidChangeValue(LXSettingsCell& /*cell*/) {}
};

// A row of the settings table in the grouped look: a hairline on top of the
// first row of a section, and at the bottom of every row one inset like the
// platform's separators, full width on the last row.
class LXSettingsCell : public UITableViewCell {
 public:
  static Ref<LXSettingsCell> create() { return build(std::make_shared<LXSettingsCell>()); }
  LXSettingsCell();

  const Ref<UILabel>& textLabel() const { return textLabel_; }

  bool isFirstRowInSection() const { return firstRowInSection_; }
  void setFirstRowInSection(bool first);
  bool isLastRowInSection() const { return lastRowInSection_; }
  void setLastRowInSection(bool last);
  // The inset of the bottom line on rows other than the last.
  UIEdgeInsets separatorInset() const { return separatorInset_; }

  LXSettingsCellDelegate* delegate() const { return delegate_.lock().get(); }
  void setDelegate(Weak<LXSettingsCellDelegate> delegate) { delegate_ = std::move(delegate); }
  // The base cell only stores it.
  virtual Value value() const { return value_; }
  virtual void setValue(const Value& value) { value_ = value; }

  // nullptr while not made.
  ZKSeparatorView* topSeparatorView() const { return topSeparatorView_.get(); }
  ZKSeparatorView* bottomSeparatorView() const { return bottomSeparatorView_.get(); }

  void layoutSubviews() override;
  std::string className() const override { return "LXSettingsCell"; }

 protected:
  // Runs the steps that need the cell as a shared object.
  template <class C>
  static Ref<C> build(Ref<C> cell) {
    static_cast<LXSettingsCell&>(*cell).setUp();
    return cell;
  }
  virtual void setUp();

 private:
  void firstRowInSectionDidChange();
  void lastRowInSectionDidChange();
  Ref<ZKSeparatorView> makeSeparator();

  Ref<UILabel> textLabel_;
  Ref<ZKSeparatorView> topSeparatorView_;
  Ref<ZKSeparatorView> bottomSeparatorView_;
  // The constraints placing each line, replaced when the position changes.
  std::vector<Ref<NSLayoutConstraint>> topConstraints_;
  std::vector<Ref<NSLayoutConstraint>> bottomConstraints_;
  bool firstRowInSection_ = false;
  bool lastRowInSection_ = false;
  UIEdgeInsets separatorInset_{0, 15, 0, 0};
  Weak<LXSettingsCellDelegate> delegate_;
  Value value_;
};

// A row with a switch; its value is the switch position.
class LXSwitchSettingsCell : public LXSettingsCell {
 public:
  static Ref<LXSwitchSettingsCell> create() { return build(std::make_shared<LXSwitchSettingsCell>()); }

  const Ref<UISwitch>& switchControl() const { return switch_; }
  Value value() const override { return Value(switch_->isOn()); }
  void setValue(const Value& value) override { switch_->setOn(value.asBool(), false); }
  void didChangeValue();

  void prepareForReuse() override;
  void layoutSubviews() override;
  std::string className() const override { return "LXSwitchSettingsCell"; }

 protected:
  void setUp() override;

 private:
  Ref<UISwitch> switch_;
};

// The red badge of a button row: 30 x 16 pt, the number capped at 999.
class _LXButtonSettingsCell_UnreadBadgeView : public UIView {
 public:
  static Ref<_LXButtonSettingsCell_UnreadBadgeView> create(CGRect frame = CGRectZero) {
    return std::make_shared<_LXButtonSettingsCell_UnreadBadgeView>(frame);
  }
  explicit _LXButtonSettingsCell_UnreadBadgeView(CGRect frame);

  uint64_t unreadBadgeNumber() const { return unreadBadgeNumber_; }
  void setUnreadBadgeNumber(uint64_t number);
  // The text drawn: the number, at most "999".
  std::string badgeText() const;

  CGSize intrinsicContentSize() const override { return {30, 16}; }
  void drawRect(CGRect rect) override;
  std::string className() const override { return "_LXButtonSettingsCell_UnreadBadgeView"; }

 private:
  uint64_t unreadBadgeNumber_ = 0;
};

// A tappable row with an optional unread badge at its trailing edge.
class LXButtonSettingsCell : public LXSettingsCell {
 public:
  static Ref<LXButtonSettingsCell> create() { return build(std::make_shared<LXButtonSettingsCell>()); }

  uint64_t unreadBadgeNumber() const;
  // 0 hides the badge.
  void setUnreadBadgeNumber(uint64_t number);
  // nullptr until a badge was first shown.
  _LXButtonSettingsCell_UnreadBadgeView* unreadBadgeView() const { return unreadBadgeView_.get(); }

  void prepareForReuse() override;
  std::string className() const override { return "LXButtonSettingsCell"; }

 protected:
  void setUp() override;

 private:
  Ref<_LXButtonSettingsCell_UnreadBadgeView> unreadBadgeView_;
};
