#pragma once

#include <map>
#include <memory>
#include <string>

#include "engine/atoms/ParagraphLineBreakInfo.h"
#include "engine/model/Style.h"
#include "engine/model/StyleTable.h"

// One paragraph of text built into atoms as `qor atoms` and `qor lines` take
// it: the --align and --sheet options, the entity text and the atoms, with
// the styles the atoms' resolved styles point into.
struct QorParagraph {
  veltrix::model::StyleRef last_resort;
  std::unique_ptr<veltrix::model::StyleTable> table;
  veltrix::atoms::ParagraphLineBreakInfo info;
  std::u16string text;
  veltrix::model::TextAlignment alignment = veltrix::model::kTextAlignmentLeft;
};

// The failure returned for an unknown --align value: the caller prints its usage.
extern const char* const kQorUsage;

// Builds the paragraph; "" on success, else kQorUsage or a message.
std::string qorBuildParagraph(const std::string& text, const std::map<std::string, std::string>& options,
                              QorParagraph* out);
