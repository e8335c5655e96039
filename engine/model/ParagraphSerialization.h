#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/base/SmallBuffer.h"
#include "engine/model/EntityContentNode.h"

namespace veltrix::model {

// The byte buffer a paragraph is serialised into; 256 bytes inside before it allocates.
using ParagraphBytes = utility::SmallBuffer<uint8_t, 256>;

// Paragraph trees deeper than this come only from damaged files; refusing them
// keeps decoding and every later walk off the end of the stack.
inline constexpr size_t kMaximumNodeDepth = 64;

// Appends the encoding of the paragraph (its root node, then children and
// captions depth first, every integer little-endian) and returns the number of
// bytes appended. A node of an unknown kind stops the process.
size_t serialize_paragraph(const EntityContentNode& paragraph, ParagraphBytes& buffer);

struct DecodedParagraph {
  EntityParagraph paragraph;  // null when the bytes are malformed
  size_t consumed = 0;        // where decoding of the root ended
};

// Decodes one paragraph from untrusted bytes. Every field must lie within
// `length`; counts are checked against the bytes left before anything is made;
// text and formula ranges must lie within the first `text_length` units of the
// entity text; kinds above 4, caption layouts above 3 and trees deeper than
// kMaximumNodeDepth make the result null.
DecodedParagraph deserialize_paragraph(const uint8_t* bytes, size_t length, uint64_t text_length = kNone);

}  // namespace veltrix::model
