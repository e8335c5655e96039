/*
 * Collects the text of a location by walking the paragraphs between its two blocks, cutting the
 * first and last at the location's offsets. A location that covers no characters gives an empty
 * string, not nullopt.
 */
#include "reader/core/context/LXReaderDisplayString.h"

#include "reader/core/context/LXReaderContext.h"

std::optional<std::string> LXReaderDisplayStringWithExternalLocation(LXReaderContext& reader,
                                                                     const LXReaderExternalLocation& location,
                                                                     bool inclusive) {
  const uint64_t chapter = location.chapterIndex;
  const uint64_t first = reader.indexOfParagraphWithBlockID(location.blockID, chapter);
  const uint64_t last = reader.indexOfParagraphWithBlockID(location.blockID2, chapter);
  // The not-found value is tested before the order, since all ones as `last` would make the loop
  // below practically endless.
  if (first == LXReaderQorNotFound || last == LXReaderQorNotFound || last < first) return std::nullopt;
  std::string text;
  bool any = false;
  for (uint64_t index = first; index <= last; ++index) {
    const uint64_t blockID = reader.blockIDForParagraphAtIndex(index, chapter);
    if (blockID == LXReaderQorNotFound) return std::nullopt;
    NSRange paragraph = reader.rangeOfCharactersForParagraphWithBlockID(blockID, chapter);
    if (paragraph.location == NSNotFound) return std::nullopt;
    if (paragraph.length == 0) continue;
    uint64_t start = paragraph.location;
    uint64_t end = paragraph.end();
    bool endsAtOffset = false;
    if (index == first) start += location.relativeCharacterIndex;
    // An end offset past the paragraph keeps the whole paragraph. With a paragraph at 100 of
    // length 20 and offsets 3 and 7, the range is 103 to 107, or 108 when inclusive.
    if (index == last && paragraph.location + location.relativeCharacterIndex2 <= paragraph.end()) {
      end = paragraph.location + location.relativeCharacterIndex2;
      endsAtOffset = true;
    }
    if (endsAtOffset && inclusive && end < paragraph.end()) ++end;
    if (end <= start) continue;
    std::optional<std::string> piece = reader.charactersWithRange({start, end - start}, chapter);
    if (!piece) return std::nullopt;
    if (piece->empty()) continue;
    // Joining on `any` avoids a leading newline when the first paragraphs gave nothing.
    if (any) text += "\n";
    text += *piece;
    any = true;
  }
  return text;
}
