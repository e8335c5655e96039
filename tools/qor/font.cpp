/*
 * Prints which faces stand in a font's fallback chain, then which of them serves each code point
 * asked for. Every code point is parsed before the font is made, so a mistyped one ends the run
 * with nothing printed and nothing to release. The chain is reached by reference through the font,
 * so its faces are used only before the final release.
 */
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/base/VTFont.h"
#include "tools/qor/Command.h"

namespace font_command {
namespace {

// Reads hexadecimal with or without a prefix: "U+1F600" loses two characters and gives 0x1F600,
// and "41" gives 0x41. A bare "U+" keeps its prefix and fails at the U. Empty text needs its own
// test, because strtoul then leaves end on the terminator as if all had been read.
bool parseCodePoint(const std::string& text, uint32_t* codePoint) {
  std::string digits = text;
  if (digits.size() > 2 && (digits[0] == 'U' || digits[0] == 'u') && digits[1] == '+') digits = digits.substr(2);
  char* end = nullptr;
  const unsigned long value = std::strtoul(digits.c_str(), &end, 16);
  if (digits.empty() || *end != '\0' || value > 0x10FFFF || digits[0] == '-') return false;
  *codePoint = uint32_t(value);
  return true;
}

const char* nameOf(veltrix::font::SizedFontFace& face) {
  const char* name = face.face().postscript_name();
  return name ? name : "?";
}

int run(const QorArguments& args);

const QorCommand kFont{"font", "NAMES SIZE [CODEPOINT...]",
                       "Print the fallback chain of a font and the face and advance of each code point", run};

int run(const QorArguments& args) {
  // The usage took a size in points.
  const uint64_t size = *unsignedArgument(args[1]);
  std::vector<uint32_t> codePoints;
  for (size_t i = 2; i < args.size(); ++i) {
    uint32_t codePoint = 0;
    if (!parseCodePoint(args[i], &codePoint)) return qorMisuse("font", "'" + args[i] + "' is not a code point");
    codePoints.push_back(codePoint);
  }
  // Point sizes at 72 dots per inch and scale 1, so pixels equal points.
  VTFont* font = VTFontCreateWithName(args[0].c_str(), size, 72, 1);
  if (font == nullptr) return qorFailure("font", "cannot make a font of \"" + args[0] + "\"");
  veltrix::font::Font& chain = font->font();
  std::printf("font %s %llupt\n", VTFontGetName(font), static_cast<unsigned long long>(size));
  for (size_t i = 0; i < chain.chain_size(); ++i) std::printf("chain %zu %s\n", i, nameOf(chain.sized_face(i)));
  for (uint32_t codePoint : codePoints) {
    const int64_t index = chain.chain_index(codePoint);
    // A negative index means that no face in the chain serves the code point; the remaining ones
    // are still looked up.
    if (index < 0) {
      std::printf("U+%04X none\n", codePoint);
      continue;
    }
    veltrix::font::SizedFontFace& face = chain.sized_face(size_t(index));
    const double advance = face.advance(face.face().has_glyph(codePoint));
    std::printf("U+%04X %s %g\n", codePoint, nameOf(face), advance);
  }
  VTRelease(font);
  return 0;
}

QorCommandRegistration registration(kFont);

}  // namespace
}  // namespace font_command
