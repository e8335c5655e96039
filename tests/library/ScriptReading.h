/*
 * Reads back what a script passes to a page function, so that a test can compare the strings the
 * page would receive. quotedArguments finds the call and cuts out each quoted literal, and
 * unescapeScriptString turns each literal into UTF-8 text.
 */
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "net/shared/HVKJSONSerialization.h"
#include "platform/foundation/Value.h"

// The text of a single-quoted JavaScript string literal as the page reads it:
// the escapes \\, \', \n, \r, \t and \uXXXX undone (UTF-16 pairs joined).
inline std::string unescapeScriptString(std::string_view literal) {
  std::string out;
  // Writes one code point as one to four UTF-8 bytes; 0xE9, for example, becomes C3 A9.
  auto appendUTF8 = [&](uint32_t c) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  };
  for (size_t i = 0; i < literal.size(); ++i) {
    char c = literal[i];
    // A backslash that ends the literal has nothing to escape and is kept.
    if (c != '\\' || i + 1 == literal.size()) {
      out += c;
      continue;
    }
    char e = literal[++i];
    if (e == 'n') out += '\n';
    else if (e == 'r') out += '\r';
    else if (e == 't') out += '\t';
    else if (e == 'u' && i + 4 < literal.size()) {
      // The four digits must be hexadecimal, or stoul throws.
      uint32_t unit = std::stoul(std::string(literal.substr(i + 1, 4)), nullptr, 16);
      i += 4;
      if (unit >= 0xD800 && unit < 0xDC00 && i + 6 < literal.size() && literal[i + 1] == '\\' && literal[i + 2] == 'u') {
        uint32_t low = std::stoul(std::string(literal.substr(i + 3, 4)), nullptr, 16);
        i += 6;
        // D83D followed by DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
        unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
      }
      appendUTF8(unit);
    } else out += e;
  }
  return out;
}

// The single-quoted arguments of the first call of `function` in a script.
inline std::vector<std::string> quotedArguments(const std::string& script, const std::string& function) {
  std::vector<std::string> arguments;
  size_t at = script.find(function + "(");
  if (at == std::string::npos) return arguments;
  size_t i = at + function.size() + 1;
  // Only a parenthesis outside quotes ends the call, because each literal is jumped over whole.
  while (i < script.size() && script[i] != ')') {
    if (script[i] != '\'') {
      ++i;
      continue;
    }
    // A backslash moves the scan two characters, so the quote in 'a\'b' does not end the literal.
    size_t end = i + 1;
    while (end < script.size() && script[end] != '\'') end += script[end] == '\\' ? 2 : 1;
    arguments.push_back(unescapeScriptString(std::string_view(script).substr(i + 1, end - i - 1)));
    i = end + 1;
  }
  return arguments;
}
