#pragma once

// Private to the text classes: the font table, the fontconfig configuration
// that holds only its faces, and the Pango context over it.

#include <pango/pangocairo.h>

#include <map>
#include <mutex>
#include <string>
#include <vector>

class UIFont;

namespace textengine {

struct Face {
  std::string postscriptName;
  std::string family;
  bool bold = false;
  bool italic = false;
};

// Pango and fontconfig objects are shared; every use holds this lock.
std::recursive_mutex& lock();
PangoContext* context();
// The installed face standing in for a PostScript name, or nullptr.
const Face* faceForName(const std::string& name);
// The face of names the table does not know.
const Face& defaultFace();
// The Pango description of a font (the caller frees it).
PangoFontDescription* describe(const UIFont& font);

}  // namespace textengine
