#pragma once

#include <string>

#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIView.h"
#include "ui/look/ZKThemeStyle.h"

// The profile screen's sizes, per device class: the first figure on 3.5- and
// 4-inch phones, the second everywhere else.
struct LXAccountProfileMetrics {
  double rowTitleFontSize, avatarRowHeight, avatarImageSide, nicknameRowHeight, nicknameFontSize;
  double signOutButtonWidth, signOutButtonHeight, signOutTitleFontSize;
  double statementImageSide, statementImageCornerRadius, statementImageToButtonSpacing, statementButtonBottomInset;
  double statementTitleFontSize, statementTitleMinimumLineHeight;
  double signOutButtonTop;

  static const LXAccountProfileMetrics& current();
};

// Half a pill's height rounded to whole points, halves away from zero.
double LXAccountProfileRoundedCornerRadius(double height);

// A row with a title on the left and an editing button on the right; it
// stretches across the width it gets and keeps its own height. Only its two
// subclasses are rows: the base names no editing image.
class _LXAccountProfileViewController_EditableView : public UIView, public ZKThemeStyleObserving {
 public:
  const Ref<UILabel>& titleLabel() const { return _titleLabel; }
  const Ref<UIButton>& editingButton() const { return _editingButton; }

  // The image name of the editing button; the base refuses (logged) and names none.
  virtual std::string editingButtonImageName() const;
  void zk_themeStyleDidChange() override;
  std::string className() const override { return "_LXAccountProfileViewController_EditableView"; }

  // Builds the subviews once the row is shared (create does it).
  virtual void setUp();
  explicit _LXAccountProfileViewController_EditableView(std::string titleKey);

 private:
  std::string titleKey_;
  Ref<UILabel> _titleLabel;
  Ref<UIButton> _editingButton;
};

// The avatar row: a round aspect-filled picture in the middle.
class _LXAccountProfileViewController_AvatarView : public _LXAccountProfileViewController_EditableView {
 public:
  static Ref<_LXAccountProfileViewController_AvatarView> create();
  _LXAccountProfileViewController_AvatarView();
  void setUp() override;

  const Ref<UIImageView>& avatarImageView() const { return _avatarImageView; }
  std::string editingButtonImageName() const override { return "ic_camera"; }
  CGSize intrinsicContentSize() const override;
  void layoutSubviews() override;
  std::string className() const override { return "_LXAccountProfileViewController_AvatarView"; }

 private:
  Ref<UIImageView> _avatarImageView;
};

// The nickname row: the name in the middle, cut at its tail.
class _LXAccountProfileViewController_NicknameView : public _LXAccountProfileViewController_EditableView {
 public:
  static Ref<_LXAccountProfileViewController_NicknameView> create();
  _LXAccountProfileViewController_NicknameView();
  void setUp() override;

  const Ref<UILabel>& nicknameLabel() const { return _nicknameLabel; }
  std::string editingButtonImageName() const override { return "ic_edit"; }
  CGSize intrinsicContentSize() const override;
  void zk_themeStyleDidChange() override;
  std::string className() const override { return "_LXAccountProfileViewController_NicknameView"; }

 private:
  Ref<UILabel> _nicknameLabel;
};

// The sign-out pill with a hairline border.
class _LXAccountProfileViewController_SignOutButton : public UIButton, public ZKThemeStyleObserving {
 public:
  _LXAccountProfileViewController_SignOutButton();
  CGSize intrinsicContentSize() const override;
  void layoutSubviews() override;
  void zk_themeStyleDidChange() override;
  std::string className() const override { return "_LXAccountProfileViewController_SignOutButton"; }
};

// The foot of the profile: the account service's mark over a centred sentence
// whose middle words are the link; the whole button is the tap target.
class _LXAccountProfileViewController_HalvikAccountStatementView : public UIView, public ZKThemeStyleObserving {
 public:
  static Ref<_LXAccountProfileViewController_HalvikAccountStatementView> create();
  _LXAccountProfileViewController_HalvikAccountStatementView() : UIView(CGRectZero) {}
  const Ref<UIImageView>& halvikImageView() const { return _halvikImageView; }
  const Ref<UIButton>& halvikAccountButton() const { return _halvikAccountButton; }
  void zk_themeStyleDidChange() override;
  std::string className() const override { return "_LXAccountProfileViewController_HalvikAccountStatementView"; }

 private:
  void build();

  Ref<UIImageView> _halvikImageView;
  Ref<UIButton> _halvikAccountButton;
};
