#pragma once

#include "platform/foundation/Value.h"

// The eight named styles every content style derives from its base font size
// and base line height (a negative line height: points) on a screen of the
// given scale: "-qor-headline1" … "-qor-headline6", "-qor-style-title" and
// "-qor-style-meta-container-after", in the form of hand-written named styles
// (numbers as doubles, "bold", "center" and "left" as texts, hyphenation off
// and ragged or centred lines in the headlines and the title, the device variants
// "-667h@2x", "@3x" and "~ipad" beside each plain key). Sizes fall on the
// device's pixel grid.
Value LXReaderStyleDerivedNamedStyles(double baseFontSize, double baseLineHeight, double scale);
