#pragma once

#include <string>

#include "tests/support/TempDir.h"

// The scene of a tour (a script under the source tree) that opens with
// "# Scene: NAME", up to the next one, written into `dir` as a script of its
// own; "" when the tour has no such scene.
inline std::string tourScene(const std::string& tour, const std::string& name, const TempDir& dir) {
  const std::string text = readTextFile(sourceDir() + tour);
  const std::string marker = "# Scene: ";
  const size_t start = text.find(marker + name + "\n");
  if (start == std::string::npos) return "";
  const size_t end = text.find("\n" + marker, start);
  const std::string path = dir.file(name + ".txt");
  writeTextFile(path, text.substr(start, end == std::string::npos ? std::string::npos : end + 1 - start));
  return path;
}
