/*
 * Walks a UTF-16 text once, asks the engine's detector only at positions where a link may begin,
 * and collects the matches in text order without overlap.
 */
#include "vxkit/VXLinkDetector.h"

#include "engine/base/LinkDetector.h"

namespace {

// Inside a word or an address a link cannot begin ("x@y.z" is not "y.z").
bool mayStartLinkAfter(char16_t c) {
  // A non-ASCII unit counts as a boundary, so a link may directly follow a Chinese character
  // without a space.
  if (c >= 0x80) return true;
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return false;
  switch (c) {
    case '.': case '-': case '_': case '@': case '/': case ':': case '%': case '+': case '~': case '#':
    case '=': case '&': case '?':
      return false;
    default:
      return true;
  }
}

}  // namespace

std::vector<VXDetectedLink> VXDetectLinks(std::u16string_view text) {
  std::vector<VXDetectedLink> links;
  const auto* units = reinterpret_cast<const uint16_t*>(text.data());
  for (size_t at = 0; at < text.size();) {
    if (at > 0 && !mayStartLinkAfter(text[at - 1])) {
      ++at;
      continue;
    }
    bool isURL = false, isEmail = false;
    size_t length = 0;
    // A match of length 0 would leave the position unmoved forever; one of 5 units at 4 resumes
    // the search at 9.
    if (veltrix::unicode::detect_url_or_email(units + at, text.size() - at, true, true, &isURL, &isEmail, &length) &&
        length > 0) {
      links.push_back({NSMakeRange(at, length), isEmail});
      at += length;
      continue;
    }
    ++at;
  }
  return links;
}
