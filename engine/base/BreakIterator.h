#pragma once

#include <cstddef>
#include <cstdint>

struct UBreakIterator;

namespace veltrix::unicode {

// A text handed to a break iterator: UTF-16 units (pointer tagged with bit 0) or
// UTF-8 bytes (untagged). The caller keeps the characters alive while in use.
struct TextRef {
  uintptr_t tagged_pointer = 0;
  int64_t length = 0;

  static TextRef utf16(const uint16_t* units, int32_t count) {
    return {reinterpret_cast<uintptr_t>(units) | 1, count};
  }
  static TextRef utf8(const char* bytes, int64_t count) { return {reinterpret_cast<uintptr_t>(bytes), count}; }
  bool is_utf16() const { return tagged_pointer & 1; }
  bool has_text() const { return tagged_pointer >= 2; }
  const void* pointer() const { return reinterpret_cast<const void*>(tagged_pointer & ~uintptr_t{1}); }
};

// The kind of the word that ends at a boundary, from ICU's rule status.
enum WordKind : uint32_t { word_none = 0, word_number = 1, word_letters = 2, word_kana = 3, word_ideographs = 4 };

// An ICU break iterator for the locale "en". Not thread-safe: each thread uses
// its own through current_thread_instance(). Boundaries are offsets in the
// text's units; -1 (UBRK_DONE) where there is none.
class BreakIterator {
 public:
  virtual ~BreakIterator();
  BreakIterator(const BreakIterator&) = delete;
  BreakIterator& operator=(const BreakIterator&) = delete;

  // False (previous text kept) for no text or when ICU refuses it (logged).
  bool set_text(const TextRef& text);
  const TextRef& text() const { return text_; }
  int32_t first();
  int32_t last();
  int32_t next();
  int32_t preceding(int32_t offset);
  int32_t following(int32_t offset);

 protected:
  explicit BreakIterator(int type);
  // The boundary before the current one, found without moving the iterator.
  int32_t previous_boundary() const;

  UBreakIterator* iterator_ = nullptr;

 private:
  TextRef text_;
  // The boundary before the current one when next() reached the current one, else -1.
  int32_t previous_ = -1;
};

class WordBreakIterator : public BreakIterator {
 public:
  WordBreakIterator();
  // This thread's iterator, made on first use and deleted when the thread ends.
  static WordBreakIterator* current_thread_instance();
  // The kind of the word before the current boundary; a status outside ICU's
  // documented ranges is fatal. A word of kana only is kana even where ICU's
  // dictionary reports it as ideographic, as ICU 72 does.
  WordKind word_kind() const;
};

class SentenceBreakIterator : public BreakIterator {
 public:
  SentenceBreakIterator();
  static SentenceBreakIterator* current_thread_instance();
};

const char* word_kind_name(WordKind kind);

}  // namespace veltrix::unicode
