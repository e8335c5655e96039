#include "engine/math/MathSymbols.h"

#include "engine/math/NameTable.h"

namespace veltrix::latex {

std::optional<char32_t> find_math_symbol(std::string_view name) {
  // The table's names are 2 to 25 letters.
  if (name.size() < 2 || name.size() > 25) return std::nullopt;
  const MathSymbol* symbol = find_name(kMathSymbols, name);
  if (!symbol) return std::nullopt;
  return symbol->code_point;
}

}  // namespace veltrix::latex
