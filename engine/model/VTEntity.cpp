/*
 * Forwards the flat entity calls to the matching Entity methods and keeps no state of its own.
 * Functions that take an object pass it through checked() first, while the two that create one
 * hand back what Entity returns. Strings, indices and options go on unexamined, so whatever rules
 * apply to them are left to Entity.
 */
#include "engine/model/VTEntity.h"

#include "engine/model/Entity.h"

using veltrix::model::Entity;

namespace {

// The static_cast does not look at the object's real type, so the check has to come before it. A
// new function that takes a VTEntity should get its Entity pointer here, not by a cast of its own.
Entity* checked(VTEntity* object) {
  veltrix::utility::check_object_type(object, Entity::type_identifier());
  return static_cast<Entity*>(object);
}

}  // namespace

VTTypeID VTEntityGetTypeID() { return Entity::type_identifier(); }

VTEntity* VTEntityCreateMutableWithOptions(uint32_t options) { return Entity::create_mutable(options); }

// A null result is passed straight on, so callers test it before using it with the other
// functions.
VTEntity* VTEntityCreateWithContentsOfDirectory(const char* directory) {
  return Entity::create_from_directory(directory);
}

bool VTEntityIsMutable(VTEntity* entity) { return checked(entity)->is_mutable(); }

void VTEntityMakeImmutable(VTEntity* entity) { checked(entity)->make_immutable(); }

bool VTEntityWriteContentsToDirectory(VTEntity* entity, const char* directory) {
  return checked(entity)->write_to_directory(directory);
}

void VTEntityForcePageBreak(VTEntity* entity) { checked(entity)->force_page_break(); }

void VTEntityBeginParagraph(VTEntity* entity, const char* class_list, uint64_t block_id) {
  checked(entity)->begin_paragraph(class_list, block_id);
}

void VTEntityEndParagraph(VTEntity* entity) { checked(entity)->end_paragraph(); }

// Both size pointers are forwarded without being read, so a null max_size_multiple reaches Entity
// as null.
void VTEntityBeginBlockImage(VTEntity* entity, const char* class_list, const char* caption_class_list,
                             const char* image_key, const double* image_size, const double* max_size_multiple,
                             uint32_t caption_layout, uint64_t block_id) {
  checked(entity)->begin_block_image(class_list, caption_class_list, image_key, image_size, max_size_multiple,
                                     caption_layout, block_id);
}

void VTEntityEndBlockImage(VTEntity* entity) { checked(entity)->end_block_image(); }

// The count is in char16_t units, not bytes: four units take eight bytes.
void VTEntityAppendInlineText(VTEntity* entity, const char* class_list, bool detect_latex, const char16_t* units,
                              uint64_t count) {
  checked(entity)->append_inline_text(class_list, detect_latex, units, count);
}

void VTEntityAppendInlineLaTeX(VTEntity* entity, const char* class_list, const char16_t* units, uint64_t count) {
  checked(entity)->append_inline_latex(class_list, units, count);
}

void VTEntityAppendInlineBlockImage(VTEntity* entity, const char* class_list, const char* image_key,
                                    const double* image_size) {
  checked(entity)->append_inline_block_image(class_list, image_key, image_size);
}

uint64_t VTEntityGetNumberOfParagraphs(VTEntity* entity) { return checked(entity)->paragraph_count(); }

uint64_t VTEntityGetParagraphIndexForBlockID(VTEntity* entity, uint64_t block_id) {
  return checked(entity)->paragraph_index_for_block_id(block_id);
}

uint64_t VTEntityGetParagraphIndexForCharacterIndex(VTEntity* entity, uint64_t character_index) {
  return checked(entity)->paragraph_index_for_character_index(character_index);
}

uint64_t VTEntityGetBlockIDForParagraph(VTEntity* entity, uint64_t paragraph_index) {
  return checked(entity)->block_id_for_paragraph(paragraph_index);
}

// The engine's range is copied field by field into the interface's own struct, in the order
// location, length.
VTCharacterRange VTEntityGetCharacterRangeForParagraph(VTEntity* entity, uint64_t paragraph_index) {
  veltrix::model::CharacterRange range = checked(entity)->character_range_for_paragraph(paragraph_index);
  return {range.location, range.length};
}

// The second number is a length, not an end: location 10 with length 5 asks for indices 10 to 14.
// The buffer's size is not passed, so the caller must provide the room.
void VTEntityGetCharacters(VTEntity* entity, uint64_t location, uint64_t length, char16_t* buffer) {
  checked(entity)->get_characters({location, length}, buffer);
}

void VTEntityGetAbstractForParagraph(VTEntity* entity, uint64_t paragraph_index, uint64_t relative_index,
                                     char16_t** out_units, uint64_t* out_length, char** out_key) {
  checked(entity)->get_abstract(paragraph_index, relative_index, out_units, out_length, out_key);
}

bool VTEntityParagraphIsFormula(VTEntity* entity, uint64_t paragraph_index) {
  return checked(entity)->is_formula_paragraph(paragraph_index);
}
