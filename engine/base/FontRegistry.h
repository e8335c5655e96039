#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/base/FontFileCache.h"
#include "engine/base/IntrusivePtr.h"
#include "engine/base/SizedFontFace.h"
#include "engine/base/SystemFontCache.h"

namespace veltrix::font {

// The directory through which the engine finds faces by PostScript name: the
// system's fonts, known by name without opening a file, and the fonts the app
// registers by path (a later registration of a name wins). It also keeps, per
// bold and italic style, the system faces that fonts fall back to. Every
// operation holds the registry's recursive mutex, so faces are never opened
// concurrently.
class FontRegistry {
 public:
  // The process-wide registry, made on first use from the system's fonts.
  static FontRegistry& shared();

  // A registry of the given system fonts over a file cache.
  FontRegistry(const SystemFontList& system, FontFileCache& files);
  FontRegistry(const FontRegistry&) = delete;
  FontRegistry& operator=(const FontRegistry&) = delete;

  // Registers every face of a font file under its PostScript name; a file
  // without usable faces is ignored.
  void register_font_at_path(const char* path);
  // Maps each name to the path. An empty name is a programming error.
  void add_font(const std::string& path, const std::vector<std::string>& names);
  // Maps an alias to a registered name. An empty alias is a programming error.
  void add_alias(const std::string& alias, const std::string& name);

  // The named face (or the face an alias names) at the size, or null. When the
  // file registered last for the name cannot give the face, earlier ones are
  // tried: fontconfig lists the sound faces of a collection the engine refuses
  // whole for a damaged one, and which of two copies it lists last follows
  // their paths.
  utility::IntrusivePtr<SizedFontFace> find_face(const char* name, bool horizontal, uint64_t pointSize,
                                                 uint64_t deviceResolution, uint64_t backingScale);
  bool is_registered(const std::string& name) const;

  // The names of the faces fonts of a style fall back to, in order: the
  // system's cascade list (registered names only), then inserted files.
  std::vector<std::string> system_fallback_names(bool bold, bool italic);
  // Registers a file and appends its faces to the fallback lists: a one-face
  // file to every style's list, each face of a collection to its own style's.
  void insert_system_fallback_font_at_path(const char* path);

 private:
  std::vector<std::string>& fallback_list(size_t style);

  mutable std::recursive_mutex mutex_;
  FontFileCache& files_;
  std::vector<std::string> paths_;
  // Every path index registered for a name, the latest last.
  std::unordered_map<std::string, std::vector<size_t>> names_;
  std::unordered_map<std::string, std::string> aliases_;
  std::array<std::vector<std::string>, 4> cascades_;
  std::array<std::optional<std::vector<std::string>>, 4> fallbackNames_;
};

}  // namespace veltrix::font
