#pragma once

#include <cstddef>
#include <cstdint>

namespace veltrix::unicode {

// Whether a URL or an e-mail address of a wanted kind begins at the first unit
// of the text. On true, exactly one of is_url / is_email is set and length is the
// link's length in UTF-16 units; on false both are cleared and length is 0. Any
// output pointer may be null. The rules are in LinkDetector.cpp; a link never
// reaches past the text or past kMaxLinkLength units, so a call costs at most
// that much whatever the length of the text.
bool detect_url_or_email(const uint16_t* text, size_t count, bool want_url, bool want_email, bool* is_url,
                         bool* is_email, size_t* length);

inline constexpr size_t kMaxLinkLength = 2048;

}  // namespace veltrix::unicode
