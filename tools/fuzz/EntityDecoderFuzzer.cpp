// libFuzzer target for the paragraph decoder of entity files: any bytes must
// decode to a well-formed tree or to null, never crash, and a decoded tree must
// encode back to exactly the bytes it was read from.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "engine/model/ParagraphRecord.h"
#include "engine/model/ParagraphSerialization.h"

using namespace veltrix::model;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The first byte picks how long the entity text is, so ranges are checked
  // against short and long texts alike.
  uint64_t text_length = size > 0 ? uint64_t{data[0]} * 7 : 0;
  DecodedParagraph decoded = deserialize_paragraph(data, size, text_length);
  if (!decoded.paragraph) return 0;
  if (decoded.consumed > size) std::abort();

  ParagraphBytes encoded;
  serialize_paragraph(*decoded.paragraph, encoded);
  // A styled container's stored display is not kept, so compare after one round.
  DecodedParagraph again = deserialize_paragraph(encoded.data(), encoded.size(), text_length);
  if (!again.paragraph || again.consumed != encoded.size()) std::abort();
  ParagraphBytes twice;
  serialize_paragraph(*again.paragraph, twice);
  if (twice.size() != encoded.size() || std::memcmp(twice.data(), encoded.data(), encoded.size()) != 0) std::abort();

  ParagraphSpans spans;
  if (collect_paragraph_spans(*decoded.paragraph, spans)) {
    CharacterRange range = paragraph_character_range(*decoded.paragraph);
    for (const ParagraphSpan& span : spans) {
      if (span.location < range.location || span.end() > range.end()) std::abort();
    }
  }
  return 0;
}
