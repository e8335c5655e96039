#pragma once

#include <functional>

#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIView.h"
#include "ui/look/LXColor.h"

class LXDefaultButton;

// The base of the app's bottom sheets: a full-screen view that dims the screen
// and slides a panel of a given height up from the bottom edge, with Cancel at
// the panel's bottom. Subclasses add their buttons to containerView. A tap on
// the dimmed area or on Cancel slides it away and removes it. Main thread only.
class LXActionSheet : public UIView {
 protected:
  struct Token {
    explicit Token() = default;
  };

 public:
  static Ref<LXActionSheet> create(CGRect frame, double actionSheetHeight) {
    return make<LXActionSheet>(frame, actionSheetHeight);
  }
  LXActionSheet(Token, CGRect frame);

  // Puts the sheet in the app's window when it is in none, then slides the
  // panel up (0.3 s) and the dimming in.
  void show();
  // Slides it away (0.15 s), removes it, then calls the block (may be empty)
  // with whether the animation finished.
  void hideWithCompletion(std::function<void(bool)> completion);
  // What the dimming and Cancel send.
  void lx_cancelButtonClicked() { hideWithCompletion(nullptr); }

  // 0 light, any other value dark: the panel, its shadow and Cancel follow.
  LXColorTheme themeStyle() const { return themeStyle_; }
  void setThemeStyle(LXColorTheme theme);
  const Ref<UIView>& containerView() const { return containerView_; }
  const Ref<UIButton>& backgroundButton() const { return backgroundButton_; }
  const Ref<LXDefaultButton>& cancelButton() const { return cancelButton_; }

  std::string className() const override { return "LXActionSheet"; }

 protected:
  template <class S>
  static Ref<S> make(CGRect frame, double actionSheetHeight) {
    Ref<S> sheet = std::make_shared<S>(Token{}, frame);
    static_cast<LXActionSheet&>(*sheet).build(actionSheetHeight);
    return sheet;
  }

 private:
  void build(double actionSheetHeight);

  Ref<UIButton> backgroundButton_;
  Ref<LXDefaultButton> cancelButton_;
  LXColorTheme themeStyle_ = LXColorThemeLight;
  Ref<UIView> containerView_;
};
