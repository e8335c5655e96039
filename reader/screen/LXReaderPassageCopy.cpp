/*
 * Turns a selected passage into the text to copy and puts it on the general pasteboard. The text
 * builder has no side effects; the copy function feeds it the publication's details, writes the
 * result and shows the outcome.
 */
#include "reader/screen/LXReaderPassageCopy.h"

#include "foundation/ZKStringComponents.h"
#include "platform/uikit/UIPasteboard.h"
#include "reader/core/context/LXReaderQorPublication.h"
#include "reader/screen/LXReaderFormat.h"
#include "ui/LXLocalizedString.h"
#include "ui/alerts/LXSimpleProgressHUD.h"

namespace {

// Counted in composed character sequences, not bytes, so an accented letter or emoji counts once
// and is never cut in half.
constexpr uint64_t kLongestExcerpt = 300;
// The excerpt block: its English text is its key; the slots take the text,
// the author, the title, the author again and the store address.
constexpr const char* kExcerptFormat =
    "“%@”\n"
    "\n"
    "Excerpt From: %@ — “%@”\n"
    "Halvik holds the right to publish and distribute the electronic edition of this book worldwide.\n"
    "Copyright © %@. All rights reserved.\n"
    "\n"
    "Check out this book on the Lumevo Store: %@";

}  // namespace

std::string LXReaderPassageCopyText(const std::string& displayString, const std::optional<std::string>& author,
                                    const std::string& title, const std::string& publicationURL) {
  // This comes before the length check, so a single sentence of 1,000 characters is copied whole
  // and without the excerpt block.
  if (!zk_hasMoreThanOneSentence(displayString)) return displayString;
  std::string text = displayString;
  // The test is "at least": 299 characters stay whole, while exactly 300 are cut to 299 plus the
  // mark.
  if (zk_isNumberOfComposedCharacterSequencesAtLeast(displayString, kLongestExcerpt)) {
    text.clear();
    for (const std::string& character :
         zk_firstComponents(displayString, ZKStringComponentKind::ComposedCharacterSequences, kLongestExcerpt - 1))
      text += character;
    text += lx_localizedString("[…]");
  }
  // Fills both author slots; the block keeps its shape when there is no author.
  const std::string by = author.value_or("");
  return LXReaderFormat(lx_localizedString(kExcerptFormat), {text, by, title, by, publicationURL});
}

bool LXReaderCopyPassage(const std::optional<std::string>& displayString, LXReaderQorPublication& publication,
                         ZKThemeStyle themeStyle) {
  if (!displayString) {
    LXSimpleProgressHUD::showErrorWithStatus(lx_localizedString("Fail to copy"), themeStyle);
    return false;
  }
  const std::string copied = LXReaderPassageCopyText(*displayString, publication.publicationAuthor(),
                                                     publication.publicationTitle(), publication.publicationURL());
  UIPasteboard::generalPasteboard()->setValue(copied, kUTTypeUTF8PlainText);
  LXSimpleProgressHUD::showSuccessWithStatus(lx_localizedString("Copy succeeded"), themeStyle);
  return true;
}
