#pragma once

#include <optional>
#include <string>

#include "ui/look/ZKThemeStyle.h"

class LXReaderQorPublication;

// What the reader puts on the pasteboard for a passage: a text of one
// sentence as it is; a longer one as an excerpt block naming the publication
// (its author, title and store address), the text cut past 300 user-perceived
// characters to its first 299 and "[…]". An absent author reads as empty.
std::string LXReaderPassageCopyText(const std::string& displayString, const std::optional<std::string>& author,
                                    const std::string& title, const std::string& publicationURL);

// The reader's copy of a selected passage, given its display string: the
// text above goes on the general pasteboard as UTF-8 plain text and "Copy
// succeeded" shows; without a display string "Fail to copy" shows and the
// pasteboard is left alone. Answers whether it copied. Main thread.
bool LXReaderCopyPassage(const std::optional<std::string>& displayString, LXReaderQorPublication& publication,
                         ZKThemeStyle themeStyle);
