#include "tools/qor/AppDriver.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

#include "app/LXUser.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSFileManager.h"
#include "ui/LXLocalizedString.h"
#include "foundation/ZKRandomElement.h"
#include "net/stats/HVKMobileStatEventStorage.h"
#include "platform/foundation/AppNotifications.h"
#include "platform/graphics/CGGeometry.h"
#include "platform/dispatch/PumpMain.h"
#include "platform/dispatch/ThreadPool.h"
#include "platform/net/CurlEngine.h"
#include "platform/uikit/UIAccessibility.h"
#include "platform/web/WebPage.h"
#include "reader/core/context/LXReaderContext.h"
#include "shell/app/LXAppMain.h"
#include "shell/app/LXShellNeighbours.h"
#include "tools/qor/AppRegistration.h"
#include "web/base/LXWebTemplatesManager.h"

namespace app_driver {
namespace {

// The welcome screen's intro and the cross-fade after it end well within this.
constexpr double kIntroSeconds = 3.0;
// A launch push arrives this far into the intro.
constexpr double kLaunchPushSeconds = 0.5;
// The quiet must hold over this many looks in a row: work hops between queues.
constexpr int kQuietLooks = 3;

// The reader draws its pages on a queue of its own, which the pool does not
// count: a barrier sent there tells when what came before it has ended.
// Idle means the barrier sent at the previous look has passed; each look
// sends the next.
bool readerIsDrawing() {
  static std::shared_ptr<std::atomic<bool>> barrier;
  if (barrier && !barrier->load()) return true;
  const bool drawing = !barrier;
  barrier = std::make_shared<std::atomic<bool>>(false);
  LXReaderContext::renderingQueue()->barrierAsync([passed = barrier] { *passed = true; });
  return drawing;
}

size_t transfersAwaited(bool stalledTransfersIdle) {
  const size_t inFlight = CurlEngine::shared().transfersInFlight();
  if (!stalledTransfersIdle) return inFlight;
  return inFlight - std::min(inFlight, CurlEngine::shared().transfersStalled(QorAppDriver::kStalledTransferSeconds));
}

// The seed of qorPrepareAppEntry, spread over the generator's seed words.
uint64_t appRandomSeed = 0;
bool appSeededRandomBytes(void* buffer, size_t length) {
  auto* bytes = static_cast<unsigned char*>(buffer);
  uint64_t state = appRandomSeed;
  for (size_t i = 0; i < length; ++i) {
    // splitmix64: distinct, well-mixed words from consecutive states.
    state += 0x9e3779b97f4a7c15ULL;
    uint64_t z = state;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    bytes[i] = static_cast<unsigned char>(z ^ (z >> 31));
  }
  return true;
}

}  // namespace
}  // namespace app_driver

std::string QorAppBusy::text() const {
  return std::to_string(jobs) + " background jobs, " + std::to_string(transfers) + " transfers, " +
         std::to_string(pages) + " web pages loading, " + std::to_string(pageAnswers) +
         " page answers awaited, main " + (mainTurns ? "busy" : "idle") +
         (rendering ? ", the reader drawing" : "");
}

QorAppBusy qorLookAppBusy(bool stalledTransfersIdle) {
  QorAppBusy busy;
  busy.mainTurns = pumpMainUntilIdle();
  busy.jobs = ThreadPool::shared().busyJobCount();
  busy.transfers = app_driver::transfersAwaited(stalledTransfersIdle);
  busy.pages = WebPage::loadingCount();
  busy.pageAnswers = WebPage::answersAwaited();
  busy.rendering = app_driver::readerIsDrawing();
  return busy;
}

QorAppBusy qorAwaitAppQuiet(double wallSeconds, bool stalledTransfersIdle, const std::function<bool()>& done) {
  QorAppBusy busy;
  int quiet = 0;
  pumpMainUntil(
      [&] {
        if (done && done()) return true;
        busy = qorLookAppBusy(stalledTransfersIdle);
        quiet = busy.any() ? 0 : quiet + 1;
        return quiet >= app_driver::kQuietLooks;
      },
      wallSeconds);
  return busy;
}

void qorPrepareAppEntry(std::optional<uint64_t> seed) {
  if (seed) {
    app_driver::appRandomSeed = *seed;
    ZKSetRandomSeedSourceForTesting(app_driver::appSeededRandomBytes);
  }
  qorRegisterApp();
  // The template package the app's pages and the about screen use, checked from the launch on.
  LXWebTemplatesManager::load();
}

void QorAppDriver::start(const std::optional<std::string>& launchURL) {
  application_ = UIApplication::sharedApplication();
  Value options;
  if (launchURL)
    options = Value::dictionary({{UIApplicationLaunchOptionsURLKey, *launchURL},
                                 {UIApplicationLaunchOptionsSourceApplicationKey, kOutsideApplication}});
  application_->launch(LXAppDelegateFactory(), options);
  delegate_ = std::dynamic_pointer_cast<LXAppDelegate>(application_->delegate());
  context_ = LXAppContext::sharedContext();
  driver_.emplace(delegate_->window(), clock_.clock());
}

void QorAppDriver::launch(const std::optional<std::string>& launchURL, const std::optional<Value>& launchPush) {
  using namespace app_driver;
  start(launchURL);
  // The platform hands a launch URL over once launching is done, as any other.
  if (launchURL) application_->deliverOpenURL(*launchURL, kOutsideApplication);
  if (launchPush) {
    advance(kLaunchPushSeconds);
    const UIApplicationState before = application_->applicationState();
    application_->deliverRemoteNotification(*launchPush, UIApplicationState::Inactive, [](UIBackgroundFetchResult) {});
    // Opening the notification brings the app to the front.
    if (before == UIApplicationState::Active) application_->becomeActive();
    std::printf("launch push: delivered during the intro\n");
  }
  settleUser();
  advance(kIntroSeconds - (launchPush ? kLaunchPushSeconds : 0));
  settleUser();
  // A plain launch asked for the coupon: it shows once its image is in. A
  // reply that names no image shows nothing, and the app falls quiet instead.
  if (!launchURL && context_->user() && context_->user()->isAuthorized() &&
      !delegate_->shouldCheckForCouponGiveAway()) {
    quiesce(kServerWallSeconds, [&] {
      return std::dynamic_pointer_cast<LXCouponGiveAwayViewController>(root()->lx_topViewControlller()) != nullptr;
    });
    advance(1.0);
  }
  quiesce(kWaitWallCapSeconds);
}

void QorAppDriver::finish() {
  if (!application_->isTerminated()) application_->terminate();
  settle(kEventSettleSeconds);
  // Events go to disk on the storage's own queue, and a static storage must
  // not be torn down under it.
  HVKMobileStatEventStorage::sharedInstance()->waitUntilAllWritesAreFinished();
  quiesce(kWaitWallCapSeconds);
  driver_.reset();
  // The app's objects go while the platform is whole, not in the exit's own order.
  application_->setDelegate(nullptr);
  delegate_.reset();
  quiesce(kWaitWallCapSeconds);
  HVKMobileStatEventStorage::sharedInstance()->waitUntilAllWritesAreFinished();
}

Ref<LXRootViewController> QorAppDriver::root() const {
  return std::dynamic_pointer_cast<LXRootViewController>(delegate_->window()->rootViewController());
}

Ref<UIViewController> QorAppDriver::frontController() const {
  Ref<UIViewController> top = root() ? root()->lx_topViewControlller() : nullptr;
  while (top && top->presentedViewController()) top = top->presentedViewController();
  return top;
}

Ref<LXExtendedReaderViewController> QorAppDriver::topReaderScreen() const {
  return std::dynamic_pointer_cast<LXExtendedReaderViewController>(frontController());
}

namespace {

constexpr const char* kScriptTextTables[] = {"Localizable", "LXReaderCore", "Zorakit"};

// The app's English table, read once: scripts are written in English.
const Value::Dictionary& englishTable(const std::string& table) {
  static std::mutex lock;
  static std::map<std::string, Value::Dictionary> tables;
  std::lock_guard<std::mutex> held(lock);
  auto [entry, added] = tables.try_emplace(table);
  if (added) {
    const std::string path = NSBundle::mainBundle()->bundlePath() + "/en.lproj/" + table + ".strings";
    if (auto bytes = NSFileManager::defaultManager()->contentsAtPath(path)) parseStringsTable(bytes->view(), entry->second);
  }
  return entry->second;
}

// The values that fill the format's "%@"s to make `text`, in order; nullopt
// when no filling makes it.
std::optional<std::vector<std::string>> valuesFilling(const std::string& format, const std::string& text) {
  std::vector<std::string> pieces;
  for (size_t from = 0;;) {
    const size_t mark = format.find("%@", from);
    pieces.push_back(format.substr(from, mark == std::string::npos ? std::string::npos : mark - from));
    if (mark == std::string::npos) break;
    from = mark + 2;
  }
  if (pieces.size() == 1) return text == format ? std::make_optional(std::vector<std::string>{}) : std::nullopt;
  const std::string &first = pieces.front(), &last = pieces.back();
  if (text.size() < first.size() + last.size() || !text.starts_with(first) || !text.ends_with(last))
    return std::nullopt;
  std::vector<std::string> values;
  size_t at = first.size();
  const size_t end = text.size() - last.size();
  for (size_t piece = 1; piece + 1 < pieces.size(); ++piece) {
    const size_t found = text.find(pieces[piece], at);
    if (found == std::string::npos || found + pieces[piece].size() > end) return std::nullopt;
    values.push_back(text.substr(at, found - at));
    at = found + pieces[piece].size();
  }
  values.push_back(text.substr(at, end - at));
  return values;
}

// What the app shows in its language for the entries whose English is
// `text`, after `text` itself; with `formats`, also for the formats whose
// English filled makes it, filled with the values as they are and as the
// app shows them (a share sheet's title names its activity in the language).
std::vector<std::string> readingsOf(const std::string& text, bool formats = true) {
  std::vector<std::string> readings{text};
  auto add = [&](std::string shown) {
    if (std::find(readings.begin(), readings.end(), shown) == readings.end()) readings.push_back(std::move(shown));
  };
  const Ref<NSBundle> bundle = NSBundle::mainBundle();
  for (const char* table : kScriptTextTables) {
    for (const auto& [key, english] : englishTable(table)) {
      if (!english.isString()) continue;
      if (english.string() == text) {
        add(bundle->localizedStringForKey(key, "", table));
        continue;
      }
      std::optional<std::vector<std::string>> values =
          formats ? valuesFilling(english.string(), text) : std::nullopt;
      if (!values) continue;
      const std::string format = bundle->localizedStringForKey(key, "", table);
      add(lx_filledFormat(format, *values));
      std::vector<std::string> shownValues;
      for (const std::string& value : *values) shownValues.push_back(readingsOf(value, false).back());
      add(lx_filledFormat(format, shownValues));
    }
  }
  return readings;
}

template <typename Find>
std::vector<Ref<UIView>> viewsReading(const std::string& text, Find find) {
  for (const std::string& reading : readingsOf(text)) {
    std::vector<Ref<UIView>> found = find(reading);
    if (!found.empty()) return found;
  }
  return {};
}

}  // namespace

std::vector<Ref<UIView>> QorAppDriver::touchableViewsReading(const std::string& text) const {
  return viewsReading(text, [&](const std::string& reading) {
    return UIAccessibilityFindTouchableViewsWithText(*delegate_->window(), reading);
  });
}

std::vector<Ref<UIView>> QorAppDriver::visibleViewsReading(const std::string& text) const {
  return viewsReading(text, [&](const std::string& reading) {
    return UIAccessibilityFindVisibleViewsWithText(*delegate_->window(), reading);
  });
}

bool QorAppDriver::tapText(const std::string& text, std::string& failure) {
  quiesce(kWaitWallCapSeconds);
  const std::vector<Ref<UIView>> found = touchableViewsReading(text);
  if (found.empty()) return failure = "nothing to tap reads \"" + text + "\"", false;
  const CGRect frame = inWindow(*found.front());
  std::printf("tap \"%s\": %s %s (%zu matched)\n", text.c_str(), found.front()->className().c_str(),
              NSStringFromCGRect(frame).c_str(), found.size());
  driver_->tap({CGRectGetMidX(frame), CGRectGetMidY(frame)});
  settle(kTouchSettleSeconds);
  return true;
}

void QorAppDriver::settleUser() {
  pumpMainUntil(
      [&] {
        const Ref<LXUser>& user = context_->user();
        return !user || user->refreshesInFlight() == 0;
      },
      kServerWallSeconds);
  for (int turn = 0; turn < 4; ++turn) pumpMainUntilIdle();
}

bool QorAppDriver::workUnderWay(bool wholeLook) const {
  if (transfersAwaited() || WebPage::loadingCount() || ThreadPool::shared().busyJobCount()) return true;
  if (!wholeLook) return false;
  QorAppBusy busy = qorLookAppBusy(stalledTransfersIdle());
  busy.mainTurns = 0;
  return busy.any();
}

void QorAppDriver::advance(double seconds) {
  const auto start = std::chrono::steady_clock::now();
  const double cap = waitWallCap();
  double advanced = 0;
  double nextWholeLook = 0;
  while (advanced + 1e-9 < seconds) {
    const double step = std::min(UITouchDriver::kStepSeconds, seconds - advanced);
    clock_.advance(step);
    advanced += step;
    pumpMainUntilIdle();
    const double left = cap - std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (left <= 0) continue;
    const bool wholeLook = advanced + 1e-9 >= nextWholeLook;
    if (wholeLook) nextWholeLook = advanced + kWholeLookSeconds;
    if (workUnderWay(wholeLook)) quiesce(left);
  }
}

void QorAppDriver::settle(double seconds) {
  advance(seconds);
  quiesce(kWaitWallCapSeconds);
}

double QorAppDriver::waitWallCap() const {
  double cap = kWaitWallCapSeconds;
  if (const char* setting = std::getenv("QOR_APP_WAIT_CAP_SECONDS")) {
    char* end = nullptr;
    const double value = std::strtod(setting, &end);
    if (end != setting && *end == '\0' && value >= 0 && value < kWaitWallCapSeconds) cap = value;
  }
  return capOverride_ ? std::min(cap, *capOverride_) : cap;
}

size_t QorAppDriver::transfersAwaited() const { return app_driver::transfersAwaited(stalledTransfersIdle()); }

QorAppBusy QorAppDriver::quiesce(double wallSeconds, const std::function<bool()>& done) {
  return qorAwaitAppQuiet(std::min(wallSeconds, waitWallCap()), stalledTransfersIdle(), done);
}
