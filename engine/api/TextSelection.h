#pragma once

#include <cstdint>

#include "engine/api/VTTextSelection.h"
#include "engine/base/IntrusivePtr.h"
#include "engine/model/Entity.h"
#include "engine/typesetter/EntityNodes.h"

namespace veltrix::api {

// What selection reads of a page: its node tree and its device pixels per point.
struct SelectionPage {
  const utility::IntrusivePtr<typesetter::EntityNode_Page>& node;
  double backing_scale;
};

// Moves the session's start or end (by its phase and affinity) to the
// character or word under its point on the page. False, the session
// unchanged, where no character answers. The session's own page is not read.
// A page of another entity (a paragraph the entity does not have) answers
// false and logs. Null session, a phase-0 session with backward affinity and
// phases or affinities outside their values stop the process.
bool update_text_selection(model::Entity& entity, SelectionPage page, VTTextSelectionSession& session);

// The rectangles covering the text between two locations (either order) on
// the page, measured by the mnemonic kind (0 underline, 1 background); null
// when none lies on the page, and for an empty range. A location past the end of the entity, an end
// character past its paragraph, or a page line of a paragraph the entity does
// not have answer null and log. Another kind stops the process.
VTTextSelectionMnemonicInfo* create_text_selection_mnemonic_info(model::Entity& entity, SelectionPage page,
                                                                 VTTextLocation first, VTTextLocation last,
                                                                 uint32_t kind);

// The rectangles of the page's top line and of every first line of a
// paragraph on it; null without such a line.
VTTextSelectionMnemonicInfo* create_first_lines_mnemonic_info(model::Entity& entity, SelectionPage page,
                                                              uint32_t kind);

}  // namespace veltrix::api
