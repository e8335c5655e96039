#include "notes/review/LXReviewTexts.h"

#include "foundation/ZKStringComponents.h"
#include "ui/LXLocalizedString.h"

std::string lx_reviewCutTitle(const std::string& title, uint64_t longest) {
  if (longest == 0 || !zk_isNumberOfComposedCharacterSequencesAtLeast(title, longest)) return title;
  std::string out;
  for (const std::string& character :
       zk_firstComponents(title, ZKStringComponentKind::ComposedCharacterSequences, longest - 1))
    out += character;
  return out + "\u2026";
}

std::string lx_reviewLocalizedFormat(const std::string& key, const std::vector<std::string>& values) {
  std::string format = lx_localizedString(key);
  std::string out;
  size_t next = 0;
  for (size_t at = 0; at < format.size(); ++at) {
    // A value is never read as a format: a "%@" inside a title stays as it is.
    if (format.compare(at, 2, "%@") == 0 && next < values.size()) {
      out += values[next++];
      ++at;
      continue;
    }
    out += format[at];
  }
  return out;
}
