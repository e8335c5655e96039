#pragma once

#include <string>

#include "platform/foundation/NSBundle.h"
#include "platform/uikit/UIColor.h"

// What the reader's chrome (control center, its sliding band, panels) shares
// beyond the kit's colours: the dark style's background and secondary text,
// and the reader's string table.

// RGB 52, 53, 53: backgrounds of the dark style.
inline Ref<UIColor> lx_readerChromeDarkBackgroundColor() {
  return UIColor::colorWithRed(52.0 / 255, 53.0 / 255, 53.0 / 255, 1);
}
// Grey 0.4 (#666666): secondary and disabled text of the dark style.
inline Ref<UIColor> lx_readerChromeDarkSecondaryColor() { return UIColor::colorWithWhite(0.4, 1); }

// A text of the table "LXReaderCore"; the key itself when it has no entry.
inline std::string lx_readerLocalizedString(const std::string& key) {
  return NSBundle::mainBundle()->localizedStringForKey(key, "", "LXReaderCore");
}
