/*
 * Works out the style of a node in two walks over the same sequence of class names. The first
 * raises the code and headline flags from the names alone, so it needs no table. The second looks
 * each name up and fills only fields that are still null, which is how earlier names win. Each
 * walk stops once it has nothing left to find, and the last resort fills what remains.
 */
#include "engine/model/StyleResolution.h"

#include <string>

#include "engine/base/Logger.h"

namespace veltrix::model {

namespace {

constexpr std::string_view kCode = "-qor-code";
constexpr std::string_view kInlineCode = "-qor-inline-code";
constexpr std::string_view kHeadlinePrefix = "-qor-headline";
constexpr std::string_view kHeadline1 = "-qor-headline1";
constexpr std::string_view kStyleTitle = "-qor-style-title";

// Calls `visit` with every name in resolution order until it returns false.
template <typename Visit>
void for_each_name(ClassStack class_stack, ClassList own, Visit visit) {
  for (const ByteString& name : own) {
    if (!visit(view_of(name))) return;
  }
  // Counts from size down to 1 and indexes with list - 1, because an unsigned counter cannot drop
  // below zero to end the loop.
  for (size_t list = class_stack.size(); list > 0; --list) {
    for (const ByteString& name : class_stack[list - 1]) {
      if (!visit(view_of(name))) return;
    }
  }
}

// Stores the address inside the style, not a copy, and leaves a field alone once it is set.
template <typename T>
void take(const T*& field, const std::unique_ptr<T>& value) {
  if (field == nullptr && value) field = value.get();
}

// Fills what is still missing from the style; true when nothing is missing any more.
bool fill_from(const Style& style, ResolvedStyle& result) {
  take(result.vertical_alignment, style.vertical_alignment);
  take(result.paragraph_style, style.paragraph_style);
  take(result.text_decoration, style.text_decoration);
  take(result.foreground_color, style.foreground_color);
  take(result.background_color, style.background_color);
  take(result.corner_radius, style.corner_radius);
  take(result.inset, style.inset);
  take(result.padding, style.padding);
  if (!result.font && style.font) result.font = style.font;
  // The font counts too, so the walk visits every name as long as no style supplies one.
  return result.vertical_alignment && result.paragraph_style && result.text_decoration && result.foreground_color &&
         result.background_color && result.corner_radius && result.inset && result.padding && result.font;
}

void warn(const std::string& message) { utility::Logger::default_logger()->log(4, "%s", message.c_str()); }

}  // namespace

void compute_style(const std::unique_ptr<StyleTable>* table, ClassStack class_stack, ClassList own,
                   const Style* last_resort, ResolvedStyle& result) {
  // Pointers left from an earlier call would pass for values already found and block the new ones.
  result = ResolvedStyle();

  for_each_name(class_stack, own, [&](std::string_view name) {
    // Only the first headline name counts: "-qor-headline2" followed by "-qor-headline1" leaves
    // kIsHeadline1 down.
    if (!(result.flags & kIsCode) && (name == kCode || name == kInlineCode)) {
      result.flags |= kIsCode;
    } else if (!(result.flags & kIsHeadline) && (name.starts_with(kHeadlinePrefix) || name == kStyleTitle)) {
      result.flags |= kIsHeadline;
      if (name == kHeadline1) result.flags |= kIsHeadline1;
    }
    return (result.flags & (kIsCode | kIsHeadline)) != (kIsCode | kIsHeadline);
  });

  // Without a table each name is treated as unknown, and the last resort alone supplies the
  // values.
  const StyleTable* styles = table ? table->get() : nullptr;
  bool complete = false;
  for_each_name(class_stack, own, [&](std::string_view name) {
    if (name.empty()) {
      warn("compute_style: encountered empty class name");
      return true;
    }
    const Style* style = styles ? styles->find(name) : nullptr;
    if (style == nullptr) {
      // The link pseudo-classes ("$url", "$email") are styled only where a sheet wants them.
      if (!name.starts_with('$')) warn("compute_style: cannot find style matching class \"" + std::string(name) + "\"");
      return true;
    }
    // Stopping here also means that later names are not looked up, so they give no warnings.
    complete = fill_from(*style, result);
    return !complete;
  });
  if (!complete && last_resort != nullptr) fill_from(*last_resort, result);
}

}  // namespace veltrix::model
