/*
 * Reads a script line by line, cuts each line into words and hands them to the caller's verb
 * function, stopping at the first line that fails. Beside that stand helpers for such verbs: one
 * reads words as numbers, one checks file names for shots, and two play a gesture on the touch
 * driver as a fixed series of steps.
 */
#include "tools/qor/UserScript.h"

#include <cctype>
#include <cmath>
#include <cstdlib>

#include "platform/uikit/UITouchDriver.h"

bool splitUserScriptLine(std::string_view line, std::vector<std::string>& words, std::string& failure) {
  words.clear();
  size_t i = 0;
  while (i < line.size()) {
    const char c = line[i];
    if (std::isspace(static_cast<unsigned char>(c))) {
      ++i;
      continue;
    }
    if (c == '#') break;
    std::string word;
    bool quoted = false;
    // A word runs to white space or "#" outside quotes; quotes may sit anywhere in it.
    while (i < line.size()) {
      const char d = line[i];
      if (quoted) {
        if (d == '\\' && i + 1 < line.size() && (line[i + 1] == '"' || line[i + 1] == '\\')) {
          word += line[i + 1];
          i += 2;
          continue;
        }
        if (d == '"') quoted = false;
        else word += d;
        ++i;
        continue;
      }
      if (std::isspace(static_cast<unsigned char>(d)) || d == '#') break;
      if (d == '"') quoted = true;
      else word += d;
      ++i;
    }
    if (quoted) return failure = "a quote is not closed", false;
    // Quotes with nothing between them still make a word, an empty one.
    words.push_back(std::move(word));
  }
  return true;
}

bool runUserScript(std::istream& script, const UserScriptVerb& run, std::string& failure) {
  std::string line;
  std::vector<std::string> words;
  for (int number = 1; std::getline(script, line); ++number) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Blank and comment lines have no words and are not run, but they count in the line number.
    if (splitUserScriptLine(line, words, failure) && (words.empty() || run(words, failure))) continue;
    failure = "line " + std::to_string(number) + ": " + failure;
    return false;
  }
  return true;
}

bool userScriptNumbers(const std::vector<std::string>& words, size_t first, size_t least, size_t most,
                       std::vector<double>& numbers) {
  numbers.clear();
  const size_t count = words.size() > first ? words.size() - first : 0;
  if (count < least || count > most) return false;
  for (size_t i = first; i < words.size(); ++i) {
    const std::string& w = words[i];
    char* end = nullptr;
    const double v = std::strtod(w.c_str(), &end);
    // The whole word must be a number: "12px" stops early, and "1e999" gives infinity. The empty
    // word needs its own test, since strtod stops at its end too and would yield 0.
    if (w.empty() || end != w.c_str() + w.size() || !std::isfinite(v)) return false;
    numbers.push_back(v);
  }
  return true;
}

bool isUserScriptShotName(std::string_view name) {
  return !name.empty() && name.find('/') == std::string_view::npos && name.find("..") == std::string_view::npos &&
         name.find('\0') == std::string_view::npos && name.front() != '.';
}

void userScriptSelect(UITouchDriver& driver, double x1, double y1, double x2, double y2, bool hold) {
  // The press that selects a word rests this long; the drag takes this many steps.
  constexpr double kPressSeconds = 1.0;
  constexpr int kDragSteps = 15;
  driver.down({{x1, y1}});
  driver.wait(kPressSeconds);
  for (int step = 1; step <= kDragSteps; ++step) {
    const double t = static_cast<double>(step) / kDragSteps;
    // Each point is worked out from the start point, so x from 100 to 250 goes 110, 120 and on,
    // and the last step, t = 1, lands on the end.
    driver.move({{x1 + (x2 - x1) * t, y1 + (y2 - y1) * t}});
  }
  if (!hold) driver.lift();
}

void userScriptPull(UITouchDriver& driver, CGSize window) {
  // A pull on a page this far down adds a bookmark.
  constexpr double kPullDistance = 150;
  // In a window of 300 by 600 the drag runs from (150, 200) to (150, 350).
  const CGPoint from{window.width / 2, window.height / 3};
  driver.drag(from, {from.x, from.y + kPullDistance}, 0.25, 15, false);
  driver.lift();
}
