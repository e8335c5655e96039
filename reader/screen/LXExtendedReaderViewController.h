#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/LXRouter.h"
#include "data/LXAnnotation.h"
#include "data/LXLocalAnnotationManager.h"
#include "data/LXLocalBookmarkManager.h"
#include "data/LXProgressManager.h"
#include "platform/dispatch/NSTimer.h"
#include "platform/foundation/NSNotification.h"
#include "platform/foundation/NSUserActivity.h"
#include "platform/uikit/UIImage.h"
#include "reader/core/chapter/LXWorksContext.h"
#include "reader/core/context/LXExtendedReaderContext.h"
#include "reader/screen/LXAnnotationCard.h"
#include "reader/screen/LXExtendedReaderIntroductionView.h"
#include "reader/screen/LXReaderViewController.h"
#include "ui/share/LXActivityItemSource.h"

// The route's "location": five unsigned integers (numbers or digit strings),
// or one string of them joined by commas; nullopt for anything else.
std::optional<LXReaderExternalLocation> LXExtendedReaderRouteLocation(const Value& params);

// The app's reader screen: the generic reader bound to one works of the
// user's library, and its own data source and delegate. It opens the works'
// stores (bookmarks, underlines and annotations, reading progress), answers
// the marks of each page from them and writes the user's marks, opens at the
// route's location or chapter or at the saved position (offering another
// device's newer one), saves the position on a timer and on leaving, follows
// the works' downloads and opens the screens linked from the reader through
// LXExtendedReaderHost. The route "/reader/" makes it (class name
// "LXExtendedReaderViewController" in LXNeighbours). Main thread, but for the
// marks its pages ask for while they render.
class LXExtendedReaderViewController : public LXReaderViewController,
                                       public LXReaderViewControllerDataSource,
                                       public LXReaderViewControllerDelegate,
                                       public LXReaderProgressProvider,
                                       public LXRouteParametersReceiver,
                                       public LXAnnotationViewControllerDataSource,
                                       public LXAnnotationViewControllerDelegate {
 public:
  static constexpr const char* kClassName = "LXExtendedReaderViewController";
  // The one way to make it: observers registered, itself its data source and delegate.
  static Ref<LXExtendedReaderViewController> create();
  // Makes the route "/reader/" build this screen.
  static void registerWithRouter();

  LXExtendedReaderViewController();
  ~LXExtendedReaderViewController() override;
  std::string className() const override { return kClassName; }

  // The bound context's works id; 0 without one.
  uint64_t worksID() const;
  // Binds a new context of the works.
  void setWorksID(uint64_t worksID);
  Ref<LXExtendedReaderContext> extendedContext() const;
  std::string lx_screenName() const { return "Reader"; }

  // --- The route entry: "worksID", "location" (five unsigned integers),
  // "chapterID", "annotation" (a UUID).
  void setParams(const Ref<LXRouteQueryDictionary>& params) override;
  void setParams(const Value& params);
  // The route's parameters as a plain dictionary; null when none came.
  const Value& routerParams() const { return routerParams_; }
  void setRouterParams(const Value& params) { routerParams_ = params; }

  // --- Stores (nullptr until a context of an installed works is bound).
  const Ref<LXProgressManager>& progressManager() const { return progressManager_; }
  const Ref<LXWorksContext>& worksContext() const { return worksContext_; }
  const Ref<LXLocalBookmarkManager>& localBookmarkManager() const { return localBookmarkManager_; }
  const Ref<LXLocalAnnotationManager>& localAnnotationManager() const { return localAnnotationManager_; }
  Ref<LXAnnotation> currentHighlightedAnnotation() const;
  const Ref<LXReaderAlertController>& progressAlertController() const { return progressAlertController_; }
  const Ref<NSTimer>& progressAutosavingTimer() const { return progressAutosavingTimer_; }
  uint64_t columnID() const { return columnID_; }
  // The works' cover, loaded at the start of a reading session; nullptr outside one.
  const Ref<UIImage>& publicationCoverImage() const { return publicationCoverImage_; }
  // The reading published for other devices while a session runs; nullptr outside one.
  const Ref<NSUserActivity>& userActivity() const { return userActivity_; }

  // --- Marks.
  // The reader location of a stored underline or annotation.
  LXReaderExternalLocation _externalLocationOfAnnotation(const LXAnnotation& annotation);
  // Highlights the annotation (refreshing its excerpt) and shows its card.
  void presentAnnotation(const Ref<LXAnnotation>& annotation, bool animated);
  // The annotation card's browsing: every live annotation of the works, of the
  // user or of nobody, in reading order, then by UUID.
  uint64_t numberOfAnnotations();
  Ref<LXAnnotation> annotationBeforeAnnotation(const LXAnnotation& annotation);
  Ref<LXAnnotation> annotationAfterAnnotation(const LXAnnotation& annotation);
  // The card moved to another annotation.
  void annotationCardWillTransitionToAnnotation(const Ref<LXAnnotation>& annotation);
  void annotationCardDidTransitionToAnnotation(const Ref<LXAnnotation>& annotation);
  // The card's delete: asks first ("Delete" / "Cancel"); the handler gets
  // whether the annotation went.
  void annotationCardDidDeleteAnnotation(const Ref<LXAnnotation>& annotation, std::function<void(bool)> completion,
                                         UIViewController* presenter = nullptr);
  void annotationCardDidTogglePrivacyOfAnnotation(const Ref<LXAnnotation>& annotation,
                                                  std::function<void(bool)> completion);
  // The card's share: the annotation's share sheet, on a tablet at `rect` of the card's view.
  void annotationCardDidShareAnnotation(UIViewController& card, const Ref<LXAnnotation>& annotation, CGRect rect);
  // The card's data source and delegate: the browsing and actions above.
  uint64_t numberOfAnnotationsInAnnotationViewController(UIViewController& card) override;
  Ref<LXAnnotation> annotationBeforeAnnotation(UIViewController& card, const Ref<LXAnnotation>& annotation) override;
  Ref<LXAnnotation> annotationAfterAnnotation(UIViewController& card, const Ref<LXAnnotation>& annotation) override;
  void annotationViewControllerWillTransitionToAnnotation(UIViewController& card,
                                                          const Ref<LXAnnotation>& annotation) override;
  void annotationViewControllerDidTransitionToAnnotation(UIViewController& card,
                                                         const Ref<LXAnnotation>& annotation) override;
  void annotationViewControllerDidShareAnnotation(UIViewController& card, const Ref<LXAnnotation>& annotation,
                                                  CGRect rect) override;
  void annotationViewControllerDidEditAnnotation(UIViewController& card, const Ref<LXAnnotation>& annotation,
                                                 LXAnnotationViewControllerDelegate::Completion done) override;
  // The route parameters of the annotation sheet for a passage, with the edited note's "uuid".
  Value annotationSheetParams(const LXReaderExternalLocation& passage, const LXAnnotation* edited);
  void annotationViewControllerDidDeleteAnnotation(UIViewController& card, const Ref<LXAnnotation>& annotation,
                                                   LXAnnotationViewControllerDelegate::Completion done) override;
  void annotationViewControllerDidTogglePrivacyOfAnnotation(UIViewController& card,
                                                            const Ref<LXAnnotation>& annotation,
                                                            LXAnnotationViewControllerDelegate::Completion done) override;
  // The marked passage of a stored annotation, as the card quotes it.
  void fillAnnotationExcerpt(const Ref<LXAnnotation>& annotation);
  // A written annotation confirmed on the sheet: stored (server form) with its
  // note, visibility and the sharing bar's items (dropped, with an error bar,
  // when the network is unreachable), highlighted, synchronised; the working
  // overlay shows meanwhile and `done` (the sheet's dismissal) runs at the end.
  // A note the stores refuse runs no `done`: the sheet stays with the text and
  // the storage bar names the cause.
  void didFinishComposingAnnotation(const LXReaderExternalLocation& passage, const std::string& note, bool isPublic,
                                    uint64_t socialSharingItems = 0, std::function<void()> done = nullptr);

  // --- Progress.
  void lx_saveProgress();
  void _promoteRemoteProgress();
  void _scheduleProgressAutosavingTimer();
  void _invalidateProgressAutosavingTimer();

  // --- Downloads and linked screens.
  void presentWorksProfileViewController();
  void presentCommentsViewController();
  void presentNotesViewController();
  void presentReviewViewController();
  void presentWriteReviewViewControllerWithRating(float value);
  // The route style: 1 in the dark theme, else 0.
  uint64_t lx_portStyle() const;
  // The kit theme style: 2 in the dark theme, else 1.
  uint64_t lx_kitThemeStyle() const;

  // --- Tracking.
  Value lx_trackingInfoWithWorks(const Ref<LXWorks>& works) const;
  static std::string lx_trackingEventNameWithWorks(const Ref<LXWorks>& works);

  // --- UIViewController.
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void viewDidDisappear(bool animated) override;
  bool prefersStatusBarHidden() const override;

  // --- LXReaderViewControllerDataSource.
  std::optional<LXReaderExternalLocation> readerViewControllerShouldRestorePersistentExternalLocation(
      LXReaderViewController&) override;
  bool readerViewControllerHasBookmarkAtExternalLocation(LXReaderViewController&,
                                                         const LXReaderExternalLocation& location) override;
  void readerViewControllerDidAddBookmarkAtExternalLocation(LXReaderViewController&,
                                                            const LXReaderExternalLocation& location) override;
  void readerViewControllerDidRemoveBookmarkAtExternalLocation(LXReaderViewController&,
                                                               const LXReaderExternalLocation& location) override;
  std::vector<std::optional<LXReaderExternalLocation>> readerViewControllerExternalLocationsForUnderlines(
      LXReaderViewController&, const LXReaderExternalLocation& pageLocation) override;
  std::vector<Ref<LXReaderAnnotation>> readerViewControllerAnnotationsAtExternalLocation(
      LXReaderViewController&, const LXReaderExternalLocation& pageLocation) override;
  Ref<LXReaderAnnotation> highlightedAnnotationInReaderViewController(LXReaderViewController&) override;
  bool readerViewControllerResetHighlightedAnnotation(LXReaderViewController&, bool animated) override;

  // --- LXReaderViewControllerDelegate.
  std::optional<Ref<NSProgress>> pendingDownloadingProgressInReaderViewController(LXReaderViewController&) override;
  Ref<NSProgress> readerViewControllerDidDownloadPurchasable(LXReaderViewController&,
                                                             const Ref<LXReaderQorPurchasable>& purchasable,
                                                             uint64_t reason) override;
  void readerViewControllerDidPurchasePurchasable(LXReaderViewController&,
                                                  const Ref<LXReaderQorPurchasable>& purchasable) override;
  void readerViewControllerDidSubscribe(LXReaderViewController&) override;
  void readerViewControllerDidClickRatingView(LXReaderViewController&) override;
  void readerViewControllerDidRateWithValue(LXReaderViewController&, float value) override;
  void readerViewControllerDidTapAnnotation(LXReaderViewController&, const Ref<LXReaderAnnotation>& annotation) override;
  void readerViewControllerDidFinishLoading(LXReaderViewController&) override;
  void readerViewControllerWillStartReading(LXReaderViewController&) override;
  void readerViewControllerDidFinishReading(LXReaderViewController&) override;
  bool readerViewControllerDidUnderlineExternalLocation(LXReaderViewController&,
                                                        const LXReaderExternalLocation& passage, CGRect) override;
  bool readerViewControllerDidCancelUnderlineAtExternalLocation(LXReaderViewController&,
                                                                const LXReaderExternalLocation& passage,
                                                                CGRect) override;
  bool readerViewControllerDidAnnotateAtExternalLocation(LXReaderViewController&,
                                                         const LXReaderExternalLocation& passage, CGRect) override;
  bool readerViewControllerDidReportErratumAtExternalLocation(LXReaderViewController&,
                                                              const LXReaderExternalLocation& passage,
                                                              CGRect) override;
  void readerViewControllerDidClickInformationButton(LXReaderViewController&) override;
  void readerViewControllerDidClickCommentsButton(LXReaderViewController&) override;
  void readerViewControllerDidClickNotesButton(LXReaderViewController&) override;
  // Shares the column chapter on screen, else the works.
  void readerViewControllerDidClickRecommendButton(LXReaderViewController&, UIView& button, CGPoint) override;
  bool readerViewControllerDidRecommendExternalLocation(LXReaderViewController&,
                                                        const LXReaderExternalLocation& passage, CGRect rect) override;
  bool readerViewControllerDidCopyExternalLocation(LXReaderViewController&, const LXReaderExternalLocation& passage,
                                                   CGRect) override;
  void readerViewControllerDidRecommendImageWithBlockID(LXReaderViewController&, uint64_t imageBlockID,
                                                        uint64_t chapterIndex, UIView& button, CGPoint) override;
  void readerViewControllerDidOpenURL(LXReaderViewController&, const std::string& url) override;
  void readerViewControllerDidDefineTerminology(LXReaderViewController&, const std::string& term) override;

  // --- LXReaderAlertControllerDelegate.
  void readerAlertControllerDidClick(LXReaderAlertController& controller) override;
  void readerAlertControllerDidDismiss(LXReaderAlertController& controller) override;

  // --- LXReaderProgressProvider (the works context's questions; any thread).
  float progressForExternalLocation(const LXReaderExternalLocation& location) override;

 protected:
  void willChangeToContext(const Ref<LXReaderContext>& context) override;
  void contextDidEncounterMalformedCacheForChapterAtIndex(uint64_t chapterIndex) override;
  void controlCenterWillAppear(bool animated) override;
  void controlCenterDidDisappear(bool animated) override;
  std::optional<double> bottomOfBarsOverPagesInView(const UIView& view) const override;

 private:
  // Asks the sync manager, when there is one, to bring the user's marks and
  // reading positions in step with the server.
  static void synchronizeUserData();
  void observeNotifications();
  void lx_bootstrapUserDataManagersWithContext(const Ref<LXExtendedReaderContext>& context);
  // Main only; the pages read the works context and annotation store from the
  // rendering queue, through the two shared… getters.
  void setStores(Ref<LXProgressManager> progress, Ref<LXWorksContext> works, Ref<LXLocalBookmarkManager> bookmarks,
                 Ref<LXLocalAnnotationManager> annotations);
  Ref<LXWorksContext> sharedWorksContext() const;
  Ref<LXLocalAnnotationManager> sharedAnnotationStore() const;
  void applicationDidBecomeActive();
  void applicationWillResignActive();
  void applicationWillScavenge();
  void downloadNotification(const Ref<NSNotification>& notification);
  void purchaseNotification(const Ref<NSNotification>& notification);
  void apiSessionDidChange();
  void didSignIn(const Ref<NSNotification>& notification);
  // Whether the notification's "worksID" is this reader's works.
  bool isAboutThisWorks(const Ref<NSNotification>& notification, const char* key) const;

  // Marks.
  LXLocalSearchRange searchRangeWithExternalLocation(const LXReaderExternalLocation& location);
  LXReaderExternalLocation serverLocation(const LXReaderExternalLocation& location);
  LXReaderExternalLocation readerLocation(const LXReaderExternalLocation& serverLocation);
  // The content chapter's id at the index; nullopt for a placeholder or a missing chapter.
  std::optional<uint64_t> chapterIDAtIndex(uint64_t chapterIndex);
  bool isGalleryWorks();
  // Underlines the passage, or takes the underlining off it, on a global queue.
  void changeUnderlining(const LXReaderExternalLocation& passage, bool underline);
  void setCurrentHighlightedAnnotation(Ref<LXAnnotation> annotation);
  Ref<LXAnnotation> annotationNextTo(const LXAnnotation& annotation, bool after);
  void presentAnnotationFromRoute(const Value& annotation);

  // Sharing: the sheet for the item, on a tablet at `rect` of `view`; on a
  // phone presented through the host from `presenter`.
  void showShareSheet(const Ref<LXActivityItemSource>& item, CGRect rect, const Ref<UIView>& view,
                      UIViewController& presenter);

  // Progress.
  std::optional<LXReaderExternalLocation> readerLocationOfProgress(const LXProgress& progress);
  void offerRemoteProgressAtPage(uint64_t pageNumber);
  // Shows the remote position's bar below the pages' running header band.
  void presentProgressAlert(bool animated);
  // The shelf's fraction; false when the storage refused it.
  bool _saveReadingProgressPercentage();
  // Where this device's progress row would point now, as the server names it;
  // none on a page without a place (a placeholder, a missing chapter).
  struct LXProgressKey {
    int64_t packageID, paragraphID, paragraphOffset;
  };
  std::optional<LXProgressKey> _progressKeyToSave();

  // Written on main under the lock.
  mutable std::mutex storesMutex_;
  Ref<LXProgressManager> progressManager_;
  Ref<LXWorksContext> worksContext_;
  Ref<LXLocalBookmarkManager> localBookmarkManager_;
  Ref<LXLocalAnnotationManager> localAnnotationManager_;
  // Read by the pages while they render.
  mutable std::mutex highlightMutex_;
  Ref<LXAnnotation> currentHighlightedAnnotation_;
  Ref<LXReaderAlertController> progressAlertController_;
  Weak<LXExtendedReaderIntroductionView> introductionView_;
  double absoluteTimeWhenStartReading_ = 0;
  bool readingSessionActive_ = false;
  Ref<NSTimer> progressAutosavingTimer_;
  uint64_t columnID_ = ~uint64_t{0};
  Ref<UIImage> publicationCoverImage_;
  Ref<NSUserActivity> userActivity_;
  bool shouldControlStatusBarHidden_ = false;
  Value routerParams_;
  // The page on screen when the user changed, and once a sign-in moved the
  // works to the account's home, where the rebound works opens once.
  std::optional<LXReaderExternalLocation> locationAtSessionChange_;
  std::optional<LXReaderExternalLocation> locationBeforeMove_;
};
