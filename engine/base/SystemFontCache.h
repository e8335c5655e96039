#pragma once

#include <array>
#include <string>
#include <utility>
#include <vector>

namespace veltrix::font {

// What the system knows about its fonts: every installed file with the
// PostScript names of its faces, and for each style the cascade list of face
// names that text falls back to.
struct SystemFontList {
  // Index of a style in `cascades`.
  static size_t style_index(bool bold, bool italic) { return (bold ? 2 : 0) + (italic ? 1 : 0); }

  std::vector<std::pair<std::string, std::vector<std::string>>> files;  // path and its names
  std::array<std::vector<std::string>, 4> cascades;
};

// Reads the system's fonts from fontconfig. The user-interface font of each
// style and the CJK faces that follow it come from a configuration file (see
// resources/veltrix/system-fonts.conf); the rest of a cascade list is
// fontconfig's order for the user-interface font, in the same style. Never
// fails: what cannot be read is left out with a warning.
class SystemFontCache {
 public:
  // The configuration file in the engine's resource directory.
  static std::string default_configuration_path();
  static SystemFontList read(const std::string& configurationPath);
};

}  // namespace veltrix::font
