// qor png-info and qor fill-test: a look at the engine's bitmaps and at the
// rasterizer's work.
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <string>

#include "engine/base/RenderTarget.h"
#include "engine/base/VTFont.h"
#include "engine/bitmap/VTBitmap.h"
#include "tools/qor/Command.h"

namespace render_commands {
namespace {

using veltrix::graphics::FillRule;
using veltrix::graphics::Path;
using veltrix::graphics::RenderTarget;

// Prints a PNG's bitmap properties, or draws a fixed test scene on a 640 x 400 bitmap and writes
// it as a PNG. Each command pairs a constant descriptor with a run function that checks its
// argument count first and returns through a qor failure helper or with 0. The scene is painted in
// order onto one rasterizer, later shapes over earlier ones, and the current colour in the
// target's state carries from one drawing call to the next unless saved and restored.
const char* formatName(VTBitmapFormat format) {
  static const char* const kNames[] = {"BGRA premultiplied", "BGRA", "BGR", "grey-alpha premultiplied",
                                       "grey-alpha", "grey", "alpha"};
  return format < 7 ? kNames[format] : "?";
}

// Declared ahead because the descriptor stores this function, while its body needs the descriptor
// for the usage error.
int runPngInfo(const QorArguments& args);
const QorCommand kPngInfo{"png-info", "FILE", "Read a PNG file into an engine bitmap and print its size and format",
                          runPngInfo};

int runPngInfo(const QorArguments& args) {
  if (args.size() != 1) return qorUsageError(kPngInfo);
  VTBitmap* bitmap = VTBitmapCreateWithContentsOfPNGFile(args[0].c_str());
  if (bitmap == nullptr) return qorFailure("png-info", "cannot read a PNG bitmap from " + args[0]);
  std::printf("size %llu x %llu\nformat %u (%s)\nbytes per row %llu\nbacking %u\nflipped %s\n",
              static_cast<unsigned long long>(VTBitmapGetWidth(bitmap)),
              static_cast<unsigned long long>(VTBitmapGetHeight(bitmap)), unsigned(VTBitmapGetFormat(bitmap)),
              formatName(VTBitmapGetFormat(bitmap)), static_cast<unsigned long long>(VTBitmapGetBytesPerRow(bitmap)),
              unsigned(VTBitmapGetBackingType(bitmap)), VTBitmapIsFlipped(bitmap) ? "yes" : "no");
  VTRelease(bitmap);
  return 0;
}

// Colour words are premultiplied 0xAARRGGBB.
uint32_t colour(double alpha, uint32_t r, uint32_t g, uint32_t b) {
  // Needs alpha in 0 to 1 and channels up to 255, or bits spill into neighbouring fields. Channel
  // division truncates: alpha 0.55 gives 140, so red 220 becomes 220 * 140 / 255 = 120.
  const uint32_t a = uint32_t(std::lround(alpha * 255));
  return a << 24 | (r * a / 255) << 16 | (g * a / 255) << 8 | (b * a / 255);
}

// Restoring the state keeps the caller's colour current after the shape is drawn.
void fill(RenderTarget& target, const Path& path, uint32_t c) {
  target.state().save();
  target.state().colour() = c;
  target.fill_path(path, {0, 0});
  target.state().restore();
}

// A five-pointed star drawn in one stroke: its centre is wound twice.
void addStar(Path& path, double cx, double cy, double r) {
  for (int i = 0; i < 5; ++i) {
    // Each step turns 144 degrees, skipping a neighbouring point, so five steps make 720 degrees,
    // two full turns.
    const double angle = M_PI / 2 + i * 4 * M_PI / 5;
    const double x = cx + r * std::cos(angle), y = cy + r * std::sin(angle);
    if (i == 0) {
      path.move_to(x, y);
    } else {
      path.line_to(x, y);
    }
  }
  path.close();
}

// Corner radii of half the side make the four arcs meet, leaving no straight edges.
void addCircle(Path& path, double cx, double cy, double r) { path.add_rounded_rect({cx - r, cy - r, 2 * r, 2 * r}, r, r, r, r); }

int runFillTest(const QorArguments& args);
const QorCommand kFillTest{"fill-test", "OUT.png",
                           "Draw paths under both fill rules, rounded rectangles, blended colours and a line of "
                           "glyphs with the engine's rasterizer into a PNG file",
                           runFillTest};

int runFillTest(const QorArguments& args) {
  if (args.size() != 1) return qorUsageError(kFillTest);
  if (args[0].empty()) return qorEmptyPath(kFillTest.name);
  const uint64_t width = 640, height = 400;
  VTBitmap* bitmap = VTBitmapCreate(width, height, 0, VTBitmapFormatBGRAPremultiplied, VTBitmapAutomaticBacking,
                                    false, true);
  // The lock is held through all the drawing and the PNG write.
  if (bitmap == nullptr || !VTBitmapLock(bitmap)) return qorFailure("fill-test", "cannot make a bitmap");
  RenderTarget& target = *bitmap->create_rasterizer();
  target.state().save();
  target.state().colour() = colour(1, 250, 248, 240);
  target.fill_rect({0, 0}, {0, 0, double(width), double(height)});
  target.state().colour() = colour(1, 60, 60, 70);
  // Both fill rules on the same star.
  for (FillRule rule : {FillRule::NonZero, FillRule::EvenOdd}) {
    Path star;
    // Centres 160 apart with radius 75 keep the stars from overlapping. Non-zero fills the middle;
    // even-odd leaves it open.
    addStar(star, rule == FillRule::NonZero ? 90 : 250, 300, 75);
    star.fill_rule = rule;
    target.fill_path(star, {0, 0});
  }
  // A ring: two circles, the inner one making a hole under even-odd.
  Path ring;
  addCircle(ring, 420, 300, 70);
  // Both circles are wound the same way, so non-zero would count 2 inside the inner one and fill
  // it.
  addCircle(ring, 420, 300, 38);
  ring.fill_rule = FillRule::EvenOdd;
  fill(target, ring, colour(1, 30, 110, 180));
  // Rounded rectangles with different corners, one fractional.
  Path rounded;
  // The sides at x 515.5 and 615.5 fall halfway through a pixel column, so edge coverage is
  // partial.
  rounded.add_rounded_rect({515.5, 235.25, 100, 130}, 30, 6, 45, 0);
  fill(target, rounded, colour(1, 200, 120, 40));
  // Translucent circles blending over each other.
  const struct {
    double x, y;
    uint32_t r, g, b;
  } blobs[] = {{90, 150, 220, 40, 40}, {140, 150, 40, 180, 60}, {115, 110, 40, 80, 220}};
  for (const auto& blob : blobs) {
    Path circle;
    addCircle(circle, blob.x, blob.y, 45);
    fill(target, circle, colour(0.55, blob.r, blob.g, blob.b));
  }
  // Uses the dark colour set before the stars, still current because fill() restores it.
  target.fill_rounded_rect({0, 0}, {220, 95, 400, 100}, 14, 14, 14, 14);
  // A line of glyphs from a real font, light on the dark panel.
  VTFont* font = VTFontCreateWithName("DejaVuSans", 30, 72, 1);
  // Without the font the text is left out, but the command still writes the image.
  if (font != nullptr) {
    veltrix::font::Font& chain = font->font();
    const char* text = "Pixels, 26.6 & even-odd!";
    double penX = 240;
    target.state().colour() = colour(1, 255, 255, 255);
    for (const char* c = text; *c != '\0'; ++c) {
      // Looked up per character, since different characters may come from different faces. Bytes
      // serve as code points, which holds only while the text is ASCII. A negative index skips the
      // character without moving the pen.
      const int64_t index = chain.chain_index(uint32_t(uint8_t(*c)));
      if (index < 0) continue;
      veltrix::font::SizedFontFace& face = chain.sized_face(size_t(index));
      const uint32_t glyph = face.face().has_glyph(uint32_t(uint8_t(*c)));
      face.glyph_image(glyph, target, {penX, 132});
      penX += face.advance(glyph);
    }
    VTRelease(font);
  }
  target.state().restore();
  const bool written = VTBitmapWriteToPNGFile(bitmap, args[0].c_str());
  // Saved at once, because unlocking or releasing the bitmap may overwrite errno.
  const int cause = errno;
  VTBitmapUnlock(bitmap);
  VTRelease(bitmap);
  if (!written) return qorWriteFailure(kFillTest.name, args[0], cause);
  std::printf("wrote %s (%llu x %llu)\n", args[0].c_str(), static_cast<unsigned long long>(width),
              static_cast<unsigned long long>(height));
  return 0;
}

// Must follow the descriptors, as namespace-scope objects are initialised in order of definition.
const QorCommandRegistration kRegisterPngInfo(kPngInfo);
const QorCommandRegistration kRegisterFillTest(kFillTest);

}  // namespace
}  // namespace render_commands
