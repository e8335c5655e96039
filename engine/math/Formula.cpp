/*
 * Turns collected LaTeX source into a parsed, reference-counted formula, or null when the parse
 * fails.
 */
#include "engine/math/Formula.h"

#include "engine/math/FormulaParser.h"

namespace veltrix::latex {

// A root already set skips the parse.
bool FormulaData::ensure_parsed() { return root || parse_latex(*this); }

utility::IntrusivePtr<Formula> create_formula(SourceBuffer& source, uint64_t delimited) {
  auto data = utility::make_intrusive<FormulaData>(std::move(source), delimited);
  source.clear();
  if (!data->ensure_parsed()) return nullptr;
  return utility::make_intrusive<Formula>(std::move(data));
}

}  // namespace veltrix::latex
