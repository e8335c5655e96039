// qor formula: a LaTeX formula as the engine parses it, or laid out and drawn.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/base/RenderTarget.h"
#include "engine/bitmap/VTBitmap.h"
#include "engine/math/Formula.h"
#include "engine/math/FormulaDump.h"
#include "engine/math/LaTeXNode.h"
#include "engine/math/MathFontSet.h"
#include "tools/qor/Command.h"

namespace formula_command {
namespace {

using namespace veltrix;

// Declared ahead of its body because kFormula stores a pointer to it, while the body names
// kFormula for its usage error.
int run(const QorArguments& args);

const QorCommand kFormula = {
    "formula", "--dump [--delimited] LATEX | [--size PT] [--dpi N] [--scale S] LATEX OUT.png",
    "Print the tree of a LaTeX formula (--delimited: \\( ... \\) segments), or draw it into a PNG file", run,
    "--size --dpi --scale", "--dump --delimited"};
// Must stay below kFormula: objects at namespace scope in one file are initialised in the order of
// their definitions, so the registration receives a finished command.
QorCommandRegistration registration(kFormula);

// A picture, not a page: a side past this is cut off.
constexpr double kMaximumSide = 8192;

// An absent option succeeds and leaves *value alone, so the number the caller put there is the
// default. A bad or out-of-range one returns false, also without touching *value.
bool read_whole(const QorArguments& args, const char* name, uint64_t low, uint64_t high, uint64_t* value) {
  auto option = args.options.find(name);
  if (option == args.options.end()) return true;
  char* end = nullptr;
  const unsigned long long parsed = std::strtoull(option->second.c_str(), &end, 10);
  // strtoull wraps a negative number round, turning "-18446744073709551615" into 1, hence the test
  // for the sign. "12pt" fails because end stops at the p, and an overflowing number comes back as
  // the largest value, above the high limits used here.
  if (end == option->second.c_str() || *end != 0 || option->second[0] == '-' || parsed < low || parsed > high)
    return false;
  *value = parsed;
  return true;
}

int draw(const QorArguments& args, const latex::Formula& formula) {
  if (args[1].empty()) return qorEmptyPath(kFormula.name);
  uint64_t size = 10, dpi = 72, scale = 2;
  if (!read_whole(args, "--size", 1, 500, &size)) return qorMisuse(kFormula.name, "--size takes points from 1 to 500");
  if (!read_whole(args, "--dpi", 1, 1200, &dpi)) return qorMisuse(kFormula.name, "--dpi takes 1 to 1200");
  if (!read_whole(args, "--scale", 1, 4, &scale)) return qorMisuse(kFormula.name, "--scale takes 1 to 4");

  utility::IntrusivePtr<latex::FontSet> fonts = latex::font_set_for(size, dpi, scale);
  utility::IntrusivePtr<latex::LaTeXNode> node = latex::create_latex_node(&formula, fonts.get());
  node->layout();
  // The frame is filled in by layout(), so it is read only after that call. A width of 0.4 becomes
  // 1, which keeps the bitmap from having an empty side, and 120.7 becomes 120.
  const auto width = uint64_t(std::clamp(node->frame.w, 1.0, kMaximumSide));
  const auto height = uint64_t(std::clamp(node->frame.h, 1.0, kMaximumSide));
  VTBitmap* bitmap =
      VTBitmapCreate(width, height, 0, VTBitmapFormatBGRAPremultiplied, VTBitmapAutomaticBacking, false, true);
  if (bitmap == nullptr || !VTBitmapLock(bitmap)) return qorFailure(kFormula.name, "cannot make a bitmap");
  graphics::RenderTarget& target = *bitmap->create_rasterizer();
  target.state().save();
  target.state().colour() = 0xFFFFFFFF;
  target.fill_rect({0, 0}, {0, 0, double(width), double(height)});
  target.state().colour() = 0xFF000000;
  node->draw_formula(target, {0, 0});
  target.state().restore();
  const bool written = VTBitmapWriteToPNGFile(bitmap, args[1].c_str());
  // Saved at once, since unlocking and releasing the bitmap may change errno before the failure is
  // reported.
  const int cause = errno;
  VTBitmapUnlock(bitmap);
  VTRelease(bitmap);
  if (!written) return qorWriteFailure(kFormula.name, args[1], cause);
  std::printf("wrote %s (%llu x %llu, baseline %g)\n", args[1].c_str(), static_cast<unsigned long long>(width),
              static_cast<unsigned long long>(height), node->baseline());
  return 0;
}

int run(const QorArguments& args) {
  const bool dump = args.hasFlag("--dump");
  if (args.size() != (dump ? 1u : 2u)) return qorUsageError(kFormula);
  const bool delimited = args.hasFlag("--delimited");

  latex::SourceBuffer buffer;
  buffer.append(args[0]);
  utility::IntrusivePtr<latex::Formula> formula = latex::create_formula(buffer, delimited ? 1 : 0);
  if (!formula) return qorFailure(kFormula.name, "the source does not parse");
  // Only a warning, and on stderr, so the dump on stdout stays clear of it and the command goes
  // on.
  if (!formula->shows_whole_source()) {
    std::fprintf(stderr, "qor formula: part of the source is left out of the tree (a reader sees the source)\n");
  }
  if (!dump) return draw(args, *formula);
  std::string text = latex::dump_formula(formula->root(), formula->source());
  // Written by length rather than as a format, so a percent sign in the formula comes out as it
  // is.
  std::fwrite(text.data(), 1, text.size(), stdout);
  return 0;
}

}  // namespace
}  // namespace formula_command
