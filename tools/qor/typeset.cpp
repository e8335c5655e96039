// qor typeset: a plain text file (one paragraph per line) typeset into pages,
// each page written as a PNG file.
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/base/RenderTarget.h"
#include "engine/base/Bitmap.h"
#include "engine/bitmap/PNG.h"
#include "engine/model/Entity.h"
#include "engine/typesetter/PageWindows.h"
#include "engine/typesetter/Typesetter.h"
#include "platform/dispatch/DispatchGroup.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/dispatch/UsableProcessors.h"
#include "platform/foundation/FileIO.h"
#include "platform/foundation/Unicode.h"
#include "platform/graphics/PNGEncoder.h"
#include "tools/qor/Command.h"
#include "tools/qor/LayoutSettings.h"
#include "tools/qor/Paragraph.h"

namespace typeset_command {
namespace {

using namespace veltrix;
using Clock = std::chrono::steady_clock;

const char* const kName = "typeset";

int run(const QorArguments& args);

const QorCommand kCommand{
    kName,
    "[--width W] [--height H] [--scale S] [--align left|right|center|justify] [--sheet SHEET.json] [--latex] [--] "
    "TEXT_FILE OUT_DIR",
    "Typeset a UTF-8 text file (one paragraph per line) into pages and write each page as a PNG file; --latex sets "
    "\\( ... \\) in the text as formulas",
    run, "--width --height --scale --align --sheet", "--latex"};
QorCommandRegistration registration(kCommand);

// Pictures stay below this many pixels a side, whatever the options ask.
constexpr uint64_t kLargestSide = 8192;
constexpr uint64_t kMargin = 16;  // points around the text area
constexpr uint64_t kPagesAJob = 8;  // a drawing job is started for every so many pages
// What the drawing jobs in flight may hold together: each a picture and, beside
// it, a compressor with its output and the pages it built, about half a
// megabyte more. Room for four jobs at the default size, fewer for larger
// pages: each job costs some 1.7 MB of resident memory, and past four they
// gain little time, as the pages are built one at a time: 300 KB of text took
// 1.85 s with one job, 0.62 s with four and 0.42 s with eight, in 21, 26 and
// 34 MB.
constexpr uint64_t kDrawingBytes = uint64_t(13) << 19;
constexpr uint64_t kJobBytesBesideThePicture = uint64_t(512) << 10;
// The most jobs drawing at once. Drawing is nearly all of the time, and three
// jobs bring it under two fifths of one job's; a fourth, whose picture and
// compressor share the processors' caches with the others, makes every page
// dearer: 1 MB of text took 2.7% more processor time with four jobs than with
// three, to end in 2.0 s instead of 2.5 s, and 35 KB (30 pages) 3% more, to
// end in 0.10 s instead of 0.11 s.
constexpr uint64_t kMostJobs = 3;

// A whole number in [low, high].
bool readNumber(const QorArguments& args, const char* option, uint64_t low, uint64_t high, uint64_t* value) {
  double number = double(*value);
  if (!qorReadNumberOption(args, option, double(low), double(high), &number) || number != std::floor(number))
    return false;
  *value = uint64_t(number);
  return true;
}

// The picture of the page at INDEX (from 0) in FOLDER.
std::string pagePath(const std::string& folder, uint64_t index) {
  char name[32];
  std::snprintf(name, sizeof name, "page-%04llu.png", static_cast<unsigned long long>(index + 1));
  return (std::filesystem::path(folder) / name).string();
}

double milliseconds(Clock::duration duration) { return std::chrono::duration<double, std::milli>(duration).count(); }

// The paragraphs of a text file, its lines that are not empty: where each
// begins and how long it is, all checked as UTF-8 when the file is opened.
// A regular file's paragraphs are read again a window at a time as they are
// laid out, so that what is held of a long text is a window's; the text of
// anything else (a pipe) is held whole.
class ParagraphFile {
 public:
  ParagraphFile() = default;
  ParagraphFile(const ParagraphFile&) = delete;
  ParagraphFile& operator=(const ParagraphFile&) = delete;
  ~ParagraphFile() {
    if (fd_ >= 0) ::close(fd_);
  }

  // "" once read, else why the text cannot be typeset.
  std::string open(const std::string& path) {
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (fd_ < 0 || ::fstat(fd_, &st) != 0) return "cannot read " + path;
    const bool held = !S_ISREG(st.st_mode);
    std::string line;  // the start of a line whose end is not read yet
    uint64_t offset = 0, line_number = 0;
    std::string failure;
    // A line from `begin`, without its line feed: kept unless it is empty.
    auto take = [&](std::string_view text, uint64_t begin) {
      ++line_number;
      if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
      if (text.empty() || !failure.empty()) return;
      if (!isValidUtf8(text)) failure = "line " + std::to_string(line_number) + " is not UTF-8";
      offsets_.push_back(begin);
      lengths_.push_back(text.size());
    };
    std::vector<char> block(size_t(64) << 10);
    for (uint64_t line_begin = 0;;) {
      const ssize_t n = ::read(fd_, block.data(), block.size());
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return "cannot read " + path;
      if (n == 0) break;
      const std::string_view read(block.data(), size_t(n));
      if (held) held_.insert(held_.end(), read.begin(), read.end());
      for (size_t begin = 0;;) {
        const size_t end = read.find('\n', begin);
        if (end == std::string_view::npos) {
          line.append(read.substr(begin));
          break;
        }
        if (line.empty()) {
          take(read.substr(begin, end - begin), line_begin);
        } else {
          line.append(read.substr(begin, end - begin));
          take(line, line_begin);
          line.clear();
        }
        begin = end + 1;
        line_begin = offset + begin;
      }
      offset += uint64_t(n);
      if (!failure.empty()) return failure;
    }
    if (!line.empty()) take(line, offset - line.size());
    if (held) ::close(fd_), fd_ = -1;
    return failure;
  }

  std::vector<uint64_t> lengths() const { return lengths_; }
  uint64_t count() const { return offsets_.size(); }

  // The text of paragraphs [first, first + count) into `text` and a view of
  // each into `paragraphs`; false when the file cannot be read again.
  bool read(uint64_t first, uint64_t count, std::string& text, std::vector<std::string_view>& paragraphs) const {
    paragraphs.clear();
    if (count == 0) return true;
    const uint64_t begin = offsets_[first], end = offsets_[first + count - 1] + lengths_[first + count - 1];
    const char* bytes = nullptr;
    if (fd_ < 0) {
      bytes = held_.data() + begin;
    } else {
      text.resize(end - begin);
      for (uint64_t done = 0; done < text.size();) {
        const ssize_t n = ::pread(fd_, text.data() + done, text.size() - done, off_t(begin + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;  // shorter than when it was opened
        done += uint64_t(n);
      }
      bytes = text.data();
    }
    for (uint64_t k = first; k < first + count; ++k) paragraphs.emplace_back(bytes + (offsets_[k] - begin), lengths_[k]);
    return true;
  }

 private:
  int fd_ = -1;
  std::vector<char> held_;
  std::vector<uint64_t> offsets_, lengths_;
};

int run(const QorArguments& args) {
  if (args.size() != 2) return qorUsageError(kCommand);
  if (args[1].empty()) return qorEmptyPath(kName);
  uint64_t width = 400, height = 600, scale = 1;
  if (!readNumber(args, "--width", 1, 4096, &width)) return qorFailure(kName, "--width takes whole points from 1 to 4096");
  if (!readNumber(args, "--height", 1, 8192, &height)) {
    return qorFailure(kName, "--height takes whole points from 1 to 8192");
  }
  if (!readNumber(args, "--scale", 1, 4, &scale)) return qorFailure(kName, "--scale takes 1, 2, 3 or 4");
  const uint64_t margin = kMargin * scale;
  if ((width * scale + 2 * margin) > kLargestSide || (height * scale + 2 * margin) > kLargestSide) {
    return qorFailure(kName, "pages larger than 8192 pixels a side are not drawn");
  }

  QorStyles styles;
  styles.scale = scale;
  const std::string failure = qorBuildStyles(args.options, &styles);
  if (failure == kQorUsage) return qorUsageError(kCommand);
  if (!failure.empty()) return qorFailure(kName, failure);
  const char* classes = styles.classes.empty() ? nullptr : styles.classes.c_str();
  const bool latex = args.hasFlag("--latex");

  // The paragraphs: the file's lines that are not empty, all checked before any page is drawn.
  ParagraphFile paragraphs;
  if (std::string failure = paragraphs.open(args[0]); !failure.empty()) return qorFailure(kName, failure);
  if (paragraphs.count() == 0) return qorFailure(kName, "the text holds no paragraph");

  const Clock::time_point start = Clock::now();
  // A window of the text at a time: a long text's whole layout would outweigh
  // every picture in flight. "layout" below is the first window's, after which
  // the pages are drawn.
  typesetter::PageWindows windows(
      paragraphs.lengths(), typesetter::PageWindows::kWindowLength,
      [&](uint64_t first, uint64_t count) -> std::shared_ptr<typesetter::Typesetter> {
        std::string text;
        std::vector<std::string_view> window;
        if (!paragraphs.read(first, count, text, window)) return nullptr;
        model::Entity* entity = model::Entity::create_mutable(model::kEntityOptionTextInMemory);
        uint64_t bytes = 0;
        for (const std::string_view paragraph : window) bytes += paragraph.size();
        // A UTF-8 byte never makes more than one UTF-16 unit.
        entity->reserve_text(bytes);
        for (const std::string_view paragraph : window) {
          // Checked when the file was opened; a file changed since reads lossily.
          const std::u16string units = utf8ToUtf16Lossy(paragraph);
          entity->begin_paragraph(nullptr, model::kNone);
          entity->append_inline_text(classes, latex, units.data(), units.size());
          entity->end_paragraph();
        }
        entity->make_immutable();
        auto typesetter = std::make_shared<typesetter::Typesetter>(
            std::make_unique<typesetter::EntityObjectSource>(*entity), &styles.table, styles.last_resort);
        VTRelease(entity);  // the source holds it
        typesetter->width = width * scale;
        typesetter->height = height * scale;
        // Every page is built once, in order, right after layout.
        typesetter->keeps_word_breaks = true;
        if (!typesetter->layout()) return nullptr;
        return typesetter;
      });
  typesetter::PageWindows::Window window;
  if (!windows.next(&window)) return qorFailure(kName, "the text could not be laid out");
  const Clock::duration layout_time = Clock::now() - start;

  if (int status = qorMakeFolder(kName, args[1])) return status;
  // Pages of an earlier run, of a longer text, would pass for this one's.
  if (int status = qorRemovePages(kName, args[1], "page-####.png")) return status;
  const uint64_t picture_width = width * scale + 2 * margin;
  const uint64_t picture_height = height * scale + 2 * margin;
  // Known only when the first window holds the whole text; a text of several
  // windows has pages enough for every job.
  const uint64_t known_pages = windows.done() ? window.pages : std::numeric_limits<uint64_t>::max();
  // Jobs that take the next page in order until none is left: each builds it
  // (the typesetter serves one thread at a time, and in order it breaks each
  // paragraph once; at the end of a window, the next is laid out), then draws
  // it and encodes its PNG file, the most of the work, beside the others. A
  // job holds its picture and compressor for its life, so the jobs in flight
  // are bounded by the memory the writing may take (kDrawingBytes), not by the
  // processors, whose number only grows the memory: they stay within it,
  // below the usable processors, a job for every eight pages, which a short
  // text would pay for to gain a few milliseconds, and kMostJobs. They start
  // together: a page takes far longer to draw than to build, and jobs started
  // one a page leave processors idle for the first few pages, a tenth of a
  // short text's time. Then they stay as many as the building keeps fed:
  // after each page a job ends if more are running than the pages so far took
  // to draw over the time to build them (more would only wait for the
  // typesetter), and asks for a companion if fewer are and pages are left. A
  // page's lines are drawn in parallel only when there are too few pages to
  // keep the processors busy.
  const size_t processors = usableProcessorCount();
  const bool parallel_lines = known_pages < processors;
  const uint64_t job_bytes = uint64_t(pngInPlaceBytesPerRow(picture_width, PNGColour::RGBA)) * picture_height +
                             kJobBytesBesideThePicture;
  const uint64_t most_jobs = std::max<uint64_t>(
      1, std::min({uint64_t(processors), known_pages / kPagesAJob + (known_pages % kPagesAJob != 0),
                   kDrawingBytes / job_bytes, kMostJobs}));
  constexpr uint64_t kNoPage = std::numeric_limits<uint64_t>::max();
  struct Drawing {
    std::mutex mutex;  // the typesetter's, and the rest
    typesetter::PageWindows::Window window;
    uint64_t next_page = 0;  // in the window
    uint64_t jobs = 1;
    bool unlaid = false;                      // a window could not be laid out
    uint64_t unbuilt = kNoPage, unwritten = kNoPage;  // the first page not built, not written
    int unwritten_cause = 0;                          // errno of the first page not written, if any
    Clock::duration building{}, drawing{};  // summed over the pages done
    // Jobs enough that the typesetter builds a page whenever one is drawn.
    uint64_t wanted(uint64_t most) const {
      if (building.count() <= 0) return most;
      return std::min<uint64_t>(most, 1 + uint64_t(std::ceil(double(drawing.count()) / double(building.count()))));
    }
    // Whether pages are left for a job beside those running.
    bool pages_left(const typesetter::PageWindows& windows) const {
      return !windows.done() || next_page + jobs < window.pages;
    }
  } drawing;
  drawing.window = std::move(window);
  std::atomic<uint64_t> lines{0};
  const Ref<DispatchGroup> companions = DispatchGroup::create();
  const Ref<DispatchQueue> queue = DispatchQueue::global(DispatchQueuePriority::High);
  std::function<void()> job = [&] {
    // Rows with a byte to spare, so that the PNG is filtered over the picture, which is filled anew for each page.
    const utility::IntrusivePtr<graphics::MemoryBitmap> picture =
        graphics::MemoryBitmap::create(picture_width, picture_height,
                                       pngInPlaceBytesPerRow(picture_width, PNGColour::RGBA),
                                       VTBitmapFormatBGRAPremultiplied, false, true);
    for (;;) {
      uint64_t index;
      // The page's nodes point into its window's text and styles.
      std::shared_ptr<typesetter::Typesetter> window;
      utility::IntrusivePtr<typesetter::EntityNode_Page> page;
      Clock::time_point built_at;
      {
        std::lock_guard lock(drawing.mutex);
        const Clock::time_point begin = Clock::now();
        if (drawing.next_page == drawing.window.pages) {
          if (windows.done() || drawing.unlaid) return;
          drawing.window = {};  // let go of the last layout before the next is made
          drawing.next_page = 0;
          if (!windows.next(&drawing.window)) {
            drawing.unlaid = true;
            return;
          }
          if (drawing.window.pages == 0) return;
        }
        index = drawing.window.first_page + drawing.next_page;
        window = drawing.window.typesetter;
        page = window->create_page(drawing.next_page++);
        built_at = Clock::now();
        drawing.building += built_at - begin;
        if (page == nullptr) drawing.unbuilt = std::min(drawing.unbuilt, index);
      }
      if (page == nullptr) continue;
      lines += page->child_count();
      bool written = false;
      int cause = 0;
      if (picture != nullptr) {  // else said as a page not written
        page->draws_lines_in_parallel = parallel_lines;
        graphics::BitmapRenderTarget target(utility::make_intrusive<graphics::BitmapRenderSurface>(picture));
        target.state().save();
        target.state().colour() = 0xFFFFFFFF;
        target.fill_rect({0, 0}, {0, 0, double(picture_width), double(picture_height)});
        target.state().colour() = 0xFF000000;
        // The text hangs from the top of its area; an overfull page reaches into the lower margin.
        const double top = double(picture_height - margin);
        const double origin_y = std::max(0.0, top - page->frame.h);
        page->draw(target, {double(margin), origin_y}, {0, 0, double(picture_width), double(picture_height)});
        target.state().restore();
        page = nullptr;
        window = nullptr;
        const std::string path = pagePath(args[1], index);
        errno = 0;
        written = graphics::write_png_in_place(*picture, path.c_str());
        if (!written) cause = errno;
      }
      bool companion = false;
      {
        std::lock_guard lock(drawing.mutex);
        if (!written && index < drawing.unwritten) {
          drawing.unwritten = index;
          drawing.unwritten_cause = cause;
        }
        drawing.drawing += Clock::now() - built_at;
        const uint64_t wanted = drawing.wanted(most_jobs);
        if (drawing.jobs > wanted) {
          --drawing.jobs;
          return;
        }
        companion = drawing.jobs < wanted && drawing.pages_left(windows);
        if (companion) ++drawing.jobs;
      }
      if (companion) companions->async(queue, job);
    }
  };
  drawing.jobs = most_jobs;
  for (uint64_t k = 1; k < most_jobs; ++k) companions->async(queue, job);
  job();
  companions->wait();
  drawing.window = {};
  if (drawing.unlaid) return qorFailure(kName, "the text could not be laid out");
  if (drawing.unbuilt != kNoPage) {
    return qorFailure(kName, "page " + std::to_string(drawing.unbuilt + 1) + " could not be built");
  }
  if (drawing.unwritten != kNoPage) {
    return qorWriteFailure(kName, pagePath(args[1], drawing.unwritten), drawing.unwritten_cause);
  }
  const uint64_t pages = windows.pages();
  const Clock::duration total = Clock::now() - start;
  std::printf("%s, %s, %s in %.1f ms (layout %.1f ms, pages %.1f ms)\n", qorCount(paragraphs.count(), "paragraph").c_str(),
              qorCount(lines.load(), "line").c_str(), qorCount(pages, "page").c_str(), milliseconds(total),
              milliseconds(layout_time), milliseconds(total - layout_time));
  return 0;
}

}  // namespace
}  // namespace typeset_command
