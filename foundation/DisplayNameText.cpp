#include "foundation/DisplayNameText.h"

#include "platform/foundation/Unicode.h"

namespace {

bool isRemovedFromNames(char32_t c) {
  return c < 0x20 || (c >= 0x7f && c <= 0x9f) || c == 0x2028 || c == 0x2029 || (c >= 0x202a && c <= 0x202e) ||
         (c >= 0x2066 && c <= 0x2069);
}

// Unicode's White_Space, less what the controls above already take.
bool isWhiteSpace(char32_t c) {
  return c == 0x20 || c == 0xa0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200a) || c == 0x202f || c == 0x205f ||
         c == 0x3000;
}

}  // namespace

std::string displayNameWithoutControls(std::string_view text) {
  const std::u16string units = utf8ToUtf16Lossy(text);
  std::string kept;
  kept.reserve(text.size());
  for (size_t index = 0; index < units.size();) {
    const char32_t c = nextCodePoint(units, index);
    if (!isRemovedFromNames(c)) appendUtf8(kept, c);
  }
  return kept;
}

bool displayNameIsBlank(std::string_view text) {
  const std::u16string units = utf8ToUtf16Lossy(text);
  for (size_t index = 0; index < units.size();) {
    const char32_t c = nextCodePoint(units, index);
    if (!isWhiteSpace(c) && !isRemovedFromNames(c)) return false;
  }
  return true;
}

bool isAcceptableDisplayName(std::string_view text) {
  return !displayNameIsBlank(text) && displayNameWithoutControls(text) == text;
}
