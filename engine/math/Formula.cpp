#include "engine/math/Formula.h"

namespace veltrix::latex {

utility::IntrusivePtr<Formula> create_formula(SourceBuffer& source, uint64_t /*flag*/) {
  // The buffer is handed over whatever the outcome, so callers can reuse it.
  SourceBuffer taken(std::move(source));
  source.clear();
  return nullptr;
}

}  // namespace veltrix::latex
