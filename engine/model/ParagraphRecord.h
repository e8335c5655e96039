#pragma once

#include <cstdint>

#include "engine/base/SmallBuffer.h"
#include "engine/model/EntityContentNode.h"

namespace veltrix::model {

// One piece of a paragraph's characters. Text selection may place a position
// anywhere inside a divisible span; a formula source or an image caption is
// taken as a whole.
struct ParagraphSpan {
  uint64_t location = 0;
  uint64_t length = 0;
  uint8_t divisible = 1;

  uint64_t end() const { return location + length; }
  friend bool operator==(const ParagraphSpan&, const ParagraphSpan&) = default;
};

// Disjoint spans ordered by location.
using ParagraphSpans = utility::SmallBuffer<ParagraphSpan, 16>;

// What the queries keep of one paragraph.
struct ParagraphRecord {
  uint64_t block_id = kNone;
  CharacterRange range;  // covers every text and formula leaf, captions included
  uint8_t root_kind = 0;
  ParagraphSpans spans;
};

// Widens `range` to cover the text and formula leaves below `node` (an image's
// captions included). A node of an unknown kind stops the process.
void extend_character_range(CharacterRange& range, const EntityContentNode& node);

// The range a paragraph covers; absent when it has no text.
CharacterRange paragraph_character_range(const EntityContentNode& paragraph);

// Adds a span in location order, merging it with a neighbour it touches that
// has the same flag. False (and no change) when it overlaps a span already there.
bool add_span(ParagraphSpans& spans, ParagraphSpan span);

// The spans of a whole paragraph; false when two of its leaves overlap.
bool collect_paragraph_spans(const EntityContentNode& paragraph, ParagraphSpans& spans);

// The record of a paragraph; a null paragraph (one that could not be decoded)
// gives a record without block id, range or spans. Overlapping leaves stop the
// process: the file reader refuses such paragraphs, the builder never makes them.
ParagraphRecord make_paragraph_record(const EntityParagraph& paragraph);

}  // namespace veltrix::model
