#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/NSAttributedString.h"
#include "vxkit/VXEntity.h"
#include "vxkit/VXStyleSheet.h"

// An attributed string set by the engine: attributes over the whole string
// make the last-resort style, attributes over a whole paragraph a paragraph
// style ("$paragraph#N"), runs that differ inside a paragraph run styles
// ("$inline_text#N"), one counter numbering both. The result is kept with the
// string and built again only after the string has changed.

// What the bridge makes of a string, before it is handed to the engine.
struct VXAttributedStringBridgePlan {
  struct Style {
    std::string name;
    NSAttributes attributes;
  };
  struct Run {
    NSRange range;          // of the string's UTF-16 units
    std::string styleName;  // "" for none
  };
  struct Paragraph {
    std::string styleName;  // "" for none
    std::vector<Run> runs;
  };
  std::optional<NSAttributes> lastResort;  // none: the default sheet
  std::vector<Style> styles;               // in the order they are made
  std::vector<Paragraph> paragraphs;       // separators belong to none
};
VXAttributedStringBridgePlan vx_bridgePlan(const NSAttributedString& string);

// The string's entity (immutable) and style sheet.
Ref<VXEntity> vx_entity(NSAttributedString& string);
Ref<VXStyleSheet> vx_styleSheet(NSAttributedString& string);

// The attributes that cover all of `range`, at most one name of each root
// group (the first name of the group that does); nullopt when none does.
std::optional<NSAttributes> vx_rootAttributesOfRange(const NSAttributedString& string, NSRange range);

// The nine groups of root attribute names, each in order of preference.
const std::vector<std::vector<const char*>>& vx_rootAttributeNames();
