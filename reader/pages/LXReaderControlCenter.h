#pragma once

#include <cstdint>
#include <set>
#include <string>

#include "platform/foundation/NSNumberFormatter.h"
#include "platform/uikit/UIGestureRecognizer.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIView.h"
#include "reader/pages/LXReaderProgressBarKnobLayer.h"
#include "reader/pages/LXReaderProgressSlidingHUD.h"
#include "reader/pages/LXReaderToolbarButton.h"
#include "reader/screen/LXReaderImmediatePanGestureRecognizer.h"
#include "reader/screen/LXReaderScreenNeighbours.h"
#include "ui/controls/LXReaderMotherfuckingButton.h"
#include "ui/controls/LXReaderOverlayButton.h"

class LXReaderControlCenter;

// What the information button shows beside the title: 0 nothing, 1 a
// "Purchased" label, 2 a purchase button.
using LXReaderControlCenterPurchaseStatus = uint64_t;
inline constexpr LXReaderControlCenterPurchaseStatus LXReaderControlCenterPurchaseStatusNone = 0;
inline constexpr LXReaderControlCenterPurchaseStatus LXReaderControlCenterPurchaseStatusPurchased = 1;
inline constexpr LXReaderControlCenterPurchaseStatus LXReaderControlCenterPurchaseStatusPurchasable = 2;

// A band of the control center: a touch on a disabled control in it stops
// here instead of reaching the pages; touches on its empty parts go through.
class _LXReaderControlCenterContainerView : public UIView {
 public:
  explicit _LXReaderControlCenterContainerView(CGRect frame = CGRectZero);
  UIView* hitTest(CGPoint point, UIEvent* event) override;
  std::string className() const override { return "_LXReaderControlCenterContainerView"; }
};

// The reader's chrome over the pages: a top band of overlay buttons (dismiss,
// the title with its purchase state, recommend), a bottom band with the
// toolbar (contents, notes, comments, settings) and, right above it, a
// progress bar whose knob moves by page, or after a pull upwards by chapter,
// while a band at the top names the target. It never moves the reading
// position itself: the host reads `progress` and `indexForCurrentChapter`
// when a drag ends. Buttons and layers are made by the first layout in a
// window and afterwards only moved and recoloured.
class LXReaderControlCenter : public LXReaderControlCenterInterface, public LXReaderPanGestureRecognizerDelegate {
 public:
  static Ref<LXReaderControlCenter> create(CGRect frame);
  explicit LXReaderControlCenter(CGRect frame);
  ~LXReaderControlCenter() override;

  // Weak; the optional methods it implements are noted once here.
  Ref<LXReaderControlCenterDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const Ref<LXReaderControlCenterDelegate>& delegate) override;
  // 0 Light, 1 Dark.
  uint64_t style() const { return style_; }
  void setStyle(uint64_t style) override;
  // Percent style unless set; a copy of the given one is kept.
  const Ref<NSNumberFormatter>& progressFormatter();
  void setProgressFormatter(const Ref<NSNumberFormatter>& formatter);
  // "" (no title) leaves the information button empty.
  const std::string& title() const { return title_; }
  void setTitle(const std::string& title) override;
  LXReaderControlCenterPurchaseStatus purchaseStatus() const { return purchaseStatus_; }
  // Values above 2 stop the process at the next layout.
  void setPurchaseStatus(LXReaderControlCenterPurchaseStatus status) override;
  float progress() const override { return progress_; }
  // Clamped to 0…1; NaN keeps the progress. Moves the knob without animation.
  void setProgress(float progress) override;
  // The chapter chosen while the knob moves by chapter, else all-ones.
  uint64_t indexForCurrentChapter() const override;
  bool isToolbarEnabled() const override { return toolbarEnabled_; }
  // Enables the four toolbar buttons and the knob; the top band stays as it is.
  void setToolbarEnabled(bool enabled) override;

  // Appearance: class-wide defaults from the style presets and the app's images.
  const Ref<UIFontDescriptor>& overlayButtonTitleFontDescriptor() const { return overlayButtonTitleFontDescriptor_; }
  void setOverlayButtonTitleFontDescriptor(Ref<UIFontDescriptor> descriptor);
  const Ref<UIFontDescriptor>& progressBarKnobFontDescriptor() const { return progressBarKnobFontDescriptor_; }
  void setProgressBarKnobFontDescriptor(Ref<UIFontDescriptor> descriptor);
  const Ref<UIFontDescriptor>& toolbarButtonTitleFontDescriptor() const { return toolbarButtonTitleFontDescriptor_; }
  void setToolbarButtonTitleFontDescriptor(Ref<UIFontDescriptor> descriptor);
  const Ref<UIImage>& dismissButtonMaskImage() const { return dismissButtonMaskImage_; }
  void setDismissButtonMaskImage(Ref<UIImage> image);
  const Ref<UIImage>& purchaseButtonMaskImage() const { return purchaseButtonMaskImage_; }
  void setPurchaseButtonMaskImage(Ref<UIImage> image);
  const Ref<UIImage>& recommendButtonMaskImage() const { return recommendButtonMaskImage_; }
  void setRecommendButtonMaskImage(Ref<UIImage> image);
  const Ref<UIImage>& tableOfContentsButtonMaskImage() const { return tableOfContentsButtonMaskImage_; }
  void setTableOfContentsButtonMaskImage(Ref<UIImage> image);
  const Ref<UIImage>& commentsButtonMaskImage() const { return commentsButtonMaskImage_; }
  void setCommentsButtonMaskImage(Ref<UIImage> image);
  const Ref<UIImage>& notesButtonMaskImage() const { return notesButtonMaskImage_; }
  void setNotesButtonMaskImage(Ref<UIImage> image);
  const Ref<UIImage>& settingsButtonMaskImage() const { return settingsButtonMaskImage_; }
  void setSettingsButtonMaskImage(Ref<UIImage> image);

  // The settings button's frame in the control center, laying out first when
  // the button does not exist yet; zero outside a window. The settings panel
  // is anchored there.
  CGRect settingsButtonFrame() override;

  // The parts, for the host's tests and demos (nullptr before the first layout).
  const Ref<_LXReaderControlCenterContainerView>& overlayButtonsContainer() const { return overlayButtonsContainer_; }
  const Ref<_LXReaderControlCenterContainerView>& toolbarContainer() const { return toolbarContainer_; }
  const Ref<LXReaderProgressSlidingHUD>& progressSlidingHUD() const { return progressSlidingHUD_; }
  const Ref<LXReaderOverlayButton>& dismissButton() const { return dismissButton_; }
  const Ref<LXReaderMotherfuckingButton>& purchaseInformationButton() const { return purchaseInformationButton_; }
  const Ref<UILabel>& purchaseStatusLabel() const { return purchaseStatusLabel_; }
  const Ref<LXReaderToolbarButton>& purchaseButton() const { return purchaseButton_; }
  const Ref<LXReaderOverlayButton>& recommendButton() const { return recommendButton_; }
  const Ref<LXReaderToolbarButton>& tableOfContentsButton() const { return tableOfContentsButton_; }
  const Ref<LXReaderToolbarButton>& commentsButton() const { return commentsButton_; }
  const Ref<LXReaderToolbarButton>& notesButton() const { return notesButton_; }
  const Ref<LXReaderToolbarButton>& settingsButton() const { return settingsButton_; }
  const Ref<CALayer>& toolbarBackgroundLayer() const { return toolbarBackgroundLayer_; }
  const Ref<CALayer>& toolbarVerticalSeparatorLayer() const { return toolbarVerticalSeparatorLayer_; }
  const Ref<CALayer>& progressBarBackgroundLayer() const { return progressBarBackgroundLayer_; }
  const Ref<CALayer>& progressBarSelectedBackgroundLayer() const { return progressBarSelectedBackgroundLayer_; }
  const Ref<LXReaderProgressBarKnobLayer>& progressBarKnobLayer() const { return progressBarKnobLayer_; }
  const Ref<LXReaderImmediatePanGestureRecognizer>& panGestureRecognizer() const { return panGestureRecognizer_; }

  void layoutSubviews() override;
  UIView* hitTest(CGPoint point, UIEvent* event) override;
  bool shouldReceiveTouch(UIGestureRecognizer& recognizer, UITouch& touch) override;
  Value valueForKey(const std::string& key) const override;
  std::string className() const override { return "LXReaderControlCenter"; }

 private:
  static void registerClassDefaults();

  void layoutContainers();
  CGRect statusBarFrameInView(const UIView* view) const;
  void layoutOverlayButtons();
  void layoutPurchaseElement();
  void layoutToolbar();
  void layoutToolbarForPhone(CGRect toolbar, double scale);
  void layoutToolbarForPad(CGRect toolbar, double scale);
  void layoutProgressBar();
  Ref<LXReaderToolbarButton> makeToolbarButton(const Ref<UIImage>& mask, const char* titleKey, const char* action,
                                               void (LXReaderControlCenter::*handler)());
  CGRect progressBarKnobRectForProgress(float progress) const;
  CGRect progressBarSelectedBackgroundRectForProgress(float progress) const;
  CGRect progressBarKnobTouchTarget() const;
  void applyProgressToBar();
  bool updateProgressWithPositionX(double x);
  void handlePanGestureRecognizer(UIGestureRecognizer& recognizer);
  bool showsProgressSlidingHUD() const;
  void setShowsProgressSlidingHUD(bool shows, bool animated);
  void updateProgressSlidingHUD(bool usingCurrentPage = false);
  void recolorLayers();

  Ref<UIColor> toolbarBackgroundColor() const;
  Ref<UIColor> toolbarButtonDisabledForegroundColor() const;
  Ref<UIColor> progressBarBackgroundColor() const;
  Ref<UIColor> toolbarVerticalSeparatorColor() const;
  Ref<UIColor> progressBarSelectedBackgroundColor() const;
  Ref<UIColor> progressBarKnobColor() const;
  Ref<UIColor> purchaseStatusLabelColor() const;

  void didClickDismissButton();
  void didClickInformationButton();
  void didClickPurchaseButton();
  void didClickRecommendButton(UIEvent* event);
  void didClickTableOfContentsButton();
  void didClickCommentsButton();
  void didClickNotesButton();
  void didClickSettingsButton();

  // The two bands.
  Ref<_LXReaderControlCenterContainerView> overlayButtonsContainer_;
  Ref<_LXReaderControlCenterContainerView> toolbarContainer_;
  // Exists from the start of a drag until its dismissal has finished.
  Ref<LXReaderProgressSlidingHUD> progressSlidingHUD_;
  // Top band.
  Ref<LXReaderOverlayButton> dismissButton_;
  Ref<LXReaderMotherfuckingButton> purchaseInformationButton_;
  Ref<UILabel> purchaseStatusLabel_;
  Ref<LXReaderToolbarButton> purchaseButton_;
  Ref<LXReaderOverlayButton> recommendButton_;
  // Bottom band.
  Ref<CALayer> toolbarBackgroundLayer_;
  Ref<CALayer> toolbarVerticalSeparatorLayer_;
  Ref<LXReaderToolbarButton> tableOfContentsButton_;
  Ref<LXReaderToolbarButton> commentsButton_;
  Ref<LXReaderToolbarButton> notesButton_;
  Ref<LXReaderToolbarButton> settingsButton_;
  Ref<CALayer> progressBarBackgroundLayer_;
  Ref<CALayer> progressBarSelectedBackgroundLayer_;
  Ref<LXReaderProgressBarKnobLayer> progressBarKnobLayer_;
  // The finger's offset from the knob centre when the drag began.
  CGPoint progressBarKnobDraggingOffset_{};
  Ref<LXReaderImmediatePanGestureRecognizer> panGestureRecognizer_;

  bool toolbarEnabled_ = true;
  struct DelegateFlags {
    bool didClickDismissButton = false;
    bool didClickInformationButton = false;
    bool didClickPurchaseButton = false;
    bool didClickRecommendButton = false;
    bool didClickTableOfContentsButton = false;
    bool didClickCommentsButton = false;
    bool didClickNotesButton = false;
    bool didClickSettingsButton = false;
    bool willBeginDraggingProgressBarKnob = false;
    bool didEndDraggingProgressBarKnob = false;
    bool didDragProgressBarKnob = false;
  } flags_;

  float progress_ = 0;
  Weak<LXReaderControlCenterDelegate> delegate_;
  uint64_t style_ = 0;
  Ref<NSNumberFormatter> progressFormatter_;
  std::string title_;
  LXReaderControlCenterPurchaseStatus purchaseStatus_ = LXReaderControlCenterPurchaseStatusNone;
  Ref<UIFontDescriptor> overlayButtonTitleFontDescriptor_;
  Ref<UIFontDescriptor> progressBarKnobFontDescriptor_;
  Ref<UIFontDescriptor> toolbarButtonTitleFontDescriptor_;
  Ref<UIImage> dismissButtonMaskImage_;
  Ref<UIImage> purchaseButtonMaskImage_;
  Ref<UIImage> recommendButtonMaskImage_;
  Ref<UIImage> tableOfContentsButtonMaskImage_;
  Ref<UIImage> commentsButtonMaskImage_;
  Ref<UIImage> notesButtonMaskImage_;
  Ref<UIImage> settingsButtonMaskImage_;
};
