#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>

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

}  // namespace veltrix::unicode
