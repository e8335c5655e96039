#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The one rule for a name shown to other readers (the account nickname), which
// the app applies before sending and the account service before storing: no
// characters that break lines or the text around them, and something visible.

// `text` without C0 and C1 controls, the line and paragraph separators, the
// format characters (general category Cf: zero-width spaces, byte-order marks,
// direction marks, the bidirectional embeddings, overrides and isolates that
// turn the text after a name around) and the fillers that draw nothing
// (U+115F, U+1160, U+3164, U+FFA0, U+2800). The zero-width joiner and emoji
// tags stay: emoji sequences are made with them. Bytes that are not UTF-8
// become U+FFFD.
std::string displayNameWithoutControls(std::string_view text);
// Whether the text holds no visible character: only white space, what the
// first function removes and what shows nothing alone (joiners, variation
// selectors), or nothing at all.
bool displayNameIsBlank(std::string_view text);
// Whether the text holds a letter or a digit that draws (a filler letter does
// not): a name of marks and spaces alone, which shows blank, holds none.
bool holdsLetterOrDigit(std::string_view text);
// Whether the service takes `text` as it stands: nothing the first function
// removes, not blank, and within kMaximumDisplayNameLength.
bool isAcceptableDisplayName(std::string_view text);

// The longest name, in UTF-8 bytes, and the service's refusal of a longer one.
inline constexpr size_t kMaximumDisplayNameLength = 64;
inline constexpr int kDisplayNameTooLongCode = 9030;
inline constexpr const char* kDisplayNameTooLongMessage = "the name is too long";

// The service's refusal of a name it does not take, which both sides show as
// the same message.
inline constexpr int kUnacceptableDisplayNameCode = 125;
inline constexpr const char* kUnacceptableDisplayNameMessage = "a name with visible characters is required";
