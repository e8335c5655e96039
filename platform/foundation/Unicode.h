#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Ranges and indexes in UTF-16 code units, as the system counts text positions.
inline constexpr uint64_t NSNotFound = 0x7fffffffffffffffULL;

struct NSRange {
  uint64_t location = NSNotFound;
  uint64_t length = 0;

  constexpr uint64_t end() const { return location + length; }
  constexpr bool contains(uint64_t index) const { return index >= location && index - location < length; }
  constexpr bool operator==(const NSRange&) const = default;
};

constexpr NSRange NSMakeRange(uint64_t location, uint64_t length) { return {location, length}; }
// "{location, length}"
std::string NSStringFromRange(NSRange range);

// Whether the bytes are well-formed UTF-8 (no overlongs, surrogates or values above U+10FFFF).
bool isValidUtf8(std::string_view bytes);
// UTF-8 to UTF-16; nullopt for malformed input, as a string made from bad bytes is nil.
std::optional<std::u16string> utf8ToUtf16(std::string_view utf8);
// UTF-8 to UTF-16 replacing each malformed sequence by U+FFFD.
std::u16string utf8ToUtf16Lossy(std::string_view utf8);
// UTF-16 to UTF-8; unpaired surrogates become U+FFFD.
std::string utf16ToUtf8(std::u16string_view utf16);
// Number of UTF-16 units the (valid) UTF-8 text takes.
uint64_t utf16Length(std::string_view utf8);
// Appends one code point as UTF-8 (invalid code points as U+FFFD).
void appendUtf8(std::string& out, char32_t codePoint);
// Decodes the code point at `index` of UTF-16 text and advances `index` past it;
// an unpaired surrogate is returned as itself.
char32_t nextCodePoint(std::u16string_view text, size_t& index);
// The part of UTF-8 text covered by a UTF-16 range (clamped to the text).
std::string substringWithUtf16Range(std::string_view utf8, NSRange range);
// The paragraph that holds `index` (at most the text's length): where it starts,
// where its contents end (before its separator) and where the next one starts.
// Separators are LF, CR, CR LF, NEL (U+0085) and U+2029.
void getParagraphBounds(std::u16string_view text, uint64_t index, uint64_t* start, uint64_t* end,
                        uint64_t* contentsEnd);
