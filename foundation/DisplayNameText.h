#pragma once

#include <string>
#include <string_view>

// The one rule for a name shown to other readers (the account nickname), which
// the app applies before sending and the account service before storing: no
// characters that break lines or the text around them, and something visible.

// `text` without C0 and C1 controls, the line and paragraph separators and the
// bidirectional embeddings, overrides and isolates (U+202A-U+202E,
// U+2066-U+2069), which turn the text that follows a name around. Joiners
// stay: emoji sequences are made with them. Bytes that are not UTF-8 become
// U+FFFD.
std::string displayNameWithoutControls(std::string_view text);
// Whether the text holds nothing but white space (or nothing at all).
bool displayNameIsBlank(std::string_view text);
// Whether the service takes `text` as it stands: nothing the first function
// removes, and not blank.
bool isAcceptableDisplayName(std::string_view text);

// The service's refusal of a name it does not take, which both sides show as
// the same message.
inline constexpr int kUnacceptableDisplayNameCode = 125;
inline constexpr const char* kUnacceptableDisplayNameMessage = "a name with visible characters is required";
