// qor lines: one paragraph broken into lines at its forced breaks and by a
// greedy fit, built into line nodes and drawn into a PNG file.
#include <algorithm>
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
#include "tools/qor/Command.h"
#include "tools/qor/Paragraph.h"

namespace {

using namespace veltrix;

const char* const kName = "lines";
constexpr double kMargin = 10;

int run(const QorArguments& args);

const QorCommand kCommand{kName, "[--width W] [--align left|right|center|justify] [--sheet SHEET.json] [--] TEXT OUT.png",
                          "Break one paragraph into lines (forced breaks and a greedy fit) and draw them into a PNG file",
                          run, "--width --align --sheet"};
QorCommandRegistration registration(kCommand);

struct LineShape {
  double natural = 0;
  double stretch = 0;
  double shrink = 0;
};

// Natural width, stretch and shrink of atoms [first, end); a flagged penalty
// at the end adds its hyphen.
LineShape shape_of(const atoms::ParagraphLineBreakInfo& info, uint64_t first, uint64_t end) {
  LineShape shape;
  for (uint64_t i = first; i < end; ++i) {
    const atoms::Atom& atom = info.atoms[i];
    if (atom.is_box()) shape.natural += atom.width;
    if (atom.is_glue()) {
      shape.natural += atom.width;
      shape.stretch += atom.stretch();
      shape.shrink += atom.shrink();
    }
    if (atom.is_penalty() && atom.flagged() && i + 1 == end) shape.natural += atom.width;
  }
  return shape;
}

void add_line(atoms::ParagraphLineBreakInfo& info, uint64_t first, uint64_t end, double width, bool last) {
  const LineShape shape = shape_of(info, first, end);
  double ratio = 0;
  if (shape.natural < width && shape.stretch > 0) ratio = (width - shape.natural) / shape.stretch;
  if (shape.natural > width && shape.shrink > 0) ratio = std::max(-1.0, (width - shape.natural) / shape.shrink);
  if (last) ratio = std::min(ratio, 0.0);
  info.lines.push_back({first, end - first, float(ratio)});
}

// The first fit: each line takes atoms up to the last break that fits;
// forced breaks always end a line. Overfull words stand alone.
void break_greedily(atoms::ParagraphLineBreakInfo& info, double width) {
  const uint64_t count = info.atoms.size();
  uint64_t start = 0;
  while (start < count) {
    // A line starts at its first box: glue and penalties at a break vanish.
    while (start < count && !info.atoms[start].is_box() &&
           !(info.atoms[start].is_penalty() && info.atoms[start].value() <= atoms::kForcedBreakPenalty)) {
      ++start;
    }
    if (start == count) break;
    uint64_t candidate = start;  // end of the best line so far; start: none
    double natural = 0;
    uint64_t i = start;
    bool forced = false;
    for (; i < count; ++i) {
      const atoms::Atom& atom = info.atoms[i];
      if (atom.is_penalty() && atom.value() <= atoms::kForcedBreakPenalty) {
        forced = true;
        break;
      }
      if (atom.is_glue() && i > start && info.atoms[i - 1].is_box()) {
        if (natural <= width || candidate == start) candidate = i;
        if (natural > width) break;
      }
      if (atom.is_penalty() && atom.value() < atoms::kNoBreakPenalty) {
        if (natural + (atom.flagged() ? atom.width : 0) <= width) {
          candidate = i + 1;
        } else if (candidate != start) {
          break;
        }
      }
      if (atom.is_box() || atom.is_glue()) natural += atom.width;
      if (natural > width && candidate != start) break;
    }
    if (forced && natural <= width) {
      add_line(info, start, i + 1, width, true);
      start = i + 1;
      continue;
    }
    if (candidate == start) candidate = i;  // nothing fits: an overfull line
    if (i == count && natural <= width) candidate = count;
    add_line(info, start, candidate, width, candidate >= count);
    start = candidate;
  }
}

int run(const QorArguments& args) {
  if (args.size() != 2) return qorUsageError(kCommand);
  double width = 400;
  if (auto option = args.options.find("--width"); option != args.options.end()) {
    char* end = nullptr;
    width = std::strtod(option->second.c_str(), &end);
    if (end == option->second.c_str() || *end != 0 || !(width >= 1 && width <= 4096)) {
      return qorFailure(kName, "--width takes a number of pixels from 1 to 4096");
    }
  }
  QorParagraph paragraph;
  const std::string failure = qorBuildParagraph(args[0], args.options, &paragraph);
  if (failure == kQorUsage) return qorUsageError(kCommand);
  if (!failure.empty()) return qorFailure(kName, failure);
  atoms::ParagraphLineBreakInfo& info = paragraph.info;
  const auto* text = reinterpret_cast<const uint16_t*>(paragraph.text.data());
  break_greedily(info, width);

  // The vertical list gives each line's leading and box; the lines are then built as page creation would.
  std::vector<typesetter::VerticalItem> items;
  typesetter::LineAtomBuilder builder(&items, true, true);
  builder.append_paragraph(info, text, 0);
  builder.finish();
  const auto lines = typesetter::build_line_nodes(info, paragraph.alignment, text);

  std::vector<double> baselines(lines.size(), 0);  // from the top of the text block
  double y = 0;
  for (const auto& item : items) {
    if (item.kind == typesetter::VerticalItemKind::Glue) y += double(item.height);
    if (item.kind != typesetter::VerticalItemKind::Box) continue;
    y += double(item.height);
    if (item.line_index >= lines.size()) continue;
    const auto& line = *lines[item.line_index];
    baselines[item.line_index] = line.has_formula ? y - (line.frame.h - line.ascent - line.insets.bottom) : y;
  }
  const double last_depth = lines.empty() ? 0 : lines.back()->depth + lines.back()->insets.bottom;
  const uint64_t image_width = uint64_t(std::ceil(width + 2 * kMargin));
  // A picture, not a page list: lines past 8,192 pixels fall outside it.
  const uint64_t image_height = uint64_t(std::min(std::ceil(y + last_depth + 2 * kMargin), 8192.0));

  VTBitmap* bitmap = VTBitmapCreate(image_width, image_height, 0, VTBitmapFormatBGRAPremultiplied,
                                    VTBitmapAutomaticBacking, false, true);
  if (bitmap == nullptr || !VTBitmapLock(bitmap)) return qorFailure(kName, "cannot make a bitmap");
  graphics::RenderTarget& target = *bitmap->create_rasterizer();
  target.state().save();
  target.state().colour() = 0xFFFFFFFF;
  target.fill_rect({0, 0}, {0, 0, double(image_width), double(image_height)});
  target.state().restore();
  for (size_t k = 0; k < lines.size(); ++k) {
    auto& line = *lines[k];
    double x = 0;
    if (paragraph.alignment == model::kTextAlignmentRight) x = width - line.frame.w;
    if (paragraph.alignment == model::kTextAlignmentCenter) x = std::round((width - line.frame.w) / 2);
    line.frame.x = kMargin + x;
    line.frame.y = double(image_height) - kMargin - baselines[k] - (line.depth + line.insets.bottom);
    line.draw(target, {line.frame.x, line.frame.y}, {0, 0, double(image_width), double(image_height)});
  }
  VTBitmapWriteToPNGFile(bitmap, args[1].c_str());
  VTBitmapUnlock(bitmap);
  VTRelease(bitmap);
  std::printf("wrote %s (%llu x %llu, %zu lines)\n", args[1].c_str(), static_cast<unsigned long long>(image_width),
              static_cast<unsigned long long>(image_height), lines.size());
  return 0;
}

}  // namespace
