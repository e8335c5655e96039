// Reading a book as the reader does: a reader context, the page-count pass and
// every page rendered on the rendering queue into a bitmap. Cold starts from an
// empty cache (entities and layouts built); warm finds the caches on disk.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "app/LXAppContext.h"
#include "app/LXFileManager.h"
#include "app/LXFileRouter.h"
#include "data/LXWorks.h"
#include "platform/dispatch/PumpMain.h"
#include "platform/foundation/QorResourceLocations.h"
#include "platform/uikit/UIScreen.h"
#include "reader/core/chapter/LXWorksPublication.h"
#include "reader/core/context/LXReaderContext.h"
#include "vxkit/VXBitmap.h"
#include "vxkit/VXPage.h"

namespace fs = std::filesystem;

namespace {

constexpr uint64_t kSampleWorksID = 1;
constexpr uint64_t kLongWorksID = 2;

// Draws into a screen-sized bitmap, as a page view would; nothing is written.
class BitmapDrawable : public LXReaderDrawable {
 public:
  std::string renderingIdentifier() override { return "bench"; }
  void renderPage(const Ref<VXPage>& page, CGPoint point, VXImageAttachmentManager* images,
                  LXReaderTextSelectionMnemonicProvider*) override {
    const CGRect screen = UIScreen::mainScreen()->bounds();
    const double scale = UIScreen::mainScreen()->scale();
    Ref<VXBitmap> bitmap = VXBitmap::bitmapWithSize({screen.size.width * scale, screen.size.height * scale},
                                                    VTBitmapFormatBGRAPremultiplied, 0);
    page->renderInBitmap(*bitmap, point, images);
    done = true;
  }
  std::atomic<bool> done{false};
};


// An app home of its own with the two works installed: the sample book and one
// long generated chapter.
class Library {
 public:
  Library() {
    home_ = fs::temp_directory_path() / ("qor-bench-reader-" + std::to_string(::getpid()));
    fs::create_directories(home_);
    ::setenv("APP_HOME", home_.c_str(), 1);
    LXAppContext::sharedContext()->clearUserRuntime();
    files_ = LXAppContext::sharedContext()->fileManager();
    files_->router()->setUserID(1);
    const fs::path book = std::string(qor_resources::sourceTreeDirectory()) + "/sample/book";
    const fs::path sample = *files_->router()->pathForWorksID(kSampleWorksID);
    fs::create_directories(sample);
    for (const auto& entry : fs::directory_iterator(book)) fs::copy_file(entry.path(), sample / entry.path().filename());
    makeLongWorks(*files_->router()->pathForWorksID(kLongWorksID));
  }
  ~Library() { fs::remove_all(home_); }

  // Removes every chapter cache of the works.
  void evict(uint64_t worksID) {
    for (const auto& entry : fs::directory_iterator(*files_->router()->pathForWorksID(worksID)))
      if (entry.path().filename().string().ends_with(".cache")) fs::remove_all(entry.path());
  }

 private:
  static void makeLongWorks(const fs::path& directory) {
    fs::create_directories(directory);
    std::ofstream(directory / "manifest") << R"({"title": "Long", "has_owned": true, "packages": [{"id": 1}]})";
    std::string content = "[";
    for (int i = 1; i <= 600; ++i) {
      content += (i > 1 ? "," : "") + std::string(R"({"type": "paragraph", "id": )") + std::to_string(i) +
                 R"(, "data": {"text": "The harbour master kept a ledger of every boat that came in before dawn, )"
                 R"(and each morning he copied the night's entries into the book, line by line, 中文与English混排。"}})";
    }
    content += "]";
    std::ofstream(directory / "content.json") << content;
    const std::string script = "import zipfile\nwith zipfile.ZipFile('" + (directory / "1").string() +
                               "', 'w') as z:\n    z.write('" + (directory / "content.json").string() +
                               "', 'content')\n";
    std::ofstream(directory / "make.py") << script;
    if (std::system(("/usr/bin/python3 " + (directory / "make.py").string()).c_str()) != 0) std::abort();
  }

  fs::path home_;
  Ref<LXFileManager> files_;
};

Library& library() {
  static Library* shared = new Library;
  return *shared;
}

// Opens the works, counts its pages and renders every page; answers the pages.
uint64_t readWholeWorks(uint64_t worksID) {
  auto context = LXReaderContext::contextWithPublication(
      LXWorksPublication::publicationWithWorks(LXWorks::worksWithID(worksID)));
  std::atomic<bool> counted{false};
  context->buildChapterNumberOfPagesCacheWithCompletion([&] { counted = true; });
  pumpMainUntil([&] { return counted.load(); }, 600);
  std::vector<Ref<BitmapDrawable>> drawables;
  for (uint64_t chapter = 0; chapter < context->numberOfChapters(); ++chapter) {
    if (context->statusForChapterAtIndex(chapter) != LXReaderContextChapterStatusReady) continue;
    for (uint64_t page = 0; page < context->numberOfPagesInChapter(chapter); ++page) {
      drawables.push_back(std::make_shared<BitmapDrawable>());
      context->renderPage(page, chapter, drawables.back());
    }
  }
  pumpMainUntil([&] {
    for (const auto& drawable : drawables)
      if (!drawable->done) return false;
    return true;
  }, 600);
  return drawables.size();
}

void BM_ReaderRenderCold(benchmark::State& state) {
  const uint64_t worksID = state.range(0);
  uint64_t pages = 0;
  for (auto _ : state) {
    state.PauseTiming();
    library().evict(worksID);
    state.ResumeTiming();
    pages = readWholeWorks(worksID);
  }
  state.counters["pages"] = static_cast<double>(pages);
}
BENCHMARK(BM_ReaderRenderCold)->Arg(kSampleWorksID)->Arg(kLongWorksID)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReaderRenderWarm(benchmark::State& state) {
  const uint64_t worksID = state.range(0);
  readWholeWorks(worksID);
  uint64_t pages = 0;
  for (auto _ : state) pages = readWholeWorks(worksID);
  state.counters["pages"] = static_cast<double>(pages);
}
BENCHMARK(BM_ReaderRenderWarm)->Arg(kSampleWorksID)->Arg(kLongWorksID)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
