#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Reads a UTF-8 text from the front: literal strings, then numbers, then the
// end. Before each step it passes over white space and line ends (the
// default), and matches literals without regard to letter case unless told
// otherwise. A step that fails leaves the position where it was.
class NSScanner {
 public:
  explicit NSScanner(std::string string) : string_(std::move(string)) {}

  const std::string& string() const { return string_; }
  // Byte offset of the next character to read.
  size_t scanLocation() const { return location_; }
  bool caseSensitive() const { return caseSensitive_; }
  void setCaseSensitive(bool sensitive) { caseSensitive_ = sensitive; }
  // Whether white space and line ends are passed over (the default) or read.
  bool skipsWhitespace() const { return skipsWhitespace_; }
  void setSkipsWhitespace(bool skips) { skipsWhitespace_ = skips; }

  // Reads `literal` when the text goes on with it.
  bool scanString(std::string_view literal);
  // Reads decimal digits into `value`; a number too large for 64 bits reads as
  // the largest value. False without a digit.
  bool scanUnsignedLongLong(uint64_t* value);
  // Whether nothing but skipped characters is left.
  bool isAtEnd() const;

 private:
  size_t skipped(size_t from) const;

  std::string string_;
  size_t location_ = 0;
  bool caseSensitive_ = false;
  bool skipsWhitespace_ = true;
};
