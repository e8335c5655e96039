#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "app/LXRouter.h"
#include "platform/foundation/NSNotification.h"
#include "platform/uikit/CTFramesetter.h"
#include "platform/uikit/NSLayoutConstraint.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITextView.h"
#include "platform/uikit/UIViewController.h"
#include "reader/core/chapter/LXWorksContext.h"
#include "reader/core/context/LXReaderQorPublication.h"
#include "reader/screen/LXAnnotationSheetScreen.h"
#include "social/ZKSocialSharingBar.h"
#include "ui/controllers/ZKViewControllerAdditions.h"
#include "ui/look/ZKThemeStyle.h"
#include "ui/share/LXComposeViewController.h"
#include "ui/share/LXShareComposeSheets.h"

class ZKBlurredBackgroundView;
class ZKSeparatorView;

// The excerpt of the annotated passage: grey lines on a pale blue highlight
// beside a green quote bar, the last line that fits ending in "…". Its
// intrinsic height is that of the whole passage at `preferredMaxLayoutWidth`.
class _LXWriteAnnotationViewController_AbstractLabel : public UIView, public ZKThemeStyleObserving {
 public:
  static Ref<_LXWriteAnnotationViewController_AbstractLabel> create(CGRect frame = CGRectZero);
  explicit _LXWriteAnnotationViewController_AbstractLabel(CGRect frame);

  const std::string& text() const { return text_; }
  void setText(const std::string& text);
  double preferredMaxLayoutWidth() const { return preferredMaxLayoutWidth_; }
  void setPreferredMaxLayoutWidth(double width);
  double minimumLineHeight() const { return minimumLineHeight_; }

  CGSize intrinsicContentSize() const override;
  void drawRect(CGRect rect) override;
  void zk_themeStyleDidChange() override;
  std::string className() const override { return "_LXWriteAnnotationViewController_AbstractLabel"; }

  // What the last drawing laid out, for tests: the lines drawn (the last one
  // as truncated) and the quote bar.
  const std::vector<Ref<CTLine>>& drawnLines() const { return drawnLines_; }
  CGRect drawnQuoteBar() const { return drawnQuoteBar_; }

 private:
  double intrinsicContentHeight() const;

  double minimumLineHeight_ = 0;
  Ref<NSAttributedString> attributedText_;
  Ref<CTFramesetter> framesetter_;
  std::string text_;
  double preferredMaxLayoutWidth_ = 0;
  std::vector<Ref<CTLine>> drawnLines_;
  CGRect drawnQuoteBar_ = CGRectZero;
};

// The title bar's buttons, following the sheet's theme style type (0 light, 1 dark).
class _LXWriteAnnotationViewController_Button : public _LXComposeViewController_Button {
 public:
  explicit _LXWriteAnnotationViewController_Button(CGRect frame = CGRectZero);
  uint64_t themeStyleType() const { return themeStyleType_; }
  void setThemeStyleType(uint64_t type);

 private:
  uint64_t themeStyleType_ = 0;
};

class _LXWriteAnnotationViewController_ConfirmationButton : public _LXWriteAnnotationViewController_Button {
 public:
  static Ref<_LXWriteAnnotationViewController_ConfirmationButton> create();
  using _LXWriteAnnotationViewController_Button::_LXWriteAnnotationViewController_Button;
  void zk_themeStyleDidChange() override;
  std::string className() const override { return "_LXWriteAnnotationViewController_ConfirmationButton"; }
};

class _LXWriteAnnotationViewController_CancellationButton : public _LXWriteAnnotationViewController_Button {
 public:
  static Ref<_LXWriteAnnotationViewController_CancellationButton> create();
  using _LXWriteAnnotationViewController_Button::_LXWriteAnnotationViewController_Button;
  void zk_themeStyleDidChange() override;
  std::string className() const override { return "_LXWriteAnnotationViewController_CancellationButton"; }
};

// The sharing bar, hit across the whole width of its superview.
class _LXWriteAnnotationViewController_SocialSharingBar : public ZKSocialSharingBar {
 public:
  static Ref<_LXWriteAnnotationViewController_SocialSharingBar> create();
  using ZKSocialSharingBar::ZKSocialSharingBar;
  bool pointInside(CGPoint point, UIEvent* event) const override;
  std::string className() const override { return "_LXWriteAnnotationViewController_SocialSharingBar"; }
};

using LXWriteAnnotationViewControllerOptions = uint64_t;
enum : LXWriteAnnotationViewControllerOptions {
  // Confirm stays enabled; an empty note may be confirmed.
  LXWriteAnnotationViewControllerOptionAllowsEmptyContent = 1,
  // The sharing bar, with the last sharing choices remembered.
  LXWriteAnnotationViewControllerOptionShowsSocialSharingBar = 2,
};

class LXWriteAnnotationViewController;

class LXWriteAnnotationViewControllerDelegate {
 public:
  virtual ~LXWriteAnnotationViewControllerDelegate() = default;
  virtual void writeAnnotationViewControllerDidFinishComposingAnnotation(LXWriteAnnotationViewController& /*sheet*/) {}
};

// The sheet on which the note of an annotation is written: a title bar with
// cancel and confirm, the text, the excerpt of the passage and, when
// composing, the sharing bar with the public/private switch. It stores
// nothing but the last sharing choices: on confirmation it tells its handler
// or delegate, which reads the note back and dismisses it. Composing, editing
// (by route with "uuid") or made directly. Main thread only.
class LXWriteAnnotationViewController : public UIViewController,
                                        public UITextViewDelegate,
                                        public ZKSocialSharingBarDelegate,
                                        public ZKKeyboardFollowing,
                                        public LXAnnotationSheetScreen,
                                        public LXRouteParametersReceiver {
 public:
  static constexpr const char* kClassName = "LXWriteAnnotationViewController";
  static constexpr const char* kSelectedItemsKey =
      "LXWriteAnnotationViewControllerPersistentSocialSharingBarSelectedItems";
  static constexpr const char* kContentsVisibilityKey =
      "LXWriteAnnotationViewControllerPersistentSocialSharingBarContentsVisibility";

  // The two ways the reader makes a sheet; both load the view.
  static Ref<LXWriteAnnotationViewController> composingAnnotationViewController(
      const Ref<LXWorksContext>& worksContext, const LXReaderExternalLocation& externalLocation);
  static Ref<LXWriteAnnotationViewController> editingAnnotationViewController(
      const Ref<LXWorksContext>& worksContext, const LXReaderExternalLocation& externalLocation,
      const std::string& editableContent);
  // The designated maker.
  static Ref<LXWriteAnnotationViewController> initWithWorksContext(
      const Ref<LXWorksContext>& worksContext, const LXReaderExternalLocation& externalLocation,
      LXWriteAnnotationViewControllerOptions options, const std::optional<std::string>& editableContent);
  // The route's sheet: composing until `setParams` says otherwise.
  static Ref<LXWriteAnnotationViewController> initForRoute();
  LXWriteAnnotationViewController();
  ~LXWriteAnnotationViewController() override;

  // "worksID", "location" (chapter index, block, offset, block 2, offset 2),
  // "theme" 1 dark, and "uuid" of a live annotation of the works to edit.
  void setParams(const Ref<LXRouteQueryDictionary>& params) override;

  const Ref<LXWorksContext>& worksContext() const { return worksContext_; }
  // Also refreshes the excerpt of a loaded sheet.
  void setWorksContext(const Ref<LXWorksContext>& worksContext) override;
  const LXReaderExternalLocation& externalLocation() const override { return externalLocation_; }
  LXWriteAnnotationViewControllerOptions options() const { return options_; }
  const std::optional<std::string>& editableContent() const { return editableContent_; }
  bool isComposing() const override { return options_ & LXWriteAnnotationViewControllerOptionShowsSocialSharingBar; }
  Ref<LXWriteAnnotationViewControllerDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const Ref<LXWriteAnnotationViewControllerDelegate>& delegate) { delegate_ = delegate; }
  void setDidFinishComposingAnnotationHandler(std::function<void()> handler) override { handler_ = std::move(handler); }
  uint64_t themeStyleType() const { return themeStyleType_; }
  void setThemeStyleType(uint64_t type);

  // Both load the view.
  std::string title();
  void setTitle(const std::string& title);
  std::string content() override;
  // Only with the sharing bar (else the unrecognised-selector error): the
  // selected items the bar has enabled when public, else 0.
  uint64_t selectedSocialSharingBarItems() override;
  uint64_t contentsVisibility() override;

  // The views; nullptr before the view loads.
  const Ref<UILabel>& titleLabel() const { return titleLabel_; }
  const Ref<_LXWriteAnnotationViewController_CancellationButton>& cancellationButton() const {
    return cancellationButton_;
  }
  const Ref<_LXWriteAnnotationViewController_ConfirmationButton>& confirmationButton() const {
    return confirmationButton_;
  }
  const Ref<UITextView>& textView() const { return textView_; }
  const Ref<_LXWriteAnnotationViewController_AbstractLabel>& abstractLabel() const { return abstractLabel_; }
  const Ref<_LXWriteAnnotationViewController_SocialSharingBar>& socialSharingBar() const { return socialSharingBar_; }
  // The constraint the keyboard moves: the bar's bottom, else the excerpt's.
  const Ref<NSLayoutConstraint>& bottomLayoutConstraint() const {
    return socialSharingBar_ ? socialSharingBarBottomLayout_ : abstractLabelBottomLayout_;
  }

  // The buttons' actions.
  void didClickCancellationButton();
  void didClickConfirmationButton();

  void viewDidLoad() override;
  void viewWillLayoutSubviews() override;
  void viewDidAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  UIStatusBarStyle preferredStatusBarStyle() const override;
  void zk_keyboardWillChangeToFrame(CGRect frame, const ZKKeyboardAnimateHandler& animate) override;
  void textViewDidChange(UITextView& textView) override;
  bool socialSharingBarShouldChangeContentsVisibility(ZKSocialSharingBar& bar,
                                                      ZKSocialSharingBarContentsVisibility visibility) override;
  void socialSharingBarDidSelectDisabledItemWithType(ZKSocialSharingBar& bar, ZKSocialSharingBarItemType type,
                                                     _ZKSocialSharingBarItemButton& sender, UIEvent* event) override;
  void didSelectDisabledItemWithType(ZKSocialSharingBarItemType type);
  void appContextDidChangeAPISession();

  std::string className() const override { return kClassName; }

 protected:
  void setUp(const Ref<LXWorksContext>& worksContext, const LXReaderExternalLocation& externalLocation,
             LXWriteAnnotationViewControllerOptions options, const std::optional<std::string>& editableContent);

 private:
  void themeStyleTypeDidChange();
  void updateConfirmationButton();
  void refreshAbstract();
  void showNotSignedInAlert(const char* keyPrefix, std::function<void()> signIn);
  void dismissSelf();

  Ref<ZKBlurredBackgroundView> titleBarOverlayView_;
  Ref<ZKSeparatorView> titleBarSeparatorView_;
  Ref<UIView> titleBarView_;
  Ref<UILabel> titleLabel_;
  Ref<_LXWriteAnnotationViewController_CancellationButton> cancellationButton_;
  Ref<_LXWriteAnnotationViewController_ConfirmationButton> confirmationButton_;
  Ref<UITextView> textView_;
  Ref<ZKSeparatorView> textViewSeparatorView_;
  Ref<_LXWriteAnnotationViewController_AbstractLabel> abstractLabel_;
  Ref<ZKSeparatorView> abstractLabelSeparatorView_;
  Ref<_LXWriteAnnotationViewController_SocialSharingBar> socialSharingBar_;
  Ref<NSLayoutConstraint> abstractLabelBottomLayout_;
  Ref<NSLayoutConstraint> socialSharingBarBottomLayout_;
  Ref<LXWorksContext> worksContext_;
  LXWriteAnnotationViewControllerOptions options_ = 0;
  std::optional<std::string> editableContent_;
  Weak<LXWriteAnnotationViewControllerDelegate> delegate_;
  std::function<void()> handler_;
  uint64_t themeStyleType_ = 0;
  LXReaderExternalLocation externalLocation_;
  std::optional<std::string> abstract_;
};

// Cancel on an annotation sheet: `dismiss` at once when the text is still the
// one the sheet started with; else the unsaved-text alert from `sheet`, whose
// delete action runs `dismiss` and whose cancel action returns to the text.
void lx_cancelAnnotationText(UIViewController& sheet, UITextView& textView, const std::string& startedWith,
                             std::function<void()> dismiss);

// The comment that goes with an annotation posted to the publisher's network
// or Weibo: the reader's share sheet with the passage's excerpt under the
// text, as long as the user likes; an empty comment may be sent, and Cancel
// asks before it drops typed text.
class _LXNotesShareAnnotationViewController : public LXShareAnnotationViewController {
 public:
  const Ref<_LXWriteAnnotationViewController_AbstractLabel>& abstractLabel() const { return abstractLabel_; }
  void viewDidLoad() override;
  void viewWillLayoutSubviews() override;
  bool canSubmit() override;
  void lx_submit() override;
  // The cancel button's action.
  void didClickCancellationButton();
  std::string className() const override { return kClassName; }

 protected:
  std::string titleKey() const override { return "LXShareAnnotationViewController.titleLabel.text[activityTitle=%@]"; }

 private:
  Ref<_LXWriteAnnotationViewController_AbstractLabel> abstractLabel_;
  std::string startedWith_;
};
