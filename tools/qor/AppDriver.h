#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "app/LXAppContext.h"
#include "platform/dispatch/ManualClock.h"
#include "platform/foundation/Value.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UITouchDriver.h"
#include "reader/screen/LXExtendedReaderViewController.h"
#include "shell/app/LXAppDelegate.h"
#include "shell/root/LXRootViewController.h"

// The app from its program entry, on the manual clock, driven as a user would:
// what `qor app` and the app's latency benchmark share.

// What is still under way in the process: background jobs, transfers, main.
struct QorAppBusy {
  size_t jobs = 0;
  size_t transfers = 0;
  size_t pages = 0;
  // Scripts and snapshots asked of web pages: a page scrolled or filled by
  // one shows it only once it answered.
  size_t pageAnswers = 0;
  int mainTurns = 0;
  bool rendering = false;
  bool any() const { return jobs || transfers || pages || pageAnswers || mainTurns || rendering; }
  std::string text() const;
};

// Runs main until idle once and says what else is busy; with
// `stalledTransfersIdle`, transfers a server holds part-way are not.
QorAppBusy qorLookAppBusy(bool stalledTransfersIdle = false);
// Runs main until qorLookAppBusy has found nothing busy for several looks in a
// row, for at most `wallSeconds` of real time, and returns what was still busy
// when the time ran out. A `done` that holds ends the wait sooner.
QorAppBusy qorAwaitAppQuiet(double wallSeconds, bool stalledTransfersIdle = false,
                            const std::function<bool()>& done = nullptr);

// The program entry's part before the launch: the app's registration and its
// template package; with a seed, what the app draws by chance follows it.
void qorPrepareAppEntry(std::optional<uint64_t> seed);

class QorAppDriver {
 public:
  // Real time granted to the server's answers (profile, coupon and its image, a sign-in).
  static constexpr double kServerWallSeconds = 10.0;
  // No wait takes longer than this of real time, whatever a script asks.
  static constexpr double kWaitWallCapSeconds = 60.0;
  // Clock time after a touch or a handed-over event: fades, pushes and page turns end within it.
  static constexpr double kTouchSettleSeconds = 1.0;
  static constexpr double kEventSettleSeconds = 0.5;
  // Real time without a byte after which a transfer whose body began counts as stalled.
  static constexpr double kStalledTransferSeconds = 1.0;
  // Real time a tapped field of a web page may take to answer with its focus and take the keyboard.
  static constexpr double kKeyboardWallSeconds = 10.0;
  // Who hands `open` URLs over.
  static constexpr const char* kOutsideApplication = "com.example.outside";

  explicit QorAppDriver(ScopedManualClock& clock) : clock_(clock) {}
  virtual ~QorAppDriver() = default;
  QorAppDriver(const QorAppDriver&) = delete;
  QorAppDriver& operator=(const QorAppDriver&) = delete;

  // The whole launch: start(), then the intro until the app is quiet.
  // `launchPush`: a remote notification the user opened while the app
  // launched, handed over during the intro as the platform does (inactive).
  void launch(const std::optional<std::string>& launchURL, const std::optional<Value>& launchPush);
  // The platform launches the app delegate, and nothing more.
  void start(const std::optional<std::string>& launchURL);
  // Ends the app and what it started, so that nothing runs on into the exit.
  void finish();

  // A finger on the first touchable view that reads `text`.
  bool tapText(const std::string& text, std::string& failure);
  // The views of the window that read a script's text, touchable or visible:
  // the text itself, else what the app's tables show for that English in the
  // app's language, so that one script plays in every language it ships.
  std::vector<Ref<UIView>> touchableViewsReading(const std::string& text) const;
  std::vector<Ref<UIView>> visibleViewsReading(const std::string& text) const;
  // Runs the clock for `seconds` in frames, main let idle after each. The
  // clock does not run ahead of the app's work: while a reply, a page or a
  // background job is under way, the next frame waits for the app to be
  // quiet (for at most the wait cap in all), so that what a touch asked for
  // lands at the same clock time on a quiet machine and on a busy one.
  void advance(double seconds);
  // advance(), then quiesce.
  void settle(double seconds);
  // Waits, for at most `wallSeconds` of real time, until main, the background
  // queues (API replies, downloads, the reader's queues, image decoding, event
  // files) and the network have had nothing to do for several looks in a row.
  // Returns what was still busy when the time ran out. A `done` that holds
  // ends the wait sooner.
  QorAppBusy quiesce(double wallSeconds, const std::function<bool()>& done = nullptr);
  // Until the signed-in user's refreshes answered.
  void settleUser();
  // Whether work the next frame waits for is under way: the network, a page
  // loading, a background job; with `wholeLook`, also what qorLookAppBusy
  // sees, but for the turns of main the clock itself set going.
  bool workUnderWay(bool wholeLook) const;
  // How often, in clock time, a frame takes the whole look: it sends the
  // reader's queue a barrier and sees its own.
  static constexpr double kWholeLookSeconds = 0.25;
  // The wall cap of a wait; a setting or setWaitCap may lower it (never raise it).
  double waitWallCap() const;
  void setWaitCap(std::optional<double> cap) { capOverride_ = cap; }
  // A lowered cap says that the server holds a transfer on purpose: waits
  // then do not wait on transfers stalled part-way. Otherwise they do, as a
  // hold that ends (a server's --hold-seconds) is what a script waits out.
  bool stalledTransfersIdle() const { return waitWallCap() < kWaitWallCapSeconds; }
  // The transfers a wait waits on.
  size_t transfersAwaited() const;

  UIApplication& application() const { return *application_; }
  const Ref<LXAppDelegate>& delegate() const { return delegate_; }
  const Ref<LXAppContext>& context() const { return context_; }
  UIWindow& window() const { return *delegate_->window(); }
  UITouchDriver& touches() { return *driver_; }
  ScopedManualClock& clock() { return clock_; }
  Ref<LXRootViewController> root() const;
  // The front-most controller, what it presents included.
  Ref<UIViewController> frontController() const;
  // The reader screen when it is the front-most controller (what it presents itself aside).
  Ref<LXExtendedReaderViewController> topReaderScreen() const;
  CGRect inWindow(const UIView& view) const { return view.convertRectToView(view.bounds(), nullptr); }

 private:
  ScopedManualClock& clock_;
  Ref<UIApplication> application_;
  Ref<LXAppDelegate> delegate_;
  Ref<LXAppContext> context_;
  std::optional<UITouchDriver> driver_;
  std::optional<double> capOverride_;
};
