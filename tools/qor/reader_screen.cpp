// `qor read`: a works directory in the reader screen, in a window, driven by
// taps and drags (right-edge taps to the end, or a script), a picture per shot.
// With --works, a works of the signed-in user (`qor login`) opened through the
// route "/reader/" in the app's reader screen, downloaded from QOR_SERVER when
// it is not on the device.
#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <functional>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "Command.h"
#include "ReaderBook.h"
#include "platform/dispatch/Clock.h"
#include "platform/dispatch/ManualClock.h"
#include "platform/dispatch/PumpMain.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIPasteboard.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UITouchDriver.h"
#include "reader/core/chapter/LXReaderQorImageKeyParser.h"
#include "reader/navigation/LXReaderNavigationRegistration.h"
#include "reader/navigation/LXReaderSelectionMenu.h"
#include "reader/navigation/_LXReaderSelectionMenuContentView.h"
#include "reader/pages/LXReaderChromeStyle.h"
#include "reader/pages/LXReaderPagesRegistration.h"
#include "app/LXNeighbours.h"
#include "data/LXSyncManager.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/uikit/UIAccessibility.h"
#include "platform/uikit/UIApplication.h"
#include "reader/screen/LXExtendedReaderViewController.h"
#include "reader/screen/LXReaderViewController.h"
#include "ui/alerts/LXStorageFaultBar.h"
#include "tools/qor/ApiSession.h"
#include "tools/qor/AppDriver.h"
#include "tools/qor/AppRegistration.h"
#include "tools/qor/UserScript.h"
#include "ui/controls/LXReaderButton.h"

namespace fs = std::filesystem;

namespace reader_screen_command {
namespace {

constexpr const char* kName = "read";
// A cold build of a long chapter may take a while; a screen that never gets
// ready must still end the command.
constexpr double kReadyCapSeconds = 600;
constexpr double kRenderCapSeconds = 60;
// A right-edge tap turns the page; this far in from the edge.
constexpr double kEdgeTapInset = 12;
// The control center's progress knob: its width, and its centre above the bottom.
constexpr double kKnobSize = 30;
constexpr double kKnobAboveBottom = 80 - 16 - 15;
// Footnote marks are looked for on a grid of this pitch (page points).
constexpr double kMarkSearchPitch = 2;
// The loading view is photographed once its download shows a percentage, or after this long.
constexpr double kLoadingShotWaitSeconds = 10;
// Marks are written on a global queue; a verb waits this long for them.
constexpr double kStoreWaitSeconds = 10;
// No book has more pages than this; the tour stops there whatever happens.
constexpr int kMaxTourPages = 100000;

const char* const kMenuItemNames[] = {"underline", "cancel-underline", "annotate", "recommend", "copy", "erratum"};

// Stands for the app behind the reader: says what each menu choice would do
// and keeps underlines in memory, so that an underlined passage shows and can
// be tapped. Copy is left to the reader, which copies it itself.
class ScriptedReaderApp : public LXReaderViewControllerDelegate, public LXReaderViewControllerDataSource {
 public:
  Weak<LXReaderViewController> controller;

  bool report(uint64_t type, const LXReaderExternalLocation& location) {
    std::printf("menu %s location %s\n", kMenuItemNames[type], LXReaderExternalLocationJSONString(location).c_str());
    return true;
  }
  bool readerViewControllerDidUnderlineExternalLocation(LXReaderViewController& reader,
                                                        const LXReaderExternalLocation& l, CGRect) override {
    underlines_.push_back(l);
    reader.reloadUnderlines();
    return report(0, l);
  }
  bool readerViewControllerDidCancelUnderlineAtExternalLocation(LXReaderViewController& reader,
                                                                const LXReaderExternalLocation& l, CGRect) override {
    // The underline that holds the passage goes.
    std::erase_if(underlines_, [&](const LXReaderExternalLocation& u) {
      return u.chapterIndex == l.chapterIndex && u.blockID == l.blockID && u.blockID2 == l.blockID2 &&
             u.relativeCharacterIndex <= l.relativeCharacterIndex &&
             l.relativeCharacterIndex2 <= u.relativeCharacterIndex2;
    });
    reader.reloadUnderlines();
    return report(1, l);
  }
  bool readerViewControllerDidAnnotateAtExternalLocation(LXReaderViewController&, const LXReaderExternalLocation& l,
                                                         CGRect) override {
    return report(2, l);
  }
  bool readerViewControllerDidRecommendExternalLocation(LXReaderViewController&, const LXReaderExternalLocation& l,
                                                        CGRect) override {
    return report(3, l);
  }
  bool readerViewControllerDidCopyExternalLocation(LXReaderViewController&, const LXReaderExternalLocation& l,
                                                   CGRect) override {
    report(4, l);
    return false;
  }
  bool readerViewControllerDidReportErratumAtExternalLocation(LXReaderViewController&,
                                                              const LXReaderExternalLocation& l, CGRect) override {
    return report(5, l);
  }
  void readerViewControllerDidOpenURL(LXReaderViewController&, const std::string& url) override {
    std::printf("open %s\n", url.c_str());
  }
  void readerViewControllerDidDefineTerminology(LXReaderViewController&, const std::string& term) override {
    std::printf("define %s\n", term.c_str());
  }
  std::vector<std::optional<LXReaderExternalLocation>> readerViewControllerExternalLocationsForUnderlines(
      LXReaderViewController&, const LXReaderExternalLocation& page) override {
    std::lock_guard lock(mutex_);
    std::vector<std::optional<LXReaderExternalLocation>> found;
    for (const LXReaderExternalLocation& u : underlines_)
      if (u.chapterIndex == page.chapterIndex) found.emplace_back(u);
    return found;
  }

 private:
  // Asked on the rendering queue.
  std::mutex mutex_;
  std::vector<LXReaderExternalLocation> underlines_;
};

// The reader in its window, on the manual clock.
class ReaderSession {
 public:
  // Makes the screen, bound to what it shows.
  using Opener = std::function<Ref<LXReaderViewController>()>;

  ReaderSession(Ref<LXReaderContext> context, std::string shots)
      : shots_(std::move(shots)), bookContext_(std::move(context)), driver_(window_, clock_.clock()) {
    opener_ = [] { return LXReaderViewController::create(); };
  }
  // The works' stores and the server keep what this session saves: its clock
  // starts at the real time, so that positions and marks carry their real dates.
  ReaderSession(Opener opener, std::string shots)
      : shots_(std::move(shots)),
        opener_(std::move(opener)),
        clock_(Clock::currentTime()),
        driver_(window_, clock_.clock()) {
    NSNotificationCenter::defaultCenter()->addObserver(
        this, [this](const Ref<NSNotification>&) { downloadFailed_ = true; },
        LXReaderLoadingProgressDidFailNotification);
  }
  ~ReaderSession() { NSNotificationCenter::defaultCenter()->removeObserver(this); }
  ReaderSession(const ReaderSession&) = delete;
  ReaderSession& operator=(const ReaderSession&) = delete;

  bool open(std::string& failure) {
    window_->makeKeyAndVisible();
    if (!show()) return failure = "the reader screen could not be made", false;
    if (!settle()) return failure = "the reader did not get ready", false;
    return true;
  }

  // Opens the screen and, when it waits for a download, photographs its
  // loading view first (as NAME.png).
  bool openShowingLoading(const std::string& name, std::string& failure) {
    window_->makeKeyAndVisible();
    if (!show()) return failure = "the reader screen could not be made", false;
    // The loading view fades in on the clock.
    for (int i = 0; i < 10; ++i) {
      clock_.advance(0.05);
      pumpMainUntilIdle();
    }
    if (controller_->loadingView()) {
      // The percentage shows once the first bytes came (or the wait ends).
      pumpMainUntil(
          [&] {
            clock_.advance(0.05);
            Ref<NSProgress> progress = loadingProgress();
            return !progress || (!progress->isIndeterminate() && progress->fractionCompleted() > 0);
          },
          kLoadingShotWaitSeconds);
      for (int i = 0; i < 10; ++i) {
        clock_.advance(0.05);
        pumpMainUntilIdle();
      }
      if (controller_->loadingView() && !shot(name, failure)) return false;
    }
    if (!settle()) return failure = "the reader did not get ready", false;
    return true;
  }

  // As openShowingLoading, photographing each display the loading view goes
  // through once it has settled: NAME-waiting.png before the download shows a
  // percentage, NAME.png with it, NAME-typesetting.png while caches build.
  bool openShowingLoadingPhases(const std::string& name, std::string& failure) {
    window_->makeKeyAndVisible();
    if (!show()) return failure = "the reader screen could not be made", false;
    std::set<std::string> taken;
    bool ok = true;
    pumpMainUntil(
        [&] {
          clock_.advance(0.05);
          const std::string phase = loadingPhase();
          if (phase.empty()) return true;
          if (taken.count(phase)) return false;
          // The display changes with a 0.3-second transition on the clock.
          for (int i = 0; i < 8; ++i) {
            clock_.advance(0.05);
            pumpMainUntilIdle();
          }
          if (loadingPhase() != phase) return false;
          taken.insert(phase);
          ok = shot(phase == "percentage" ? name : name + "-" + phase, failure);
          return !ok;
        },
        kReadyCapSeconds);
    if (!ok) return false;
    if (!settle()) return failure = "the reader did not get ready", false;
    return true;
  }

  // What the loading view shows: "waiting", "percentage" or "typesetting"; "" when it is gone.
  std::string loadingPhase() const {
    const Ref<LXReaderProgressivelyLoadingViewInterface>& view = controller_->loadingView();
    if (!view) return "";
    if (view->isBuildingCache()) return "typesetting";
    Ref<NSProgress> progress = view->progress();
    if (!progress || progress->isIndeterminate() || !(progress->fractionCompleted() > 0)) return "waiting";
    return "percentage";
  }

  Ref<NSProgress> loadingProgress() const {
    const Ref<LXReaderProgressivelyLoadingViewInterface>& view = controller_->loadingView();
    return view ? view->progress() : nullptr;
  }

  // Runs the main loop and the clock until no loading view is up and every
  // page on screen has been drawn.
  bool settle() {
    bool reattempted = false;
    bool ready = pumpMainUntil(
        [&] {
          clock_.advance(0.05);
          // A download that failed is tried once more, as a tap on the loading view's button would.
          const Ref<LXReaderProgressivelyLoadingViewInterface>& loading = controller_->loadingView();
          if (!reattempted && loading && downloadFailed_) {
            reattempted = true;
            controller_->readerProgressivelyLoadingViewDidClickReattemptButton(*loading);
          }
          return !controller_->loadingView() && controller_->canSavePersistentExternalLocation();
        },
        kReadyCapSeconds);
    if (!ready) return false;
    // Fades and page turns end on the clock.
    for (int i = 0; i < 20; ++i) {
      clock_.advance(0.05);
      pumpMainUntilIdle();
    }
    window_->layoutIfNeeded();
    pumpMainUntil([&] { return pagesDrawn(); }, kRenderCapSeconds);
    // The render job goes on after the picture (marks, overlays), and what a
    // touch stored on a background queue (an underline, a bookmark) comes back
    // to main to be drawn: the screen is idle once none of them is busy.
    // A transfer a server holds part-way is no part of the picture.
    qorAwaitAppQuiet(kRenderCapSeconds, true);
    return true;
  }

  bool pagesDrawn() {
    for (const Ref<LXReaderPageView>& view : controller_->readerView()->visibleViews())
      if (auto* page = dynamic_cast<LXReaderContentPageView*>(view.get()))
        if (!page->page() || !page->renderingLayer().backingLayer()->contents()) return false;
    return true;
  }

  std::optional<NSIndexPath> currentPage() const { return controller_->indexPathForCurrentPage(); }

  static std::string pageName(const NSIndexPath& indexPath) {
    char name[32];
    std::snprintf(name, sizeof name, "c%02llu-p%03llu", static_cast<unsigned long long>(indexPathChapter(indexPath)),
                  static_cast<unsigned long long>(indexPathPage(indexPath)));
    return name;
  }

  bool shot(const std::string& name, std::string& failure) {
    window_->layoutIfNeeded();
    Ref<CGImage> image = window_->snapshotImage();
    const std::string path = (fs::path(shots_) / (name + ".png")).string();
    if (!image) return failure = "the window could not be drawn for " + path, false;
    errno = 0;
    if (!image->pngData().writeToFile(path)) return failure = qorCannotWrite(path, errno), false;
    const std::optional<NSIndexPath> page = currentPage();
    const LXReaderExternalLocation location = controller_->externalLocation();
    std::printf("%s chapter %lld page %lld location %s progress %.4f", name.c_str(),
                page ? static_cast<long long>(indexPathChapter(*page)) : -1LL,
                page ? static_cast<long long>(indexPathPage(*page)) : -1LL,
                LXReaderExternalLocationJSONString(location).c_str(),
                page ? controller_->readerView()->progressForIndexPath(*page) : 0.0);
    // Where the chrome's top row stands, which the status bar must not cover.
    if (controller_->showsControlCenter()) {
      const std::vector<Ref<UIView>> close = UIAccessibilityFindTouchableViewsWithText(*window_, "Close");
      if (!close.empty())
        std::printf(" close button %s", NSStringFromCGRect(close.front()->convertRectToView(close.front()->bounds(), nullptr)).c_str());
    }
    std::printf("\n");
    return true;
  }

  void close() {
    window_->setRootViewController(nullptr);
    pumpMainUntilIdle();
    controller_.reset();
  }

  // Right-edge taps from the first page to the last, a picture of each.
  bool tour(std::string& failure) {
    for (int turned = 0; turned < kMaxTourPages; ++turned) {
      const std::optional<NSIndexPath> page = currentPage();
      if (!page) return failure = "no page in view", false;
      if (!shot(pageName(*page), failure)) return false;
      tapRightEdge();
      if (currentPage() == page) return true;
    }
    return true;
  }

  void tapRightEdge() {
    const CGRect bounds = window_->bounds();
    driver_.tap({bounds.size.width - kEdgeTapInset, bounds.size.height / 2});
    settle();
  }

  bool runScript(std::istream& script, std::string& failure) {
    return runUserScript(
        script, [this](std::vector<std::string>& words, std::string& f) { return runLine(words, f); }, failure);
  }

 private:
  bool show() {
    controller_ = opener_();
    if (!controller_) return false;
    // A book directory has no app around it: the script's app answers the screen.
    if (bookContext_) {
      app_->controller = controller_;
      controller_->setDelegate(app_);
      controller_->setDataSource(app_);
    }
    window_->setRootViewController(controller_);
    // A book's context is bound once the screen is in the window, as the screen expects.
    if (bookContext_) controller_->setContext(bookContext_);
    return true;
  }

  // The app's reader screen's own verbs; false when the verb is none of them.
  bool runWorksVerb(const std::string& verb, const std::vector<std::string>& words, std::string& failure) {
    auto extended = std::dynamic_pointer_cast<LXExtendedReaderViewController>(controller_);
    if (!extended) return false;
    const Ref<UIApplication> application = UIApplication::sharedApplication();
    if (verb == "pull") {
      if (!words.empty()) return failure = "pull", true;
      // Only a page of text takes a bookmark; the special pages ignore a pull.
      const std::optional<NSIndexPath> page = currentPage();
      if (!page || !dynamic_cast<LXReaderContentPageView*>(controller_->readerView()->viewForPageAtIndexPath(*page)))
        return failure = "pull: the page in view is not a page of text and takes no bookmark", true;
      auto bookmarked = [&] {
        return extended->readerViewControllerHasBookmarkAtExternalLocation(*extended, extended->externalLocation());
      };
      const bool before = bookmarked();
      userScriptPull(driver_, window_->bounds().size);
      for (int i = 0; i < 40; ++i) {
        clock_.advance(0.05);
        pumpMainUntilIdle();
      }
      // The bookmark is written (or removed) on a global queue.
      if (!pumpMainUntil([&] { return bookmarked() != before; }, kStoreWaitSeconds))
        return failure = before ? "pull: the bookmark stayed" : "pull: no bookmark was added", true;
    } else if (verb == "resign") {
      if (!words.empty()) return failure = "resign", true;
      application->becomeActive();
      application->resignActive();
      pumpMainUntilIdle();
    } else if (verb == "active") {
      if (!words.empty()) return failure = "active", true;
      application->becomeActive();
      pumpMainUntilIdle();
    } else if (verb == "reopen") {
      if (!words.empty()) return failure = "reopen", true;
      window_->setRootViewController(nullptr);
      pumpMainUntilIdle();
      controller_.reset();
      if (!show()) return failure = "the reader screen could not be made", true;
    } else {
      return false;
    }
    return true;
  }

  bool runLine(std::vector<std::string>& words, std::string& failure) {
    const std::string verb = words.front();
    words.erase(words.begin());
    std::vector<double> n;
    auto numbers = [&](size_t least, size_t most) { return userScriptNumbers(words, 0, least, most, n); };
    if (runWorksVerb(verb, words, failure)) {
      if (!failure.empty()) return false;
    } else if (verb == "tap") {
      if (!numbers(2, 2)) return failure = "tap X Y", false;
      driver_.tap({n[0], n[1]});
    } else if (verb == "underline-tap") {
      // A tap that must land on an underline: it selects the underline and brings its menu.
      if (!numbers(2, 2)) return failure = "underline-tap X Y", false;
      driver_.tap({n[0], n[1]});
      if (!settle()) return failure = "the reader did not get ready", false;
      if (!LXReaderSelectionMenu::sharedMenu()->isVisible())
        return failure = "no underline at " + words[0] + " " + words[1], false;
    } else if (verb == "drag") {
      if (!numbers(4, 5)) return failure = "drag X1 Y1 X2 Y2 [S]", false;
      driver_.drag({n[0], n[1]}, {n[2], n[3]}, n.size() > 4 ? n[4] : 0.25);
    } else if (verb == "press") {
      if (words.size() != 2 && words.size() != 3 && words.size() != 5) return failure = "press X Y [X2 Y2] [S]", false;
      if (!numbers(2, 5)) return failure = "press X Y [X2 Y2] [S]", false;
      const double seconds = n.size() % 2 == 1 ? n.back() : 1.0;
      driver_.down({{n[0], n[1]}});
      driver_.wait(seconds);
      if (n.size() >= 4) driver_.move({{n[2], n[3]}});
      driver_.lift();
    } else if (verb == "center") {
      if (!words.empty()) return failure = "center", false;
      const CGRect bounds = window_->bounds();
      driver_.tap({CGRectGetMidX(bounds), CGRectGetMidY(bounds)});
    } else if (verb == "knob") {
      if (!numbers(1, 1) || n[0] < 0 || n[0] > 1) return failure = "knob P (0 to 1)", false;
      const std::optional<NSIndexPath> page = currentPage();
      if (!page) return failure = "no page in view", false;
      // The knob rides the bottom band's bar, its centre kKnobAboveBottom above
      // the window's bottom; it stands at the page's progress.
      const CGRect bounds = window_->bounds();
      const double track = bounds.size.width - kKnobSize;
      const double start = kKnobSize / 2;
      const double y = bounds.size.height - kKnobAboveBottom;
      const double from = std::round(controller_->readerView()->progressForIndexPath(*page) * track) + start;
      driver_.drag({from, y}, {n[0] * track + start, y}, 0.5);
    } else if (verb == "select") {
      const bool hold = !words.empty() && words.back() == "hold";
      if (hold) words.pop_back();
      if (!numbers(4, 4)) return failure = "select X1 Y1 X2 Y2 [hold]", false;
      userScriptSelect(driver_, n[0], n[1], n[2], n[3], hold);
      // A held finger rests while the script goes on; the clock does not.
      if (hold) return true;
    } else if (verb == "lift") {
      if (!words.empty() || driver_.touches().empty()) return failure = "lift (after select … hold)", false;
      driver_.lift();
    } else if (verb == "menu") {
      if (!tapMenuItem(words, failure)) return false;
    } else if (verb == "footnote") {
      if (!numbers(1, 1) || n[0] < 1 || n[0] != std::floor(n[0])) return failure = "footnote N (from 1)", false;
      std::optional<CGPoint> mark = footnoteMark(static_cast<size_t>(n[0]));
      if (!mark) return failure = "no footnote mark " + words[0] + " on the page", false;
      driver_.tap(*mark);
    } else if (verb == "settings") {
      std::vector<std::string> titles;
      for (const std::string& w : words) {
        const char* title = settingsButtonTitle(w);
        if (!title) return failure = "settings [light|dark|small|medium|large|xlarge]...", false;
        titles.push_back(lx_readerLocalizedString(title));
      }
      if (!openSettings(failure)) return false;
      for (const std::string& title : titles) {
        // A new size lays the book out again behind the loading view, which closes the panel.
        if (!controller_->showsSettingsView() && !openSettings(failure)) return false;
        UIView* button = buttonTitled(controller_->readerSettingsView().get(), title);
        if (!button) return failure = "no \"" + title + "\" button on the settings panel", false;
        const CGRect frame = button->convertRectToView(button->bounds(), nullptr);
        driver_.tap({CGRectGetMidX(frame), CGRectGetMidY(frame)});
        if (!settle()) return failure = "the reader did not get ready", false;
      }
    } else if (verb == "wait") {
      if (!numbers(1, 1) || n[0] < 0 || n[0] > 3600) return failure = "wait S (0 to 3600)", false;
      driver_.wait(n[0]);
    } else if (verb == "goto") {
      if (!numbers(2, 2) || n[0] < 0 || n[1] < 0) return failure = "goto CHAPTER PAGE", false;
      const auto chapter = static_cast<uint64_t>(n[0]), page = static_cast<uint64_t>(n[1]);
      if (chapter >= controller_->readerView()->numberOfChapters() ||
          page >= controller_->readerView()->numberOfPagesInChapter(chapter))
        return failure = "no page " + words[1] + " in chapter " + words[0], false;
      controller_->readerView()->scrollToPageAtIndexPath(indexPathForPage(page, chapter), false);
    } else if (verb == "size") {
      LXReaderStyleContentStyleType size;
      const bool numeric = words.size() == 1 && words[0].size() == 1 && words[0][0] >= '0' && words[0][0] <= '3';
      if (numeric) size = static_cast<LXReaderStyleContentStyleType>(words[0][0] - '0');
      else if (words.size() != 1 || !parseSize(words[0], size)) return failure = "size 0-3|small|medium|large|xlarge", false;
      controller_->context()->setContentStyleType(size);
    } else if (verb == "theme") {
      LXReaderStyleThemeStyleType theme;
      if (words.size() != 1 || !parseTheme(words[0], theme)) return failure = "theme light|dark", false;
      controller_->context()->setThemeStyleType(theme);
    } else if (verb == "shot") {
      if (words.size() != 1 || !isUserScriptShotName(words[0])) return failure = "shot NAME (no slashes)", false;
      if (!settle()) return failure = "the reader did not get ready", false;
      return shot(words[0], failure);
    } else {
      return failure = "unknown verb '" + verb + "'", false;
    }
    // The rest runs once the finger is up.
    if (!driver_.touches().empty()) return true;
    if (!settle()) return failure = "the reader did not get ready", false;
    return true;
  }

  // Taps a button of the menu on screen: an item by name, or "aux N" (from 1).
  bool tapMenuItem(const std::vector<std::string>& words, std::string& failure) {
    const std::string usage = "menu underline|cancel-underline|annotate|recommend|copy|erratum|aux N";
    Ref<LXReaderSelectionMenu> menu = LXReaderSelectionMenu::sharedMenu();
    if (!menu->isVisible()) return failure = "no menu on screen", false;
    Ref<UIView> button;
    if (words.size() == 2 && words[0] == "aux") {
      const auto& rows = menu->menuContentView().auxiliaryItemsContainerView()->buttons();
      char* end = nullptr;
      const long index = std::strtol(words[1].c_str(), &end, 10);
      if (*end != '\0' || index < 1 || static_cast<size_t>(index) > rows.size())
        return failure = "no auxiliary item " + words[1], false;
      button = rows[static_cast<size_t>(index - 1)];
    } else if (words.size() == 1) {
      for (uint64_t type = 0; type < std::size(kMenuItemNames); ++type) {
        if (words[0] != kMenuItemNames[type]) continue;
        for (const auto& item : menu->menuContentView().itemButtons())
          if (item->itemType() == type && !item->isHidden()) button = item;
        if (!button) return failure = "the menu shows no " + words[0], false;
      }
    }
    if (!button) return failure = usage, false;
    const CGRect b = button->bounds();
    driver_.tap(button->convertPointToView({CGRectGetMidX(b), CGRectGetMidY(b)}, nullptr));
    if (words[0] == "copy") {
      settle();
      std::printf("pasteboard %s\n", UIPasteboard::generalPasteboard()->string().c_str());
    }
    return true;
  }

  // The middle of the n-th footnote mark (from 1) of the page in view, in the
  // window, marks in reading order (rows from the top).
  std::optional<CGPoint> footnoteMark(size_t n) {
    const std::optional<NSIndexPath> current = currentPage();
    if (!current) return std::nullopt;
    auto* view = dynamic_cast<LXReaderContentPageView*>(controller_->readerView()->viewForPageAtIndexPath(*current));
    Ref<VXPage> page = view ? view->page() : nullptr;
    if (!page) return std::nullopt;
    std::vector<CGRect> marks;
    const CGSize size = page->size();
    for (double y = size.height - 1; y > 0; y -= kMarkSearchPitch)
      for (double x = 1; x < size.width; x += kMarkSearchPitch) {
        uint64_t blockID = 0;
        std::optional<std::string> key;
        CGRect rect{};
        if (page->performImageHitTestAtPoint({x, y}, &blockID, &key, &rect) == 0) continue;
        if (!LXReaderQorImageKeyParser::initWithImageKey(key.value_or(""))->isFootnote()) continue;
        if (std::find(marks.begin(), marks.end(), rect) == marks.end()) marks.push_back(rect);
      }
    if (n > marks.size()) return std::nullopt;
    const CGRect mark = marks[n - 1];
    return view->convertPointToView(view->convertPointFromPage({CGRectGetMidX(mark), CGRectGetMidY(mark)}), nullptr);
  }

  Ref<ScriptedReaderApp> app_ = std::make_shared<ScriptedReaderApp>();
  // The title of the panel's button for a script's word, or nullptr.
  static const char* settingsButtonTitle(const std::string& word) {
    static const std::pair<const char*, const char*> kButtons[] = {
        {"light", "Light"}, {"dark", "Dark"},   {"small", "Small"},
        {"medium", "Medium"}, {"large", "Large"}, {"xlarge", "Extra Large"}};
    for (const auto& [name, title] : kButtons)
      if (word == name) return title;
    return nullptr;
  }

  // The first button under `view` whose title is `title`, or nullptr. A size
  // button may carry a note after its title, set off by a space or by the
  // attachment that spaces it ("Medium", a gap, "Default").
  static UIView* buttonTitled(UIView* view, const std::string& title) {
    if (!view) return nullptr;
    std::string text;
    if (auto* button = dynamic_cast<UIButton*>(view)) {
      text = button->currentTitle();
      if (text.empty())
        if (Ref<NSAttributedString> attributed = button->currentAttributedTitle()) text = attributed->string();
    } else if (auto* button = dynamic_cast<LXReaderButton*>(view)) {
      if (Ref<NSAttributedString> attributed = button->currentAttributedTitle()) text = attributed->string();
    }
    static constexpr std::string_view kAttachmentCharacter = "\xEF\xBF\xBC";
    const std::string_view rest = text.starts_with(title) ? std::string_view(text).substr(title.size()) : "?";
    if (rest.empty() || std::isspace(static_cast<unsigned char>(rest[0])) || rest.starts_with(kAttachmentCharacter))
      return view;
    for (const Ref<UIView>& subview : view->subviews())
      if (UIView* found = buttonTitled(subview.get(), title)) return found;
    return nullptr;
  }

  // The control center (the middle of a page may hold an image, whose tap is
  // its own), then a tap on its settings button.
  bool openSettings(std::string& failure) {
    if (controller_->showsSettingsView()) return true;
    if (!controller_->showsControlCenter()) {
      controller_->setShowsControlCenter(true, true);
      if (!settle()) return failure = "the reader did not get ready", false;
    }
    const Ref<LXReaderControlCenterInterface>& center = controller_->readerControlCenter();
    const CGRect button = center->convertRectToView(center->settingsButtonFrame(), nullptr);
    driver_.tap({CGRectGetMidX(button), CGRectGetMidY(button)});
    if (!settle()) return failure = "the reader did not get ready", false;
    if (!controller_->showsSettingsView()) return failure = "the settings panel did not open", false;
    return true;
  }

  std::string shots_;
  Ref<LXReaderContext> bookContext_;
  Opener opener_;
  // Set on any thread by the loading notification.
  std::atomic<bool> downloadFailed_{false};
  ScopedManualClock clock_;
  Ref<UIWindow> window_ = UIWindow::create(UIScreen::mainScreen()->bounds());
  Ref<LXReaderViewController> controller_;
  UITouchDriver driver_;
};

int run(const QorArguments& args);

const QorCommand& command() {
  static const QorCommand c{
      "read",
      "(BOOK_DIR | --works WORKS_ID [--location C,B,O,B2,O2] [--chapter-id N] [--loading-phases]) --shots DIR "
      "[--device PROFILE] [--size small|medium|large|xlarge] [--theme light|dark] [--script FILE]",
      "Open a works directory in the reader screen (caches under APP_HOME), or with --works a works of the user "
      "signed in with `qor login` in the app's reader screen (downloaded from QOR_SERVER when missing, the loading "
      "view photographed as loading.png; with --loading-phases also loading-waiting.png and "
      "loading-typesetting.png when it shows them); turn pages by right-edge taps to the end, or run the script "
      "(tap, center, knob, settings, drag, press, select, lift, menu, footnote, wait, goto, size, theme, shot; with "
      "--works also pull, resign, active, reopen), writing DIR/NAME.png per shot",
      run, "--shots --device --size --theme --script --works --location --chapter-id", "--loading-phases"};
  return c;
}

int runWorks(const QorArguments& args);

// The options both forms share: size, theme, device and the script; "" or the message.
std::string readSessionOptions(const QorArguments& args, ReaderBookOptions& options, std::ifstream& script) {
  if (std::string error = readReaderBookOptions(args.options, options); !error.empty()) return error;
  if (auto it = args.options.find("--script"); it != args.options.end()) {
    script.open(it->second);
    if (!script) return "cannot read " + it->second;
  }
  return {};
}

int run(const QorArguments& args) {
  // The usage lets the works' own options through with --works only.
  if (args.options.count("--works")) return runWorks(args);
  if (args.size() != 1 || !args.options.count("--shots")) return qorUsageError(command());
  const fs::path book = fs::absolute(args[0]).lexically_normal();
  const std::string shots = args.options.at("--shots");

  ReaderBookOptions options;
  std::ifstream script;
  if (std::string error = readSessionOptions(args, options, script); !error.empty()) return qorFailure(kName, error);

  std::string failure;
  Ref<LXReaderContext> context = openReaderBook(book, failure);
  if (!context) return qorFailure(kName, failure);
  if (int status = qorMakeFolder(kName, shots)) return status;
  context->setContentStyleType(options.size);
  context->setThemeStyleType(options.theme);

  qorRegisterApp();
  ReaderSession session(context, shots);
  if (!session.open(failure)) return qorFailure(kName, failure);
  const bool done = script.is_open() ? session.runScript(script, failure) : session.tour(failure);
  if (!done) return qorFailure(kName, failure);
  return 0;
}

// The route's parameters from the options; "" or the message.
std::string worksRouteParams(const QorArguments& args, Value& params) {
  // The usage took a works id and a whole number of --chapter-id.
  params = Value::dictionary({{"worksID", Value(*unsignedArgument(args.options.at("--works")))}});
  if (auto it = args.options.find("--location"); it != args.options.end()) {
    // The route keeps one value a key: the location travels as its text.
    const Value text(it->second);
    if (!LXExtendedReaderRouteLocation(Value::dictionary({{"location", text}})))
      return "'" + it->second + "' is not five whole numbers C,B,O,B2,O2 (--location)";
    params.set("location", text);
  }
  if (auto it = args.options.find("--chapter-id"); it != args.options.end()) {
    params.set("chapterID", Value(*unsignedArgument(it->second)));
  }
  return {};
}

int runWorks(const QorArguments& args) {
  if (!args.empty() || !args.options.count("--shots")) return qorUsageError(command());
  Value params;
  if (std::string error = worksRouteParams(args, params); !error.empty()) return qorMisuse(kName, error);
  if (std::string missing = missingReaderResources(); !missing.empty()) return qorFailure(kName, missing);
  ReaderBookOptions options;
  std::ifstream script;
  if (std::string error = readSessionOptions(args, options, script); !error.empty()) return qorFailure(kName, error);
  const std::string shots = args.options.at("--shots");
  if (int status = qorMakeFolder(kName, shots)) return status;

  QorUserRuntime runtime;
  if (!runtime.shelf())
    return qorFailure(kName, notSignedIn(runtime.context()));
  LXReaderContext::setPersistentContentStyleType(options.size);
  LXReaderContext::setPersistentThemeStyleType(options.theme);
  qorRegisterApp();
  // The screen logs its visits and readings as in the app, whose launch starts
  // the statistics; unstarted, they refuse every event.
  LXAnalytics::setup();
  const Ref<LXAppContext> context = runtime.context();
  ReaderSession session(
      [context, params]() -> Ref<LXReaderViewController> {
        // As a link in the app opens it: the router makes the screen for the route.
        return std::dynamic_pointer_cast<LXReaderViewController>(context->router()->match("/reader/", params));
      },
      shots);
  std::string failure;
  const bool opened = args.hasFlag("--loading-phases") ? session.openShowingLoadingPhases("loading", failure)
                                                     : session.openShowingLoading("loading", failure);
  if (!opened) return qorFailure(kName, failure);
  const bool done = script.is_open() ? session.runScript(script, failure) : session.tour(failure);
  // A reader that goes saves where it was; one round of sync takes it to the server.
  session.close();
  // What the app's bar would say, for a position the storage refused.
  if (const std::string unsaved = LXStorageFaultBar::owedText(); !unsaved.empty())
    std::fprintf(stderr, "qor %s: %s\n", kName, unsaved.c_str());
  if (Ref<LXSyncManager> sync = context->syncManager()) {
    sync->synchronize();
    pumpMainUntil([&] { return !sync->isBusy(); }, kRequestWallSeconds);
  }
  if (!done) return qorFailure(kName, failure);
  return 0;
}

const QorCommandRegistration kRegisterRead(command());

}  // namespace
}  // namespace reader_screen_command
