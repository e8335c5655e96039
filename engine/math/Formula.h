#pragma once

#include <cstdint>
#include <string_view>

#include "engine/base/IntrusivePtr.h"
#include "engine/base/RefCountedObject.h"
#include "engine/base/SmallBuffer.h"
#include "engine/math/FormulaNode.h"

namespace veltrix::latex {

// UTF-8 LaTeX source as callers collect it: 64 bytes before it reaches the heap.
using SourceBuffer = utility::SmallBuffer<char, 64>;

// A formula's source and, once parsed, its tree, whose leaves name byte spans
// of that source.
class FormulaData : public utility::RefCountedObject {
 public:
  FormulaData(SourceBuffer&& source_bytes, uint64_t delimited_flag)
      : source(std::move(source_bytes)), delimited(delimited_flag) {}

  // True when the tree is there, parsing the source first if it is not yet.
  bool ensure_parsed();

  SourceBuffer source;
  FormulaNodeRef root;  // null until a parse succeeds
  // Its low byte set: the source is one or more \( ... \) segments.
  uint64_t delimited;
  // The tree leaves part of the source out: grids without a layout (matrix
  // environments) or a construct the source ends inside of.
  bool dropped_content = false;
};

// The handles that cross the formula interface.
class LaTeXObject : public utility::RefCountedObject {
 public:
  virtual bool is_formula() const = 0;
  virtual bool is_font_set() const = 0;
};

// A parsed formula; immutable once made.
class Formula final : public LaTeXObject {
 public:
  explicit Formula(utility::IntrusivePtr<FormulaData> data) : data_(std::move(data)) {}

  bool is_formula() const override { return true; }
  bool is_font_set() const override { return false; }

  const FormulaData& data() const { return *data_; }
  std::string_view source() const { return data_->source.view(); }
  const FormulaNode& root() const { return *data_->root; }
  // False when the tree leaves part of the source out, which a reader would
  // then never see.
  bool shows_whole_source() const { return !data_->dropped_content; }

 private:
  utility::IntrusivePtr<FormulaData> data_;
};

// Parses the source and takes its bytes over (a heap block as it is), leaving
// `source` empty and ready to be filled again. Null when the source does not
// parse; the parser says nothing about why.
utility::IntrusivePtr<Formula> create_formula(SourceBuffer& source, uint64_t delimited);

}  // namespace veltrix::latex
