#pragma once

#include <cstddef>
#include <utility>

#include "engine/atoms/Atom.h"
#include "engine/atoms/StyleRun.h"
#include "engine/base/IntrusivePtr.h"
#include "engine/base/SmallBuffer.h"
#include "engine/model/EntityContentNode.h"
#include "engine/model/StyleResolution.h"

namespace veltrix::atoms {

// One line chosen by line breaking: `count` atoms from index `first`, with
// the adjustment ratio its glue is stretched (> 0) or shrunk (< 0) by.
struct BrokenLine {
  uint64_t first = 0;
  uint64_t count = 0;
  float ratio = 0;
};

// The lists one paragraph's atom building fills and line breaking reads: the
// atoms, the inline object nodes the object boxes refer to (by 1-based
// position) with the references that keep them alive, and the style runs;
// line breaking adds the lines, and the paragraph's own style is kept for
// the lengths of its spacing and line heights.
struct ParagraphLineBreakInfo {
  utility::SmallBuffer<Atom, 128> atoms;
  utility::SmallBuffer<model::EntityContentNode*, 16> nodes;
  utility::SmallBuffer<utility::IntrusivePtr<model::EntityContentNode>, 16> owned_nodes;
  utility::SmallBuffer<StyleRun, 16> style_runs;
  utility::SmallBuffer<BrokenLine, 16> lines;
  model::ResolvedStyle style;
};

// Appends to one of the lists. A full list grows by half its capacity (a
// multiple of 16), not by one block of 16: a paragraph of a million
// characters would otherwise copy its atoms once per sixteen appended.
template <typename List, typename Value>
void append_to(List& list, Value&& value) {
  list.push_back(std::forward<Value>(value));
}

// Inserts at `index`, moving the elements behind it up by one.
template <typename List, typename Value>
void insert_into(List& list, size_t index, Value&& value) {
  append_to(list, std::forward<Value>(value));
  for (size_t i = list.size() - 1; i > index; --i) std::swap(list[i], list[i - 1]);
}

// Removes the element at `index`, moving the elements behind it down by one.
template <typename List>
void remove_from(List& list, size_t index) {
  for (size_t i = index; i + 1 < list.size(); ++i) std::swap(list[i], list[i + 1]);
  list.pop_back();
}

}  // namespace veltrix::atoms
