#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/NSObject.h"
#include "platform/foundation/Value.h"

#include <unicode/uversion.h>

U_NAMESPACE_BEGIN
class RegexPattern;
U_NAMESPACE_END

// One web address rule of the router: a pattern over the whole address without
// query and fragment, the route URI it opens and the route parameters its
// capture groups fill (entry i takes group i+1).
class LXRouterWebURLRule : public NSObject {
 public:
  LXRouterWebURLRule(std::string pattern, std::string route, std::vector<std::string> parameterMapping);
  ~LXRouterWebURLRule() override;

  const std::string& pattern() const { return pattern_; }
  const std::string& route() const { return route_; }
  const std::vector<std::string>& parameterMapping() const { return parameterMapping_; }

  // The pattern compiled without regard to case, on first use from any thread
  // and only once; nullptr when it does not compile.
  const icu::RegexPattern* regex() const;
  // How often the pattern was compiled: 0 before first use, 1 after.
  unsigned compilations() const;

  // nullopt when the pattern finds no match in the address; else the captured
  // parameters (groups that took no part or took nothing set nothing).
  std::optional<Value> match(std::string_view address) const;

 private:
  std::string pattern_;
  std::string route_;
  std::vector<std::string> parameterMapping_;
  mutable unsigned compilations_ = 0;
  mutable std::unique_ptr<icu::RegexPattern> regex_;
};
