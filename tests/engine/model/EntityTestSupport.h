/*
 * Helpers for tests that build and read entities: an owning handle, and short forms for appending
 * text, reading it back and printing class names. The handle takes over the reference it is given
 * and gives it up once, on destruction.
 */
#pragma once

#include <string>
#include <string_view>

#include "engine/base/IntrusivePtr.h"
#include "engine/model/Entity.h"

// An entity reference for tests: released with the object.
class EntityHandle {
 public:
  explicit EntityHandle(veltrix::model::Entity* entity = nullptr) : entity_(entity) {}
  EntityHandle(const EntityHandle&) = delete;
  EntityHandle& operator=(const EntityHandle&) = delete;
  // The source is emptied so that its destructor does not release the same reference again.
  EntityHandle(EntityHandle&& other) noexcept : entity_(other.entity_) { other.entity_ = nullptr; }
  ~EntityHandle() {
    if (entity_) VTRelease(entity_);
  }
  veltrix::model::Entity* get() const { return entity_; }
  veltrix::model::Entity* operator->() const { return entity_; }
  veltrix::model::Entity& operator*() const { return *entity_; }
  explicit operator bool() const { return entity_ != nullptr; }

 private:
  veltrix::model::Entity* entity_;
};

// Appends text given as a UTF-16 literal.
inline void append_text(veltrix::model::Entity& entity, const char* classes, std::u16string_view text,
                        bool detect_latex = false) {
  entity.append_inline_text(classes, detect_latex, text.data(), text.size());
}

// The entity's whole text.
inline std::u16string text_of(const veltrix::model::Entity& entity) {
  // An entity may report null units; that reads as an empty string.
  auto text = entity.text();
  return text.units ? std::u16string(text.units, text.length) : std::u16string();
}

// Class names of a node, joined with "|".
inline std::string joined_names(const veltrix::model::ClassNames& names) {
  std::string joined;
  for (const auto& name : names) {
    // The separator depends on the text so far, so a leading empty name leaves no trace.
    if (!joined.empty()) joined += "|";
    joined.append(name.data(), name.size());
  }
  return joined;
}
