/*
 * Maps one character of formula text to the character the math fonts draw, from two constant
 * tables and no other state. A code point first passes through kNormalisations, and the result is
 * then looked up in the kAlphabets row that the font style selects. Within that row the reserved
 * exceptions are tried before the plain ranges. A character that neither covers comes back as
 * normalised.
 */
#include "engine/math/MathSubstitution.h"

#include <algorithm>
#include <iterator>

#include "engine/base/Fatal.h"

namespace veltrix::latex {

namespace {

struct Replacement {
  char32_t from, to;
};

// Sorted by `from`; applied once, so a result is never looked up again.
constexpr Replacement kNormalisations[] = {
    {0x0027, 0x2032}, {0x002A, 0x2217}, {0x002D, 0x2212}, {0x005E, 0x02C6}, {0x005F, 0x23AF}, {0x0060, 0x2018},
    {0x007E, 0x02DC}, {0x00AB, 0x003C}, {0x00AF, 0x23AF}, {0x00BB, 0x003E}, {0x02C2, 0x003C}, {0x02C3, 0x003E},
    {0x02C9, 0x23AF}, {0x02F1, 0x003C}, {0x02F2, 0x003E}, {0x02F3, 0x02DA}, {0x02F4, 0x02CA}, {0x0302, 0x02C6},
    {0x0303, 0x02DC}, {0x030C, 0x02C7}, {0x0332, 0x23AF}, {0x2014, 0x2212}, {0x2015, 0x23AF}, {0x2017, 0x23AF},
    {0x2018, 0x2032}, {0x2019, 0x2032}, {0x201C, 0x0022}, {0x201D, 0x0022}, {0x2033, 0x2018}, {0x2034, 0x2018},
    {0x2035, 0x2018}, {0x2036, 0x2018}, {0x2037, 0x2018}, {0x2039, 0x003C}, {0x203A, 0x003E}, {0x2057, 0x2018},
    {0x2215, 0x002F}, {0x2329, 0x27E8}, {0x232A, 0x27E9}, {0x2500, 0x2212}, {0x2758, 0x2223}, {0x27F5, 0x2190},
    {0x27F6, 0x2192}, {0x27F7, 0x2194}, {0x27F8, 0x21D0}, {0x27F9, 0x21D2}, {0x27FA, 0x21D4}, {0x27FB, 0x21A4},
    {0x27FC, 0x21A6}, {0x27FD, 0x2906}, {0x27FE, 0x2907}, {0x3000, 0x0020}, {0x3001, 0x002C}, {0x3002, 0x002E},
    {0x3008, 0x003C}, {0x3009, 0x003E}, {0x300A, 0x003C}, {0x300B, 0x003E}, {0x300C, 0x005B}, {0x300D, 0x005D},
    {0x300E, 0x007B}, {0x300F, 0x007D}, {0x3010, 0x005B}, {0x3011, 0x005D}, {0x3014, 0x005B}, {0x3015, 0x005D},
    {0x3016, 0x007B}, {0x3017, 0x007D}, {0x3018, 0x005B}, {0x3019, 0x005D}, {0x301A, 0x005B}, {0x301B, 0x005D},
    {0xFE37, 0x23DE}, {0xFE38, 0x23DF}, {0xFF01, 0x0021}, {0xFF03, 0x0023}, {0xFF05, 0x0025}, {0xFF06, 0x0026},
    {0xFF08, 0x0028}, {0xFF09, 0x0029}, {0xFF0A, 0x2217}, {0xFF0B, 0x002B}, {0xFF0C, 0x002C}, {0xFF0D, 0x2212},
    {0xFF0F, 0x002F}, {0xFF1A, 0x003A}, {0xFF1B, 0x003B}, {0xFF1D, 0x003D}, {0xFF1F, 0x003F}, {0xFF20, 0x0040},
    {0xFF3B, 0x005B}, {0xFF3C, 0x005C}, {0xFF3D, 0x005D}, {0xFF40, 0x2018}, {0xFF5B, 0x007B}, {0xFF5C, 0x007C},
    {0xFF5D, 0x007D}, {0xFF5E, 0x02DC}, {0xFF64, 0x002C},
};
// Pins the row count, so a row added or dropped by accident stops the build.
static_assert(std::size(kNormalisations) == 99);
// The binary search in normalise relies on this order; a misplaced row could otherwise go unfound
// without any sign.
static_assert(std::is_sorted(std::begin(kNormalisations), std::end(kNormalisations),
                             [](const Replacement& a, const Replacement& b) { return a.from < b.from; }));

// Where each range of a font style's alphabet starts (0: the range stays), and
// the letters whose place in the Mathematical Alphanumeric Symbols block is
// reserved, which take their Letterlike Symbols forms.
struct Alphabet {
  // Each value is the target of the first character of its range, and the rest follow by offset.
  // For greek_capitals that first character is U+0393, so 0x1D6E4 in the mathit row is the place
  // of gamma, not of alpha.
  char32_t capitals, smalls, digits, greek_capitals, greek_smalls;
  // Eleven places are just enough for mathscr, the row with the most exceptions.
  Replacement reserved[11];  // unused rows map U+0000 to itself
};

// Indexed by the numeric value of FontStyle, so the rows must keep the order of that enum.
const Alphabet kAlphabets[] = {
    {0, 0, 0, 0, 0, {}},                                                      // mathnormal
    {0, 0, 0, 0, 0, {}},                                                      // mathrm: a face, not characters
    {0x1D434, 0x1D44E, 0, 0x1D6E4, 0x1D6FC, {{'h', 0x210E}}},                 // mathit
    {0x1D400, 0x1D41A, 0x1D7CE, 0x1D6AA, 0x1D6C2, {}},                        // mathbf
    {0x1D5A0, 0x1D5BA, 0x1D7E2, 0, 0, {}},                                    // mathsf
    {0x1D670, 0x1D68A, 0x1D7F6, 0, 0, {}},                                    // mathtt
    {0xE22D, 0, 0, 0, 0, {}},                                                 // mathcal: private use
    {0x1D504, 0x1D51E, 0, 0, 0,                                               // mathfrak
     {{'C', 0x212D}, {'H', 0x210C}, {'I', 0x2111}, {'R', 0x211C}, {'Z', 0x2128}}},
    {0x1D538, 0x1D552, 0x1D7D8, 0, 0,                                         // mathbb
     {{'C', 0x2102}, {'H', 0x210D}, {'N', 0x2115}, {'P', 0x2119}, {'Q', 0x211A}, {'R', 0x211D}, {'Z', 0x2124}}},
    {0x1D49C, 0x1D4B6, 0, 0, 0,                                               // mathscr
     {{'B', 0x212C}, {'E', 0x2130}, {'F', 0x2131}, {'H', 0x210B}, {'I', 0x2110}, {'L', 0x2112}, {'M', 0x2133},
      {'R', 0x211B}, {'e', 0x212F}, {'g', 0x210A}, {'o', 0x2134}}},
};

// Makes a single lookup: U+0060 gives U+2018 and stops there, although U+2018 has a row of its own
// that leads to U+2032.
char32_t normalise(char32_t code_point) {
  const Replacement* found =
      std::lower_bound(std::begin(kNormalisations), std::end(kNormalisations), code_point,
                       [](const Replacement& entry, char32_t wanted) { return entry.from < wanted; });
  // Without an exact row the search lands on the next larger key (U+0041 lands on the row of
  // U+005E) or, above U+FF64, on the end. Both cases return the character unchanged.
  return found != std::end(kNormalisations) && found->from == code_point ? found->to : code_point;
}

}  // namespace

char32_t substitute_math_symbol(char32_t code_point, FontStyle style) {
  // The style is used directly as an index, so it has to be checked before the row is read.
  VELTRIX_CHECK(uint32_t(style) < std::size(kAlphabets));
  const char32_t c = normalise(code_point);
  const Alphabet& alphabet = kAlphabets[uint32_t(style)];
  // The exceptions must come before the ranges: 'h' in mathit gives U+210E here, while its range
  // would give 0x1D44E + 7 = U+1D455. Unused rows can match only U+0000, which stays U+0000.
  for (const Replacement& reserved : alphabet.reserved) {
    if (reserved.from == c) return reserved.to;
  }
  // The Greek capitals begin at gamma, so alpha (U+0391) and beta (U+0392) keep their code points
  // in every style.
  const struct {
    char32_t first, last, start;
  } ranges[] = {{U'A', U'Z', alphabet.capitals},
                {U'a', U'z', alphabet.smalls},
                {U'0', U'9', alphabet.digits},
                {0x0393, 0x03A9, alphabet.greek_capitals},
                {0x03B1, 0x03C9, alphabet.greek_smalls}};
  for (const auto& range : ranges) {
    // The ranges do not overlap, so the first hit decides. '7' in mathbf becomes 0x1D7CE + 7 =
    // U+1D7D5; in mathit, whose digits start is 0, it stays '7'.
    if (c >= range.first && c <= range.last) return range.start ? range.start + (c - range.first) : c;
  }
  return c;
}

}  // namespace veltrix::latex
