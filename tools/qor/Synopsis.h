#pragma once

#include <string>

#include "tools/qor/Command.h"

// A command's usage read as the grammar of its arguments, so that what the
// help says and what the command takes cannot part:
//   WORD        an operand (capitalised), WORD... one or more of them
//   word, a|B   a keyword, one of the words given
//   --name V    an option (its value V when the command lists it among `options`)
//   [ ... ]     optional, "[ ... ]..." as often as wanted; ( ... ) a group
//   x | y       either side
// An option inside brackets goes with what the brackets hold: in
// "[--pay P [--outcome O [--code N]]]" --code needs --outcome and that --pay.
// Operands and option values named WORKS_ID, PKG, PARA, P1, P2, OFF, O1, O2,
// N, BYTES or SIZE must be whole numbers of their range.

// Why ARGS do not fit COMMAND's usage, in one sentence naming the word refused
// ("'-1' is not a works id", "extra operand 'x'", "missing WORKS_ID", "--code
// goes with --outcome"); "" when they fit.
std::string qorSynopsisRefusal(const QorCommand& command, const QorArguments& args);
