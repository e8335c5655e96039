/*
 * Checks the raw engine, page and session pointers that callers pass in, then hands the engine's
 * entity and the page's node and scale to the selection functions in veltrix::api, whose results
 * go back unchanged.
 */
#include "engine/api/VTTextSelection.h"

#include "engine/api/Stop.h"
#include "engine/api/TextSelection.h"

namespace {

using veltrix::api::stop;

VTLayoutEngine& checked_layout_engine(VTLayoutEngine* engine) {
  veltrix::utility::check_object_type(engine, VTLayoutEngineGetTypeID());
  return *engine;
}

// The message is a parameter because a null page means a different mistake to each caller: a bad
// session in an update, a bad page elsewhere. The null test comes first, so that case is reported
// in the caller's words.
veltrix::api::SelectionPage checked_page(VTPage* page, const char* message_when_null) {
  if (page == nullptr) stop(message_when_null);
  veltrix::utility::check_object_type(page, VTPageGetTypeID());
  return {page->node(), page->backing_scale()};
}

}  // namespace

bool VTLayoutEngineUpdateTextSelection(VTLayoutEngine* engine, VTTextSelectionSession* session) {
  VTLayoutEngine& checked_engine = checked_layout_engine(engine);
  constexpr const char* kInvalidSession = "VTLayoutEngine: Invalid text selection session.";
  // Must precede the read of session->page below; a null session and a session with a null page
  // give the same message.
  if (session == nullptr) stop(kInvalidSession);
  return veltrix::api::update_text_selection(checked_engine.entity(), checked_page(session->page, kInvalidSession),
                                             *session);
}

VTTextSelectionMnemonicInfo* VTLayoutEngineCreateTextSelectionMnemonicInfo(
    VTLayoutEngine* engine, VTPage* page, uint64_t start_paragraph_index, uint64_t start_relative_character_index,
    uint64_t end_paragraph_index, uint64_t end_relative_character_index, uint32_t mnemonic_kind) {
  VTLayoutEngine& checked_engine = checked_layout_engine(engine);
  // Each paragraph index is paired with its own relative character index, start before end, and
  // passed on as given.
  return veltrix::api::create_text_selection_mnemonic_info(
      checked_engine.entity(), checked_page(page, "VTLayoutEngine: Invalid page."),
      {start_paragraph_index, start_relative_character_index}, {end_paragraph_index, end_relative_character_index},
      mnemonic_kind);
}

VTTextSelectionMnemonicInfo* VTLayoutEngineCreateFirstLinesMnemonicInfo(VTLayoutEngine* engine, VTPage* page,
                                                                       uint32_t mnemonic_kind) {
  VTLayoutEngine& checked_engine = checked_layout_engine(engine);
  return veltrix::api::create_first_lines_mnemonic_info(
      checked_engine.entity(), checked_page(page, "VTLayoutEngine: Invalid page."), mnemonic_kind);
}
