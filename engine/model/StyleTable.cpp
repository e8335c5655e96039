/*
 * Resolves style names to slots by probing, with insert() and find() relying on the same search.
 * The slot count must stay a power of two, because probe() masks with it and its growing steps
 * then reach every slot.
 */
#include "engine/model/StyleTable.h"

#include <functional>

namespace veltrix::model {

size_t StyleTable::probe(const std::vector<std::unique_ptr<Entry>>& slots, std::string_view name) const {
  size_t mask = slots.size() - 1;
  size_t slot = std::hash<std::string_view>{}(name)&mask;
  for (size_t step = 1;; ++step) {
    const auto& entry = slots[slot];
    if (!entry || entry->name == name) return slot;
    slot = (slot + step) & mask;
  }
}

void StyleTable::insert(std::string_view name, StyleRef style) {
  auto entry = std::make_unique<Entry>(Entry{std::move(style), std::string(name)});
  if (slots_.empty()) {
    slots_.resize(16);
  } else {
    // A table of 16 doubles to 32 when count_ is 11, since 3 * 16 <= 4 * 12.
    size_t capacity = slots_.size();
    while (3 * capacity <= 4 * (count_ + 1)) capacity *= 2;
    if (capacity != slots_.size()) {
      std::vector<std::unique_ptr<Entry>> grown(capacity);
      for (auto& old : slots_) {
        if (old) {
          size_t slot = probe(grown, old->name);
          grown[slot] = std::move(old);
        }
      }
      slots_ = std::move(grown);
    }
  }
  size_t slot = probe(slots_, name);
  if (!slots_[slot]) ++count_;
  slots_[slot] = std::move(entry);
}

Style* StyleTable::find(std::string_view name) const {
  // Before the first insert there are no slots, and probe() would index an empty vector.
  if (count_ == 0) return nullptr;
  const auto& entry = slots_[probe(slots_, name)];
  return entry ? entry->style.get() : nullptr;
}

}  // namespace veltrix::model
