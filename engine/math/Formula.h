#pragma once

#include <cstdint>
#include <string_view>

#include "engine/base/IntrusivePtr.h"
#include "engine/base/RefCountedObject.h"
#include "engine/base/SmallBuffer.h"

namespace veltrix::latex {

// UTF-8 LaTeX source as callers collect it: 64 bytes before it reaches the heap.
using SourceBuffer = utility::SmallBuffer<char, 64>;

// A parsed formula: its source and the flag its creator stored for the parser.
class Formula : public utility::RefCountedObject {
 public:
  Formula(SourceBuffer&& source, uint64_t flag) : source_(std::move(source)), flag_(flag) {}

  std::string_view source() const { return source_.view(); }
  uint64_t flag() const { return flag_; }

 private:
  SourceBuffer source_;
  uint64_t flag_;
};

// Parses the source and takes its bytes over, leaving `source` empty and ready
// to be filled again. Null when the source does not parse; until the LaTeX
// parser exists, no source does.
utility::IntrusivePtr<Formula> create_formula(SourceBuffer& source, uint64_t flag);

}  // namespace veltrix::latex
