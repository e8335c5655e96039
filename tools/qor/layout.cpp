// qor layout: a saved entity laid out with a style sheet through the engine's
// layout engine, its layout file kept in the output directory, and every page
// rendered through the page interface to OUT_DIR/pNNN.png. A second run with
// the same sheet and page settings opens the layout file instead of typesetting.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/api/VTLayoutEngine.h"
#include "engine/api/VTPage.h"
#include "engine/bitmap/VTBitmap.h"
#include "engine/model/StyleSheet.h"
#include "tools/qor/Command.h"
#include "tools/qor/LayoutSettings.h"
#include "tools/qor/StyleSheetFile.h"

namespace layout_command {
namespace {

using Clock = std::chrono::steady_clock;

const char* const kName = "layout";

int run(const QorArguments& args);

const QorCommand kCommand{kName, "[--width W] [--height H] [--scale S] ENTITY_DIR SHEET.json OUT_DIR",
                          "Lay a saved entity out with a style sheet (see `qor style`), keep the layout file in "
                          "OUT_DIR (reused on the next run) and render every page to OUT_DIR/pNNN.png",
                          run, "--width --height --scale"};
QorCommandRegistration registration(kCommand);

constexpr double kLargestSide = 8192;  // pixels of a picture, margins included
constexpr double kMargin = 16;         // points around the page
constexpr uint32_t kPaper = 0xFFFFFFFF;
constexpr uint32_t kImagePlaceholder = 0xFFD8DCE0;  // where the reader would draw an image

struct PageImages {
  std::vector<VTRect> rects;
};

double millisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

template <typename T>
struct Released {
  T* object;
  ~Released() {
    if (object != nullptr) VTRelease(object);
  }
};

int run(const QorArguments& args) {
  if (args.size() != 3) return qorUsageError(kCommand);
  QorLayoutSettings settings;
  if (std::string failure = qorReadLayoutSettings(args, &settings); !failure.empty()) return qorFailure(kName, failure);
  const double width = settings.width, height = settings.height, scale = settings.scale;
  const double picture_width = std::ceil((width + 2 * kMargin) * scale);
  const double picture_height = std::ceil((height + 2 * kMargin) * scale);
  if (picture_width > kLargestSide || picture_height > kLargestSide)
    return qorFailure(kName, "pages larger than 8192 pixels a side are not drawn");

  const std::string& out_dir = args[2];
  Released<VTEntity> entity{VTEntityCreateWithContentsOfDirectory(args[0].c_str())};
  if (entity.object == nullptr) return qorFailure(kName, "cannot open the entity saved in " + args[0]);
  QorStyleSheet sheet;
  if (std::string failure = qorReadStyleSheet(args[1], uint64_t(scale), &sheet); !failure.empty())
    return qorFailure(kName, failure);
  // Every style falls back to the last-resort style's font; without one the
  // engine has nothing to set text in and stops.
  if (!static_cast<veltrix::model::StyleSheet*>(sheet.sheet)->last_resort()->font)
    return qorFailure(kName, "the sheet's \"last_resort\" needs a \"font\"");
  Released<VTLayoutEngine> engine{VTLayoutEngineCreate(entity.object, sheet.sheet)};
  if (engine.object == nullptr) return qorFailure(kName, "cannot make a layout engine");
  VTLayoutEngineSetBackingScale(engine.object, scale);
  const VTSize size{width, height};
  VTLayoutEngineSetConstrainedSize(engine.object, &size);

  if (int status = qorMakeFolder(kName, out_dir)) return status;
  // Pages past this layout's last, of an earlier run, would pass for its own.
  if (int status = qorRemovePages(kName, out_dir, "p###.png")) return status;
  const std::string identifier = qorLayoutIdentifier(args[1], settings);
  const std::string layout_path = (std::filesystem::path(out_dir) / (identifier + ".veltrix-layout")).string();
  Clock::time_point start = Clock::now();
  int layout_unwritten = 0;  // the errno of the layout file not written, -1 for none
  const bool reused = VTLayoutEngineReadLayoutFromDirectory(engine.object, out_dir.c_str(), identifier.c_str());
  if (reused) {
    std::printf("read the layout file %s instead of typesetting (%.1f ms)\n", layout_path.c_str(),
                millisecondsSince(start));
  } else {
    if (!VTLayoutEngineLayout(engine.object)) return qorFailure(kName, "the entity could not be laid out");
    const double typeset_ms = millisecondsSince(start);
    // The pages are drawn either way, and the command then fails; without the file the next run typesets again.
    errno = 0;
    if (VTLayoutEngineWriteLayoutToDirectory(engine.object, out_dir.c_str(), identifier.c_str())) {
      std::printf("typeset in %.1f ms and wrote the layout file %s\n", typeset_ms, layout_path.c_str());
    } else {
      layout_unwritten = errno == 0 ? -1 : errno;
      std::printf("typeset in %.1f ms; the layout file could not be written\n", typeset_ms);
    }
  }

  const uint64_t pages = VTLayoutEngineGetNumberOfPages(engine.object);
  start = Clock::now();
  uint64_t images = 0;
  for (uint64_t i = 0; i < pages; ++i) {
    Released<VTPage> page{VTLayoutEngineCreatePageAtIndex(engine.object, i)};
    if (page.object == nullptr) return qorFailure(kName, "page " + std::to_string(i + 1) + " could not be built");
    Released<VTBitmap> bitmap{VTBitmapCreate(uint64_t(picture_width), uint64_t(picture_height), 0,
                                             VTBitmapFormatBGRAPremultiplied, VTBitmapAutomaticBacking, false, false)};
    if (bitmap.object == nullptr || !VTBitmapLock(bitmap.object)) return qorFailure(kName, "cannot make a bitmap");
    veltrix::graphics::RenderTarget* target = bitmap.object->create_rasterizer();
    target->state().save();
    target->state().colour() = kPaper;
    target->fill_rect({0, 0}, {0, 0, picture_width, picture_height});
    target->state().restore();
    // The page hangs from the top of its area, as on a screen.
    const VTSize page_size = VTPageGetSize(page.object);
    const VTPoint at{kMargin, kMargin + std::max(0.0, height - page_size.height)};
    PageImages found;
    VTPageImageCallbacks callbacks{&found, nullptr, nullptr, [](void* info, const char*, const VTRect* rect) {
                                     static_cast<PageImages*>(info)->rects.push_back(*rect);
                                   }};
    VTPageRenderInBitmapWithImageCallbacks(page.object, bitmap.object, &at, &callbacks);
    target->state().save();
    target->state().colour() = kImagePlaceholder;
    for (const VTRect& rect : found.rects)
      target->fill_rect({0, 0}, {rect.x * scale, rect.y * scale, rect.width * scale, rect.height * scale});
    target->state().restore();
    images += found.rects.size();
    VTBitmapUnlock(bitmap.object);
    char name[32];
    std::snprintf(name, sizeof name, "p%03llu.png", static_cast<unsigned long long>(i + 1));
    const std::string path = (std::filesystem::path(out_dir) / name).string();
    if (!VTBitmapWriteToPNGFile(bitmap.object, path.c_str())) return qorWriteFailure(kName, path, errno);
  }
  std::printf("%s (%llu images shown as placeholders) rendered to %s in %.1f ms\n", qorCount(pages, "page").c_str(),
              static_cast<unsigned long long>(images), out_dir.c_str(), millisecondsSince(start));
  if (layout_unwritten) return qorWriteFailure(kName, layout_path, std::max(layout_unwritten, 0));
  return 0;
}

}  // namespace
}  // namespace layout_command
