/*
 * Resolves PostScript names to faces in two steps: a name leads to indexes into a list of paths,
 * and the file cache then opens the face from one of those paths. Registration only appends, and
 * lookups walk a name's indexes from the newest. An alias is followed only when the name itself is
 * not registered, and one step deep. Fallback lists hold names, not open faces.
 */
#include "engine/base/FontRegistry.h"

#include "engine/base/Fatal.h"

namespace veltrix::font {

FontRegistry& FontRegistry::shared() {
  static FontRegistry* const registry =
      new FontRegistry(SystemFontCache::read(SystemFontCache::default_configuration_path()), FontFileCache::shared());
  return *registry;
}

FontRegistry::FontRegistry(const SystemFontList& system, FontFileCache& files)
    : files_(files), cascades_(system.cascades) {
  // Each add_font call below locks again, which the recursive mutex allows.
  std::lock_guard guard(mutex_);
  for (const auto& [path, names] : system.files) add_font(path, names);
}

void FontRegistry::register_font_at_path(const char* path) {
  if (path == nullptr) return;
  std::lock_guard guard(mutex_);
  std::vector<std::string> names;
  if (files_.face_names(path, &names)) add_font(path, names);
}

void FontRegistry::add_font(const std::string& path, const std::vector<std::string>& names) {
  std::lock_guard guard(mutex_);
  // Names store an index rather than a pointer, as paths_ may move its strings when it grows.
  const size_t index = paths_.size();
  paths_.push_back(path);
  for (const std::string& name : names) {
    VELTRIX_CHECK(!name.empty());
    names_[name].push_back(index);
  }
}

void FontRegistry::add_alias(const std::string& alias, const std::string& name) {
  VELTRIX_CHECK(!alias.empty());
  std::lock_guard guard(mutex_);
  // A repeated alias takes the new name. The name is looked up only in find_face, so it may be
  // registered after the alias.
  aliases_[alias] = name;
}

bool FontRegistry::is_registered(const std::string& name) const {
  std::lock_guard guard(mutex_);
  return names_.count(name) != 0;
}

utility::IntrusivePtr<SizedFontFace> FontRegistry::find_face(const char* name, bool horizontal, uint64_t pointSize,
                                                             uint64_t deviceResolution, uint64_t backingScale) {
  if (name == nullptr) return nullptr;
  std::lock_guard guard(mutex_);
  std::string faceName = name;
  auto found = names_.find(faceName);
  if (found == names_.end()) {
    auto alias = aliases_.find(faceName);
    if (alias == aliases_.end()) return nullptr;
    // The file knows the face by its own name, so the alias must be replaced before open_face
    // compares names.
    faceName = alias->second;
    found = names_.find(faceName);
    VELTRIX_CHECK(found != names_.end());  // an alias of an unknown name
  }
  const std::vector<size_t>& indexes = found->second;
  // With indexes {0, 3}, path 3 is tried first, then path 0.
  for (auto index = indexes.rbegin(); index != indexes.rend(); ++index) {
    utility::IntrusivePtr<FontFace> face = files_.open_face(paths_[*index].c_str(), faceName.c_str(), horizontal);
    if (face) {
      return utility::make_intrusive<SizedFontFace>(std::move(face), pointSize, deviceResolution, backingScale);
    }
  }
  return nullptr;
}

std::vector<std::string>& FontRegistry::fallback_list(size_t style) {
  std::optional<std::vector<std::string>>& list = fallbackNames_[style];
  // Filled once per style, on the first request: a cascade name registered after that is not
  // picked up here.
  if (!list) {
    // Only registered names, so that every name in the list can be opened.
    list.emplace();
    for (const std::string& name : cascades_[style]) {
      if (names_.count(name)) list->push_back(name);
    }
  }
  return *list;
}

std::vector<std::string> FontRegistry::system_fallback_names(bool bold, bool italic) {
  std::lock_guard guard(mutex_);
  return fallback_list(SystemFontList::style_index(bold, italic));
}

void FontRegistry::insert_system_fallback_font_at_path(const char* path) {
  if (path == nullptr) return;
  std::lock_guard guard(mutex_);
  std::vector<std::string> names;
  if (!files_.face_names(path, &names) || names.empty()) return;
  add_font(path, names);
  if (names.size() == 1) {
    // A lone face serves all four styles, so its bold and italic flags are not read.
    for (size_t style = 0; style < 4; ++style) fallback_list(style).push_back(names.front());
    return;
  }
  for (const std::string& name : names) {
    utility::IntrusivePtr<FontFace> face = files_.open_face(path, name.c_str(), true);
    if (!face) continue;
    const bool bold = face->flags() & kFontFaceBold;
    const bool italic = face->flags() & kFontFaceItalic;
    fallback_list(SystemFontList::style_index(bold, italic)).push_back(name);
  }
}

}  // namespace veltrix::font
