// qor select: the word (or character) a long press at a point of a laid-out
// page selects, read through the engine's text selection, with the rectangles
// that cover it. Reads the layout file `qor layout` kept for the same sheet
// and page settings.
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/api/VTLayoutEngine.h"
#include "engine/api/VTPage.h"
#include "engine/api/VTTextSelection.h"
#include "engine/bitmap/VTBitmap.h"
#include "platform/foundation/Unicode.h"
#include "tools/qor/Command.h"
#include "tools/qor/LayoutSettings.h"
#include "tools/qor/StyleSheetFile.h"

namespace select_command {
namespace {

const char* const kName = "select";

// Declared early because kCommand needs run's address and run needs kCommand for its usage error.
int run(const QorArguments& args);

const QorCommand kCommand{
    kName,
    "[--width W] [--height H] [--scale S] [--by word|character] [--picture OUT.png] ENTITY_DIR SHEET.json LAYOUT_DIR "
    "PAGE X Y",
    "The word (or character) selected at point X Y (page points from the page's lower-left corner) of page PAGE "
    "(from 1) of a layout made by `qor layout`, with its rectangles; --picture draws them under the page's text",
    run, "--width --height --scale --by --picture"};
QorCommandRegistration registration(kCommand);

// Owns one reference to an engine object and gives it back when the scope ends, on the early
// returns too. A copy would release the same reference twice, so each one is built in place and
// read through object.
template <typename T>
struct Released {
  T* object;
  ~Released() {
    if (object != nullptr) VTRelease(object);
  }
};

// Takes the text only when strtod used all of it: "" leaves end at the start and "12pt" leaves it
// on 'p', so both are refused. The last two tests keep out what strtod reads but no point can be:
// NaN differs from itself, and infinity minus infinity is NaN, not 0.
bool parseNumber(const std::string& text, double* value) {
  char* end = nullptr;
  *value = std::strtod(text.c_str(), &end);
  return end != text.c_str() && *end == 0 && *value == *value && *value - *value == 0;
}

// The selected characters as UTF-8.
std::string selectedText(VTEntity* entity, const VTTextSelectionSession& session) {
  // Character indexes count from the paragraph's start, while the entity is read by its own
  // offsets, so the paragraph's location is added. With a paragraph at 100 and a selection from 4
  // to 9, five units are read from 104.
  const VTCharacterRange paragraph =
      VTEntityGetCharacterRangeForParagraph(entity, session.start_location.paragraph_index);
  const uint64_t from = session.start_location.character_index, to = session.end_location.character_index;
  // Keeps the read inside the paragraph and the unsigned to - from above zero; a paragraph that
  // was not found, an empty range or one past the end gives an empty text.
  if (paragraph.location == ~uint64_t{0} || to <= from || to > paragraph.length) return "";
  std::u16string units(to - from, u'\0');
  VTEntityGetCharacters(entity, paragraph.location + from, to - from, units.data());
  return utf16ToUtf8(units);
}

// JSON string contents: quotes, backslashes and control characters escaped.
std::string quoted(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += char(c);
    } else if (c < 0x20) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", c);
      out += escape;
    } else {
      out += char(c);
    }
  }
  return out + "\"";
}

constexpr uint32_t kPaper = 0xFFFFFFFF;
constexpr uint32_t kSelection = 0xFFB4D5FE;

// The page with the selection's rectangles filled beneath its text; false
// (errno set when a write failed) when it could not be written.
bool drawPicture(VTPage* page, const VTTextSelectionMnemonicInfo* info, const std::string& path) {
  const VTSize size = VTPageGetSize(page);
  const double scale = VTPageGetBackingScale(page);
  // Rounded up so that a part of a pixel at the edge still has room: 595.3 points at scale 2 is
  // 1190.6, which makes 1191 pixels.
  const double width = std::ceil(size.width * scale), height = std::ceil(size.height * scale);
  Released<VTBitmap> bitmap{VTBitmapCreate(uint64_t(width), uint64_t(height), 0, VTBitmapFormatBGRAPremultiplied,
                                           VTBitmapAutomaticBacking, false, false)};
  if (bitmap.object == nullptr || !VTBitmapLock(bitmap.object)) return false;
  veltrix::graphics::RenderTarget* target = bitmap.object->create_rasterizer();
  // The order makes the picture: paper first, the selection over it, and the page's text last, so
  // that no fill covers a letter. The saved state keeps the fill colours from outliving this
  // block.
  target->state().save();
  target->state().colour() = kPaper;
  target->fill_rect({0, 0}, {0, 0, width, height});
  target->state().colour() = kSelection;
  // The rectangles are in page points and the bitmap in pixels, hence the scaling: x 10.5 at scale
  // 2 fills from 21. Without info only the paper and the text are drawn.
  for (uint64_t i = 0; info != nullptr && i < info->rect_count; ++i) {
    const VTRect& r = info->rects[i].rect;
    target->fill_rect({0, 0}, {r.x * scale, r.y * scale, r.width * scale, r.height * scale});
  }
  target->state().restore();
  VTPageRenderInBitmap(page, bitmap.object, nullptr);
  VTBitmapUnlock(bitmap.object);
  return VTBitmapWriteToPNGFile(bitmap.object, path.c_str());
}

int run(const QorArguments& args) {
  if (args.size() != 6) return qorUsageError(kCommand);
  // An empty path is turned down here, before any file is opened or any layout read.
  if (auto picture = args.options.find("--picture"); picture != args.options.end() && picture->second.empty())
    return qorEmptyPath(kName);
  QorLayoutSettings settings;
  if (std::string failure = qorReadLayoutSettings(args, &settings); !failure.empty()) return qorFailure(kName, failure);
  uint32_t granularity = VTTextSelectionGranularityWord;
  if (auto by = args.options.find("--by"); by != args.options.end()) {
    if (by->second == "character") granularity = VTTextSelectionGranularityCharacter;
    else if (by->second != "word") return qorFailure(kName, "--by takes word or character");
  }
  char* end = nullptr;
  // A text such as "3x" stops short of its end and is refused, as is 0. A negative or overflowing
  // number comes out of strtoull as a huge one, which the comparison with the page count below
  // turns down.
  const unsigned long long page_number = std::strtoull(args[3].c_str(), &end, 10);
  if (end == args[3].c_str() || *end != 0 || page_number == 0) return qorFailure(kName, "PAGE counts from 1");
  VTPoint point{};
  if (!parseNumber(args[4], &point.x) || !parseNumber(args[5], &point.y))
    return qorFailure(kName, "X and Y are page points");

  Released<VTEntity> entity{VTEntityCreateWithContentsOfDirectory(args[0].c_str())};
  if (entity.object == nullptr) return qorFailure(kName, "cannot open the entity saved in " + args[0]);
  QorStyleSheet sheet;
  if (std::string failure = qorReadStyleSheet(args[1], uint64_t(settings.scale), &sheet); !failure.empty())
    return qorFailure(kName, failure);
  // Declared after the entity and the sheet it is made from, so it is released before them; the
  // page, declared later still, goes first.
  Released<VTLayoutEngine> engine{VTLayoutEngineCreate(entity.object, sheet.sheet)};
  if (engine.object == nullptr) return qorFailure(kName, "cannot make a layout engine");
  VTLayoutEngineSetBackingScale(engine.object, settings.scale);
  const VTSize size{settings.width, settings.height};
  VTLayoutEngineSetConstrainedSize(engine.object, &size);
  // The name is made from the sheet's path and the settings, so a layout is found only when both
  // agree with those it was stored under.
  const std::string identifier = qorLayoutIdentifier(args[1], settings);
  if (!VTLayoutEngineReadLayoutFromDirectory(engine.object, args[2].c_str(), identifier.c_str()))
    return qorFailure(kName, "no layout file for this entity, sheet and size in " + args[2] +
                                 " (make one with qor layout)");

  const uint64_t pages = VTLayoutEngineGetNumberOfPages(engine.object);
  if (page_number > pages) return qorFailure(kName, "the layout has " + qorCount(pages, "page"));
  // PAGE is at least 1 and at most pages by now, so the index runs from 0 to pages - 1 and the
  // subtraction cannot wrap.
  Released<VTPage> page{VTLayoutEngineCreatePageAtIndex(engine.object, page_number - 1)};
  if (page.object == nullptr) return qorFailure(kName, "page " + args[3] + " could not be built");

  // The session carries the question in and the answer out: granularity, page and point are set
  // here, and the update fills in start_location and end_location, which the rectangles, the text
  // and the printed indexes all use.
  VTTextSelectionSession session{};
  session.granularity = granularity;
  session.page = page.object;
  session.point = point;
  if (!VTLayoutEngineUpdateTextSelection(engine.object, &session))
    return qorFailure(kName, "no character at that point");
  // May be null, which the loops below take as no rectangles. It is freed by hand at the end,
  // after the picture has used it.
  VTTextSelectionMnemonicInfo* info = VTLayoutEngineCreateTextSelectionMnemonicInfo(
      engine.object, page.object, session.start_location.paragraph_index, session.start_location.character_index,
      session.end_location.paragraph_index, session.end_location.character_index, VTTextSelectionMnemonicBackground);

  // One JSON object on one line. start and end count UTF-16 units within the paragraph, and end is
  // the first one not selected. It is printed before the picture is tried, so a failed write does
  // not lose the answer.
  std::printf("{\"page\": %llu, \"paragraph\": %llu, \"start\": %llu, \"end\": %llu, \"text\": %s, \"rects\": [",
              page_number, static_cast<unsigned long long>(session.start_location.paragraph_index),
              static_cast<unsigned long long>(session.start_location.character_index),
              static_cast<unsigned long long>(session.end_location.character_index),
              quoted(selectedText(entity.object, session)).c_str());
  for (uint64_t i = 0; info != nullptr && i < info->rect_count; ++i) {
    const VTRect& r = info->rects[i].rect;
    std::printf("%s{\"x\": %g, \"y\": %g, \"width\": %g, \"height\": %g}", i ? ", " : "", r.x, r.y, r.width,
                r.height);
  }
  std::printf("]}\n");
  const auto picture = args.options.find("--picture");
  // Cleared first, so that a failure which sets no errno is not reported with an old cause.
  errno = 0;
  const bool drawn = picture == args.options.end() || drawPicture(page.object, info, picture->second);
  // Copied before free, which may change errno.
  const int cause = errno;
  std::free(info);
  // drawn is false only when --picture was given, so picture points at a real entry here.
  return drawn ? 0 : qorWriteFailure(kName, picture->second, cause);
}

}  // namespace
}  // namespace select_command
