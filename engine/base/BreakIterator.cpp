/*
 * Finds word and sentence boundaries with ICU and tells the kind of the word that ends at a
 * boundary. set_text() hands the characters to ICU, after which the moving methods return offsets
 * into them. next() remembers the boundary it leaves and the other moves forget it, so in a
 * forward walk word_kind() knows where the word began without asking ICU. Failures are logged, and
 * those that leave no usable iterator or word kind are fatal.
 */
#include "engine/base/BreakIterator.h"

#include <unicode/ubrk.h>
#include <unicode/uscript.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>
#include <unicode/utext.h>

#include <sstream>

#include "engine/base/CharacterClasses.h"
#include "engine/base/Fatal.h"
#include "engine/base/Logger.h"
#include "engine/base/ThreadLocalStorage.h"

namespace veltrix::unicode {

namespace {

utility::ThreadLocalSlot word_iterator_slot;
utility::ThreadLocalSlot sentence_iterator_slot;

void log_icu_failure(int level, const char* function, UErrorCode status) {
  std::ostringstream message;
  message << "ICU - " << function << " failed: " << u_errorName(status) << " (" << static_cast<int>(status) << ")";
  utility::Logger::default_logger()->log(level, "%s", message.str().c_str());
}

}  // namespace

BreakIterator::BreakIterator(int type) {
  // ubrk_open reads its break rules from ICU's data, so the directory has to be set first.
  set_icu_data_directory();
  UErrorCode status = U_ZERO_ERROR;
  // Opened without a text; set_text() supplies it.
  iterator_ = ubrk_open(static_cast<UBreakIteratorType>(type), "en", nullptr, 0, &status);
  if (U_FAILURE(status)) {
    log_icu_failure(2, "ubrk_open", status);
    VELTRIX_FATAL();
  }
}

BreakIterator::~BreakIterator() { ubrk_close(iterator_); }

bool BreakIterator::set_text(const TextRef& text) {
  if (!text.has_text()) return false;
  UErrorCode status = U_ZERO_ERROR;
  if (text.is_utf16()) {
    ubrk_setText(iterator_, static_cast<const UChar*>(text.pointer()), static_cast<int32_t>(text.length), &status);
    if (U_FAILURE(status)) {
      log_icu_failure(4, "ubrk_setText", status);
      return false;
    }
  } else {
    UText utext = UTEXT_INITIALIZER;
    utext_openUTF8(&utext, static_cast<const char*>(text.pointer()), text.length, &status);
    if (U_FAILURE(status)) {
      log_icu_failure(4, "utext_openUTF8", status);
      return false;
    }
    // The iterator keeps a shallow clone, so the stack UText may go.
    ubrk_setUText(iterator_, &utext, &status);
    utext_close(&utext);
    if (U_FAILURE(status)) {
      log_icu_failure(4, "ubrk_setUText", status);
      return false;
    }
  }
  // Stored only once ICU has accepted the text, because word_kind() reads characters through text_
  // at offsets that come from the iterator.
  text_ = text;
  return true;
}

int32_t BreakIterator::first() {
  // After a jump the boundary before is unknown; -1 makes previous_boundary() look it up.
  previous_ = -1;
  return ubrk_first(iterator_);
}
int32_t BreakIterator::last() {
  previous_ = -1;
  return ubrk_last(iterator_);
}
int32_t BreakIterator::next() {
  // Read before the move, as ubrk_current would give the new boundary afterwards. In "ab cd" the
  // first next() after first() returns 2 and keeps 0, the second returns 3 and keeps 2.
  previous_ = ubrk_current(iterator_);
  return ubrk_next(iterator_);
}
int32_t BreakIterator::preceding(int32_t offset) {
  previous_ = -1;
  return ubrk_preceding(iterator_, offset);
}
int32_t BreakIterator::following(int32_t offset) {
  previous_ = -1;
  return ubrk_following(iterator_, offset);
}

int32_t BreakIterator::previous_boundary() const {
  if (previous_ >= 0) return previous_;
  const int32_t current = ubrk_current(iterator_);
  // This moves the ICU iterator although the method is const, so each path below has to move it
  // back.
  const int32_t before = ubrk_preceding(iterator_, current);
  // Back to where the caller left it: the boundary and its rule status.
  if (before < 0) {
    // Nothing lies before the current boundary, so it was the first one.
    ubrk_first(iterator_);
    return -1;
  }
  // No boundary lies between the two, so the first one after `before` is the one the caller was
  // on.
  ubrk_following(iterator_, before);
  return before;
}

WordBreakIterator::WordBreakIterator() : BreakIterator(UBRK_WORD) {}

WordBreakIterator* WordBreakIterator::current_thread_instance() {
  return utility::thread_local_instance<WordBreakIterator>(word_iterator_slot);
}

namespace {

bool is_kana(UChar32 c) {
  // The prolonged sound marks and the voicing marks belong to no one script.
  if (c == 0x30FC || c == 0xFF70 || (c >= 0x3099 && c <= 0x309C) || c == 0xFF9E || c == 0xFF9F) return true;
  UErrorCode status = U_ZERO_ERROR;
  // Ill-formed UTF-8 arrives as a negative c, which ICU rejects with an error, so it does not
  // count as kana.
  const UScriptCode script = uscript_getScript(c, &status);
  return U_SUCCESS(status) && (script == USCRIPT_HIRAGANA || script == USCRIPT_KATAKANA);
}

// Whether the text between two offsets is made of kana alone.
bool all_kana(const TextRef& text, int32_t start, int32_t end) {
  // A start of -1, meaning no earlier boundary, ends here, and word_kind() then answers
  // ideographs.
  if (!text.has_text() || start < 0 || end <= start || end > text.length) return false;
  UChar32 c;
  if (text.is_utf16()) {
    const auto* units = static_cast<const UChar*>(text.pointer());
    for (int32_t i = start; i < end;) {
      // Reads a surrogate pair as one code point and advances i itself, which is why the loop has
      // no increment.
      U16_NEXT(units, i, end, c);
      if (!is_kana(c)) return false;
    }
  } else {
    const auto* bytes = static_cast<const uint8_t*>(text.pointer());
    for (int32_t i = start; i < end;) {
      U8_NEXT(bytes, i, end, c);
      if (!is_kana(c)) return false;
    }
  }
  return true;
}

}  // namespace

WordKind WordBreakIterator::word_kind() const {
  int32_t status = ubrk_getRuleStatus(iterator_);
  if (status >= UBRK_WORD_IDEO && status < UBRK_WORD_IDEO_LIMIT) {
    const int32_t end = ubrk_current(iterator_);
    return all_kana(text(), previous_boundary(), end) ? word_kana : word_ideographs;
  }
  // ICU spaces its word statuses by hundreds, and the WordKind values follow that: 100 gives 1
  // (number), 200 gives 2 (letters), 300 gives 3 (kana). The 400s have already returned above.
  if (status >= 0 && status < 500) return static_cast<WordKind>(status < 100 ? 0 : status / 100);
  std::ostringstream message;
  message << "WordBreakIterator: unrecognized type, tag = " << status;
  utility::Logger::default_logger()->log(2, "%s", message.str().c_str());
  VELTRIX_FATAL();
}

SentenceBreakIterator::SentenceBreakIterator() : BreakIterator(UBRK_SENTENCE) {}

SentenceBreakIterator* SentenceBreakIterator::current_thread_instance() {
  // A slot apart from the word iterator's, so one thread can hold both kinds.
  return utility::thread_local_instance<SentenceBreakIterator>(sentence_iterator_slot);
}

const char* word_kind_name(WordKind kind) {
  // In WordKind order; a new kind needs a name here and a higher bound below.
  static const char* const kNames[] = {"none", "number", "letters", "kana", "ideographs"};
  return kind < 5 ? kNames[kind] : "?";
}

}  // namespace veltrix::unicode
