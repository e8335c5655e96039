// qor formula: a LaTeX formula as the engine parses it.
#include <cstdio>

#include "engine/math/Formula.h"
#include "engine/math/FormulaDump.h"
#include "tools/qor/Command.h"

namespace {

using namespace veltrix;

int run(const QorArguments& args);

const QorCommand kFormula = {"formula", "--dump [--delimited] LATEX",
                             "Print the tree of a LaTeX formula (--delimited: \\( ... \\) segments)", run, "",
                             "--dump --delimited"};
QorCommandRegistration registration(kFormula);

int run(const QorArguments& args) {
  if (!args.hasFlag("--dump") || args.size() != 1) return qorUsageError(kFormula);
  const bool delimited = args.hasFlag("--delimited");

  latex::SourceBuffer buffer;
  buffer.append(args[0]);
  utility::IntrusivePtr<latex::Formula> formula = latex::create_formula(buffer, delimited ? 1 : 0);
  if (!formula) return qorFailure(kFormula.name, "the source does not parse");
  std::string text = latex::dump_formula(formula->root(), formula->source());
  std::fwrite(text.data(), 1, text.size(), stdout);
  return 0;
}

}  // namespace
