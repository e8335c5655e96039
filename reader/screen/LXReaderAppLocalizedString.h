#pragma once

#include <string>
#include <string_view>

#include "platform/foundation/NSBundle.h"

// A text of the app's own string table ("Localizable"); the key itself when
// the table has no entry for it.
inline std::string LXReaderAppLocalizedString(std::string_view key) {
  return NSBundle::mainBundle()->localizedStringForKey(key, "");
}
