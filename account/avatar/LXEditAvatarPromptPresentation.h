#pragma once

#include <string>

#include "platform/uikit/NSLayoutConstraint.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIPopoverController.h"
#include "platform/uikit/UITapGestureRecognizer.h"
#include "platform/uikit/UIViewController.h"
#include "platform/uikit/UIViewControllerTransitioning.h"
#include "ui/controllers/ZKAnimatedTransitioning.h"
#include "ui/controllers/ZKViewControllerAdditions.h"
#include "ui/look/ZKThemeStyle.h"

class LXEditAvatarController;
class _LXEditAvatarPromptView;
class _LXEditAvatarPromptPresentationController;

// Hears which source the user chose; the prompt has begun to go by then.
// Closing the prompt without a choice tells nobody.
class _LXEditAvatarPromptPresentationControllerDelegate {
 public:
  virtual ~_LXEditAvatarPromptPresentationControllerDelegate() = default;
  virtual void editAvatarPromptPresentationControllerDidClickCameraButton(
      _LXEditAvatarPromptPresentationController& prompt, UIButton& button, UIEvent* event) = 0;
  virtual void editAvatarPromptPresentationControllerDidClickLibraryButton(
      _LXEditAvatarPromptPresentationController& prompt, UIButton& button, UIEvent* event) = 0;
};

// The prompt in either form: it keeps the avatar editor alive while it is up.
class _LXEditAvatarPromptPresentationController {
 public:
  virtual ~_LXEditAvatarPromptPresentationController() = default;
  virtual void presentFromViewController(const Ref<UIViewController>& from, const Ref<UIView>& sourceView,
                                         const Ref<UIView>& containerView, bool animated) = 0;
  virtual ZKThemeStyle themeStyle() const = 0;
  virtual void setThemeStyle(ZKThemeStyle style) = 0;
  const Ref<LXEditAvatarController>& editAvatarController() const { return _editAvatarController; }
  void setEditAvatarController(Ref<LXEditAvatarController> controller) {
    _editAvatarController = std::move(controller);
  }
  Ref<_LXEditAvatarPromptPresentationControllerDelegate> editAvatarPromptPresentationControllerDelegate() const {
    return _delegate.lock();
  }
  void setEditAvatarPromptPresentationControllerDelegate(const Ref<_LXEditAvatarPromptPresentationControllerDelegate>& d) {
    _delegate = d;
  }
  // The prompt's content; nullptr for a sheet whose view is not loaded.
  virtual Ref<_LXEditAvatarPromptView> editAvatarPromptView() const = 0;

 protected:
  enum class Choice { Camera, Library };
  // Tells the delegate of the choice (after the prompt began to go).
  void tellChoice(Choice choice, UIButton& button, UIEvent* event);

 private:
  Ref<LXEditAvatarController> _editAvatarController;
  Weak<_LXEditAvatarPromptPresentationControllerDelegate> _delegate;
};

// Phones: a full-screen sheet over a half-black dimming, its panel sliding up
// from the bottom edge.
class _LXEditAvatarPromptSheetPresentationController : public UIViewController,
                                                       public _LXEditAvatarPromptPresentationController,
                                                       public UIViewControllerTransitioningDelegate,
                                                       public ZKPresentationHooks {
 public:
  static Ref<_LXEditAvatarPromptSheetPresentationController> create();
  _LXEditAvatarPromptSheetPresentationController() = default;

  void presentFromViewController(const Ref<UIViewController>& from, const Ref<UIView>& sourceView,
                                 const Ref<UIView>& containerView, bool animated) override;
  ZKThemeStyle themeStyle() const override { return _themeStyle; }
  void setThemeStyle(ZKThemeStyle style) override;
  Ref<_LXEditAvatarPromptView> editAvatarPromptView() const override { return _editAvatarPromptView; }

  const Ref<UIView>& backgroundView() const { return _backgroundView; }
  const Ref<UIView>& contentView() const { return _contentView; }
  // Deactivates the panel's vertical constraint and activates this one instead.
  void replaceContentViewVerticalConstraint(const Ref<NSLayoutConstraint>& constraint);

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidLayoutSubviews() override;
  UIStatusBarStyle preferredStatusBarStyle() const override;
  Ref<UIViewControllerAnimatedTransitioning> animationControllerForPresentedController(UIViewController& presented,
                                                                                   UIViewController& presenting,
                                                                                   UIViewController& source) override;
  Ref<UIViewControllerAnimatedTransitioning> animationControllerForDismissedController(
      UIViewController& dismissed) override;
  std::string className() const override { return "_LXEditAvatarPromptSheetPresentationController"; }

 private:
  void themeStyleDidChange();
  void dismissThenTell(std::optional<Choice> choice, UIButton* button, UIEvent* event);

  Ref<UIView> _backgroundView;
  Ref<UITapGestureRecognizer> _backgroundViewTapGestureRecognizer;
  Ref<UIView> _contentView;
  Ref<NSLayoutConstraint> _contentViewVerticalConstraint;
  Ref<_LXEditAvatarPromptView> _editAvatarPromptView;
  ZKThemeStyle _themeStyle = 0;
};

// The sheet's slide: up over a fading-in dim, and back down.
class _LXEditAvatarPromptSheetPresentationControllerAnimatedTransitioning : public ZKAnimatedTransitioning {
 public:
  using ZKAnimatedTransitioning::ZKAnimatedTransitioning;
  void animate() override;
};

// Tablets: a popover at the tapped view without a cancel button; it holds
// itself until it is dismissed once.
class _LXEditAvatarPromptPopoverPresentationController : public NSObject,
                                                         public _LXEditAvatarPromptPresentationController {
 public:
  static Ref<_LXEditAvatarPromptPopoverPresentationController> create();
  _LXEditAvatarPromptPopoverPresentationController() = default;

  void presentFromViewController(const Ref<UIViewController>& from, const Ref<UIView>& sourceView,
                                 const Ref<UIView>& containerView, bool animated) override;
  ZKThemeStyle themeStyle() const override { return _themeStyle; }
  void setThemeStyle(ZKThemeStyle style) override;
  Ref<_LXEditAvatarPromptView> editAvatarPromptView() const override { return _editAvatarPromptView; }
  const Ref<UIPopoverController>& popoverController() const { return _popover; }

  // Dismisses the panel and lets go of the popover's hold on itself.
  void dismissPopoverAnimated(bool animated);
  // A layout change keeps the panel on the source view while both exist.
  void popoverControllerWillRepositionPopoverToRect(CGRect& rect, Ref<UIView>& view) const;

 private:
  void themeStyleDidChange();

  Ref<UIPopoverController> _popover;
  Ref<_LXEditAvatarPromptView> _editAvatarPromptView;
  Ref<_LXEditAvatarPromptPopoverPresentationController> _selfHold;
  Weak<UIView> _sourceView;
  Weak<UIView> _containerView;
  ZKThemeStyle _themeStyle = 0;
};
