#pragma once

#include <string>

#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIView.h"
#include "ui/look/ZKThemeStyle.h"

// The prompt's pill buttons: size, font and shape here, colours below.
class _LXEditAvatarPromptButton : public UIButton, public ZKThemeStyleObserving {
 public:
  _LXEditAvatarPromptButton();
  CGSize intrinsicContentSize() const override;
  void layoutSubviews() override;
  std::string className() const override { return "_LXEditAvatarPromptButton"; }
};

// Blue with a white title in both looks.
class _LXEditAvatarPromptItemButton : public _LXEditAvatarPromptButton {
 public:
  void zk_themeStyleDidChange() override;
  std::string className() const override { return "_LXEditAvatarPromptItemButton"; }
};

// Outlined by a hairline, light or dark, its title blue.
class _LXEditAvatarPromptCancellationButton : public _LXEditAvatarPromptButton {
 public:
  _LXEditAvatarPromptCancellationButton();
  void zk_themeStyleDidChange() override;
  std::string className() const override { return "_LXEditAvatarPromptCancellationButton"; }
};

// The prompt's content: camera and photo library, and on phones a cancel
// button; its height follows from its buttons.
class _LXEditAvatarPromptView : public UIView {
 public:
  static Ref<_LXEditAvatarPromptView> create();
  _LXEditAvatarPromptView() : UIView(CGRectZero) {}

  const Ref<_LXEditAvatarPromptItemButton>& cameraButton() const { return _cameraButton; }
  const Ref<_LXEditAvatarPromptItemButton>& libraryButton() const { return _libraryButton; }
  // Nullptr on tablets.
  const Ref<_LXEditAvatarPromptCancellationButton>& cancellationButton() const { return _cancellationButton; }
  std::string className() const override { return "_LXEditAvatarPromptView"; }

 private:
  void build();

  Ref<_LXEditAvatarPromptItemButton> _cameraButton;
  Ref<_LXEditAvatarPromptItemButton> _libraryButton;
  Ref<_LXEditAvatarPromptCancellationButton> _cancellationButton;
};
