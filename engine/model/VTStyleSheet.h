#pragma once

#include <cstdint>

#include "engine/base/VTObject.h"
#include "engine/model/StyleSheet.h"

// The engine's flat interface to style sheets. A VTStyleSheet is any interface
// object; VTStyleSheetAddStyle stops the process unless it is a style sheet.
using VTStyleSheet = VTObject;

VTTypeID VTStyleSheetGetTypeID();
// A new style sheet (one reference) whose last-resort style carries the settings.
VTStyleSheet* VTStyleSheetCreateWithLastResort(const VTStyleSetting* settings, uint64_t settings_size);
// Adds a named style, or amends the last-resort style when name is null.
void VTStyleSheetAddStyle(VTStyleSheet* sheet, const char* name, const VTStyleSetting* settings,
                          uint64_t settings_size);
