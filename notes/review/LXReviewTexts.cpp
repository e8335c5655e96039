/*
 * Shortens works titles by user-perceived characters and fills localised formats, so that the
 * review screens word their titles alike.
 */
#include "notes/review/LXReviewTexts.h"

#include "foundation/ZKStringComponents.h"
#include "ui/LXLocalizedString.h"

std::string lx_reviewCutTitle(const std::string& title, uint64_t longest, std::optional<uint64_t> kept) {
  // A limit of 0 turns cutting off, which also keeps `longest - 1` below from wrapping round.
  if (longest == 0 || !zk_isNumberOfComposedCharacterSequencesAtLeast(title, longest)) return title;
  std::string out;
  for (const std::string& character :
       zk_firstComponents(title, ZKStringComponentKind::ComposedCharacterSequences, kept.value_or(longest - 1)))
    out += character;
  return out + "\u2026";
}

std::string lx_reviewLocalizedFormat(const std::string& key, const std::vector<std::string>& values) {
  return lx_filledFormat(lx_localizedString(key), values);
}
