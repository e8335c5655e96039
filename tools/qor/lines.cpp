// qor lines: one paragraph broken into lines by optimum fit, built into line
// nodes and drawn into a PNG file.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/atoms/Atom.h"
#include "engine/base/RenderTarget.h"
#include "engine/bitmap/VTBitmap.h"
#include "engine/typesetter/LineAtomBuilder.h"
#include "engine/typesetter/LineNodes.h"
#include "engine/typesetter/OptimumFit.h"
#include "tools/qor/Command.h"
#include "tools/qor/Paragraph.h"

namespace lines_command {
namespace {

using namespace veltrix;

const char* const kName = "lines";
constexpr double kMargin = 10;

int run(const QorArguments& args);

const QorCommand kCommand{kName, "[--width W] [--align left|right|center|justify] [--sheet SHEET.json] [--] TEXT OUT.png",
                          "Break one paragraph into lines by optimum fit and draw them into a PNG file",
                          run, "--width --align --sheet"};
QorCommandRegistration registration(kCommand);

int run(const QorArguments& args) {
  // The two positional arguments are TEXT and OUT.png; an empty output path is refused here,
  // before any typesetting is done.
  if (args.size() != 2) return qorUsageError(kCommand);
  if (args[1].empty()) return qorEmptyPath(kName);
  double width = 400;
  if (auto option = args.options.find("--width"); option != args.options.end()) {
    char* end = nullptr;
    width = std::strtod(option->second.c_str(), &end);
    // Three refusals in one test: no number at all leaves end at the start of the text, "400px"
    // leaves it on the "p", and the range is written as a negated "inside" so that NaN, which
    // fails both comparisons, is refused too.
    if (end == option->second.c_str() || *end != 0 || !(width >= 1 && width <= 4096)) {
      return qorFailure(kName, "--width takes a number of pixels from 1 to 4096");
    }
  }
  QorParagraph paragraph;
  const std::string failure = qorBuildParagraph(args[0], args.options, &paragraph);
  // kQorUsage is a marker and not a message, so it is compared before the general test, which
  // would print it as the reason.
  if (failure == kQorUsage) return qorUsageError(kCommand);
  if (!failure.empty()) return qorFailure(kName, failure);
  atoms::ParagraphLineBreakInfo& info = paragraph.info;
  const auto* text = reinterpret_cast<const uint16_t*>(paragraph.text.data());
  typesetter::LineBreakSettings settings;
  // Lines are broken at whole pixels: with --width 400.7 the breaks are chosen for 400, while the
  // alignment and the picture below still use 400.7.
  settings.width = uint64_t(width);
  if (!typesetter::choose_lines(settings, paragraph.alignment, typesetter::paragraph_line_width(settings.width, info.style),
                                text, paragraph.text.size(), 0, info)) {
    return qorFailure(kName, "no lines could be chosen");
  }

  // The vertical list gives each line's leading and box; the lines are then built as page creation would.
  std::vector<typesetter::VerticalItem> items;
  typesetter::LineAtomBuilder builder(&items, true, true);
  builder.append_paragraph(info, text, 0);
  builder.finish();
  const auto lines = typesetter::build_line_nodes(info, paragraph.alignment, text);

  std::vector<double> baselines(lines.size(), 0);  // from the top of the text block
  double y = 0;
  // Walks the vertical list downwards. Glue and boxes both move y, and after a box y is that
  // line's baseline: glue 10, box 20, glue 8, box 20 gives baselines 30 and 58. Other kinds of
  // item are passed over without moving y.
  for (const auto& item : items) {
    if (item.kind == typesetter::VerticalItemKind::Glue) y += double(item.height);
    if (item.kind != typesetter::VerticalItemKind::Box) continue;
    y += double(item.height);
    if (item.line_index >= lines.size()) continue;
    const auto& line = *lines[item.line_index];
    // A line with a formula has its baseline above y by what its frame holds beyond the ascent and
    // the bottom inset: frame height 30, ascent 18 and inset 2 put it 10 higher.
    baselines[item.line_index] = line.has_formula ? y - (line.frame.h - line.ascent - line.insets.bottom) : y;
  }
  // y stops at the last box, so what hangs below the last line is added apart, or the picture
  // would cut into its bottom margin.
  const double last_depth = lines.empty() ? 0 : lines.back()->depth + lines.back()->insets.bottom;
  const uint64_t image_width = uint64_t(std::ceil(width + 2 * kMargin));
  // A picture, not a page list: lines past 8,192 pixels fall outside it.
  const uint64_t image_height = uint64_t(std::min(std::ceil(y + last_depth + 2 * kMargin), 8192.0));

  VTBitmap* bitmap = VTBitmapCreate(image_width, image_height, 0, VTBitmapFormatBGRAPremultiplied,
                                    VTBitmapAutomaticBacking, false, true);
  if (bitmap == nullptr || !VTBitmapLock(bitmap)) return qorFailure(kName, "cannot make a bitmap");
  graphics::RenderTarget& target = *bitmap->create_rasterizer();
  // The state is saved and restored around the fill so that the white of the paper does not stay
  // set as the colour when the lines are drawn.
  target.state().save();
  target.state().colour() = 0xFFFFFFFF;
  target.fill_rect({0, 0}, {0, 0, double(image_width), double(image_height)});
  target.state().restore();
  for (size_t k = 0; k < lines.size(); ++k) {
    auto& line = *lines[k];
    double x = 0;
    // Left and justified lines keep x at 0. A centred line is rounded to a whole pixel: 301 wide
    // in 400 gives 49.5, so it starts at 50.
    if (paragraph.alignment == model::kTextAlignmentRight) x = width - line.frame.w;
    if (paragraph.alignment == model::kTextAlignmentCenter) x = std::round((width - line.frame.w) / 2);
    line.frame.x = kMargin + x;
    // Baselines count down from the top of the text, but the target's y grows upwards and a frame
    // is placed by its bottom edge. In a picture 100 high, a baseline at 30 with depth 5 and no
    // inset gives 100 - 10 - 30 - 5 = 55.
    line.frame.y = double(image_height) - kMargin - baselines[k] - (line.depth + line.insets.bottom);
    line.draw(target, {line.frame.x, line.frame.y}, {0, 0, double(image_width), double(image_height)});
  }
  const bool written = VTBitmapWriteToPNGFile(bitmap, args[1].c_str());
  // errno is kept at once, since unlocking and releasing the bitmap may change it before the
  // failure is reported.
  const int cause = errno;
  VTBitmapUnlock(bitmap);
  VTRelease(bitmap);
  if (!written) return qorWriteFailure(kName, args[1], cause);
  std::printf("wrote %s (%llu x %llu, %s)\n", args[1].c_str(), static_cast<unsigned long long>(image_width),
              static_cast<unsigned long long>(image_height), qorCount(lines.size(), "line").c_str());
  return 0;
}

}  // namespace
}  // namespace lines_command
