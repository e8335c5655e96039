/*
 * Turns a code point into the engine's own numbering of character properties: ICU supplies a raw
 * value, and tables indexed by that value translate it. A line-break query runs from code point to
 * ICU value to class, and then through kBehaviors to what may happen on either side. The functions
 * that query ICU call set_icu_data_directory first, because ICU has to know its data folder before
 * it loads anything. The state that changes here is two once-per-process flags.
 */
#include "engine/base/CharacterClasses.h"

#include <unicode/uchar.h>
#include <unicode/putil.h>

#include <atomic>
#include <mutex>
#include <sstream>
#include <string>

#include "engine/base/Fatal.h"
#include "engine/base/FileSystem.h"
#include "engine/base/Logger.h"
#include "engine/base/ResourceDirectory.h"

namespace veltrix::unicode {

namespace {

// Engine category by ICU's u_charType value.
constexpr GeneralCategory kCategoryOfIcu[30] = {
    Cn, Lu, Ll, Lt, Lm, Lo, Mn, Me, Mc, Nd, Nl, No, Zs, Zl, Zp,
    Cc, Cf, Co, Cs, Pd, Ps, Pe, Pc, Po, Sm, Sc, Sk, So, Pi, Pf,
};

// Engine class by ICU's ULineBreak value, 0 to 39 as Unicode 8 had them.
constexpr LineBreakClass kClassOfIcu[40] = {
    XX, AI, AL, B2, BA, BB, BK, CB, CL, CM, CR, EX, GL, HY, ID, IN, IS, LF, NS, NU,
    OP, PO, PR, QU, SA, SG, SP, SY, ZW, NL, WJ, H2, H3, JL, JT, JV, CP, CJ, HL, RI,
};

// A non-starter (the fullwidth colon and semicolon, small kana, iteration
// marks) may not begin a line, but a line may end after it as after a comma.
struct Behaviors {
  BreakBehavior before, after;
};

// Indexed by LineBreakClass, so the rows must keep the enum's order. Row 20 is OP: a line may
// break before an opening bracket but not after it. Row 3, CM, keeps a mark with the character
// before it.
constexpr Behaviors kBehaviors[40] = {
    {Allowed, Mandatory},     {Allowed, Mandatory},     {Allowed, Mandatory},     {Prohibited, Allowed},
    {Allowed, Mandatory},     {Allowed, Allowed},       {Prohibited, Prohibited}, {Allowed, Allowed},
    {Prohibited, Prohibited}, {Allowed, Allowed},       {Allowed, Allowed},       {Allowed, Allowed},
    {Allowed, Allowed},       {Allowed, Allowed},       {Allowed, Allowed},       {Prohibited, Allowed},
    {Prohibited, Allowed},    {Prohibited, Allowed},    {Prohibited, Prohibited}, {Prohibited, Allowed},
    {Allowed, Prohibited},    {Prohibited, Prohibited}, {Prohibited, Allowed},    {Allowed, Allowed},
    {Prohibited, Allowed},    {Allowed, Prohibited},    {Prohibited, Allowed},    {Allowed, Allowed},
    {Allowed, Allowed},       {Allowed, Allowed},       {Allowed, Allowed},       {Allowed, Allowed},
    {Allowed, Allowed},       {Allowed, Allowed},       {Allowed, Allowed},       {Allowed, Allowed},
    {Allowed, Allowed},       {Allowed, Allowed},       {Allowed, Allowed},       {Allowed, Allowed},
};

void warn(const std::string& message) { utility::Logger::default_logger()->log(4, "%s", message.c_str()); }

}  // namespace

void set_icu_data_directory() {
  static std::once_flag once;
  // Threads that arrive together wait here until the directory is set, so none of them goes on to
  // ICU early.
  std::call_once(once, [] {
    utility::FilePath directory(utility::resource_directory_path());
    utility::append_path(directory, utility::FilePath("icu"));
    u_setDataDirectory(directory.c_str());
  });
}

GeneralCategory general_category(uint32_t code_point) {
  set_icu_data_directory();
  int8_t type = u_charType(static_cast<UChar32>(code_point));
  // The value indexes a table of 30 entries, so anything outside 0 to 29 stops the process instead
  // of reading past it.
  VELTRIX_CHECK(type >= 0 && type < 30);
  return kCategoryOfIcu[type];
}

uint32_t east_asian_width(uint32_t code_point) {
  set_icu_data_directory();
  int32_t width = u_getIntPropertyValue(static_cast<UChar32>(code_point), UCHAR_EAST_ASIAN_WIDTH);
  VELTRIX_CHECK(width >= 0 && width < 6);
  return static_cast<uint32_t>(width);
}

LineBreakClass line_break_class(uint32_t code_point) {
  // Decided before ICU is asked. IN prohibits a break on both sides in kBehaviors, so a dash of
  // this range holds to both neighbours.
  if (code_point >= 0x2010 && code_point <= 0x2015) return IN;
  set_icu_data_directory();
  return line_break_class_from_icu(u_getIntPropertyValue(static_cast<UChar32>(code_point), UCHAR_LINE_BREAK),
                                   code_point);
}

// Works on the bare number without calling ICU, so it needs no data directory; code_point serves
// the warning alone.
LineBreakClass line_break_class_from_icu(int32_t value, uint32_t code_point) {
  if (value >= 0 && value < 40) return kClassOfIcu[value];
  // Classes of Unicode after 8.0: an emoji base breaks like an ideograph, and an
  // emoji modifier or a zero-width joiner stays with what it follows.
  switch (value) {
    case U_LB_E_BASE: return ID;
    case U_LB_E_MODIFIER: return CM;
    case U_LB_ZWJ: return CM;
    default: break;
  }
  // A class newer still must not stop a reader over one character.
  static std::atomic<bool> warned{false};
  // exchange returns the old value, so of several threads arriving together just one sees false
  // and logs.
  if (!warned.exchange(true)) {
    std::ostringstream message;
    message << "line_break_class: unknown line-break class " << value << " of U+" << std::hex << code_point
            << ", taken as AL";
    warn(message.str());
  }
  return AL;
}

void line_break_behavior(LineBreakClass line_break_class, BreakBehavior* before, BreakBehavior* after) {
  VELTRIX_CHECK(line_break_class < 40);
  // SG leaves before the writes, so both outputs keep what the caller put in them. A caller that
  // may pass a surrogate has to initialise them first.
  if (line_break_class == SG) {
    warn("line_break_behavior: Malformed surrogate pair was encountered.");
    return;
  }
  // Combining marks are ordinary text (accents, emoji modifiers): a trace, not a warning.
  if (line_break_class == CM)
    utility::Logger::default_logger()->log(7, "%s",
                                           "line_break_behavior: Grapheme cluster is not fully supported yet.");
  *before = kBehaviors[line_break_class].before;
  *after = kBehaviors[line_break_class].after;
}

LineBreakClass line_break_behavior_of(uint32_t code_point, BreakBehavior* before, BreakBehavior* after) {
  LineBreakClass result = line_break_class(code_point);
  line_break_behavior(result, before, after);
  return result;
}

CjkPunctuationKind cjk_punctuation_kind(uint32_t code_point) {
  set_icu_data_directory();
  UBlockCode block = ublock_getCode(static_cast<UChar32>(code_point));
  // Characters outside these three blocks are turned away whatever their category: an ASCII
  // parenthesis is Ps too, but gives cjk_none.
  if (block != UBLOCK_GENERAL_PUNCTUATION && block != UBLOCK_CJK_SYMBOLS_AND_PUNCTUATION &&
      block != UBLOCK_HALFWIDTH_AND_FULLWIDTH_FORMS)
    return cjk_none;
  // U+3000 has category Zs, for which the switch below would give cjk_none.
  if (code_point == 0x3000) return cjk_ideographic_space;
  // The category decides the side: U+300C is Ps and opens, U+300D is Pe and closes, and the
  // quotation marks U+201C (Pi) and U+201D (Pf) follow suit.
  switch (general_category(code_point)) {
    case Pd:
    case Pc: return cjk_other;
    case Ps:
    case Pi: return cjk_opening;
    case Pe:
    case Pf: return cjk_closing;
    case Po:
      // Po is too broad to take whole, so the marks that count are listed; another one, such as
      // the ellipsis U+2026, gives cjk_none.
      switch (code_point) {
        case 0xff01: case 0xff07: case 0xff0c: case 0xff0e: case 0xff1a: case 0xff1b: case 0x3001: case 0x3002:
          return cjk_other;
        default: return cjk_none;
      }
    default: return cjk_none;
  }
}

const char* general_category_name(GeneralCategory category) {
  // In the order of the engine's enum, not ICU's: Pi and Pf come before Po here. The bound below
  // must match the number of names.
  static const char* const kNames[] = {"Lu", "Ll", "Lt", "Lm", "Lo", "Mn", "Me", "Mc", "Nd", "Nl",
                                       "No", "Zs", "Zl", "Zp", "Pd", "Ps", "Pe", "Pc", "Pi", "Pf",
                                       "Po", "Sm", "Sc", "Sk", "So", "Cc", "Cf", "Co", "Cs", "Cn"};
  return category < 30 ? kNames[category] : "?";
}

const char* line_break_class_name(LineBreakClass line_break_class) {
  static const char* const kNames[] = {"BK", "CR", "LF", "CM", "NL", "SG", "WJ", "ZW", "GL", "SP",
                                       "B2", "BA", "BB", "HY", "CB", "CL", "CP", "EX", "IN", "NS",
                                       "OP", "QU", "IS", "NU", "PO", "PR", "SY", "AI", "AL", "CJ",
                                       "H2", "H3", "HL", "ID", "JL", "JV", "JT", "RI", "SA", "XX"};
  return line_break_class < 40 ? kNames[line_break_class] : "?";
}

const char* break_behavior_name(BreakBehavior behavior) {
  switch (behavior) {
    case Allowed: return "Allowed";
    case Mandatory: return "Mandatory";
    case Prohibited: return "Prohibited";
  }
  return "?";
}

}  // namespace veltrix::unicode
