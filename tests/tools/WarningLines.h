#pragma once

#include <sstream>
#include <string>
#include <vector>

// The lines of a command's output at warning level or worse that no entry of
// `expected` names a piece of: the log's "<Warning>:" and worse (the app's
// logger and the engine's write alike), the statistics library's "[ERROR]",
// and the layout solver's broken constraints.
inline std::vector<std::string> warningLines(const std::string& out, const std::vector<std::string>& expected = {}) {
  static const char* const kMarks[] = {"<Emergency>:", "<Alert>:",  "<Critical>:",   "<Error>:",
                                       "<Warning>:",   " [ERROR] ", "Auto Layout: "};
  std::vector<std::string> found;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    bool marked = false;
    for (const char* mark : kMarks) marked = marked || line.find(mark) != std::string::npos;
    if (!marked) continue;
    bool known = false;
    for (const std::string& piece : expected) known = known || line.find(piece) != std::string::npos;
    if (!known) found.push_back(line);
  }
  return found;
}
