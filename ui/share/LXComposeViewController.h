#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/uikit/NSLayoutConstraint.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITextView.h"
#include "platform/uikit/UIViewController.h"
#include "ui/controllers/ZKViewControllerAdditions.h"
#include "ui/look/ZKThemeStyle.h"

class ZKBlurredBackgroundView;
class ZKSeparatorView;

// The editor of a compose sheet: a placeholder in the empty text and a caret
// of the kit's own size. "text" and "placeholderText" are observable.
class _LXComposeViewController_TextView : public UITextView, public ZKThemeStyleObserving {
 public:
  static Ref<_LXComposeViewController_TextView> create(CGRect frame = CGRectZero);
  explicit _LXComposeViewController_TextView(CGRect frame);

  std::string placeholderText() const;
  void setPlaceholderText(const std::string& text);
  const Ref<UILabel>& placeholderLabel() const { return placeholderLabel_; }

  void setText(const std::string& text) override;
  // Centred on the platform caret, 2 points wide and 20 or 22 tall by device.
  CGRect caretRectForPosition(uint64_t position) const override;
  void layoutSubviews() override;
  // The kit's caret around the platform's.
  static CGRect caretRectAroundPlatformCaret(CGRect platformCaret);
  void zk_themeStyleDidChange() override;
  Value valueForKey(const std::string& key) const override;
  Ref<NSObject> objectValueForKey(const std::string& key) const override;
  std::vector<std::string> keyPathsForValuesAffectingValueForKey(const std::string& key) const override;
  std::string className() const override { return "_LXComposeViewController_TextView"; }

 protected:
  void didChangeText() override;

 private:
  void hideOrUnhidePlaceholderLabelAccordingly();

  Ref<UILabel> placeholderLabel_;
};

// The characters left in the bottom-right corner of the text.
class _LXComposeViewController_MessageLengthCounterLabel : public UIView, public ZKThemeStyleObserving {
 public:
  static Ref<_LXComposeViewController_MessageLengthCounterLabel> create(CGRect frame = CGRectZero);
  explicit _LXComposeViewController_MessageLengthCounterLabel(CGRect frame);

  uint64_t lengthOfMessage() const { return lengthOfMessage_; }
  void setLengthOfMessage(uint64_t length);
  uint64_t maximumLengthOfMessage() const { return maximumLengthOfMessage_; }
  void setMaximumLengthOfMessage(uint64_t maximum);
  const Ref<UILabel>& label() const { return label_; }

  void zk_themeStyleDidChange() override;
  Value valueForKey(const std::string& key) const override;
  std::string className() const override { return "_LXComposeViewController_MessageLengthCounterLabel"; }

 private:
  void updateAttributedText();

  Ref<UILabel> label_;
  uint64_t lengthOfMessage_ = 0;
  uint64_t maximumLengthOfMessage_ = 0;
};

// The title-bar buttons: a tinted icon, then the title 5 points further on.
class _LXComposeViewController_Button : public UIButton, public ZKThemeStyleObserving {
 public:
  explicit _LXComposeViewController_Button(CGRect frame = CGRectZero);
  CGSize intrinsicContentSize() const override;
  // A sheet's own title key in place of the class's; restyles at once.
  void setTitleKey(std::string key);

 protected:
  // The set title key, else `fallback`.
  std::string titleKeyOr(const char* fallback) const { return titleKey_.empty() ? fallback : titleKey_; }
  // Icon and title in the state colours, the disabled one by theme.
  void restyle(const char* imageName, const std::string& titleKey, const Ref<UIColor>& normal);

 private:
  std::string titleKey_;
};

class _LXComposeViewController_ConfirmationButton : public _LXComposeViewController_Button {
 public:
  using _LXComposeViewController_Button::_LXComposeViewController_Button;
  void zk_themeStyleDidChange() override;
  std::string className() const override { return "_LXComposeViewController_ConfirmationButton"; }
};

class _LXComposeViewController_CancellationButton : public _LXComposeViewController_Button {
 public:
  using _LXComposeViewController_Button::_LXComposeViewController_Button;
  void zk_themeStyleDidChange() override;
  std::string className() const override { return "_LXComposeViewController_CancellationButton"; }
};

// The base of the app's modal text sheets: a title bar with cancel, a centred
// title and confirm over a text view with a placeholder, an optional counter
// of the characters left, and a header and an accessory slot. It keeps
// confirm enabled only while the message may be sent, follows the keyboard
// and takes its caller's theme; subclasses wire the buttons and send. A form
// sheet on a tablet. Main thread only.
class LXComposeViewController : public UIViewController,
                                public UITextViewDelegate,
                                public ZKPresentationHooks,
                                public ZKKeyboardFollowing {
 public:
  LXComposeViewController();

  // nullptr until the view is loaded.
  const Ref<UIButton>& submitButton() const { return submitButton_; }
  const Ref<UIButton>& cancelButton() const { return cancelButton_; }
  const Ref<UILabel>& titleLabel() const { return titleLabel_; }
  const Ref<_LXComposeViewController_TextView>& textView() const { return textView_; }
  const Ref<ZKBlurredBackgroundView>& titleBarOverlayView() const { return titleBarOverlayView_; }
  const Ref<ZKSeparatorView>& titleBarSeparatorView() const { return titleBarSeparatorView_; }
  const Ref<UIView>& titleBarView() const { return titleBarView_; }
  const Ref<_LXComposeViewController_MessageLengthCounterLabel>& messageLengthCounterLabel() const {
    return messageLengthCounterLabel_;
  }
  const Ref<NSLayoutConstraint>& titleBarOverlayViewBottomLayoutConstraint() const {
    return titleBarOverlayViewBottomLayoutConstraint_;
  }
  const Ref<NSLayoutConstraint>& textViewBottomLayoutConstraint() const { return textViewBottomLayoutConstraint_; }

  // 0 until a caller sets it; 2 is dark, anything else light.
  ZKThemeStyle themeStyle() const { return themeStyle_; }
  void setThemeStyle(ZKThemeStyle style);
  // Both load the view.
  std::string placeholderText();
  void setPlaceholderText(const std::string& text);
  bool shouldLimitMessageLength() const { return shouldLimitMessageLength_; }
  void setShouldLimitMessageLength(bool limit);
  // 140 once loaded; both load the view.
  uint64_t maximumLengthOfMessage();
  void setMaximumLengthOfMessage(uint64_t maximum);
  const Ref<UIView>& headerView() const { return headerView_; }
  void setHeaderView(const Ref<UIView>& view);
  const Ref<UIView>& accessoryView() const { return accessoryView_; }
  void setAccessoryView(const Ref<UIView>& view);
  // The typed text; "" before the view is loaded.
  std::string message() const;
  // Non-empty text within the limit; subclasses add their own conditions.
  virtual bool canSubmit();
  void updateMessageLengthCounterThenEnableOrDisableSubmitButtonAccordingly();

  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;
  UIStatusBarStyle preferredStatusBarStyle() const override;
  void zk_willBePresentedAnimated(bool animated) override;
  void zk_wasPresentedAnimated(bool animated) override;
  void zk_willBeDismissedAnimated(bool animated) override;
  void zk_keyboardWillChangeToFrame(CGRect frame, const ZKKeyboardAnimateHandler& animate) override;
  void textViewDidChange(UITextView& textView) override;

  Value valueForKey(const std::string& key) const override;
  Ref<NSObject> objectValueForKey(const std::string& key) const override;
  std::vector<std::string> keyPathsForValuesAffectingValueForKey(const std::string& key) const override;

 protected:
  virtual void themeStyleDidChange();
  // One post at a time: both buttons off under the working overlay until
  // `send` hands its reply over; then `succeeded` runs, or the failure status
  // shows and the text stays for another try. The reply may come after the
  // sheet has gone.
  using PostReply = std::function<void(bool succeeded)>;
  void lx_post(const std::function<void(PostReply reply)>& send, std::function<void()> succeeded,
               std::string failureStatus = "Network failure");
  bool isPosting() const { return posting_; }
  // Cancel and confirm call the sheet's own handlers, holding it weakly.
  template <class Sheet>
  void wireButtons(void (Sheet::*cancel)(), void (Sheet::*confirm)()) {
    Weak<Sheet> weak = weakSelfAs<Sheet>();
    cancelButton_->addTarget(selfAs<UIResponder>(), "_didClickCancellationButton:withEvent:",
                             UIControlEventTouchUpInside, [weak, cancel](UIResponder&, NSObject*, UIEvent*) {
                               if (auto self = weak.lock()) ((*self).*cancel)();
                             });
    submitButton_->addTarget(selfAs<UIResponder>(), "_didClickConfirmationButton:withEvent:",
                             UIControlEventTouchUpInside, [weak, confirm](UIResponder&, NSObject*, UIEvent*) {
                               if (auto self = weak.lock()) ((*self).*confirm)();
                             });
  }
  // The working overlay's and the status bars' style for this sheet.
  ZKThemeStyle hudThemeStyle() const { return themeStyle_ == ZKThemeStyleDark ? ZKThemeStyleDark : ZKThemeStyleLight; }

 private:
  Ref<ZKBlurredBackgroundView> titleBarOverlayView_;
  Ref<ZKSeparatorView> titleBarSeparatorView_;
  Ref<UIView> titleBarView_;
  Ref<UILabel> titleLabel_;
  Ref<UIButton> cancelButton_;
  Ref<UIButton> submitButton_;
  Ref<_LXComposeViewController_TextView> textView_;
  Ref<_LXComposeViewController_MessageLengthCounterLabel> messageLengthCounterLabel_;
  Ref<NSLayoutConstraint> titleBarOverlayViewBottomLayoutConstraint_;
  Ref<NSLayoutConstraint> textViewBottomLayoutConstraint_;
  Ref<UIView> headerView_;
  Ref<UIView> accessoryView_;
  ZKThemeStyle themeStyle_ = static_cast<ZKThemeStyle>(0);
  bool shouldLimitMessageLength_ = false;
  bool posting_ = false;
};

// A works title as the sheets show it: 16 or more UTF-16 units become at most
// 15, cut at a character boundary, followed by "…".
std::string lx_shortenedWorksTitle(const std::string& title);
