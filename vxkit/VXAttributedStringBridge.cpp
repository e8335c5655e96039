/*
 * Translates an attributed string into an engine entity and a style sheet in two stages. First a
 * plan is computed from the string alone, naming styles and splitting the text into paragraphs and
 * runs; then the plan is replayed into engine objects, styles before the paragraphs that refer to
 * them by name. Entity and sheet are built together and cached on the string as one associated
 * object, so the two accessors share one build as long as the string's mutation count stays the
 * same.
 */
#include "vxkit/VXAttributedStringBridge.h"

#include <cstdio>

namespace {

// What a string's bridge built, and the string's state at the time.
class BridgeCache : public NSObject {
 public:
  Ref<VXEntity> entity;
  Ref<VXStyleSheet> styleSheet;
  uint64_t mutationCount = 0;
};

// Only the address matters, as the key of the associated object; the value is not used.
const char kBridgeCacheKey = 0;

std::string numberedName(const char* prefix, int counter) {
  char name[48];
  std::snprintf(name, sizeof name, "%s%d", prefix, counter);
  return name;
}

Ref<BridgeCache> buildBridge(const NSAttributedString& string) {
  auto cache = std::make_shared<BridgeCache>();
  // Taken from the same state of the string as the plan below; a later change raises a mismatch in
  // bridgeOf and forces a new build.
  cache->mutationCount = string.mutationCount();
  const VXAttributedStringBridgePlan plan = vx_bridgePlan(string);
  cache->styleSheet = plan.lastResort ? VXStyleSheet::styleSheetWithLastResort(*plan.lastResort) : nullptr;
  // Covers both a string without whole-length attributes and a last-resort sheet that came back
  // null.
  if (!cache->styleSheet) cache->styleSheet = VXStyleSheet::styleSheet();
  for (const VXAttributedStringBridgePlan::Style& style : plan.styles) {
    cache->styleSheet->addStyleNamed(style.name, style.attributes);
  }
  const std::u16string_view text = string.utf16();
  cache->entity = VXEntity::entity();
  for (const VXAttributedStringBridgePlan::Paragraph& paragraph : plan.paragraphs) {
    cache->entity->beginParagraphWithStyleNames(paragraph.styleName, UINT64_MAX);
    for (const VXAttributedStringBridgePlan::Run& run : paragraph.runs) {
      cache->entity->appendInlineText(text.substr(run.range.location, run.range.length), run.styleName);
    }
    cache->entity->endParagraph();
  }
  cache->entity->makeImmutable();
  return cache;
}

Ref<BridgeCache> bridgeOf(NSAttributedString& string) {
  auto cache = std::static_pointer_cast<BridgeCache>(string.associatedObject(&kBridgeCacheKey));
  // A mutable string that changed since is bridged again; its first entity
  // would show text it no longer has.
  if (cache && cache->mutationCount == string.mutationCount()) return cache;
  cache = buildBridge(string);
  string.setAssociatedObject(&kBridgeCacheKey, cache);
  return cache;
}

}  // namespace

// For "ab\ncd" with a colour on "ab" alone there is no last resort; the first paragraph gets
// "$paragraph#1" and its run stays unnamed, and the second has no styles. With the colour on "a"
// alone, the first paragraph is unnamed and its run {0, 1} gets "$inline_text#1".
VXAttributedStringBridgePlan vx_bridgePlan(const NSAttributedString& string) {
  VXAttributedStringBridgePlan plan;
  const std::u16string& text = string.utf16();
  plan.lastResort = vx_rootAttributesOfRange(string, {0, text.size()});
  int counter = 0;
  for (uint64_t start = 0; start < text.size();) {
    uint64_t paragraphStart = 0, end = 0, contentsEnd = 0;
    getParagraphBounds(text, start, &paragraphStart, &end, &contentsEnd);
    const NSRange contents{start, contentsEnd - start};
    // This reference holds for the whole iteration because nothing else is added to
    // plan.paragraphs until the next one. An empty line still gets its entry, with no style and no
    // runs.
    VXAttributedStringBridgePlan::Paragraph& paragraph = plan.paragraphs.emplace_back();
    if (std::optional<NSAttributes> attributes = vx_rootAttributesOfRange(string, contents)) {
      paragraph.styleName = numberedName("$paragraph#", ++counter);
      plan.styles.push_back({paragraph.styleName, std::move(*attributes)});
    }
    for (uint64_t position = start; position < contentsEnd;) {
      NSRange effective;
      NSAttributes attributes = string.attributesAtIndex(position, &effective, {position, contentsEnd - position});
      // An empty range would leave position where it is and the loop would never end.
      if (effective.length == 0) break;
      std::string styleName;
      // A run that spans the paragraph's contents gets no style of its own, since the paragraph
      // style was derived from that same range.
      if (!attributes.empty() && effective != contents) {
        styleName = numberedName("$inline_text#", ++counter);
        plan.styles.push_back({styleName, std::move(attributes)});
      }
      paragraph.runs.push_back({effective, std::move(styleName)});
      position = effective.end();
    }
    // Continues after the separator, which lies between contentsEnd and end and so is in no run.
    start = end;
  }
  return plan;
}

const std::vector<std::vector<const char*>>& vx_rootAttributeNames() {
  static const std::vector<std::vector<const char*>> groups = {
      {VXVerticalAlignmentAttributeName},
      {VXTextDecorationAttributeName, NSUnderlineStyleAttributeName, kCTUnderlineStyleAttributeName},
      {NSStrikethroughStyleAttributeName},
      {VXForegroundColorAttributeName, NSForegroundColorAttributeName, kCTForegroundColorAttributeName},
      {VXBackgroundColorAttributeName, NSBackgroundColorAttributeName},
      {VXCornerRadiusAttributeName},
      {VXPaddingAttributeName},
      {VXFontAttributeName, NSFontAttributeName, kCTFontAttributeName},
      {VXParagraphStyleAttributeName, NSParagraphStyleAttributeName, kCTParagraphStyleAttributeName},
  };
  return groups;
}

std::optional<NSAttributes> vx_rootAttributesOfRange(const NSAttributedString& string, NSRange range) {
  if (string.length() == 0 || range.length == 0) return std::nullopt;
  NSAttributes result;
  for (const std::vector<const char*>& group : vx_rootAttributeNames()) {
    for (const char* name : group) {
      NSRange effective;
      // The lookup is limited to the range, so the effective range equals it exactly when one
      // value covers it all. If the first name of a group covers only a part, the next name is
      // tried; after a match the rest of the group is skipped.
      const NSAttributeValue* value = string.attributeAtIndex(name, range.location, &effective, range);
      if (value != nullptr && effective == range) {
        result.emplace(name, *value);
        break;
      }
    }
  }
  if (result.empty()) return std::nullopt;
  return result;
}

Ref<VXEntity> vx_entity(NSAttributedString& string) { return bridgeOf(string)->entity; }

Ref<VXStyleSheet> vx_styleSheet(NSAttributedString& string) { return bridgeOf(string)->styleSheet; }
