/*
 * Matches a web address against one pattern and turns its capture groups into named route
 * parameters. The pattern is compiled on the first match and kept, under a lock tied to the rule
 * object; the matching itself runs outside that lock, with a matcher of its own for each call.
 */
#include "web/router/LXRouterWebURLRule.h"

#include <unicode/regex.h>

#include "foundation/ZKHandoffLock.h"

LXRouterWebURLRule::LXRouterWebURLRule(std::string pattern, std::string route,
                                       std::vector<std::string> parameterMapping)
    : pattern_(std::move(pattern)), route_(std::move(route)), parameterMapping_(std::move(parameterMapping)) {}

LXRouterWebURLRule::~LXRouterWebURLRule() = default;

const icu::RegexPattern* LXRouterWebURLRule::regex() const {
  ZKHandoffLockGuard guard(ZKHandoffLockForObject(this));
  // The counter, not regex_, decides whether to compile, so a pattern that failed is not tried
  // again and keeps giving nullptr.
  if (compilations_ == 0) {
    ++compilations_;
    UErrorCode status = U_ZERO_ERROR;
    UParseError parseError;
    std::unique_ptr<icu::RegexPattern> compiled(icu::RegexPattern::compile(
        icu::UnicodeString::fromUTF8(pattern_), UREGEX_CASE_INSENSITIVE, parseError, status));
    if (U_SUCCESS(status)) regex_ = std::move(compiled);
  }
  return regex_.get();
}

unsigned LXRouterWebURLRule::compilations() const {
  ZKHandoffLockGuard guard(ZKHandoffLockForObject(this));
  return compilations_;
}

std::optional<Value> LXRouterWebURLRule::match(std::string_view address) const {
  const icu::RegexPattern* pattern = regex();
  if (!pattern) return std::nullopt;
  // The matcher refers to this string rather than copying it, so it has to stay alive until the
  // groups are read.
  icu::UnicodeString input = icu::UnicodeString::fromUTF8(icu::StringPiece(address.data(), address.size()));
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::RegexMatcher> matcher(pattern->matcher(input, status));
  // find accepts a match anywhere in the address unless the pattern is anchored: "/column/(\d+)"
  // mapped to "id" finds "/Column/42/top" and yields id = "42".
  if (U_FAILURE(status) || !matcher->find(status) || U_FAILURE(status)) return std::nullopt;
  Value::Dictionary captured;
  int32_t groups = matcher->groupCount();
  // Stops at the shorter of names and groups: three names with two groups read groups 1 and 2, and
  // the third name stays unset.
  for (size_t i = 0; i < parameterMapping_.size() && static_cast<int32_t>(i) < groups; ++i) {
    int32_t group = static_cast<int32_t>(i) + 1;
    if (matcher->start(group, status) < 0 || U_FAILURE(status)) {
      // ICU calls do nothing once the status holds a failure, so it is cleared before the next
      // group.
      status = U_ZERO_ERROR;
      continue;
    }
    std::string text;
    matcher->group(group, status).toUTF8String(text);
    if (U_FAILURE(status)) {
      status = U_ZERO_ERROR;
      continue;
    }
    if (!text.empty()) captured[parameterMapping_[i]] = text;
  }
  return Value(std::move(captured));
}
