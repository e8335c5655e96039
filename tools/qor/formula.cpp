// qor formula: a LaTeX formula as the engine parses it.
#include <cstdio>

#include "engine/math/Formula.h"
#include "engine/math/FormulaDump.h"
#include "tools/qor/Command.h"

namespace {

using namespace veltrix;

int run(const std::vector<std::string>& args);

const QorCommand kFormula = {"formula", "--dump [--delimited] LATEX",
                             "Print the tree of a LaTeX formula (--delimited: \\( ... \\) segments)", run};
QorCommandRegistration registration(kFormula);

int run(const std::vector<std::string>& args) {
  bool dump = false, delimited = false;
  const std::string* source = nullptr;
  for (const std::string& arg : args) {
    if (arg == "--dump") {
      dump = true;
    } else if (arg == "--delimited") {
      delimited = true;
    } else if (!source) {
      source = &arg;
    } else {
      return qorUsageError(kFormula);
    }
  }
  if (!dump || !source) return qorUsageError(kFormula);

  latex::SourceBuffer buffer;
  buffer.append(*source);
  utility::IntrusivePtr<latex::Formula> formula = latex::create_formula(buffer, delimited ? 1 : 0);
  if (!formula) return qorFailure(kFormula.name, "the source does not parse");
  std::string text = latex::dump_formula(formula->root(), formula->source());
  std::fwrite(text.data(), 1, text.size(), stdout);
  return 0;
}

}  // namespace
