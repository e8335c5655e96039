#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/foundation/NSProgress.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIView.h"
#include "reader/core/context/LXReaderQorPublication.h"
#include "reader/screen/LXReaderContextProvider.h"
#include "reader/screen/LXReaderPageView.h"

// The overlays and pages the reader screen shows come from the libraries that
// link after it (special pages and chrome, navigation). The screen talks to
// them through the interfaces below; those libraries register their classes
// here when the program starts, and until they do, plain stand-ins keep the
// state the screen sets and draw it as a label.

class LXReaderControlCenterInterface;
class LXReaderProgressivelyLoadingViewInterface;

// The host of the control center (the reader screen). The first eight answer
// questions about pages and chapters; all-ones as an index means none, and
// NaN as a progress asks about the page on screen. The others are optional:
// a host leaves out one by answering false from its `implements…` method.
class LXReaderControlCenterDelegate {
 public:
  virtual ~LXReaderControlCenterDelegate() = default;

  virtual uint64_t numberOfProgressSlidablePagesInControlCenter(LXReaderControlCenterInterface& controlCenter) = 0;
  virtual uint64_t numberOfProgressSlidableChaptersInControlCenter(LXReaderControlCenterInterface& controlCenter) = 0;
  virtual std::set<uint64_t> indexesOfUnavailableChaptersInControlCenter(
      LXReaderControlCenterInterface& controlCenter) = 0;
  virtual std::string controlCenterTitleForProgressSlidableChapterAtIndex(LXReaderControlCenterInterface& controlCenter,
                                                                          uint64_t index) = 0;
  // The progress of the chapter's start; the knob snaps to it.
  virtual float controlCenterProgressForProgressSlidableChapterAtIndex(LXReaderControlCenterInterface& controlCenter,
                                                                       uint64_t index) = 0;
  virtual uint64_t controlCenterIndexOfProgressSlidablePageForPageWithProgress(
      LXReaderControlCenterInterface& controlCenter, float progress) = 0;
  virtual uint64_t controlCenterIndexOfProgressSlidableChapterForPageWithProgress(
      LXReaderControlCenterInterface& controlCenter, float progress) = 0;
  virtual std::string controlCenterTitleForPageWithProgress(LXReaderControlCenterInterface& controlCenter,
                                                            float progress) = 0;

  virtual bool implementsDidClickDismissButton() const { return true; }
  virtual bool implementsDidClickInformationButton() const { return true; }
  virtual bool implementsDidClickPurchaseButton() const { return true; }
  virtual bool implementsDidClickRecommendButton() const { return true; }
  virtual bool implementsDidClickTableOfContentsButton() const { return true; }
  virtual bool implementsDidClickCommentsButton() const { return true; }
  virtual bool implementsDidClickNotesButton() const { return true; }
  virtual bool implementsDidClickSettingsButton() const { return true; }
  virtual bool implementsWillBeginDraggingProgressBarKnob() const { return true; }
  virtual bool implementsDidEndDraggingProgressBarKnob() const { return true; }
  virtual bool implementsDidDragProgressBarKnob() const { return true; }

  virtual void controlCenterDidClickDismissButton(LXReaderControlCenterInterface&) {}
  virtual void controlCenterDidClickInformationButton(LXReaderControlCenterInterface&) {}
  virtual void controlCenterDidClickPurchaseButton(LXReaderControlCenterInterface&) {}
  virtual void controlCenterDidClickRecommendButton(LXReaderControlCenterInterface&, UIView& /*button*/,
                                                    UIEvent* /*event*/) {}
  virtual void controlCenterDidClickTableOfContentsButton(LXReaderControlCenterInterface&) {}
  virtual void controlCenterDidClickCommentsButton(LXReaderControlCenterInterface&) {}
  virtual void controlCenterDidClickNotesButton(LXReaderControlCenterInterface&) {}
  virtual void controlCenterDidClickSettingsButton(LXReaderControlCenterInterface&) {}
  // Before the band slides in.
  virtual void controlCenterWillBeginDraggingProgressBarKnob(LXReaderControlCenterInterface&) {}
  // A drag ended by lifting the finger (not a cancel); the band still exists,
  // so `progress` and `indexForCurrentChapter` tell where to go.
  virtual void controlCenterDidEndDraggingProgressBarKnob(LXReaderControlCenterInterface&) {}
  // After each step that moved the knob.
  virtual void controlCenterDidDragProgressBarKnob(LXReaderControlCenterInterface&) {}
};

// The reader's overlay: title, purchase state, progress knob and toolbar.
class LXReaderControlCenterInterface : public UIView {
 public:
  using UIView::UIView;
  virtual void setDelegate(const Ref<LXReaderControlCenterDelegate>& delegate) = 0;
  // A theme style type (0 Light, 1 Dark).
  virtual void setStyle(uint64_t style) = 0;
  virtual void setTitle(const std::string& title) = 0;
  // 0 nothing, 1 "Purchased", 2 the purchase button; another value stops the process.
  virtual void setPurchaseStatus(uint64_t status) = 0;
  virtual float progress() const = 0;
  // Moves the knob without animation.
  virtual void setProgress(float progress) = 0;
  // The table-of-contents entry under a knob moving by entry, else all ones.
  virtual uint64_t indexForCurrentChapter() const = 0;
  virtual bool isToolbarEnabled() const = 0;
  virtual void setToolbarEnabled(bool enabled) = 0;
  virtual CGRect settingsButtonFrame() = 0;
};

// What the loading overlay tells the screen. Every method optional.
class LXReaderProgressivelyLoadingViewDelegate {
 public:
  virtual ~LXReaderProgressivelyLoadingViewDelegate() = default;
  // The progress it shows has finished.
  virtual void readerProgressivelyLoadingViewDidFinish(LXReaderProgressivelyLoadingViewInterface&) {}
  virtual void readerProgressivelyLoadingViewDidFail(LXReaderProgressivelyLoadingViewInterface&) {}
  virtual void readerProgressivelyLoadingViewDidRecognizeWildTapAtPoint(LXReaderProgressivelyLoadingViewInterface&,
                                                                         CGPoint /*point*/) {}
  virtual void readerProgressivelyLoadingViewDidClickReattemptButton(LXReaderProgressivelyLoadingViewInterface&) {}
};

// The overlay that covers the pages while a download runs or page counts build.
class LXReaderProgressivelyLoadingViewInterface : public UIView {
 public:
  using UIView::UIView;
  virtual void setDelegate(const Ref<LXReaderProgressivelyLoadingViewDelegate>& delegate) = 0;
  virtual void setStyle(uint64_t style) = 0;
  virtual Ref<NSProgress> progress() const = 0;
  virtual void setProgress(const Ref<NSProgress>& progress) = 0;
  virtual bool isBuildingCache() const = 0;
  // The typesetting phase after a download.
  virtual void setBuildingCache(bool buildingCache, bool animated) = 0;
};

class LXReaderSettingsViewInterface;

// What the settings panel tells the reader screen; every method optional.
// The programmatic setters send nothing.
class LXReaderSettingsViewDelegate {
 public:
  virtual ~LXReaderSettingsViewDelegate() = default;
  virtual void settingsViewWillChangeStyle(LXReaderSettingsViewInterface& /*view*/) {}
  virtual void settingsViewDidChangeStyle(LXReaderSettingsViewInterface& /*view*/) {}
  virtual void settingsViewWillChangeFontSize(LXReaderSettingsViewInterface& /*view*/) {}
  virtual void settingsViewDidChangeFontSize(LXReaderSettingsViewInterface& /*view*/) {}
  virtual void settingsViewWillBeginDraggingBrightnessKnob(LXReaderSettingsViewInterface& /*view*/) {}
  virtual void settingsViewDidEndDraggingBrightnessKnob(LXReaderSettingsViewInterface& /*view*/) {}
  virtual void settingsViewDidDragBrightnessKnob(LXReaderSettingsViewInterface& /*view*/) {}
  // A tap outside the panel: the point in the touched view's coordinates, and that view.
  virtual void settingsViewDidRecognizeWildTapAtPoint(LXReaderSettingsViewInterface& /*view*/, CGPoint /*point*/,
                                                      UIView* /*touchedView*/) {}
};

// The settings panel: theme, content size and brightness.
class LXReaderSettingsViewInterface : public UIView {
 public:
  using UIView::UIView;
  virtual void setDelegate(const Ref<LXReaderSettingsViewDelegate>& delegate) = 0;
  // 0 light, 1 dark.
  virtual uint64_t style() const = 0;
  virtual void setStyle(uint64_t style) = 0;
  // A content style type, 0 to 3.
  virtual uint64_t fontSize() const = 0;
  virtual void setFontSize(uint64_t fontSize) = 0;
  // 0 to 1.
  virtual float brightness() const = 0;
  virtual void setBrightness(float brightness) = 0;
  virtual bool allowsStyleSelection() const = 0;
  virtual void setAllowsStyleSelection(bool allows) = 0;
  virtual bool areButtonsEnabled() const = 0;
  virtual void setButtonsEnabled(bool enabled) = 0;
};

// What the special pages ask of the reader screen (the screen answers).
class LXReaderPlaceholderPageDelegate {
 public:
  virtual ~LXReaderPlaceholderPageDelegate() = default;
  // The corrupted page downloads the publication again.
  virtual void readerCorruptedPageViewDidInitiateDownloadingPurchasable(
      const Ref<LXReaderQorPurchasable>& purchasable) = 0;
  // The not-purchased and ending pages offer the download through the alert bar.
  virtual void readerPlaceholderPageViewDidInitiateDownloadingPurchasable(
      const Ref<LXReaderQorPurchasable>& purchasable) = 0;
  virtual void readerPlaceholderPageViewDidPurchasePurchasable(const Ref<LXReaderQorPurchasable>& purchasable) = 0;
  virtual void readerPublicationEndingPageViewDidSubscribe() = 0;
  virtual void readerPublicationEndingPageViewDidRateWithValue(float value) = 0;
  virtual void readerPublicationEndingPageViewDidClickRatingView() = 0;
};

// The kinds of pages shown in place of typeset ones.
enum class LXReaderPlaceholderPageKind {
  PublicationBeginning,
  PublicationEnding,
  GiftMessage,
  NotPurchased,
  Corrupted,
};
const char* LXReaderPlaceholderPageKindName(LXReaderPlaceholderPageKind kind);

// How a registered placeholder page is made (new for every request, never
// reused) and bound: theme style, chapter, then the screen whose context it shows.
struct LXReaderPlaceholderPageClass {
  std::function<Ref<LXReaderPageView>()> make;
  std::function<void(LXReaderPageView& page, uint64_t themeStyleType, const Ref<LXReaderQorChapter>& chapter,
                     const Ref<LXReaderContextProvider>& viewController)>
      bind;
  // The ending page's questions to the server, asked again; optional.
  std::function<void(LXReaderPageView& page)> reloadSubscriptionStatus;
  std::function<void(LXReaderPageView& page)> reloadUserRating;
};

class LXReaderContext;
class UIViewController;

// What the reader screen answers its table of contents.
struct LXReaderTableOfContentsAnswers {
  std::function<bool(uint64_t* pageIndex, uint64_t* chapterIndex)> currentPage;
  std::function<uint64_t(const LXReaderExternalLocation& location)> pageNumber;
  // Whether the screen moved; the table then goes away.
  std::function<bool(const LXReaderExternalLocation& location)> select;
};

namespace LXReaderScreenNeighbours {

using ControlCenterFactory = std::function<Ref<LXReaderControlCenterInterface>(CGRect frame)>;
using LoadingViewFactory = std::function<Ref<LXReaderProgressivelyLoadingViewInterface>(CGRect frame)>;
using SettingsViewFactory = std::function<Ref<LXReaderSettingsViewInterface>(CGRect frame)>;
// The panel's height for a style selection or without one.
using SettingsViewHeight = std::function<double(bool allowsStyleSelection)>;

void registerControlCenterClass(ControlCenterFactory factory);
void registerProgressivelyLoadingViewClass(LoadingViewFactory factory);
void registerSettingsViewClass(SettingsViewFactory factory, SettingsViewHeight preferredHeight);
void registerPlaceholderPageClass(LXReaderPlaceholderPageKind kind, LXReaderPlaceholderPageClass pageClass);
using TableOfContentsFactory =
    std::function<Ref<UIViewController>(const Ref<LXReaderContext>& context, LXReaderTableOfContentsAnswers answers)>;
void registerTableOfContentsClass(TableOfContentsFactory factory);
// The table of contents to present; nullptr while none is registered.
Ref<UIViewController> makeTableOfContents(const Ref<LXReaderContext>& context, LXReaderTableOfContentsAnswers answers);
// Puts the stand-ins back (tests).
void reset();
// The classes the screen asks for, each with what answers it: the registered
// class, or "placeholder" for a stand-in. Main thread (views are made).
std::vector<std::pair<std::string, std::string>> answers();
std::vector<std::pair<std::string, std::string>> selectionAidAnswers();

Ref<LXReaderControlCenterInterface> makeControlCenter(CGRect frame);
Ref<LXReaderProgressivelyLoadingViewInterface> makeProgressivelyLoadingView(CGRect frame);
Ref<LXReaderSettingsViewInterface> makeSettingsView(CGRect frame);
double settingsViewPreferredHeight(bool allowsStyleSelection);
Ref<LXReaderPageView> makePlaceholderPage(LXReaderPlaceholderPageKind kind);
void bindPlaceholderPage(LXReaderPlaceholderPageKind kind, LXReaderPageView& page, uint64_t themeStyleType,
                         const Ref<LXReaderQorChapter>& chapter, const Ref<LXReaderContextProvider>& viewController);
// The registered class of a kind; empty members for the stand-ins.
LXReaderPlaceholderPageClass placeholderPageClass(LXReaderPlaceholderPageKind kind);

}  // namespace LXReaderScreenNeighbours

// --- The stand-ins, public so that tests can read the state they keep.

class LXReaderStandInControlCenter : public LXReaderControlCenterInterface {
 public:
  explicit LXReaderStandInControlCenter(CGRect frame);
  void setDelegate(const Ref<LXReaderControlCenterDelegate>& delegate) override { delegate_ = delegate; }
  uint64_t style() const { return style_; }
  void setStyle(uint64_t style) override;
  const std::string& title() const { return title_; }
  void setTitle(const std::string& title) override;
  uint64_t purchaseStatus() const { return purchaseStatus_; }
  void setPurchaseStatus(uint64_t status) override;
  float progress() const override { return progress_; }
  void setProgress(float progress) override;
  uint64_t indexForCurrentChapter() const override { return LXReaderQorNotFound; }
  bool isToolbarEnabled() const override { return toolbarEnabled_; }
  void setToolbarEnabled(bool enabled) override { toolbarEnabled_ = enabled; }
  CGRect settingsButtonFrame() override;
  const Ref<UILabel>& label() const { return label_; }
  void layoutSubviews() override;
  // Like the real one, it lets the taps beside its controls through to the pages.
  UIView* hitTest(CGPoint point, UIEvent* event) override;
  std::string className() const override { return "LXReaderStandInControlCenter"; }

 private:
  void update();
  Weak<LXReaderControlCenterDelegate> delegate_;
  Ref<UILabel> label_;
  uint64_t style_ = 0;
  std::string title_;
  uint64_t purchaseStatus_ = 0;
  float progress_ = 0;
  bool toolbarEnabled_ = true;
};

class LXReaderStandInLoadingView : public LXReaderProgressivelyLoadingViewInterface {
 public:
  explicit LXReaderStandInLoadingView(CGRect frame);
  ~LXReaderStandInLoadingView() override;
  void setDelegate(const Ref<LXReaderProgressivelyLoadingViewDelegate>& delegate) override { delegate_ = delegate; }
  Ref<LXReaderProgressivelyLoadingViewDelegate> delegate() const { return delegate_.lock(); }
  uint64_t style() const { return style_; }
  void setStyle(uint64_t style) override;
  Ref<NSProgress> progress() const override { return progress_; }
  void setProgress(const Ref<NSProgress>& progress) override;
  bool isBuildingCache() const override { return buildingCache_; }
  void setBuildingCache(bool buildingCache, bool animated) override;
  // "Loading 40%", "Loading" for an indeterminate progress, "Typesetting" while building.
  std::string text() const;
  const Ref<UILabel>& label() const { return label_; }
  void layoutSubviews() override;
  std::string className() const override { return "LXReaderStandInLoadingView"; }
  void observeValueForKeyPath(const std::string& keyPath, NSObject* object, const NSKeyValueChangeRecord& change,
                              void* context) override;

 private:
  void update();
  Weak<LXReaderProgressivelyLoadingViewDelegate> delegate_;
  Ref<UILabel> label_;
  Ref<NSProgress> progress_;
  uint64_t style_ = 0;
  bool buildingCache_ = false;
  // The end of a progress is told once, whether heard by observation or notification.
  bool finishReported_ = false;
};

class LXReaderStandInSettingsView : public LXReaderSettingsViewInterface {
 public:
  // The real panel's heights.
  static double preferredHeight(bool allowsStyleSelection) { return allowsStyleSelection ? 303 : 331; }
  explicit LXReaderStandInSettingsView(CGRect frame);
  void setDelegate(const Ref<LXReaderSettingsViewDelegate>& delegate) override { delegate_ = delegate; }
  Ref<LXReaderSettingsViewDelegate> delegate() const { return delegate_.lock(); }
  uint64_t style() const override { return style_; }
  void setStyle(uint64_t style) override;
  uint64_t fontSize() const override { return fontSize_; }
  void setFontSize(uint64_t fontSize) override;
  float brightness() const override { return brightness_; }
  void setBrightness(float brightness) override;
  bool allowsStyleSelection() const override { return allowsStyleSelection_; }
  void setAllowsStyleSelection(bool allows) override;
  bool areButtonsEnabled() const override { return buttonsEnabled_; }
  void setButtonsEnabled(bool enabled) override { buttonsEnabled_ = enabled; }
  // "Dark, size 2, brightness 50%".
  std::string text() const;
  const Ref<UILabel>& label() const { return label_; }
  void layoutSubviews() override;
  std::string className() const override { return "LXReaderStandInSettingsView"; }

 private:
  void update();
  Weak<LXReaderSettingsViewDelegate> delegate_;
  Ref<UILabel> label_;
  uint64_t style_ = 0;
  uint64_t fontSize_ = 0;
  float brightness_ = 0.5f;
  bool allowsStyleSelection_ = true;
  bool buttonsEnabled_ = true;
};

class LXReaderStandInPlaceholderPageView : public LXReaderPageView {
 public:
  explicit LXReaderStandInPlaceholderPageView(LXReaderPlaceholderPageKind kind);
  LXReaderPlaceholderPageKind kind() const { return kind_; }
  void bind(uint64_t themeStyleType, const Ref<LXReaderQorChapter>& chapter,
            const Ref<LXReaderContextProvider>& viewController);
  const Ref<LXReaderQorChapter>& chapter() const { return chapter_; }
  Ref<LXReaderContextProvider> viewController() const { return viewController_.lock(); }
  const Ref<UILabel>& label() const { return label_; }
  void layoutSubviews() override;
  std::string className() const override { return "LXReaderStandInPlaceholderPageView"; }

 private:
  LXReaderPlaceholderPageKind kind_;
  Ref<UILabel> label_;
  Ref<LXReaderQorChapter> chapter_;
  Weak<LXReaderContextProvider> viewController_;
};

// Posted on the main thread by the reader screen, with the download's progress
// as object, when the download of its publication finishes or fails; the
// loading overlay bound to that progress reports them to its delegate.
inline constexpr const char* LXReaderLoadingProgressDidFinishNotification = "LXReaderLoadingProgressDidFinishNotification";
inline constexpr const char* LXReaderLoadingProgressDidFailNotification = "LXReaderLoadingProgressDidFailNotification";
