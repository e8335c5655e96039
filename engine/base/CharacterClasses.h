#pragma once

#include <cstdint>

namespace veltrix::unicode {

// The engine's numbering of Unicode classes, shared with atom and entity building.

enum GeneralCategory : uint32_t {
  Lu, Ll, Lt, Lm, Lo, Mn, Me, Mc, Nd, Nl, No, Zs, Zl, Zp, Pd,
  Ps, Pe, Pc, Pi, Pf, Po, Sm, Sc, Sk, So, Cc, Cf, Co, Cs, Cn,
};

// The order of the class table of UAX #14.
enum LineBreakClass : uint32_t {
  BK, CR, LF, CM, NL, SG, WJ, ZW, GL, SP, B2, BA, BB, HY, CB, CL, CP, EX, IN, NS,
  OP, QU, IS, NU, PO, PR, SY, AI, AL, CJ, H2, H3, HL, ID, JL, JV, JT, RI, SA, XX,
};

// One side of a character: whether a line may break there.
enum BreakBehavior : uint32_t { Allowed = 0, Mandatory = 1, Prohibited = 2 };

enum CjkPunctuationKind : uint32_t {
  cjk_none = 0,
  cjk_opening = 1,
  cjk_closing = 2,
  cjk_other = 3,  // dashes, connectors, fullwidth and ideographic commas, stops, colons …
  cjk_ideographic_space = 4,
};

// East Asian width as ICU numbers it: 0 Neutral, 1 Ambiguous, 2 Halfwidth,
// 3 Fullwidth, 4 Narrow, 5 Wide.
uint32_t east_asian_width(uint32_t code_point);
GeneralCategory general_category(uint32_t code_point);
// U+2010 to U+2015 are IN whatever Unicode says. Classes that newer Unicode adds
// are folded in: EB as ID, EM and ZWJ as CM, anything else unknown as AL (with
// one warning per process).
LineBreakClass line_break_class(uint32_t code_point);
// The engine's class for an ICU line-break value (the folding above included).
LineBreakClass line_break_class_from_icu(int32_t icu_value, uint32_t code_point);
// Writes the behaviour before and after a character of the class. CM is logged
// as not fully supported; SG (a lone surrogate) is logged and writes nothing.
void line_break_behavior(LineBreakClass line_break_class, BreakBehavior* before, BreakBehavior* after);
// The class of the code point, after writing its two behaviours.
LineBreakClass line_break_behavior_of(uint32_t code_point, BreakBehavior* before, BreakBehavior* after);
CjkPunctuationKind cjk_punctuation_kind(uint32_t code_point);

// Short names for printing ("Lu", "BK", "Allowed").
const char* general_category_name(GeneralCategory category);
const char* line_break_class_name(LineBreakClass line_break_class);
const char* break_behavior_name(BreakBehavior behavior);

// Points ICU at the "icu" folder of the engine's resource directory, once per
// process, before the first use of ICU by the engine. ICU falls back to the
// system's built-in data when that folder holds none.
void set_icu_data_directory();

}  // namespace veltrix::unicode
