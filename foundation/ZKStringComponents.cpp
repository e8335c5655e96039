/*
 * Splits text into components by turning it into UTF-16, narrowing it to the requested range and
 * passing each component to a visitor that can stop the walk by returning false. Lines and
 * paragraphs are cut by a hand-written terminator scan, while characters, words and sentences come
 * from ICU break iterators kept per thread. The four public functions differ only in their
 * visitor: collect all, count all, count until past n, or collect until n.
 */
#include "foundation/ZKStringComponents.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <functional>
#include <memory>

namespace {

// A next-line character (0x85) or a line separator (0x2028) ends a line but not a paragraph, so
// "a", 0x2028, "b" is two lines and one paragraph.
bool isLineTerminator(char16_t c) { return c == u'\n' || c == u'\r' || c == 0x85 || c == 0x2028 || c == 0x2029; }
bool isParagraphTerminator(char16_t c) { return c == u'\n' || c == u'\r' || c == 0x2029; }

using Visit = std::function<bool(size_t start, size_t end)>;

// Lines and paragraphs end at their terminators (CR LF counting as one); the
// terminators are not part of the component, and a final terminator opens no
// empty component after it.
void enumerateTerminated(std::u16string_view text, bool (*isTerminator)(char16_t), const Visit& visit) {
  // Every pass consumes at least one unit, and the loop ends once start reaches the size.
  // "a\r\n\nb\n" gives "a", "" and "b": the CR LF pair is skipped as one, the next LF closes an
  // empty component, and the last LF leaves nothing to visit. Empty text gives no component.
  size_t start = 0;
  while (start < text.size()) {
    size_t end = start;
    while (end < text.size() && !isTerminator(text[end])) ++end;
    if (!visit(start, end)) return;
    size_t next = end;
    if (next < text.size()) next += (text[next] == u'\r' && next + 1 < text.size() && text[next + 1] == u'\n') ? 2 : 1;
    start = next;
  }
}

// Break iterators are not thread-safe: one of each kind per thread.
icu::BreakIterator* breakIterator(ZKStringComponentKind kind) {
  thread_local std::unique_ptr<icu::BreakIterator> iterators[3];
  // Slot 2 stands for sentences, because enumerate sends lines and paragraphs elsewhere and they
  // never get here.
  int slot = kind == ZKStringComponentKind::ComposedCharacterSequences ? 0 : kind == ZKStringComponentKind::Words ? 1 : 2;
  if (!iterators[slot]) {
    UErrorCode status = U_ZERO_ERROR;
    // The default locale is read when a thread first needs this kind, and the iterator built for
    // it is then reused by that thread.
    const icu::Locale& locale = icu::Locale::getDefault();
    if (slot == 0) iterators[slot].reset(icu::BreakIterator::createCharacterInstance(locale, status));
    if (slot == 1) iterators[slot].reset(icu::BreakIterator::createWordInstance(locale, status));
    if (slot == 2) iterators[slot].reset(icu::BreakIterator::createSentenceInstance(locale, status));
    // A failed creation leaves the slot empty, so the next call tries again; enumerateSegments
    // then visits nothing.
    if (U_FAILURE(status)) iterators[slot].reset();
  }
  return iterators[slot].get();
}

void enumerateSegments(std::u16string_view text, ZKStringComponentKind kind, const Visit& visit) {
  icu::BreakIterator* iterator = breakIterator(kind);
  if (!iterator || text.empty()) return;
  // This constructor aliases the characters instead of copying them, so the text must outlive the
  // walk. The false says that they are not NUL-terminated, as a narrowed view need not be.
  icu::UnicodeString unicode(false, text.data(), static_cast<int32_t>(text.size()));
  iterator->setText(unicode);
  int32_t start = iterator->first();
  // The step expression also runs on continue, so start moves past skipped segments. "Hi, you" has
  // boundaries 0, 2, 3, 4 and 7, and as words only 0-2 and 4-7 are visited. A stopped walk uses
  // break, not return, so that the reset after the loop still runs. The visitor must not segment
  // the same kind on this thread, since it would move this shared iterator.
  for (int32_t end = iterator->next(); end != icu::BreakIterator::DONE; start = end, end = iterator->next()) {
    // Words are the segments of letters, numbers and ideographs; the spaces and
    // punctuation between them are no words.
    if (kind == ZKStringComponentKind::Words && iterator->getRuleStatus() == UBRK_WORD_NONE) continue;
    if (!visit(static_cast<size_t>(start), static_cast<size_t>(end))) break;
  }
  // The iterator keeps a pointer to the text; leave it on an empty one.
  iterator->setText(icu::UnicodeString());
}

void enumerate(std::string_view string, ZKStringComponentKind kind, std::optional<NSRange> range,
               const std::function<bool(std::u16string_view component)>& visit) {
  std::u16string all = utf8ToUtf16Lossy(string);
  std::u16string_view text = all;
  if (range) {
    // Both ends are clamped, so no range is out of bounds: location 3 with length 10 in a text of
    // 5 units leaves the last 2, and a location past the end leaves an empty view.
    uint64_t location = std::min<uint64_t>(range->location, text.size());
    text = text.substr(location, std::min<uint64_t>(range->length, text.size() - location));
  }
  Visit visitRange = [&](size_t start, size_t end) { return visit(text.substr(start, end - start)); };
  switch (kind) {
    case ZKStringComponentKind::Lines: return enumerateTerminated(text, isLineTerminator, visitRange);
    case ZKStringComponentKind::Paragraphs: return enumerateTerminated(text, isParagraphTerminator, visitRange);
    default: return enumerateSegments(text, kind, visitRange);
  }
}

}  // namespace

std::vector<std::string> zk_components(std::string_view string, ZKStringComponentKind kind,
                                       std::optional<NSRange> range) {
  std::vector<std::string> components;
  enumerate(string, kind, range, [&](std::u16string_view component) {
    components.push_back(utf16ToUtf8(component));
    return true;
  });
  return components;
}

uint64_t zk_numberOfComponents(std::string_view string, ZKStringComponentKind kind, std::optional<NSRange> range) {
  uint64_t count = 0;
  enumerate(string, kind, range, [&](std::u16string_view) {
    ++count;
    return true;
  });
  return count;
}

bool zk_isNumberOfComponentsAtLeast(std::string_view string, ZKStringComponentKind kind, uint64_t n,
                                    std::optional<NSRange> range) {
  uint64_t count = 0;
  // With n = 1 the first component gives 1 <= 1 and the walk goes on; the second gives 2 <= 1,
  // which stops it with count 2 and a true result.
  enumerate(string, kind, range, [&](std::u16string_view) { return ++count <= n; });
  return count > n;
}

std::vector<std::string> zk_firstComponents(std::string_view string, ZKStringComponentKind kind, uint64_t n,
                                            std::optional<NSRange> range) {
  std::vector<std::string> components;
  // The visitor stores a component before it compares the size, so without this test n = 0 would
  // still return one.
  if (n == 0) return components;
  enumerate(string, kind, range, [&](std::u16string_view component) {
    components.push_back(utf16ToUtf8(component));
    return components.size() < n;
  });
  return components;
}
