// `qor render`: a works directory read as the reader reads it, every page of
// every chapter drawn to a PNG file.
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include <unistd.h>

#include "Command.h"
#include "ReaderBook.h"
#include "app/LXAppContext.h"
#include "app/LXFileManager.h"
#include "app/LXFileRouter.h"
#include "data/LXWorks.h"
#include "engine/bitmap/PNG.h"
#include "platform/dispatch/PumpMain.h"
#include "platform/dispatch/UsableProcessors.h"
#include "platform/foundation/AppHome.h"
#include "platform/foundation/Data.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/graphics/PNGEncoder.h"
#include "platform/net/NSJSONSerialization.h"
#include "platform/uikit/UIScreen.h"
#include "reader/core/chapter/LXWorksPublication.h"
#include "reader/core/context/LXReaderContext.h"
#include "reader/core/context/LXReaderRenderingIntent.h"
#include "vxkit/VXBitmap.h"
#include "vxkit/VXPage.h"

namespace fs = std::filesystem;

namespace read_command {
namespace {

// Generous: a cold build of a long chapter may take a while, but a render that
// never ends must still end the command.
constexpr double kWaitCapSeconds = 3600;
// Drawing waits while pages keep coming: the wait ends when none was drawn for this long.
constexpr double kPageWaitSeconds = 60;

// One page picture: the screen at its scale, filled with the theme's background.
class PictureDrawable : public LXReaderDrawable {
 public:
  // `ended` counts the pictures drawn, or given up, so far; shared, as a job
  // may still draw once the command stopped waiting.
  PictureDrawable(std::string path, std::shared_ptr<std::atomic<uint64_t>> ended)
      : path_(std::move(path)), ended_(std::move(ended)) {}
  std::string renderingIdentifier() override { return path_; }
  void renderPage(const Ref<VXPage>& page, CGPoint point, VXImageAttachmentManager* images,
                  LXReaderTextSelectionMnemonicProvider*) override {
    const CGRect screen = UIScreen::mainScreen()->bounds();
    const double scale = UIScreen::mainScreen()->scale();
    // Rows with a byte to spare, so that the PNG is filtered over the picture, which is not needed after.
    const uint64_t width = uint64_t(std::ceil(screen.size.width * scale));
    const uint64_t height = uint64_t(std::ceil(screen.size.height * scale));
    VTBitmap* pixels = VTBitmapCreate(width, height, pngInPlaceBytesPerRow(width, PNGColour::RGBA),
                                      VTBitmapFormatBGRAPremultiplied, VTBitmapAutomaticBacking, false, false);
    Ref<VXBitmap> bitmap = pixels ? std::make_shared<VXBitmap>(pixels) : nullptr;
    if (bitmap) {
      Ref<UIColor> background = lx_reader_backgroundColor(*page);
      bitmap->wipeoutWithCGColor(background ? std::optional(background->CGColor())
                                            : std::optional(CGColor{1, 1, 1, 1}));
      page->renderInBitmap(*bitmap, point, images);
      // Written now, not a file an earlier run left there.
      if (bitmap->lock()) {
        errno = 0;
        written_ = veltrix::graphics::write_png_in_place(bitmap->internalBitmap()->bitmap(), path_.c_str());
        if (!written_) cause_ = errno;
        bitmap->unlock();
      }
    }
    done_ = true;
    ++*ended_;
  }
  bool done() const { return done_; }
  bool written() const { return written_; }
  const std::string& path() const { return path_; }
  // The errno of a write that failed, once done.
  int cause() const { return cause_; }

 private:
  std::string path_;
  std::shared_ptr<std::atomic<uint64_t>> ended_;
  std::atomic<bool> done_{false};
  std::atomic<bool> written_{false};
  int cause_ = 0;  // set before done_
};

int run(const QorArguments& args);

const QorCommand& command() {
  static const QorCommand c{
      "render", "BOOK_DIR OUT_DIR [--size small|medium|large|xlarge] [--theme light|dark] [--device PROFILE]",
      "Read a works directory as the reader does (caches under APP_HOME) and draw every page to OUT_DIR/cNN-pNNN.png",
      run, "--size --theme --device"};
  return c;
}

int run(const QorArguments& args) {
  static const char* kName = "render";
  if (args.size() != 2) return qorUsageError(command());
  const fs::path book = fs::absolute(args[0]).lexically_normal();
  const std::string out = args[1];

  ReaderBookOptions options;
  if (std::string error = readReaderBookOptions(args.options, options); !error.empty())
    return qorFailure(kName, error);

  std::string failure;
  Ref<LXReaderContext> context = openReaderBook(book, failure);
  if (!context) return qorFailure(kName, failure);
  if (int status = qorMakeFolder(kName, out)) return status;
  // Pages of an earlier run would pass for this one's.
  if (int status = qorRemovePages(kName, out, "c##-p###.png")) return status;

  const auto started = std::chrono::steady_clock::now();
  context->setContentStyleType(options.size);
  context->setThemeStyleType(options.theme);

  // What is ready before the pass was not built by it.
  const uint64_t chapters = context->numberOfChapters();
  std::vector<bool> readyBefore(chapters);
  for (uint64_t i = 0; i < chapters; ++i)
    readyBefore[i] = context->statusForChapterAtIndex(i) == LXReaderContextChapterStatusReady;

  std::atomic<bool> counted{false};
  context->buildChapterNumberOfPagesCacheWithCompletion([&] { counted = true; });
  if (!pumpMainUntil([&] { return counted.load(); }, kWaitCapSeconds))
    return qorFailure(kName, "the page count did not finish");

  // The pages go to the rendering queue a few at a time, as many as there are
  // processors to draw them: each holds a picture of the screen and its
  // compressed copy while it is drawn, and the queue's pool, seeing its jobs
  // run long, would otherwise grow to four workers a processor, a long
  // chapter's pages drawn some sixty at once in half a gigabyte. A page that
  // cannot be made is announced instead of drawn; both end here, and chapters
  // are reported when all have been drawn.
  std::vector<std::atomic<uint64_t>> failed(chapters);
  const auto drawn = std::make_shared<std::atomic<uint64_t>>(0);
  auto observer = [&](const Ref<NSNotification>& notification) {
    const Value* chapter = notification->userInfo().find(LXReaderContextChapterIndexUserInfoKey);
    if (chapter != nullptr && chapter->asUInt64() < chapters) ++failed[chapter->asUInt64()];
  };
  NSNotificationCenter::defaultCenter()->addObserver(&failed, observer, LXReaderContextDidFailToRenderPageNotification);
  // A chapter that lost its cache since the pass draws none of its pages and says so once per page.
  NSNotificationCenter::defaultCenter()->addObserver(&failed, observer,
                                                     LXReaderContextDidEncounterMalformedChapterCacheNotification);
  std::vector<LXReaderContextChapterStatus> statuses(chapters);
  std::vector<std::vector<Ref<PictureDrawable>>> drawables(chapters);
  std::vector<std::pair<uint64_t, uint64_t>> order;  // chapter, page
  for (uint64_t i = 0; i < chapters; ++i) {
    statuses[i] = context->statusForChapterAtIndex(i);
    if (statuses[i] != LXReaderContextChapterStatusReady) continue;
    const uint64_t count = context->numberOfPagesInChapter(i);
    for (uint64_t p = 0; p < count; ++p) {
      char name[64];
      std::snprintf(name, sizeof name, "c%02llu-p%03llu.png", static_cast<unsigned long long>(i),
                    static_cast<unsigned long long>(p + 1));
      drawables[i].push_back(std::make_shared<PictureDrawable>((fs::path(out) / name).string(), drawn));
      order.emplace_back(i, p);
    }
  }
  const uint64_t total = order.size();
  auto ended = [&] {
    uint64_t done = drawn->load();
    for (uint64_t i = 0; i < chapters; ++i) done += failed[i].load();
    return done;
  };
  const uint64_t inFlight = std::max<size_t>(1, usableProcessorCount());
  uint64_t next = 0;
  auto feed = [&] {
    for (const uint64_t done = ended(); next < total && next < done + inFlight; ++next) {
      const auto [chapter, page] = order[next];
      context->renderPage(page, chapter, drawables[chapter][page]);
    }
  };
  // The wait ends when every page has ended, or when none has for a while.
  bool finished = false;
  for (uint64_t before = ended(); !finished;) {
    finished = pumpMainUntil([&] {
      feed();
      return ended() >= total;
    }, kPageWaitSeconds);
    const uint64_t now = ended();
    if (now == before) break;
    before = now;
  }
  NSNotificationCenter::defaultCenter()->removeObserver(&failed);

  // A cache the storage would not take was drawn from memory: built, not kept.
  const Ref<LXFileRouter>& router = LXAppContext::sharedContext()->fileManager()->router();
  std::vector<std::string> cacheRoots = {cachesDirectory()};
  if (router->cachePath()) cacheRoots.insert(cacheRoots.begin(), *router->cachePath());
  const std::string refusal = qorStorageRefusal(cacheRoots);
  uint64_t pages = 0;
  std::optional<uint64_t> malformed;  // the first malformed chapter
  uint64_t undrawn = 0;               // pages announced as not drawn, or not ended
  bool unwritten = false;
  const PictureDrawable* unwrittenPage = nullptr;  // the first page drawn but not written
  for (uint64_t i = 0; i < chapters; ++i) {
    if (statuses[i] == LXReaderContextChapterStatusPlaceholder) {
      std::printf("chapter %02llu: placeholder\n", static_cast<unsigned long long>(i));
      continue;
    }
    if (statuses[i] != LXReaderContextChapterStatusReady) {
      std::printf("chapter %02llu: malformed\n", static_cast<unsigned long long>(i));
      if (!malformed) malformed = i;
      continue;
    }
    uint64_t written = 0;
    for (const auto& drawable : drawables[i]) {
      written += drawable->written();
      if (!unwrittenPage && drawable->done() && !drawable->written()) unwrittenPage = drawable.get();
    }
    pages += drawables[i].size();
    const bool held = !readyBefore[i] && !refusal.empty();
    unwritten = unwritten || held;
    const uint64_t missing = drawables[i].size() - written;
    // A layout too long for the layout file reads from memory: the cache is built
    // but its layout is made again by every run.
    const char* cache = readyBefore[i] ? "kept"
                        : held         ? "not written"
                        : context->isLayoutOfChapterHeldInMemory(i) ? "built, layout too long to store"
                                                                    : "built";
    std::printf("chapter %02llu: %s%s, cache %s\n", static_cast<unsigned long long>(i),
                qorCount(drawables[i].size(), "page").c_str(),
                missing ? (" (" + std::to_string(missing) + " not written)").c_str() : "", cache);
    for (const auto& drawable : drawables[i]) undrawn += !drawable->done();
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::printf("%s, %s, %.2f seconds\n", qorCount(chapters, "chapter").c_str(), qorCount(pages, "page").c_str(),
              seconds);
  if (unwrittenPage) return qorWriteFailure(kName, unwrittenPage->path(), unwrittenPage->cause());
  if (unwritten) return qorFailure(kName, refusal + ": the chapter caches could not be written");
  if (malformed) return qorFailure(kName, "chapter " + std::to_string(*malformed) + " is malformed");
  if (undrawn) return qorFailure(kName, qorCount(undrawn, "page") + " could not be drawn");
  return 0;
}

const QorCommandRegistration kRegisterRender(command());

}  // namespace
}  // namespace read_command
