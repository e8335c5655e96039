#pragma once

// The scripts of user actions that `qor read` and `qor app` play: one verb a
// line with its words; white space parts words, "double quotes" hold spaces
// (with \" and \\ inside), and "#" outside quotes starts a comment.

#include <cstddef>
#include <functional>
#include <istream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/graphics/CGGeometry.h"

class UITouchDriver;

// The line's words, quotes taken off; false with the reason when a quote is
// left open.
bool splitUserScriptLine(std::string_view line, std::vector<std::string>& words, std::string& failure);

// Runs every line that has words, in order, through `run` (words, failure),
// until one fails; the failure then names its line ("line N: ...").
using UserScriptVerb = std::function<bool(std::vector<std::string>& words, std::string& failure)>;
bool runUserScript(std::istream& script, const UserScriptVerb& run, std::string& failure);

// `words` from `first` on as finite numbers, between `least` and `most` of them.
bool userScriptNumbers(const std::vector<std::string>& words, size_t first, size_t least, size_t most,
                       std::vector<double>& numbers);

// Whether a shot name makes a file name inside the shots directory and nowhere
// else: not empty, no "/", no "..", no NUL, not hidden.
bool isUserScriptShotName(std::string_view name);

// A long press at (x1, y1), long enough to select the word there, then dragged
// to (x2, y2) to stretch the selection; the finger is lifted unless `hold`
// (a later lift ends it).
void userScriptSelect(UITouchDriver& driver, double x1, double y1, double x2, double y2, bool hold);

// The reader's pull to bookmark: down from the upper third of a window of that
// size, far enough for the ribbon, then let go.
void userScriptPull(UITouchDriver& driver, CGSize window);
