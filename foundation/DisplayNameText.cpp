#include "foundation/DisplayNameText.h"

#include <unicode/uchar.h>

#include "platform/foundation/Unicode.h"

namespace {

// Letters that draw nothing, which a name of them alone would pass for visible:
// the Hangul fillers and the braille blank.
bool isFiller(char32_t c) { return c == 0x115f || c == 0x1160 || c == 0x3164 || c == 0xffa0 || c == 0x2800; }

bool isRemovedFromNames(char32_t c) {
  if (c < 0x20 || (c >= 0x7f && c <= 0x9f) || c == 0x2028 || c == 0x2029 || isFiller(c)) return true;
  // Format characters (zero-width spaces, byte-order marks, direction marks,
  // embeddings, overrides, isolates) save those emoji sequences are made of:
  // the zero-width joiner and the tags of subdivision flags.
  return u_charType(static_cast<UChar32>(c)) == U_FORMAT_CHAR &&
         !u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_EMOJI_COMPONENT);
}

// What is kept and yet shows nothing by itself: the joiners and tags left above, variation selectors.
bool isInvisible(char32_t c) { return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_DEFAULT_IGNORABLE_CODE_POINT); }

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
    if (!isWhiteSpace(c) && !isRemovedFromNames(c) && !isInvisible(c)) return false;
  }
  return true;
}

bool holdsLetterOrDigit(std::string_view text) {
  const std::u16string units = utf8ToUtf16Lossy(text);
  for (size_t index = 0; index < units.size();) {
    const char32_t c = nextCodePoint(units, index);
    if (u_isalnum(static_cast<UChar32>(c)) && !isFiller(c)) return true;
  }
  return false;
}

bool isAcceptableDisplayName(std::string_view text) {
  return text.size() <= kMaximumDisplayNameLength && !displayNameIsBlank(text) && displayNameWithoutControls(text) == text;
}
