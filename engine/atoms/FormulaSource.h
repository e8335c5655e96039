#pragma once

#include <string_view>
#include <vector>

#include "engine/base/Font.h"
#include "engine/base/IntrusivePtr.h"
#include "engine/base/Node.h"
#include "engine/model/StyleTable.h"

namespace veltrix::atoms {

// A formula that cannot be laid out stands in its line as its source, so that
// the reader loses nothing: one text piece per word of `source` (UTF-8), the
// first opened by `opening`, the last closed by `closing`, each asking a
// space's width after it where the source has one. A word is cut before each
// command inside it, so that a long source can break there. Laid out, in `font`.
std::vector<utility::IntrusivePtr<layout::TextualLikeNode>> formula_source_pieces(
    std::string_view source, std::string_view opening, std::string_view closing,
    utility::IntrusivePtr<font::Font> font);

// The font a formula's source is shown in: the inline code style's where the
// sheet has one, else a monospaced face at the size of `text_font`'s first
// face, else `text_font` itself.
utility::IntrusivePtr<font::Font> formula_source_font(const model::StyleTable* styles,
                                                      const utility::IntrusivePtr<font::Font>& text_font);

}  // namespace veltrix::atoms
