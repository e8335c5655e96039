#pragma once

#include <cstdint>

#include "engine/base/VTObject.h"
#include "engine/model/CharacterRange.h"

// The engine's flat interface to entities. A VTEntity is any interface object;
// every function that takes one stops the process unless it is an entity.
using VTEntity = VTObject;

enum : uint32_t {
  VTEntityOptionTextInMemory = 1,
  VTEntityOptionTextInTemporaryFile = 2,
};

struct VTCharacterRange {
  uint64_t location;
  uint64_t length;
};

VTTypeID VTEntityGetTypeID();
// A new mutable entity (one reference); options 3 stop the process.
VTEntity* VTEntityCreateMutableWithOptions(uint32_t options);
// An immutable entity (one reference) from a saved directory, or null.
VTEntity* VTEntityCreateWithContentsOfDirectory(const char* directory);
bool VTEntityIsMutable(VTEntity* entity);
void VTEntityMakeImmutable(VTEntity* entity);
bool VTEntityWriteContentsToDirectory(VTEntity* entity, const char* directory);

void VTEntityForcePageBreak(VTEntity* entity);
void VTEntityBeginParagraph(VTEntity* entity, const char* class_list, uint64_t block_id);
void VTEntityEndParagraph(VTEntity* entity);
// image_size and max_size_multiple point at (width, height); the multiple may be null.
void VTEntityBeginBlockImage(VTEntity* entity, const char* class_list, const char* caption_class_list,
                             const char* image_key, const double* image_size, const double* max_size_multiple,
                             uint32_t caption_layout, uint64_t block_id);
void VTEntityEndBlockImage(VTEntity* entity);
void VTEntityAppendInlineText(VTEntity* entity, const char* class_list, bool detect_latex, const char16_t* units,
                              uint64_t count);
void VTEntityAppendInlineLaTeX(VTEntity* entity, const char* class_list, const char16_t* units, uint64_t count);
void VTEntityAppendInlineBlockImage(VTEntity* entity, const char* class_list, const char* image_key,
                                    const double* image_size);

uint64_t VTEntityGetNumberOfParagraphs(VTEntity* entity);
uint64_t VTEntityGetParagraphIndexForBlockID(VTEntity* entity, uint64_t block_id);
uint64_t VTEntityGetParagraphIndexForCharacterIndex(VTEntity* entity, uint64_t character_index);
uint64_t VTEntityGetBlockIDForParagraph(VTEntity* entity, uint64_t paragraph_index);
VTCharacterRange VTEntityGetCharacterRangeForParagraph(VTEntity* entity, uint64_t paragraph_index);
void VTEntityGetCharacters(VTEntity* entity, uint64_t location, uint64_t length, char16_t* buffer);
// Stores a malloc'd excerpt (or null) with its count and a malloc'd image key
// (or null); the caller frees both.
void VTEntityGetAbstractForParagraph(VTEntity* entity, uint64_t paragraph_index, uint64_t relative_index,
                                     char16_t** out_units, uint64_t* out_length, char** out_key);
// Whether the paragraph is a formula alone: its characters are all LaTeX source.
bool VTEntityParagraphIsFormula(VTEntity* entity, uint64_t paragraph_index);
