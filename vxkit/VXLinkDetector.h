#pragma once

#include <string_view>
#include <vector>

#include "platform/foundation/Unicode.h"

// A web address or an e-mail address found in a text; the range is in UTF-16 units.
struct VXDetectedLink {
  NSRange range;
  bool isEmail = false;
};

// The links in a text as the typesetter marks them: the engine's detector
// tried where a word may start, each link skipped whole. The cost is linear in
// the text (a link never reaches past the detector's length limit).
std::vector<VXDetectedLink> VXDetectLinks(std::u16string_view text);
