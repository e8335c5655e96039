/*
 * Converts between UTF-8 and UTF-16 and answers questions about positions counted in UTF-16 units.
 * The UTF-8 readers here all step through decodeUtf8, which moves forward even on bad input, so
 * their loops end and differ only in what they do with a -1. In the other direction nextCodePoint
 * joins surrogate pairs and appendUtf8 writes the bytes, replacing what is no valid code point.
 */
#include "platform/foundation/Unicode.h"

#include <algorithm>

namespace {

// Decodes one UTF-8 sequence at `i`; returns the code point or -1 when malformed.
// On return `i` is past the sequence (past one byte when malformed).
int32_t decodeUtf8(std::string_view s, size_t& i) {
  auto byte = [&](size_t k) { return static_cast<uint8_t>(s[k]); };
  uint8_t b0 = byte(i);
  if (b0 < 0x80) {
    ++i;
    return b0;
  }
  int need;
  int32_t cp;
  // The smallest code point that needs this sequence length; anything below it is an overlong
  // form. E2 82 AC starts with cp 0x02 and becomes 0x82, then 0x20AC, which passes the 0x800
  // minimum.
  int32_t min;
  if ((b0 & 0xE0) == 0xC0) {
    need = 1, cp = b0 & 0x1F, min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    need = 2, cp = b0 & 0x0F, min = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    need = 3, cp = b0 & 0x07, min = 0x10000;
  } else {
    ++i;
    return -1;
  }
  // i + need is the index of the last continuation byte, so a sequence cut off by the end of the
  // text is malformed.
  if (i + need >= s.size()) {
    ++i;
    return -1;
  }
  for (int k = 1; k <= need; ++k) {
    uint8_t b = byte(i + k);
    if ((b & 0xC0) != 0x80) {
      // Skips the lead byte alone, so that the byte that broke the sequence is decoded afresh: E2
      // 41 gives one error and then "A".
      ++i;
      return -1;
    }
    cp = (cp << 6) | (b & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++i;
    return -1;
  }
  i += need + 1;
  return cp;
}

void appendUtf16(std::u16string& out, char32_t cp) {
  if (cp < 0x10000) {
    out.push_back(static_cast<char16_t>(cp));
  } else {
    // U+1F600 leaves 0xF600, whose upper ten bits give 0xD83D and lower ten 0xDE00.
    cp -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
  }
}

}  // namespace

std::string NSStringFromRange(NSRange range) {
  std::string text = "{";
  text += std::to_string(range.location);
  text += ", ";
  text += std::to_string(range.length);
  text += "}";
  return text;
}

bool isValidUtf8(std::string_view bytes) {
  for (size_t i = 0; i < bytes.size();)
    if (decodeUtf8(bytes, i) < 0) return false;
  return true;
}

std::optional<std::u16string> utf8ToUtf16(std::string_view utf8) {
  std::u16string out;
  // UTF-16 never needs more units than UTF-8 needs bytes, so this reservation suffices.
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) {
    int32_t cp = decodeUtf8(utf8, i);
    if (cp < 0) return std::nullopt;
    appendUtf16(out, static_cast<char32_t>(cp));
  }
  return out;
}

std::u16string utf8ToUtf16Lossy(std::string_view utf8) {
  std::u16string out;
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) {
    int32_t cp = decodeUtf8(utf8, i);
    appendUtf16(out, cp < 0 ? U'\uFFFD' : static_cast<char32_t>(cp));
  }
  return out;
}

void appendUtf8(std::string& out, char32_t cp) {
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// The index must be below the text's length on entry. A high surrogate without a low one after it
// uses up one unit, leaving the next unit for the following call.
char32_t nextCodePoint(std::u16string_view text, size_t& index) {
  char16_t u = text[index++];
  if (u >= 0xD800 && u <= 0xDBFF && index < text.size()) {
    char16_t low = text[index];
    if (low >= 0xDC00 && low <= 0xDFFF) {
      ++index;
      return 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (low - 0xDC00);
    }
  }
  return u;
}

std::string utf16ToUtf8(std::u16string_view utf16) {
  std::string out;
  out.reserve(utf16.size());
  for (size_t i = 0; i < utf16.size();) appendUtf8(out, nextCodePoint(utf16, i));
  return out;
}

uint64_t utf16Length(std::string_view utf8) {
  uint64_t n = 0;
  for (size_t i = 0; i < utf8.size();) {
    int32_t cp = decodeUtf8(utf8, i);
    // A malformed byte (-1) counts as one unit, the same as the U+FFFD that utf8ToUtf16Lossy puts
    // in its place.
    n += cp >= 0x10000 ? 2 : 1;
  }
  return n;
}

std::string substringWithUtf16Range(std::string_view utf8, NSRange range) {
  uint64_t unit = 0;
  size_t start = utf8.size();
  size_t end = utf8.size();
  bool started = false;
  for (size_t i = 0; i < utf8.size();) {
    // Both bounds are tested only between code points, so a bound inside a surrogate pair moves to
    // the end of that character. For a four-byte character followed by "ab", the range {1, 2}
    // starts at unit 2 and gives "a".
    if (!started && unit >= range.location) {
      start = i;
      started = true;
    }
    if (started && unit >= range.location + range.length) {
      end = i;
      break;
    }
    int32_t cp = decodeUtf8(utf8, i);
    unit += cp >= 0x10000 ? 2 : 1;
  }
  // The location is at or past the end of the text.
  if (!started) return {};
  return std::string(utf8.substr(start, end - start));
}

namespace {

bool isParagraphSeparator(char16_t c) { return c == u'\n' || c == u'\r' || c == 0x0085 || c == 0x2029; }

}  // namespace

void getParagraphBounds(std::u16string_view text, uint64_t index, uint64_t* start, uint64_t* end,
                        uint64_t* contentsEnd) {
  const uint64_t n = text.size();
  index = std::min<uint64_t>(index, n);
  // The index may sit on its paragraph's own separator (the LF of a CR LF too).
  uint64_t probe = index;
  // Steps back from the LF to its CR, or the pair would be split. In "a\r\nb" index 2 becomes 1,
  // which gives start 0, contentsEnd 1 and end 3.
  if (probe < n && text[probe] == u'\n' && probe > 0 && text[probe - 1] == u'\r') --probe;
  uint64_t first = probe;
  while (first > 0 && !isParagraphSeparator(text[first - 1])) --first;
  uint64_t contents = probe;
  while (contents < n && !isParagraphSeparator(text[contents])) ++contents;
  uint64_t last = contents;
  // Without a separator the paragraph ends with the text, and end equals contentsEnd. An index at
  // the very end, after a final separator, gives an empty paragraph with all three values equal to
  // the length.
  if (last < n) last += text[last] == u'\r' && last + 1 < n && text[last + 1] == u'\n' ? 2 : 1;
  if (start) *start = first;
  if (end) *end = last;
  if (contentsEnd) *contentsEnd = contents;
}
