/*
 * Passes the flat style sheet calls on to StyleSheet, keeping no state here.
 */
#include "engine/model/VTStyleSheet.h"

using veltrix::model::StyleSheet;

VTTypeID VTStyleSheetGetTypeID() { return StyleSheet::type_identifier(); }

VTStyleSheet* VTStyleSheetCreateWithLastResort(const VTStyleSetting* settings, uint64_t settings_size) {
  return StyleSheet::create_with_last_resort(settings, settings_size);
}

void VTStyleSheetAddStyle(VTStyleSheet* sheet, const char* name, const VTStyleSetting* settings,
                          uint64_t settings_size) {
  // The cast below does not test the type itself, so this check must run before it.
  veltrix::utility::check_object_type(sheet, StyleSheet::type_identifier());
  static_cast<StyleSheet*>(sheet)->add_style(name, settings, settings_size);
}
