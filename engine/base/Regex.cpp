#include "engine/base/Regex.h"

#include <dlfcn.h>
#include <oniguruma.h>

#include <cstring>
#include <mutex>

#include "engine/base/SpinLock.h"
#include "engine/base/ThreadLocalStorage.h"

namespace veltrix::unicode {

namespace {

// Oniguruma is opened privately (RTLD_LOCAL) instead of being linked: its
// library also exports POSIX regcomp/regexec, which would otherwise take the
// place of the C library's in every program of the project.
struct Oniguruma {
  decltype(&onig_initialize) initialize = nullptr;
  decltype(&onig_new) compile = nullptr;
  decltype(&onig_free) free = nullptr;
  decltype(&onig_search) search = nullptr;
  decltype(&onig_region_new) region_new = nullptr;
  decltype(&onig_region_free) region_free = nullptr;
  decltype(&onig_number_of_captures) number_of_captures = nullptr;
  decltype(&onig_error_code_to_str) error_code_to_str = nullptr;
  OnigEncodingType* utf16le = nullptr;
  OnigSyntaxType* syntax = nullptr;

  bool loaded() const { return syntax != nullptr; }
};

template <typename T>
bool bind(void* library, const char* name, T& target) {
  target = reinterpret_cast<T>(dlsym(library, name));
  return target != nullptr;
}

const Oniguruma& oniguruma() {
  static const Oniguruma* library = [] {
    auto* onig = new Oniguruma;
    void* handle = dlopen("libonig.so.5", RTLD_NOW | RTLD_LOCAL);
    if (!handle) return onig;
    OnigSyntaxType** default_syntax = nullptr;
    bool complete = bind(handle, "onig_initialize", onig->initialize) && bind(handle, "onig_new", onig->compile) &&
                    bind(handle, "onig_free", onig->free) && bind(handle, "onig_search", onig->search) &&
                    bind(handle, "onig_region_new", onig->region_new) &&
                    bind(handle, "onig_region_free", onig->region_free) &&
                    bind(handle, "onig_number_of_captures", onig->number_of_captures) &&
                    bind(handle, "onig_error_code_to_str", onig->error_code_to_str) &&
                    bind(handle, "OnigEncodingUTF16_LE", onig->utf16le) &&
                    bind(handle, "OnigDefaultSyntax", default_syntax);
    if (!complete) return onig;
    OnigEncoding encodings[] = {onig->utf16le};
    onig->initialize(encodings, 1);
    onig->syntax = *default_syntax;
    return onig;
  }();
  return *library;
}

utility::SpinLock& regex_lock() {
  static utility::SpinLock* lock = new utility::SpinLock;
  return *lock;
}

OnigOptionType options_of(const char* letters, size_t count) {
  OnigOptionType options = ONIG_OPTION_NONE;
  bool capture = true;
  for (size_t i = 0; i < count; ++i) {
    switch (letters[i]) {
      case 'i': options |= ONIG_OPTION_IGNORECASE; break;
      case 'e': options |= ONIG_OPTION_EXTEND; break;
      case 'm': options |= ONIG_OPTION_MULTILINE; break;
      case 's': options |= ONIG_OPTION_SINGLELINE; break;
      case 'C': capture = false; break;
      default: break;
    }
  }
  return options | (capture ? ONIG_OPTION_CAPTURE_GROUP : ONIG_OPTION_DONT_CAPTURE_GROUP);
}

utility::ThreadLocalSlot inline_latex_slot;

}  // namespace

Regex::Regex(const uint16_t* pattern, size_t count, const char* options, size_t options_count) {
  pattern_.append(pattern, count);
  const Oniguruma& onig = oniguruma();
  if (!onig.loaded()) {
    error_.append(std::string_view("regular expressions are not available"));
    return;
  }
  OnigRegex expression = nullptr;
  OnigErrorInfo info;
  int result;
  {
    std::lock_guard<utility::SpinLock> guard(regex_lock());
    auto* bytes = reinterpret_cast<const OnigUChar*>(pattern_.data());
    result = onig.compile(&expression, bytes, bytes + count * 2, options_of(options, options_count), onig.utf16le,
                          onig.syntax, &info);
  }
  if (result != ONIG_NORMAL) {
    OnigUChar message[ONIG_MAX_ERROR_MESSAGE_LEN];
    onig.error_code_to_str(message, result, &info);
    error_.append(std::string_view(reinterpret_cast<const char*>(message)));
    return;
  }
  expression_ = expression;
  capture_count_ = onig.number_of_captures(expression);
}

Regex::~Regex() {
  if (!expression_) return;
  std::lock_guard<utility::SpinLock> guard(regex_lock());
  oniguruma().free(static_cast<OnigRegex>(expression_));
}

utility::IntrusivePtr<RegexMatch> Regex::search(const uint16_t* text, size_t count) const {
  if (!expression_ || !text || count == 0) return nullptr;
  const Oniguruma& onig = oniguruma();
  auto* start = reinterpret_cast<const OnigUChar*>(text);
  auto* end = start + count * 2;
  OnigRegion* region = onig.region_new();
  int position;
  {
    std::lock_guard<utility::SpinLock> guard(regex_lock());
    position = onig.search(static_cast<OnigRegex>(expression_), start, end, start, end, region, ONIG_OPTION_NONE);
  }
  utility::IntrusivePtr<RegexMatch> match;
  if (position >= 0) {
    match = utility::make_intrusive<RegexMatch>(text, count);
    for (int i = 0; i < region->num_regs; ++i) {
      if (region->beg[i] < 0)
        match->ranges().emplace_back(-1, 0);
      else
        match->ranges().emplace_back(region->beg[i] / 2, (region->end[i] - region->beg[i]) / 2);
    }
  }
  onig.region_free(region, 1);
  return match;
}

const Regex* inline_latex_regex() {
  static const char16_t kPattern[] = uR"re((\\\((?:[^\\]|\\+[^\\\)])*\\+\)))re";
  return utility::thread_local_instance<Regex>(inline_latex_slot, reinterpret_cast<const uint16_t*>(kPattern),
                                               sizeof kPattern / 2 - 1, "iC", size_t{2});
}

// The body of a formula is read as the expression reads it: pieces that are
// one character other than a backslash, or backslashes followed by a character
// other than a backslash or ")"; backslashes followed by ")" close it. A
// character is one UTF-16 unit, or two for a leading surrogate (whatever
// follows it, as the expression's UTF-16 encoding counts). The reading from a
// given position never depends on where the formula began. A reading that
// closes is never met again (the next opening lies past its close), so a
// position already read belongs to a body that ran to the end of the text.
size_t InlineLatexScanner::close_from(size_t body) {
  auto is_lead = [](uint16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; };
  if (read_.empty()) read_.assign(count_, false);
  size_t i = body;
  while (i < count_ && !read_[i]) {
    read_[i] = true;
    size_t character = i;
    if (text_[i] == u'\\') {
      size_t k = i + 1;
      // Every backslash of a run ends the same way as its first.
      while (k < count_ && text_[k] == u'\\') read_[k++] = true;
      if (k == count_) return 0;
      if (text_[k] == u')') return k + 1;
      character = k;
    }
    const size_t width = is_lead(text_[character]) ? 2 : 1;
    if (character + width > count_) return 0;
    i = character + width;
  }
  return 0;
}

bool InlineLatexScanner::next(size_t* begin, size_t* length) {
  while (from_ + 1 < count_) {
    const size_t opening = from_;
    if (text_[opening] != u'\\' || text_[opening + 1] != u'(') {
      ++from_;
      continue;
    }
    const size_t end = close_from(opening + 2);
    if (end == 0) {
      ++from_;
      continue;
    }
    *begin = opening;
    *length = end - opening;
    from_ = end;
    return true;
  }
  from_ = count_;
  return false;
}

}  // namespace veltrix::unicode
