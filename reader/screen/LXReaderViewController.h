#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

#include "platform/dispatch/NSTimer.h"
#include "platform/foundation/NSProgress.h"
#include "platform/graphics/CGPath.h"
#include "platform/uikit/NSIndexPath.h"
#include "platform/uikit/UIPopoverController.h"
#include "platform/uikit/UIViewController.h"
#include "reader/core/context/LXReaderAnnotation.h"
#include "reader/core/context/LXReaderContext.h"
#include "reader/core/context/LXReaderRenderingIntent.h"
#include "reader/core/requests/LXReaderBuiltinRequests.h"
#include "reader/screen/LXReaderContentPageView.h"
#include "reader/screen/LXReaderContextProvider.h"
#include "reader/screen/LXReaderScreenNeighbours.h"
#include "reader/screen/LXReaderScreenSelectionNeighbours.h"
#include "reader/screen/LXReaderView.h"
#include "ui/alerts/LXReaderAlertController.h"

class LXReaderViewController;

// Download reasons handed to the delegate.
enum LXReaderDownloadReason : uint64_t {
  LXReaderDownloadReasonPurchased = 0,
  LXReaderDownloadReasonBootstrapping = 1,
  LXReaderDownloadReasonUpdate = 2,
  LXReaderDownloadReasonReattempt = 3,
};

// Where the reader's marks and saved position come from. Every method is
// optional: the default body is what a data source without it means. The
// underline, annotation and highlighted-annotation questions come on the
// rendering queue, for several pages at once; the others on main.
class LXReaderViewControllerDataSource {
 public:
  virtual ~LXReaderViewControllerDataSource() = default;
  // The location to open at; nullopt: start at the first page.
  virtual std::optional<LXReaderExternalLocation> readerViewControllerShouldRestorePersistentExternalLocation(
      LXReaderViewController&) {
    return std::nullopt;
  }
  virtual bool readerViewControllerHasBookmarkAtExternalLocation(LXReaderViewController&,
                                                                 const LXReaderExternalLocation&) {
    return false;
  }
  virtual void readerViewControllerDidAddBookmarkAtExternalLocation(LXReaderViewController&,
                                                                    const LXReaderExternalLocation&) {}
  virtual void readerViewControllerDidRemoveBookmarkAtExternalLocation(LXReaderViewController&,
                                                                       const LXReaderExternalLocation&) {}
  // The underlines on the page at the location; a nullopt element counts as all zeros.
  virtual std::vector<std::optional<LXReaderExternalLocation>> readerViewControllerExternalLocationsForUnderlines(
      LXReaderViewController&, const LXReaderExternalLocation& /*pageLocation*/) {
    return {};
  }
  virtual std::vector<Ref<LXReaderAnnotation>> readerViewControllerAnnotationsAtExternalLocation(
      LXReaderViewController&, const LXReaderExternalLocation& /*pageLocation*/) {
    return {};
  }
  virtual Ref<LXReaderAnnotation> highlightedAnnotationInReaderViewController(LXReaderViewController&) {
    return nullptr;
  }
  // Whether there was one to reset.
  virtual bool readerViewControllerResetHighlightedAnnotation(LXReaderViewController&, bool /*animated*/) {
    return false;
  }
};

// What the reader asks the app to do. Every method is optional: the default
// body is what a delegate without it means.
class LXReaderViewControllerDelegate {
 public:
  virtual ~LXReaderViewControllerDelegate() = default;
  // The progress of a running download of the publication, or nullptr;
  // nullopt: not implemented, which readiness and loading take as no
  // download and the update check as a running one.
  virtual std::optional<Ref<NSProgress>> pendingDownloadingProgressInReaderViewController(LXReaderViewController&) {
    return std::nullopt;
  }
  // Starts a download; its progress, or nullptr when none started.
  virtual Ref<NSProgress> readerViewControllerDidDownloadPurchasable(LXReaderViewController&,
                                                                     const Ref<LXReaderQorPurchasable>& /*purchasable*/,
                                                                     uint64_t /*reason*/) {
    return nullptr;
  }
  virtual void readerViewControllerDidPurchasePurchasable(LXReaderViewController&,
                                                          const Ref<LXReaderQorPurchasable>& /*purchasable*/) {}
  virtual void readerViewControllerDidSubscribe(LXReaderViewController&) {}
  virtual void readerViewControllerDidClickRatingView(LXReaderViewController&) {}
  virtual void readerViewControllerDidRateWithValue(LXReaderViewController&, float /*value*/) {}
  virtual void readerViewControllerDidTapAnnotation(LXReaderViewController&, const Ref<LXReaderAnnotation>&) {}
  // The control center's buttons; the recommend button's point is in the button.
  virtual void readerViewControllerDidClickInformationButton(LXReaderViewController&) {}
  virtual void readerViewControllerDidClickRecommendButton(LXReaderViewController&, UIView& /*button*/,
                                                           CGPoint /*point*/) {}
  virtual void readerViewControllerDidClickCommentsButton(LXReaderViewController&) {}
  virtual void readerViewControllerDidClickNotesButton(LXReaderViewController&) {}
  virtual void readerViewControllerWillStartLoading(LXReaderViewController&) {}
  // Only after a loading view that showed a real download.
  virtual void readerViewControllerDidFinishLoading(LXReaderViewController&) {}
  // Shown with its data ready and nothing presented over it.
  virtual void readerViewControllerWillStartReading(LXReaderViewController&) {}
  virtual void readerViewControllerDidFinishReading(LXReaderViewController&) {}

  // Choices made in the selection menu, with the passage's location and the
  // menu's source rectangle (in the page view). Each answers whether it took
  // the choice; the defaults answer false ("not implemented"), which leaves the
  // selection and the menu as they are.
  virtual bool readerViewControllerDidUnderlineExternalLocation(LXReaderViewController&,
                                                                const LXReaderExternalLocation&, CGRect) {
    return false;
  }
  virtual bool readerViewControllerDidCancelUnderlineAtExternalLocation(LXReaderViewController&,
                                                                        const LXReaderExternalLocation&, CGRect) {
    return false;
  }
  virtual bool readerViewControllerDidAnnotateAtExternalLocation(LXReaderViewController&,
                                                                 const LXReaderExternalLocation&, CGRect) {
    return false;
  }
  virtual bool readerViewControllerDidRecommendExternalLocation(LXReaderViewController&,
                                                                const LXReaderExternalLocation&, CGRect) {
    return false;
  }
  virtual bool readerViewControllerDidCopyExternalLocation(LXReaderViewController&, const LXReaderExternalLocation&,
                                                           CGRect) {
    return false;
  }
  virtual bool readerViewControllerDidReportErratumAtExternalLocation(LXReaderViewController&,
                                                                      const LXReaderExternalLocation&, CGRect) {
    return false;
  }
  // A link or e-mail link ("mailto:…") chosen in the menu.
  virtual void readerViewControllerDidOpenURL(LXReaderViewController&, const std::string& /*url*/) {}
  virtual void readerViewControllerDidDefineTerminology(LXReaderViewController&, const std::string& /*term*/) {}
  // The share button of the expanded image viewer; the point is in the button.
  virtual void readerViewControllerDidRecommendImageWithBlockID(LXReaderViewController&, uint64_t /*imageBlockID*/,
                                                                uint64_t /*chapterIndex*/, UIView& /*button*/,
                                                                CGPoint /*point*/) {}
};

// The reader screen: one open publication (a reader context) as a horizontal
// run of pages in a paging view, with the control center over it, a loading
// view while the context's data is not ready, the current page tracked as a
// reader location ("externalLocation" is observable), marks (bookmarks,
// underlines, annotation badges) asked of the data source and cached on each
// typeset page, and an alert bar that offers updates. Main thread, but for
// the marks its content pages ask for while they render. Made with create();
// the data source and delegate are held weakly.
class LXReaderViewController : public UIViewController,
                               public LXReaderContextProvider,
                               public LXReaderViewDataSource,
                               public LXReaderViewDelegate,
                               public LXReaderContentPageViewDelegate,
                               public LXReaderProgressivelyLoadingViewDelegate,
                               public LXReaderControlCenterDelegate,
                               public LXReaderSettingsViewDelegate,
                               public LXReaderPlaceholderPageDelegate,
                               public LXReaderAlertControllerDelegate,
                               public LXReaderPublicationCheckingForUpdatesRequestObserver,
                               public LXReaderPublicationPurchaseStatusRefreshingRequestObserver,
                               public LXReaderSelectionMenuListener {
 public:
  static Ref<LXReaderViewController> create();
  LXReaderViewController();
  ~LXReaderViewController() override;

  Ref<LXReaderViewControllerDataSource> dataSource() const { return dataSource_.lock(); }
  void setDataSource(const Ref<LXReaderViewControllerDataSource>& dataSource) { dataSource_ = dataSource; }
  Ref<LXReaderViewControllerDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const Ref<LXReaderViewControllerDelegate>& delegate) { delegate_ = delegate; }

  // Binding a context starts a reload that restores the persistent location.
  Ref<LXReaderContext> context() const override { return boundContext(); }
  void setContext(const Ref<LXReaderContext>& context);

  bool showsControlCenterOnViewWillAppear() const { return flags_.showsControlCenterOnViewWillAppear; }
  void setShowsControlCenterOnViewWillAppear(bool shows) { flags_.showsControlCenterOnViewWillAppear = shows; }
  // While the screen shows, the device does not sleep.
  bool isIdleTimerDisabledDuringReading() const { return flags_.idleTimerDisabledDuringReading; }
  void setIdleTimerDisabledDuringReading(bool disabled) { flags_.idleTimerDisabledDuringReading = disabled; }

  bool showsControlCenter() const;
  void setShowsControlCenter(bool shows, bool animated = false);
  // The settings panel: slid up from the bottom on a phone, in a popover at
  // the control center's settings button on a tablet.
  bool showsSettingsView() const;
  void setShowsSettingsView(bool shows, bool animated = false);

  // --- Locations.
  // The current page's location; all zeros without one.
  LXReaderExternalLocation externalLocation();
  // Goes to the page holding the location's start; nothing when it has none.
  void setExternalLocation(const LXReaderExternalLocation& location, bool animated = false);
  // From 0 to 1; NaN when the location has no page.
  float progressForExternalLocation(const LXReaderExternalLocation& location);
  // Counted from 0 over the publication; all ones when the location has no page.
  uint64_t pageNumberForExternalLocation(const LXReaderExternalLocation& location);
  // The location to save: on the ending page, the last page of the text before it.
  LXReaderExternalLocation canonicalizedPersistentExternalLocation();
  bool canSavePersistentExternalLocation() { return isDataReady(); }
  void restorePersistentExternalLocation(bool animated = false);
  std::optional<NSIndexPath> indexPathForCurrentPage() const { return indexPathForCurrentPage_; }

  // --- Table of contents answers.
  bool readerTableOfContentsGetIndexOfCurrentPage(uint64_t* page, uint64_t* chapter) const;
  uint64_t readerTableOfContentsPageNumberForExternalLocation(const LXReaderExternalLocation& location);
  // Returns whether the screen moved (and the table should be dismissed).
  bool readerTableOfContentsDidSelectExternalLocation(const LXReaderExternalLocation& location);

  // --- Reloads after the app's stores changed.
  void reloadBookmarks();
  void reloadUnderlines();
  void reloadAnnotations();
  void reloadMeta();

  // --- Downloads.
  void completePurchasingPurchasable(const Ref<LXReaderQorPurchasable>& purchasable);

  // --- Views, for the subsystems that build on the screen.
  const Ref<LXReaderView>& readerView() const { return readerView_; }
  const Ref<LXReaderControlCenterInterface>& readerControlCenter() const { return readerControlCenter_; }
  const Ref<LXReaderProgressivelyLoadingViewInterface>& loadingView() const { return loadingView_; }
  const Ref<LXReaderAlertController>& updatesAlertController() const { return updatesAlertController_; }
  // While the panel is shown or hiding; the popover on a tablet.
  const Ref<LXReaderSettingsViewInterface>& readerSettingsView() const { return readerSettingsView_; }
  const Ref<UIPopoverController>& readerSettingsViewPopoverController() const {
    return readerSettingsViewPopoverController_;
  }
  bool isUpdatesAlertDisabled() const { return flags_.updatesAlertDisabled; }
  // The outline of each underline on the page (page points), cached on the page.
  std::optional<LXReaderSelectionRects> selectionRectsForContentPageView(LXReaderContentPageView& view);
  // The current text selection (made by the selection subsystem).
  Ref<VXTextSelection> currentTextSelection() const;
  void setCurrentTextSelection(Ref<VXTextSelection> selection);

  // --- UIViewController.
  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidDisappear(bool animated) override;
  // A screen of another size or scale (another device, a rotation) has its
  // pages laid out anew, at the place read.
  void viewWillLayoutSubviews() override;
  UIStatusBarStyle preferredStatusBarStyle() const override;
  bool prefersStatusBarHidden() const override { return !showsControlCenter(); }
  Value valueForKey(const std::string& key) const override;
  void observeValueForKeyPath(const std::string& keyPath, NSObject* object, const NSKeyValueChangeRecord& change,
                              void* context) override;

  // --- LXReaderViewDataSource and delegate.
  uint64_t numberOfChaptersInReaderView(LXReaderView& readerView) override;
  uint64_t numberOfPagesInChapter(LXReaderView& readerView, uint64_t chapter) override;
  Ref<LXReaderPageView> viewForPageAtIndexPath(LXReaderView& readerView, NSIndexPath indexPath) override;
  void willDisplayView(LXReaderView& readerView, LXReaderPageView& view, NSIndexPath indexPath) override;
  void readerViewWillReloadData(LXReaderView& readerView) override;
  void didEndDisplayingView(LXReaderView& readerView, LXReaderPageView& view, NSIndexPath indexPath) override;
  // A side tap turns the page only when nothing transient is open.
  bool shouldRecognizePageTurningTapAtPoint(LXReaderView& readerView, CGPoint point) override;
  void didRecognizePageTurningTapAtPoint(LXReaderView& readerView, CGPoint point) override;
  // Closes the first transient that is open, else shows or hides the control center.
  void didRecognizeWildTapAtPoint(LXReaderView& readerView, CGPoint point) override;
  // The side strips that turn pages while selecting.
  UIEdgeInsets hotCornerEdgeInsetsInReaderView(LXReaderView& readerView) override;
  void scrollViewWillBeginDragging(UIScrollView& scrollView) override;
  std::optional<NSIndexPath> indexPathForPageBeganContentSelectionInReaderView(LXReaderView&) override {
    return indexPathForPageBeganContentSelection_;
  }

  // --- LXReaderContentPageViewDelegate (marks: any thread; the rest: main).
  uint64_t numberOfUnderlineSelectionsInReaderContentPageView(LXReaderContentPageView& view) override;
  Ref<VXTextSelectionMnemonicInfo> readerContentPageViewUnderlineSelectionMnemonicAtIndex(
      LXReaderContentPageView& view, uint64_t index) override;
  uint64_t numberOfBackgroundSelectionsInReaderContentPageView(LXReaderContentPageView& view) override;
  Ref<VXTextSelectionMnemonicInfo> readerContentPageViewBackgroundSelectionMnemonicAtIndex(
      LXReaderContentPageView& view, uint64_t index) override;
  std::vector<Ref<LXReaderAnnotation>> annotationsInReaderContentPageView(LXReaderContentPageView& view) override;
  std::vector<Ref<LXReaderAnnotation>> highlightedAnnotationsInReaderContentPageView(
      LXReaderContentPageView& view) override;
  Ref<VXTextSelectionMnemonicInfo> readerContentPageViewMnemonicOfHighlightedAnnotation(
      LXReaderContentPageView& view, const Ref<LXReaderAnnotation>& annotation) override;
  void readerContentPageViewDidAddBookmark(LXReaderContentPageView& view) override;
  void readerContentPageViewDidRemoveBookmark(LXReaderContentPageView& view) override;
  void readerContentPageViewWillBeginDraggingBookmark(LXReaderContentPageView& view) override;
  void readerContentPageViewDidTapAnnotation(LXReaderContentPageView& view, const Ref<LXReaderAnnotation>& annotation,
                                             CGPoint point) override;

  // --- LXReaderProgressivelyLoadingViewDelegate.
  void readerProgressivelyLoadingViewDidFinish(LXReaderProgressivelyLoadingViewInterface& view) override;
  void readerProgressivelyLoadingViewDidRecognizeWildTapAtPoint(LXReaderProgressivelyLoadingViewInterface& view,
                                                                 CGPoint point) override;
  void readerProgressivelyLoadingViewDidClickReattemptButton(LXReaderProgressivelyLoadingViewInterface& view) override;

  // --- LXReaderControlCenterDelegate: its chapters are the table-of-contents items.
  uint64_t numberOfProgressSlidablePagesInControlCenter(LXReaderControlCenterInterface& controlCenter) override;
  uint64_t numberOfProgressSlidableChaptersInControlCenter(LXReaderControlCenterInterface& controlCenter) override;
  std::set<uint64_t> indexesOfUnavailableChaptersInControlCenter(LXReaderControlCenterInterface& controlCenter) override;
  std::string controlCenterTitleForProgressSlidableChapterAtIndex(LXReaderControlCenterInterface& controlCenter,
                                                                  uint64_t index) override;
  float controlCenterProgressForProgressSlidableChapterAtIndex(LXReaderControlCenterInterface& controlCenter,
                                                               uint64_t index) override;
  uint64_t controlCenterIndexOfProgressSlidablePageForPageWithProgress(LXReaderControlCenterInterface& controlCenter,
                                                                       float progress) override;
  uint64_t controlCenterIndexOfProgressSlidableChapterForPageWithProgress(LXReaderControlCenterInterface& controlCenter,
                                                                          float progress) override;
  std::string controlCenterTitleForPageWithProgress(LXReaderControlCenterInterface& controlCenter,
                                                    float progress) override;
  // Goes to the entry chosen, else to the page under the knob.
  void controlCenterDidEndDraggingProgressBarKnob(LXReaderControlCenterInterface& controlCenter) override;
  // Presents the registered table of contents.
  void controlCenterDidClickTableOfContentsButton(LXReaderControlCenterInterface& controlCenter) override;
  // Leaves the reader screen.
  void controlCenterDidClickDismissButton(LXReaderControlCenterInterface& controlCenter) override;
  void controlCenterDidClickInformationButton(LXReaderControlCenterInterface& controlCenter) override;
  void controlCenterDidClickPurchaseButton(LXReaderControlCenterInterface& controlCenter) override;
  void controlCenterDidClickRecommendButton(LXReaderControlCenterInterface& controlCenter, UIView& button,
                                            UIEvent* event) override;
  void controlCenterDidClickCommentsButton(LXReaderControlCenterInterface& controlCenter) override;
  void controlCenterDidClickNotesButton(LXReaderControlCenterInterface& controlCenter) override;
  void controlCenterDidClickSettingsButton(LXReaderControlCenterInterface& controlCenter) override;

  // --- LXReaderSettingsViewDelegate: each change is applied by the context,
  // whose invalidation enables the panel's buttons again.
  void settingsViewDidChangeStyle(LXReaderSettingsViewInterface& view) override;
  void settingsViewDidChangeFontSize(LXReaderSettingsViewInterface& view) override;
  void settingsViewDidDragBrightnessKnob(LXReaderSettingsViewInterface& view) override;
  // Closes everything transient.
  void settingsViewDidRecognizeWildTapAtPoint(LXReaderSettingsViewInterface& view, CGPoint point,
                                              UIView* touchedView) override;

  // --- The settings popover (tablet): dismissed by the user or by the screen.
  void popoverControllerDidDismissPopover(UIPopoverController& popover);
  // After a rotation the popover points at the settings button again.
  void popoverControllerWillRepositionPopoverToRect(UIPopoverController& popover, CGRect* rect, UIView** view);

  // --- LXReaderAlertControllerDelegate.
  void readerAlertControllerDidClick(LXReaderAlertController& controller) override;
  void readerAlertControllerDidDismiss(LXReaderAlertController& controller) override;

  // --- LXReaderPublicationCheckingForUpdatesRequestObserver.
  void readerRequestDidCheckForUpdates(LXReaderPublicationCheckingForUpdatesRequest& request,
                                       bool needsUpdating) override;
  void readerRequestDidFailToCheckForUpdates(LXReaderPublicationCheckingForUpdatesRequest&) override {}

  // --- LXReaderPublicationPurchaseStatusRefreshingRequestObserver, while the control center shows.
  void readerRequestDidRefreshPublicationPurchaseStatus(LXReaderPublicationPurchaseStatusRefreshingRequest& request,
                                                        uint64_t purchaseStatus) override;
  void readerRequestDidFailToRefreshPublicationPurchaseStatus(
      LXReaderPublicationPurchaseStatusRefreshingRequest&) override {}

  // --- Placeholder page answers, for the delegates of the special pages.
  // The corrupted page downloads the publication again.
  void readerCorruptedPageViewDidInitiateDownloadingPurchasable(
      const Ref<LXReaderQorPurchasable>& purchasable) override;
  // The not-purchased and ending pages offer the download through the alert bar.
  void readerPlaceholderPageViewDidInitiateDownloadingPurchasable(
      const Ref<LXReaderQorPurchasable>& purchasable) override;
  void readerPlaceholderPageViewDidPurchasePurchasable(const Ref<LXReaderQorPurchasable>& purchasable) override;
  void readerPublicationEndingPageViewDidSubscribe() override;
  void readerPublicationEndingPageViewDidRateWithValue(float value) override;
  void readerPublicationEndingPageViewDidClickRatingView() override;
  // The ending page on screen asks again.
  void reloadSubscriptionStatus();
  void reloadUserRating();

  // --- Selection, its menu, footnotes and images (LXReaderViewControllerSelection.cpp).
  bool readerContentPageViewShouldBeginModifyingContentSelectionAtPoint(LXReaderContentPageView& view,
                                                                        CGPoint point) override;
  bool readerContentPageViewDidBeginContentSelectionAtPoint(LXReaderContentPageView& view, CGPoint point) override;
  bool readerContentPageViewDidContinueContentSelectionAtPoint(LXReaderContentPageView& view, CGPoint point) override;
  bool readerContentPageViewDidEndContentSelectionAtPoint(LXReaderContentPageView& view, CGPoint point) override;
  void readerContentPageViewDidCancelContentSelectionAtPoint(LXReaderContentPageView& view) override;
  void readerContentPageViewDidUpdateContentSelection(LXReaderContentPageView& view) override;
  // Taps on underlines.
  bool readerContentPageViewCanHandleTapAtPoint(LXReaderContentPageView& view, CGPoint point) override;
  void readerContentPageViewHandleTapAtPoint(LXReaderContentPageView& view, CGPoint point) override;
  void readerContentPageViewDidTapLinkAtPoint(LXReaderContentPageView& view, CGPoint point, bool isEmail,
                                              NSRange linkRange, uint64_t paragraphIndex, uint64_t page,
                                              uint64_t chapter) override;
  void readerContentPageViewDidTapFootnoteAtPoint(LXReaderContentPageView& view, CGPoint point, uint64_t footnoteID,
                                                  CGRect footnoteImageRect, uint64_t page, uint64_t chapter) override;
  void readerContentPageViewDidTapExpandableImageAtPoint(LXReaderContentPageView& view, CGPoint point,
                                                         uint64_t imageBlockID, CGRect imageRect, uint64_t page,
                                                         uint64_t chapter) override;
  void selectionMenuDidSelectItemWithType(uint64_t type) override;
  void selectionMenuDidSelectAuxiliaryItem(const LXReaderScreenMenuAuxiliaryItem& item) override;
  // The links, e-mail links or term to offer for a selection in a chapter; nullopt for none.
  std::optional<LXReaderScreenMenuAuxiliaryItems> selectionMenuAuxiliaryItems(const VXTextSelectionStorage& storage,
                                                                              uint64_t chapterIndex);
  // The expanded image viewer's answers.
  void readerExpandedImageViewerWillDismiss(uint64_t imageBlockID, uint64_t chapterIndex, bool changed);
  void readerExpandedImageViewerDidClickRecommendButton(uint64_t imageBlockID, uint64_t chapterIndex, UIView& button,
                                                        CGPoint point);

  // The outline of underline rectangles (page points, in the order given):
  // down the left side and back up the right, stepping midway between lines.
  static CGPath underlineOutlineForRects(const std::vector<CGRect>& rects);

 protected:
  // Hooks; an override of a non-empty one calls the base.
  virtual void willChangeToContext(const Ref<LXReaderContext>& context);
  virtual void didChangeToContext();
  virtual void contextWillInvalidateLayout();
  virtual void contextDidInvalidateLayout();
  virtual void contextWillInvalidateDisplay() {}
  virtual void contextDidInvalidateDisplay();
  virtual void contextWillStartBuildingCache();
  virtual void contextDidFinishBuildingCache() {}
  virtual void contextDidEncounterMalformedCacheForChapterAtIndex(uint64_t /*chapterIndex*/) {}
  virtual void contextDidFailToRenderPageAtIndexPath(const NSIndexPath& /*indexPath*/,
                                                     const std::string& /*renderingIdentifier*/) {}
  virtual void controlCenterWillAppear(bool animated);
  virtual void controlCenterDidAppear(bool /*animated*/) {}
  virtual void controlCenterWillDisappear(bool /*animated*/) {}
  virtual void controlCenterDidDisappear(bool animated);
  // A menu choice with its passage; the base asks the delegate and answers
  // whether it took it. Copy, left alone by the delegate, copies here.
  virtual bool didSelectMenuItemAtExternalLocation(uint64_t type, const LXReaderExternalLocation& location,
                                                   CGRect sourceRect);

  // Where the running header band of the pages ends, in the screen's view:
  // that of a content page on screen, else where a content page would put it.
  double pageHeaderBandBottom();
  // The lowest edge, in `view`'s coordinates, of a bar the screen shows over
  // the top of its pages; the selection menu keeps below it. None by default.
  virtual std::optional<double> bottomOfBarsOverPagesInView(const UIView& /*view*/) const { return std::nullopt; }

  // Transients, each closed on its own; each answers whether something was open.
  void hideControlCenterOrSettingsView(bool animated);
  virtual bool hideFootnotePopover(bool animated);
  virtual bool isFootnotePopoverVisible() const;
  virtual bool isSelectionMenuVisible() const;
  virtual bool resetCurrentSelection(bool animated);
  bool resetHighlightedAnnotation(bool animated);

 private:
  struct Flags {
    bool showsControlCenterOnViewWillAppear = false;
    bool idleTimerDisabledDuringReading = false;
    bool updatesAlertDisabled = false;
    bool originalIdleTimerDisabled = false;
    bool progressBarKnobDragging = false;
  };
  using Completion = std::function<void()>;
  // Kit mnemonics: underlines are drawn as underlines; everything else the
  // page measures without drawing (outlines, selections, badges) is plain.
  static constexpr uint64_t kUnderlineMnemonic = 0;
  static constexpr uint64_t kPlainMnemonic = 1;

  // The context, for the marks asked on the rendering queue.
  Ref<LXReaderContext> boundContext() const;

  // Appearance and readiness.
  void postViewWillAppear(bool animated);
  void postViewDidDisappear(bool animated);
  bool isDataReady();
  bool checkForDataReady();
  void reloadDataWithCompletion(Completion completion);
  void cancelDelayedReload();
  void observeContext();
  void stopObservingContext();
  void updateThemeStyleAppearance();
  Ref<UIColor> rootBackgroundColor();
  // After a reload the chapters may be shorter: the current page stays inside them.
  void clampIndexPathForCurrentPage();

  // Locations.
  LXReaderExternalLocation externalLocationForIndexPath(const std::optional<NSIndexPath>& indexPath);
  std::optional<NSIndexPath> indexPathForExternalLocation(const LXReaderExternalLocation& location);
  std::optional<NSIndexPath> indexPathForPersistentExternalLocation();
  void readerViewContentOffsetDidChange(const NSKeyValueChangeRecord& change);

  // Control center answers.
  // The block a table-of-contents item starts at (the chapter's first line for
  // 0, a container's first paragraph); nullopt, logged at the level, when none.
  std::optional<uint64_t> startBlockIDOfTableOfContentsItem(const LXReaderQorTableOfContentsItem& item,
                                                            int warningLevel);
  bool tableOfContentsItemHasChapter(const LXReaderQorTableOfContentsItem& item) const;
  // NaN stands for the page on screen.
  std::optional<NSIndexPath> indexPathForProgressOrCurrentPage(float progress);

  // Pages.
  void displayView(LXReaderPageView& view, const NSIndexPath& indexPath);
  void displayViewsForVisiblePages();
  void showOrHidePageHeaderForView(LXReaderPageView& view);
  void showOrHidePageHeadersForVisibleViews();
  bool hasBookmarkAtIndexPath(const NSIndexPath& indexPath);
  std::optional<LXReaderSelectionMnemonics> underlineSelectionMnemonicsForContentPageView(
      LXReaderContentPageView& view);
  LXReaderAnnotations annotationsForContentPageView(LXReaderContentPageView& view);
  // Drops the marks `forget` clears from each visible typeset page and redraws those pages.
  void forgetMarksOfVisiblePages(const std::function<bool(VXPage& page)>& forget);
  Ref<LXReaderPageView> placeholderPage(LXReaderPlaceholderPageKind kind);
  Ref<LXReaderPageView> corruptedPage() { return placeholderPage(LXReaderPlaceholderPageKind::Corrupted); }

  // Selection.
  void presentSelectionMenu(CGRect sourceRect, LXReaderContentPageView& view, uint64_t mode,
                            const std::shared_ptr<VXTextSelectionStorage>& storage,
                            std::optional<LXReaderScreenMenuAuxiliaryItems> auxiliaryItems);
  bool isCurrentSelectionInsideUnderline(LXReaderContentPageView& view);
  // The control center or settings panel, then the others asked for, in the fixed order.
  void closeTransientsForSelection(bool footnote, bool selection, bool highlight);
  void redisplayTextSelectionsOfVisiblePages();

  // Loading and downloads.
  Ref<NSProgress> initiateDownloadingPurchasable(const Ref<LXReaderQorPurchasable>& purchasable, uint64_t reason);
  bool downloadPurchasable(const Ref<LXReaderQorPurchasable>& purchasable, uint64_t reason, bool animated = true);
  bool checkForPendingDownloadingProgress(bool animated);
  bool checkForBootstrappingDownloadingProgress(bool animated);
  void presentLoadingView(const Ref<NSProgress>& progress, bool animated);
  void dismissLoadingView(bool animated);
  void presentUpdatesAlertController(bool animated, bool purchaseStatusChanged);

  // What the control center shows about buying the publication; a publication
  // not bought asks the server, unless a download of it runs.
  void updateControlCenterPurchaseStatus();

  // Settings panel.
  void screenBrightnessDidChange();
  void showSettingsViewInPopover(double height, bool allowsStyleSelection);
  void setShowsSettingsViewOnPhone(bool shows, bool animated, double height, bool allowsStyleSelection);
  Ref<LXReaderSettingsViewInterface> makeSettingsView(CGRect frame, bool allowsStyleSelection);
  CGRect settingsButtonFrameInRootView();

  Ref<LXReaderView> readerView_;
  Ref<LXReaderProgressivelyLoadingViewInterface> loadingView_;
  Ref<LXReaderControlCenterInterface> readerControlCenter_;
  Ref<LXReaderSettingsViewInterface> readerSettingsView_;
  Ref<UIPopoverController> readerSettingsViewPopoverController_;
  std::optional<NSIndexPath> indexPathForCurrentPage_;
  LXReaderExternalLocation savedExternalLocation_;
  Ref<VXTextSelection> currentTextSelection_;
  std::optional<NSIndexPath> indexPathForPageBeganContentSelection_;
  // Handle grabbed: anchor less touch point, added to each later point.
  CGPoint contentSelectionDragOffset_{};
  Ref<LXReaderAlertController> updatesAlertController_;
  Flags flags_;
  Weak<LXReaderViewControllerDataSource> dataSource_;
  Weak<LXReaderViewControllerDelegate> delegate_;
  // Written on main under the lock; read elsewhere under it.
  mutable std::mutex sharedMutex_;
  Ref<LXReaderContext> context_;
  // The kind of each placeholder page on screen, to bind it when shown.
  std::map<const LXReaderPageView*, LXReaderPlaceholderPageKind> placeholderKinds_;
  // Reloads waiting for the loading view to go, retried on main-run-loop timers.
  std::vector<Ref<NSTimer>> delayedReloads_;
  bool showsControlCenter_ = false;
  bool observesContentOffset_ = false;
};
