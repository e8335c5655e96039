#pragma once

#include <map>
#include <memory>
#include <string>

#include "engine/atoms/ParagraphLineBreakInfo.h"
#include "engine/model/Style.h"
#include "engine/model/StyleTable.h"

// The styles of the --align and --sheet options: the last-resort style (the
// sheet's font and paragraph settings), the named styles and the classes every
// paragraph's text gets.
struct QorStyles {
  veltrix::model::StyleRef last_resort;
  std::unique_ptr<veltrix::model::StyleTable> table;
  std::string classes;
  veltrix::model::TextAlignment alignment = veltrix::model::kTextAlignmentLeft;
  uint64_t scale = 1;  // the backing scale of the fonts; set before building
};

// One paragraph of text built into atoms as `qor atoms` and `qor lines` take
// it: the styles, the entity text and the atoms, whose resolved styles point
// into the styles.
struct QorParagraph : QorStyles {
  veltrix::atoms::ParagraphLineBreakInfo info;
  std::u16string text;
};

// The failure returned for an unknown --align value: the caller prints its usage.
extern const char* const kQorUsage;

// Builds the styles (fonts at out->scale); "" on success, else kQorUsage or a message.
std::string qorBuildStyles(const std::map<std::string, std::string>& options, QorStyles* out);
// Builds the paragraph; "" on success, else kQorUsage or a message.
std::string qorBuildParagraph(const std::string& text, const std::map<std::string, std::string>& options,
                              QorParagraph* out);
