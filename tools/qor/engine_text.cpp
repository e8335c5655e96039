// qor hyphenate / breaks / detect: the engine's text analysis on the command line.
#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "engine/base/BreakIterator.h"
#include "engine/base/CharacterClasses.h"
#include "engine/base/Hyphenation.h"
#include "engine/base/LinkDetector.h"
#include "engine/base/Regex.h"
#include "platform/foundation/Unicode.h"
#include "tools/qor/Command.h"

namespace engine_text_commands {
namespace {

using namespace veltrix::unicode;

// Declared ahead because each command constant points to its function, and each function hands its
// constant back for usage errors.
int run_hyphenate(const QorArguments& args);
int run_breaks(const QorArguments& args);
int run_detect(const QorArguments& args);

const QorCommand kHyphenate{"hyphenate", "WORD...", "Print each word with its hyphenation points marked by '-'",
                            run_hyphenate};
const QorCommand kBreaks{"breaks", "TEXT", "Print the word kinds and line-break classes of a text", run_breaks};
const QorCommand kDetect{"detect", "TEXT", "Print the inline formulas and links found in a text", run_detect};

// Views the same storage under the engine's unit type without copying, so the pointer holds only
// while the string lives unchanged.
const uint16_t* units(const std::u16string& text) { return reinterpret_cast<const uint16_t*>(text.data()); }

std::string utf8(const std::u16string& text, size_t begin, size_t length) {
  return utf16ToUtf8(std::u16string_view(text).substr(begin, length));
}

// The word with a hyphen-minus at each break the atom builder would use.
std::string hyphenated(const std::u16string& word) {
  veltrix::utility::SmallBitVector breaks;
  // When the hyphenator answers false the word is printed as it came, with no marks.
  if (!hyphenate(units(word), word.size(), &breaks, 2, 3)) return utf8(word, 0, word.size());
  std::string result;
  size_t from = 0;
  // A set bit at index n puts a hyphen before unit n. With bits 2 and 6, "hyphenation" is cut into
  // units 0 to 2, 2 to 6 and the rest, giving "hy-phen-ation".
  for (size_t at = breaks.find_first(); at != veltrix::utility::SmallBitVector::npos; at = breaks.find_next(at)) {
    result += utf8(word, from, at - from) + "-";
    from = at;
  }
  return result + utf8(word, from, word.size() - from);
}

int run_hyphenate(const QorArguments& args) {
  if (args.empty()) return qorUsageError(kHyphenate);
  for (const std::string& word : args) {
    std::optional<std::u16string> text = utf8ToUtf16(word);
    // Words are converted and printed one at a time, so those before a bad one are already on the
    // output when the command fails.
    if (!text) return qorFailure("hyphenate", "not UTF-8: " + word);
    std::printf("%s\n", hyphenated(*text).c_str());
  }
  return 0;
}

int run_breaks(const QorArguments& args) {
  if (args.size() != 1) return qorUsageError(kBreaks);
  std::optional<std::u16string> text = utf8ToUtf16(args[0]);
  if (!text) return qorFailure("breaks", "the text is not UTF-8");
  if (text->empty()) return 0;

  WordBreakIterator* words = WordBreakIterator::current_thread_instance();
  if (!words->set_text(TextRef::utf16(units(*text), static_cast<int32_t>(text->size()))))
    return qorFailure("breaks", "the word break iterator refused the text");
  int32_t start = words->first();
  // Segments touch: the end of one becomes the start of the next, until next answers -1. Offsets
  // count UTF-16 units, not characters.
  for (int32_t end = words->next(); end != -1; start = end, end = words->next())
    std::printf("word %d %d %s \"%s\"\n", start, end, word_kind_name(words->word_kind()),
                utf8(*text, static_cast<size_t>(start), static_cast<size_t>(end - start)).c_str());

  // The loop has no step of its own because nextCodePoint moves index past what it read. A
  // surrogate pair moves it by two, so after U+1F600 at 0 the next line says 2; the start is kept
  // in at for printing.
  for (size_t index = 0; index < text->size();) {
    size_t at = index;
    char32_t code_point = nextCodePoint(*text, index);
    BreakBehavior before = Allowed, after = Allowed;
    LineBreakClass line_class = line_break_behavior_of(code_point, &before, &after);
    std::printf("char %zu U+%04X %s %s %s\n", at, static_cast<unsigned>(code_point), line_break_class_name(line_class),
                break_behavior_name(before), break_behavior_name(after));
  }
  return 0;
}

int run_detect(const QorArguments& args) {
  if (args.size() != 1) return qorUsageError(kDetect);
  std::optional<std::u16string> text = utf8ToUtf16(args[0]);
  if (!text) return qorFailure("detect", "the text is not UTF-8");

  InlineLatexScanner formulas(units(*text), text->size());
  for (size_t begin, length; formulas.next(&begin, &length);)
    std::printf("formula %zu %zu %s\n", begin, length, utf8(*text, begin, length).c_str());

  // Links may start where a word starts, as the atom builder asks.
  for (size_t at = 0; at < text->size();) {
    // Any unit from 0x80 up counts as a boundary, so a link directly after a Chinese character is
    // tried, while one glued to an ASCII letter is not.
    bool word_start = at == 0 || (*text)[at - 1] == u' ' || (*text)[at - 1] == u'(' || (*text)[at - 1] >= 0x80;
    bool is_url = false, is_email = false;
    size_t length = 0;
    if (word_start && detect_url_or_email(units(*text) + at, text->size() - at, true, true, &is_url, &is_email, &length)) {
      std::printf("%s %zu %zu %s\n", is_url ? "url" : "email", at, length, utf8(*text, at, length).c_str());
      // Scanning resumes just past the link, so no second link is reported from inside it.
      at += length;
      continue;
    }
    ++at;
  }
  return 0;
}

// Objects in one source file are initialised in the order written, so the registrations must stay
// below the command constants they read.
QorCommandRegistration hyphenate_registration(kHyphenate);
QorCommandRegistration breaks_registration(kBreaks);
QorCommandRegistration detect_registration(kDetect);

}  // namespace
}  // namespace engine_text_commands
