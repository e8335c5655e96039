// The app's own latencies on its clock, on a phone and a tablet: launch to the
// shelf's first frame, a tap on a book to its first drawn page (caches valid),
// a page turn from the tap to the new page on screen, opening the control
// center, and a content-size change until the current page is back.
//
// The app runs in-process as `qor app` runs it, in a fresh home signed in to a
// publisher server of this program's own with the sample book downloaded.
// Each device runs in a process of its own (the app is one per process); the
// first process starts the server and readies the homes with `qor login` and
// `qor download`, which is not measured.
//
// "On screen" is drawn into the window's snapshot: the platform renders
// offscreen. Wall time runs from the finger's lift (or the action) until
// then; the clock advances a frame at a time meanwhile, no faster than real
// time, as the display would, and main-thread time is the main thread's CPU
// time over the same span.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "foundation/HVKLogger.h"
#include "platform/dispatch/Clock.h"
#include "platform/dispatch/PumpMain.h"
#include "platform/dispatch/UsableProcessors.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/graphics/CGImage.h"
#include "platform/uikit/UIAccessibility.h"
#include "reader/core/context/LXReaderContext.h"
#include "reader/screen/LXReaderContentPageView.h"
#include "reader/screen/LXReaderContentPageViewLayer.h"
#include "reader/screen/LXReaderView.h"
#include "tools/publisher/PublisherServer.h"
#include "tools/publisher/ServerFaults.h"
#include "tools/qor/AppDriver.h"
#include "tools/qor/AppRegistration.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kDevices[] = {"iphone-4.7", "ipad"};
// The fixture reader and the sample book, as `qor serve` has them.
constexpr const char* kReader = "reader";
constexpr const char* kReaderPassword = "fixture-pass-1";
constexpr const char* kSampleTitle = "The Harbour and the Garden";
constexpr const char* kDeviceOption = "--app-latency-device=";
constexpr const char* kSpawnedAtVariable = "QOR_APP_LATENCY_SPAWNED_AT_NS";
// No measured step waits longer than this many frames of the clock for what it awaits.
constexpr int kFrameCap = 600;

// The targets, in milliseconds.
constexpr double kProcessToShelfTarget = 500;
constexpr double kLaunchToShelfTarget = 300;
constexpr double kBookToPageTarget = 150;
constexpr double kTurnMainTarget = 8;
constexpr double kTurnWallTarget = 16;
constexpr double kSizeChangeTarget = 500;

int64_t monotonicNanoseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return int64_t(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

double mainThreadCPUSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// One measured span.
struct Span {
  double wallMs = 0;
  double mainMs = 0;
  double clockMs = 0;
  // Of the main thread's time, composing the window's picture: a device's
  // compositor does that off the app's main thread, the platform here in software.
  double drawMs = 0;
};

// Every figure of the run with its target, printed as one table at the end.
struct Figure {
  std::string name;
  Span span;
  double target;
  // The target is of the app's own main-thread time (composing aside), not wall time.
  bool mainThread;
};
std::vector<Figure>& figures() {
  static std::vector<Figure> all;
  return all;
}

// The app launched once for the process, and what the figures share.
class LatencyApp {
 public:
  static LatencyApp& shared() {
    static LatencyApp app;
    return app;
  }

  ScopedManualClock& clock() { return clock_; }
  QorAppDriver& driver() { return driver_; }

  // Measures from `action` until `done` holds, a frame of the clock at a
  // time, then the reader's drawing, then the window drawn.
  Span measure(const std::function<void()>& action, const std::function<bool()>& done) {
    const auto wall = std::chrono::steady_clock::now();
    const double cpu = mainThreadCPUSeconds();
    const double clockStart = clock_.now();
    action();
    pumpMainUntilIdle();
    // The clock keeps pace with real time, a frame at a time: work on other
    // queues gets the frame's real time before the clock moves on.
    for (int frame = 0; frame < kFrameCap && !done(); ++frame) {
      if (pumpMainUntil(done, UITouchDriver::kStepSeconds)) break;
      clock_.advance(UITouchDriver::kStepSeconds);
      pumpMainUntilIdle();
    }
    waitForReaderDrawing();
    const double beforeDrawing = mainThreadCPUSeconds();
    drawWindow();
    Span span;
    span.drawMs = (mainThreadCPUSeconds() - beforeDrawing) * 1000;
    span.wallMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - wall).count();
    span.mainMs = (mainThreadCPUSeconds() - cpu) * 1000;
    span.clockMs = (clock_.now() - clockStart) * 1000;
    return span;
  }

  // Until what was sent to the reader's drawing queue has ended; a page's
  // presentation waits for main, which runs meanwhile.
  static void waitForReaderDrawing() {
    auto passed = std::make_shared<std::atomic<bool>>(false);
    LXReaderContext::renderingQueue()->barrierAsync([passed] { *passed = true; });
    pumpMainUntil([&] { return passed->load(); }, QorAppDriver::kWaitWallCapSeconds);
    pumpMainUntilIdle();
  }

  void drawWindow() {
    driver_.window().layoutIfNeeded();
    Ref<CGImage> image = driver_.window().snapshotImage();
    benchmark::DoNotOptimize(image.get());
  }

  bool shelfOnScreen() {
    Ref<LXRootViewController> root = driver_.root();
    if (!root) return false;
    Ref<UINavigationController> selected = root->selectedViewController();
    if (!selected || selected == root->welcomeNavControllerIfMade() || driver_.frontController() == nullptr) return false;
    return !UIAccessibilityFindTouchableViewsWithText(driver_.window(), kSampleTitle).empty();
  }

  // The reader screen on top with its current page loaded.
  Ref<LXExtendedReaderViewController> readerWithPage() {
    Ref<LXExtendedReaderViewController> reader = driver_.topReaderScreen();
    if (!reader || !reader->readerView()) return nullptr;
    const std::optional<NSIndexPath> current = reader->readerView()->indexPathForCurrentPage();
    if (!current || !reader->readerView()->viewForPageAtIndexPath(*current)) return nullptr;
    return reader;
  }
  std::optional<NSIndexPath> visiblePage() {
    Ref<LXExtendedReaderViewController> reader = readerWithPage();
    if (!reader) return std::nullopt;
    return reader->readerView()->indexPathForCurrentPage();
  }

  // The current page drawn in the content style (its size) given.
  bool currentPageDrawnInStyle(LXReaderStyleContentStyleType style) {
    Ref<LXExtendedReaderViewController> reader = readerWithPage();
    if (!reader) return false;
    auto* page = dynamic_cast<LXReaderContentPageView*>(
        reader->readerView()->viewForPageAtIndexPath(*reader->readerView()->indexPathForCurrentPage()));
    return page && page->renderingLayer().contentStyleType() == style;
  }

  // A tap whose lift starts the measured span.
  Span tap(CGPoint point, const std::function<bool()>& done) {
    driver_.touches().down({point});
    return measure([&] { driver_.touches().lift(); }, done);
  }
  CGPoint fraction(double x, double y) {
    const CGSize size = driver_.window().bounds().size;
    return {size.width * x, size.height * y};
  }

  // The book's cell on the shelf, found by its title.
  CGPoint bookOnShelf() {
    auto found = UIAccessibilityFindTouchableViewsWithText(driver_.window(), kSampleTitle);
    if (found.empty()) return {-1, -1};
    const CGRect frame = driver_.inWindow(*found.front());
    return {CGRectGetMidX(frame), CGRectGetMidY(frame)};
  }

  // Back to the shelf through the chrome's close button.
  void closeReader() {
    std::string failure;
    driver_.touches().tap(fraction(0.5, 0.5));
    driver_.settle(QorAppDriver::kTouchSettleSeconds);
    if (!driver_.tapText("Close", failure)) fail(failure);
    driver_.settle(QorAppDriver::kTouchSettleSeconds);
  }

  // Opens the book; the first reading's introduction is faded away.
  void openReader() {
    if (driver_.topReaderScreen()) return;
    std::string failure;
    if (!driver_.tapText(kSampleTitle, failure)) fail(failure);
    driver_.settle(3);
    if (auto reader = driver_.topReaderScreen(); !reader) fail("the book did not open");
    if (!introductionSeen_) {
      driver_.touches().tap(fraction(0.5, 0.5));
      driver_.settle(1);
      introductionSeen_ = true;
    }
  }

  // For a failure's message.
  std::string whatIsOnTop() {
    Ref<UIViewController> front = driver_.frontController();
    std::string text = front ? front->className() : "nothing";
    if (auto reader = driver_.topReaderScreen(); reader && reader->readerView())
      for (const NSIndexPath& page : reader->readerView()->indexPathsForVisiblePages())
        text += ", page " + std::to_string(page.section) + "." + std::to_string(page.item) + " in view";
    if (auto reader = readerWithPage()) {
      auto* page = dynamic_cast<LXReaderContentPageView*>(
          reader->readerView()->viewForPageAtIndexPath(*reader->readerView()->indexPathForCurrentPage()));
      if (page) text += ", the current one drawn in size " + std::to_string(page->renderingLayer().contentStyleType());
    }
    return text;
  }

  [[noreturn]] static void fail(const std::string& why) {
    std::fprintf(stderr, "app latency: %s\n", why.c_str());
    std::exit(1);
  }

  Span launchToFirstFrame;
  Span launchToShelf;
  double processToShelfMs = 0;
  double entryMs = 0;

 private:
  LatencyApp() : clock_(Clock::currentTime()), driver_(clock_) {
    const int64_t entered = monotonicNanoseconds();
    HVKLogger::sharedLogger()->setLoggingMask(0x1f);
    qorRegisterLibraries();
    qorPrepareAppEntry(1);
    // A reader who left the app on the shelf comes back to it.
    NSUserDefaults::standardUserDefaults()->setObject(Value(uint64_t(LXRootChildViewControllerKindShelf)),
                                                      LXRootLastChildViewControllerKindKey);
    entryMs = double(monotonicNanoseconds() - entered) / 1e6;
    launchToFirstFrame = measure([&] { driver_.start(std::nullopt); }, [] { return true; });
    const Span rest = measure([] {}, [&] { return shelfOnScreen(); });
    if (!shelfOnScreen()) fail("no shelf after the launch");
    launchToShelf = {launchToFirstFrame.wallMs + rest.wallMs, launchToFirstFrame.mainMs + rest.mainMs,
                     launchToFirstFrame.clockMs + rest.clockMs, launchToFirstFrame.drawMs + rest.drawMs};
    if (const char* spawned = std::getenv(kSpawnedAtVariable))
      processToShelfMs = double(monotonicNanoseconds() - std::strtoll(spawned, nullptr, 10)) / 1e6;
    driver_.settleUser();
    driver_.quiesce(QorAppDriver::kWaitWallCapSeconds);
  }

  ScopedManualClock clock_;
  QorAppDriver driver_;
  bool introductionSeen_ = false;
};

std::string deviceName;

void record(benchmark::State& state, const std::string& name, const std::vector<Span>& spans, double target,
            bool mainThread) {
  Span sum;
  for (const Span& span : spans) {
    sum.wallMs += span.wallMs;
    sum.mainMs += span.mainMs;
    sum.clockMs += span.clockMs;
    sum.drawMs += span.drawMs;
  }
  const double n = spans.empty() ? 1 : double(spans.size());
  const Span mean{sum.wallMs / n, sum.mainMs / n, sum.clockMs / n, sum.drawMs / n};
  state.counters["wall_ms"] = mean.wallMs;
  state.counters["main_cpu_ms"] = mean.mainMs;
  state.counters["clock_ms"] = mean.clockMs;
  state.counters["compose_ms"] = mean.drawMs;
  state.counters["target_ms"] = target;
  figures().push_back({deviceName + " " + name, mean, target, mainThread});
}

void BM_LaunchToShelf(benchmark::State& state) {
  LatencyApp& app = LatencyApp::shared();
  for (auto _ : state) state.SetIterationTime(app.launchToShelf.wallMs / 1000);
  record(state, "launch to the first frame", {app.launchToFirstFrame}, kLaunchToShelfTarget, false);
  record(state, "launch to the shelf's first frame", {app.launchToShelf}, kLaunchToShelfTarget, false);
  if (app.processToShelfMs > 0)
    record(state, "process start to the shelf's first frame", {{app.processToShelfMs, 0, 0, 0}}, kProcessToShelfTarget,
           false);
  state.counters["entry_ms"] = app.entryMs;
}

void BM_BookToFirstPage(benchmark::State& state) {
  LatencyApp& app = LatencyApp::shared();
  // The first opening fills the caches (and shows the introduction).
  app.openReader();
  app.closeReader();
  std::vector<Span> spans;
  for (auto _ : state) {
    const CGPoint book = app.bookOnShelf();
    if (book.x < 0) LatencyApp::fail("the book is not on the shelf");
    const Span span = app.tap(book, [&] { return app.visiblePage().has_value(); });
    if (!app.visiblePage()) LatencyApp::fail("no page after the book was tapped: " + app.whatIsOnTop());
    state.SetIterationTime(span.wallMs / 1000);
    spans.push_back(span);
    app.driver().settle(QorAppDriver::kTouchSettleSeconds);
    app.closeReader();
  }
  record(state, "book to its first page", spans, kBookToPageTarget, false);
}

void BM_PageTurn(benchmark::State& state) {
  LatencyApp& app = LatencyApp::shared();
  app.openReader();
  Ref<LXExtendedReaderViewController> reader = app.readerWithPage();
  if (!reader) LatencyApp::fail("no reader for the page turn");
  // The first chapter of more than one page (the first is the cover).
  LXReaderView& pagesView = *reader->readerView();
  uint64_t chapter = 0;
  while (chapter < pagesView.numberOfChapters() && pagesView.numberOfPagesInChapter(chapter) < 2) ++chapter;
  if (chapter == pagesView.numberOfChapters()) LatencyApp::fail("no chapter of two pages");
  const uint64_t pages = pagesView.numberOfPagesInChapter(chapter);
  std::vector<Span> spans;
  uint64_t page = 0;
  for (auto _ : state) {
    // From each page but the last to the next, then round again.
    pagesView.scrollToPageAtIndexPath(indexPathForPage(page, chapter), false);
    app.driver().settle(QorAppDriver::kEventSettleSeconds);
    const std::optional<NSIndexPath> next = pagesView.indexPathForNextPage();
    if (!next) LatencyApp::fail("no page after " + app.whatIsOnTop());
    // The new page fades in over the current one: it is on screen from the
    // fade's first frame.
    const Span span = app.tap(app.fraction(0.97, 0.5), [&] {
      LXReaderPageView* view = pagesView.viewForPageAtIndexPath(*next);
      return view && CGRectIntersectsRect(view->frame(), pagesView.bounds()) &&
             !CGRectIsEmpty(CGRectIntersection(view->frame(), pagesView.bounds()));
    });
    app.driver().settle(QorAppDriver::kTouchSettleSeconds);
    if (app.visiblePage() != next) LatencyApp::fail("the page did not turn: " + app.whatIsOnTop());
    state.SetIterationTime(span.wallMs / 1000);
    spans.push_back(span);
    page = (page + 1) % (pages - 1);
  }
  record(state, "page turn, main-thread work (composing aside)", spans, kTurnMainTarget, true);
  record(state, "page turn to the page on screen", spans, kTurnWallTarget, false);
}

void BM_OpenControlCenter(benchmark::State& state) {
  LatencyApp& app = LatencyApp::shared();
  app.openReader();
  Ref<LXExtendedReaderViewController> reader = app.driver().topReaderScreen();
  std::vector<Span> spans;
  for (auto _ : state) {
    const Span span = app.tap(app.fraction(0.5, 0.5), [&] { return reader->showsControlCenter(); });
    if (!reader->showsControlCenter()) LatencyApp::fail("no control center after the tap");
    state.SetIterationTime(span.wallMs / 1000);
    spans.push_back(span);
    reader->setShowsControlCenter(false, false);
    app.driver().settle(QorAppDriver::kEventSettleSeconds);
  }
  // The figure has no target of its own: a frame is the most it may take.
  record(state, "opening the control center", spans, kTurnWallTarget, false);
}

void BM_ContentSizeChange(benchmark::State& state) {
  LatencyApp& app = LatencyApp::shared();
  app.openReader();
  Ref<LXExtendedReaderViewController> reader = app.driver().topReaderScreen();
  Ref<LXReaderContext> context = reader->context();
  if (!context) LatencyApp::fail("the reader has no context");
  const LXReaderStyleContentStyleType first = context->contentStyleType();
  // The middle of the longest chapter.
  LXReaderView& pagesView = *reader->readerView();
  uint64_t chapter = 0;
  for (uint64_t c = 1; c < pagesView.numberOfChapters(); ++c)
    if (pagesView.numberOfPagesInChapter(c) > pagesView.numberOfPagesInChapter(chapter)) chapter = c;
  uint64_t pages = pagesView.numberOfPagesInChapter(chapter);
  pagesView.scrollToPageAtIndexPath(indexPathForPage(pages / 2, chapter), false);
  app.driver().settle(QorAppDriver::kEventSettleSeconds);
  std::vector<Span> spans;
  for (auto _ : state) {
    const LXReaderStyleContentStyleType next =
        context->contentStyleType() == LXReaderStyleContentStyleTypeExtraLarge ? LXReaderStyleContentStyleTypeSmall
                                                                                : LXReaderStyleContentStyleTypeExtraLarge;
    const Span span = app.measure([&] { context->setContentStyleType(next); },
                                  [&] { return app.currentPageDrawnInStyle(next); });
    if (!app.currentPageDrawnInStyle(next))
      LatencyApp::fail("no page in size " + std::to_string(next) + " after the size change: " + app.whatIsOnTop());
    // The rest of the book is laid out anew behind the page.
    app.driver().quiesce(QorAppDriver::kWaitWallCapSeconds);
    state.SetIterationTime(span.wallMs / 1000);
    spans.push_back(span);
    pages = std::max(pages, pagesView.numberOfPagesInChapter(chapter));
  }
  context->setContentStyleType(first);
  app.driver().quiesce(QorAppDriver::kWaitWallCapSeconds);
  state.counters["chapter_pages"] = double(pages);
  record(state, "content-size change to the current page", spans, kSizeChangeTarget, false);
}

void printFigures() {
  char load[128] = "";
  if (FILE* file = std::fopen("/proc/loadavg", "r")) {
    if (!std::fgets(load, sizeof load, file)) load[0] = '\0';
    std::fclose(file);
  }
  if (char* end = std::strchr(load, '\n')) *end = '\0';
  std::printf("\n%-58s %10s %12s %12s %10s %10s  %s\n", "latency", "wall ms", "main CPU ms", "composing ms",
              "clock ms", "target ms", "met");
  for (const Figure& figure : figures()) {
    const double measured = figure.mainThread ? figure.span.mainMs - figure.span.drawMs : figure.span.wallMs;
    std::printf("%-58s %10.2f %12.2f %12.2f %10.1f %10.0f  %s\n", figure.name.c_str(), figure.span.wallMs,
                figure.span.mainMs, figure.span.drawMs, figure.span.clockMs, figure.target,
                measured <= figure.target ? "yes" : "NO");
  }
  std::printf("load average %s, %zu cores\n", load, usableProcessorCount());
}

int runDevice(const std::string& device, int argc, char** argv) {
  deviceName = device;
  ScopedDeviceProfile profile(device);
  const std::string prefix = device + "/";
  benchmark::RegisterBenchmark((prefix + "LaunchToShelf").c_str(), BM_LaunchToShelf)
      ->Iterations(1)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark((prefix + "BookToFirstPage").c_str(), BM_BookToFirstPage)
      ->Iterations(5)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark((prefix + "PageTurn").c_str(), BM_PageTurn)
      ->Iterations(20)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark((prefix + "OpenControlCenter").c_str(), BM_OpenControlCenter)
      ->Iterations(10)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark((prefix + "ContentSizeChange").c_str(), BM_ContentSizeChange)
      ->Iterations(4)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  printFigures();
  std::fflush(stdout);
  // The app and its threads are left to the exit: the figures are out.
  std::_Exit(0);
}

// Runs a `qor` command line in the prepared home; its output goes to ours when it fails.
bool runQor(const std::string& arguments, const std::string& input = "") {
  const std::string line = std::string(QOR_EXECUTABLE) + " " + arguments + " 2>&1";
  FILE* pipe = popen(line.c_str(), input.empty() ? "r" : "w");
  if (!pipe) return false;
  std::string output;
  if (input.empty()) {
    char buffer[4096];
    while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
  } else {
    std::fputs(input.c_str(), pipe);
  }
  const int status = pclose(pipe);
  if (status != 0) std::fprintf(stderr, "qor %s failed:\n%s\n", arguments.c_str(), output.c_str());
  return status == 0;
}

// A fresh home signed in with the sample book downloaded.
bool prepareHome(const std::string& home) {
  setenv("APP_HOME", home.c_str(), 1);
  return runQor(std::string("login --user ") + kReader + " --password-stdin > /dev/null",
                std::string(kReaderPassword) + "\n") &&
         runQor("download 1");
}

int runAllDevices(int argc, char** argv) {
  std::string error;
  auto server = PublisherServer::start(PublisherServerOptions{}, &error);
  if (!server) {
    std::fprintf(stderr, "app latency: no server: %s\n", error.c_str());
    return 1;
  }
  // The coupon give-away is not measured: it would cover the shelf.
  auto fault = ServerFault::failureFromText("POST popup_coupon=200 {}", &error);
  if (!fault) {
    std::fprintf(stderr, "app latency: %s\n", error.c_str());
    return 1;
  }
  server->addFault(std::move(*fault));
  setenv("QOR_SERVER", server->baseURL().c_str(), 1);
  std::string pattern = (fs::temp_directory_path() / "qor-app-latency-XXXXXX").string();
  if (!mkdtemp(pattern.data())) return 1;
  const fs::path scratch = pattern;
  int failures = 0;
  for (const char* device : kDevices) {
    const std::string home = (scratch / device).string();
    fs::create_directories(home);
    if (!prepareHome(home)) {
      ++failures;
      continue;
    }
    std::vector<std::string> arguments{argv[0], std::string(kDeviceOption) + device};
    for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
    setenv(kSpawnedAtVariable, std::to_string(monotonicNanoseconds()).c_str(), 1);
    const pid_t child = fork();
    if (child == 0) {
      std::vector<char*> words;
      for (std::string& word : arguments) words.push_back(word.data());
      words.push_back(nullptr);
      execv("/proc/self/exe", words.data());
      _exit(127);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
      ++failures;
  }
  std::error_code ignored;
  fs::remove_all(scratch, ignored);
  return failures == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], kDeviceOption, std::strlen(kDeviceOption)) != 0) continue;
    const std::string device = argv[i] + std::strlen(kDeviceOption);
    for (int j = i; j + 1 < argc; ++j) argv[j] = argv[j + 1];
    return runDevice(device, argc - 1, argv);
  }
  return runAllDevices(argc, argv);
}
