#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// One entry of a streamed zip: its name and a producer that appends the next
// piece of the content to `piece` and answers false once nothing is left.
struct StreamedZipEntry {
  std::string name;
  std::function<bool(std::string& piece)> next;
  bool deflated = true;
};

// Writes a zip archive at path, deflating each entry as its pieces come, so a
// gigabyte of content costs a megabyte of memory. Fails the current test on a
// write error.
void writeStreamedZip(const std::string& path, const std::vector<StreamedZipEntry>& entries);

// A producer of `prefix`, then `count` copies of `fill`, then `suffix`, a
// megabyte a piece.
std::function<bool(std::string&)> repeatedContent(std::string prefix, char fill, uint64_t count, std::string suffix);
// A producer of the whole of `bytes` in one piece.
std::function<bool(std::string&)> wholeContent(std::string bytes);
