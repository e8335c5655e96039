#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/base/IntrusivePtr.h"
#include "engine/base/SmallBuffer.h"

namespace veltrix::unicode {

// The ranges of one search: the whole match, then each capture group in order,
// as (begin, length) in UTF-16 units; a group that took no part is (-1, 0).
class RegexMatch {
 public:
  using Range = std::pair<int64_t, int64_t>;

  RegexMatch(const uint16_t* text, size_t count) : text_(text), count_(count) {}
  const uint16_t* text() const { return text_; }
  size_t text_length() const { return count_; }
  const utility::SmallBuffer<Range, 16>& ranges() const { return ranges_; }
  utility::SmallBuffer<Range, 16>& ranges() { return ranges_; }

  void retain() const { references_.fetch_add(1, std::memory_order_relaxed); }
  void release() const {
    if (references_.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
  }

 private:
  mutable std::atomic<uint64_t> references_{0};
  const uint16_t* text_;
  size_t count_;
  utility::SmallBuffer<Range, 16> ranges_;
};

// A regular expression over UTF-16 text (Oniguruma, Ruby syntax). Options are
// letters: i ignore case, e extended, m multiline, s single line, C groups do not
// capture; others are ignored. Every Regex of the process shares one spin lock
// for compiling, searching and freeing.
class Regex {
 public:
  Regex(const uint16_t* pattern, size_t count, const char* options, size_t options_count);
  ~Regex();
  Regex(const Regex&) = delete;
  Regex& operator=(const Regex&) = delete;

  bool is_valid() const { return expression_ != nullptr; }
  // The compiler's message when the pattern did not compile, else empty.
  std::string_view error() const { return error_.view(); }
  int capture_count() const { return capture_count_; }

  // The first match in the whole text, or null (no match, no text, or a pattern
  // that did not compile).
  utility::IntrusivePtr<RegexMatch> search(const uint16_t* text, size_t count) const;

 private:
  void* expression_ = nullptr;
  int capture_count_ = 0;
  utility::SmallBuffer<uint16_t, 16> pattern_;
  utility::SmallBuffer<char, 32> error_;
};

// This thread's expression for inline formulas: from a backslash and "(" to the
// first backslash(es) and ")", both delimiters included.
const Regex* inline_latex_regex();

// The inline formulas of a text, one after another: the matches that searching
// with inline_latex_regex() from the end of each previous match would give, in
// linear time. Repeated searches rescan the rest of the text from every "\("
// that has no closing "\)", which is quadratic in a text full of them; here each
// opening is looked at once, and a position from which the body of a formula
// was once followed to the end of the text without a close is remembered.
class InlineLatexScanner {
 public:
  InlineLatexScanner(const uint16_t* text, size_t count) : text_(text), count_(text ? count : 0) {}

  // The next formula at or after the end of the last one, delimiters included;
  // false when there is none.
  bool next(size_t* begin, size_t* length);

 private:
  // Where the formula whose body starts at `body` ends (one past its ")"), or
  // 0 when its body runs to the end of the text.
  size_t close_from(size_t body);

  const uint16_t* text_;
  size_t count_;
  size_t from_ = 0;
  // Per unit, whether the body of a formula was read through it; made on the
  // first opening.
  std::vector<bool> read_;
};

}  // namespace veltrix::unicode
