/*
 * Sets attributed strings with Pango and places the lines in a rectangle, for measuring and
 * drawing. makeBox turns one range into a Pango layout; CTFramesetter makes one box per paragraph,
 * caches boxes for the current range and width, and placeLines stacks their lines downwards until
 * height or line count runs out. A CTFrame keeps the resulting lines and draws them; the string
 * functions at the end wrap this in a single call. String positions are UTF-16 indexes, Pango's
 * are UTF-8 bytes, and byteOf links the two. Layout and line calls hold the text engine's
 * recursive lock, which nested calls take again.
 */
#include "platform/uikit/CTFramesetter.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/uikit/TextEngine.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIGraphics.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIScreen.h"

// Pango's set text of one range of a string, with the way back from its UTF-8
// bytes to the string's UTF-16 indexes.
struct TextLayoutBox {
  Ref<const NSAttributedString> string;  // the whole string the range indexes, shared by every box of it
  NSRange range{0, 0};
  // For é followed by an emoji this is {0, 2, 2, 6}: both halves of the surrogate pair point at
  // the start of the character.
  std::vector<uint32_t> byteOf;  // UTF-16 index within the range to byte offset; one past the end too
  // Owned by the box. The line pointers in CTLine lead into it, which is why a CTLine holds its
  // box too.
  PangoLayout* layout = nullptr;

  ~TextLayoutBox() {
    if (layout) g_object_unref(layout);
  }
  // Finds the first unit whose offset is not below the byte, so the start of a pair gives its high
  // half. Bytes of text appended after the range give range.end() or more, which draw uses to pass
  // over such runs.
  uint64_t indexOfByte(int byte) const {
    auto it = std::lower_bound(byteOf.begin(), byteOf.end(), static_cast<uint32_t>(std::max(byte, 0)));
    return range.location + static_cast<uint64_t>(it - byteOf.begin());
  }
};

namespace {

constexpr double kDefaultFontSize = 12;

double points(int pangoUnits) { return pangoUnits / double(PANGO_SCALE); }

// Converts points to Pango's 1/1024 units, 12.5 to 12800. Positive infinity becomes a huge finite
// value, NaN and negative infinity become 0, and the clamp keeps the cast within int.
int pangoUnits(double value) {
  if (!std::isfinite(value)) return value > 0 ? std::numeric_limits<int>::max() / 2 : 0;
  return static_cast<int>(std::clamp(value * PANGO_SCALE, -1e9, 1e9));
}

Ref<UIFont> fontAt(const NSAttributedString& string, uint64_t index) {
  if (Ref<UIFont> font = string.attributeAtIndexAs<UIFont>(NSFontAttributeName, index)) return font;
  return UIFont::fontWithName("Helvetica", kDefaultFontSize);
}

Ref<NSParagraphStyle> styleAt(const NSAttributedString& string, uint64_t index) {
  if (auto style = string.attributeAtIndexAs<NSParagraphStyle>(NSParagraphStyleAttributeName, index)) return style;
  return NSParagraphStyle::defaultParagraphStyle();
}

// Maps 0...1 to 0...65535, rounding to the nearest: 0.5 gives 32768. Values outside are clamped
// first, so the cast cannot wrap.
guint16 channel(double value) { return static_cast<guint16>(std::lround(std::clamp(value, 0.0, 1.0) * 65535)); }

// Handles red, green and blue; alpha needs an attribute of its own. A value that is not a UIColor
// adds nothing.
void addColor(PangoAttrList* list, const NSAttributeValue& value, guint start, guint end,
              PangoAttribute* (*make)(guint16, guint16, guint16)) {
  auto color = std::dynamic_pointer_cast<UIColor>(std::get_if<Ref<NSObject>>(&value) ? std::get<Ref<NSObject>>(value) : nullptr);
  if (!color) return;
  const CGColor c = color->CGColor();
  PangoAttribute* attribute = make(channel(c.red), channel(c.green), channel(c.blue));
  attribute->start_index = start;
  attribute->end_index = end;
  pango_attr_list_insert(list, attribute);
}

// start and end are UTF-8 byte offsets, the end exclusive, and the list takes ownership of the
// attribute.
void insert(PangoAttrList* list, PangoAttribute* attribute, guint start, guint end) {
  attribute->start_index = start;
  attribute->end_index = end;
  pango_attr_list_insert(list, attribute);
}

double numberOf(const NSAttributes& attributes, const char* name, double fallback = 0) {
  auto it = attributes.find(name);
  if (it == attributes.end()) return fallback;
  const double* number = std::get_if<double>(&it->second);
  return number ? *number : fallback;
}

template <class T>
Ref<T> objectOf(const NSAttributes& attributes, const char* name) {
  auto it = attributes.find(name);
  if (it == attributes.end()) return nullptr;
  const Ref<NSObject>* object = std::get_if<Ref<NSObject>>(&it->second);
  return object ? std::dynamic_pointer_cast<T>(*object) : nullptr;
}

// The text of `range` set by Pango. A width of infinity or below 0 does not wrap.
Ref<TextLayoutBox> makeBox(const Ref<const NSAttributedString>& shared, NSRange range, double width,
                           PangoEllipsizeMode ellipsize = PANGO_ELLIPSIZE_NONE, const char16_t* appended = nullptr) {
  auto box = std::make_shared<TextLayoutBox>();
  box->string = shared;
  const NSAttributedString& string = *shared;
  box->range = range;
  std::u16string_view units(string.utf16());
  units = units.substr(range.location, range.length);
  std::string utf8;
  utf8.reserve(units.size() + 8);
  box->byteOf.reserve(units.size() + 1);
  // One offset is pushed for each UTF-16 unit the code point took; the extra one after the loop
  // lets an end index be looked up like the others.
  for (size_t i = 0; i < units.size();) {
    const size_t start = i;
    const char32_t code = nextCodePoint(units, i);
    for (size_t k = start; k < i; ++k) box->byteOf.push_back(static_cast<uint32_t>(utf8.size()));
    // Pango takes NUL as the end of text and lone surrogates as errors.
    appendUtf8(utf8, code == 0 ? 0xFFFD : code);
  }
  box->byteOf.push_back(static_cast<uint32_t>(utf8.size()));
  if (appended) utf8 += utf16ToUtf8(appended);

  box->layout = pango_layout_new(textengine::context());
  PangoLayout* layout = box->layout;
  pango_layout_set_text(layout, utf8.data(), static_cast<int>(std::min<size_t>(utf8.size(), INT32_MAX)));
  // An empty paragraph still has the height of the font where it stands.
  const uint64_t fontIndex = std::min<uint64_t>(range.location, string.length() > 0 ? string.length() - 1 : 0);
  PangoFontDescription* base = textengine::describe(*fontAt(string, fontIndex));
  pango_layout_set_font_description(layout, base);
  pango_font_description_free(base);

  // The style at the start of the range governs the whole box, whatever styles follow within it.
  const Ref<NSParagraphStyle> style = styleAt(string, range.location);
  PangoAttrList* list = pango_attr_list_new();
  string.enumerateAttributesInRange(range, [&](const NSAttributes& attributes, NSRange part, bool&) {
    const guint start = box->byteOf[part.location - range.location];
    // With appended text the last part runs to the end of the buffer, so the ellipsis takes the
    // style of the text before it.
    const guint end = part.end() - range.location == units.size() && appended ? G_MAXUINT
                                                                              : box->byteOf[part.end() - range.location];
    Ref<UIFont> font = objectOf<UIFont>(attributes, NSFontAttributeName);
    if (!font) font = fontAt(string, NSNotFound);
    PangoFontDescription* description = textengine::describe(*font);
    insert(list, pango_attr_font_desc_new(description), start, end);
    pango_font_description_free(description);
    if (auto it = attributes.find(NSForegroundColorAttributeName); it != attributes.end()) {
      addColor(list, it->second, start, end, pango_attr_foreground_new);
      if (auto color = objectOf<UIColor>(attributes, NSForegroundColorAttributeName)) {
        // Pango takes an alpha of 0 as unset, which would draw a fully clear colour opaque, so 1
        // of 65535 is the least used.
        insert(list, pango_attr_foreground_alpha_new(std::max<guint16>(1, channel(color->alpha()))), start, end);
      }
    }
    if (auto it = attributes.find(NSBackgroundColorAttributeName); it != attributes.end()) {
      addColor(list, it->second, start, end, pango_attr_background_new);
    }
    // A positive stroke width outlines without filling; the outline is drawn later.
    if (numberOf(attributes, NSStrokeWidthAttributeName) > 0) insert(list, pango_attr_foreground_alpha_new(1), start, end);
    if (const double underline = numberOf(attributes, NSUnderlineStyleAttributeName); underline != 0) {
      const auto kind = static_cast<int64_t>(underline) & 0xff;
      insert(list, pango_attr_underline_new(kind == NSUnderlineStyleDouble ? PANGO_UNDERLINE_DOUBLE : PANGO_UNDERLINE_SINGLE),
             start, end);
      if (auto it = attributes.find(NSUnderlineColorAttributeName); it != attributes.end()) {
        addColor(list, it->second, start, end, pango_attr_underline_color_new);
      }
    }
    if (numberOf(attributes, NSStrikethroughStyleAttributeName) != 0) {
      insert(list, pango_attr_strikethrough_new(TRUE), start, end);
      if (auto it = attributes.find(NSStrikethroughColorAttributeName); it != attributes.end()) {
        addColor(list, it->second, start, end, pango_attr_strikethrough_color_new);
      }
    }
    if (const double kern = numberOf(attributes, NSKernAttributeName); kern != 0) {
      insert(list, pango_attr_letter_spacing_new(pangoUnits(kern)), start, end);
    }
    if (const double rise = numberOf(attributes, NSBaselineOffsetAttributeName); rise != 0) {
      insert(list, pango_attr_rise_new(pangoUnits(rise)), start, end);
    }
    if (auto attachment = objectOf<NSTextAttachment>(attributes, NSAttachmentAttributeName)) {
      // Each attachment character takes the attachment's box.
      for (uint64_t i = part.location; i < part.end(); ++i) {
        if (string.utf16()[i] != NSAttachmentCharacter) continue;
        const CGRect bounds = attachment->attachmentBoundsForCharacterIndex(string, i);
        // Attachment bounds go up from the baseline and Pango's y goes down. Bounds with y -3 and
        // height 16 give a top of -13 points: 13 above the baseline and 3 below.
        PangoRectangle rect{pangoUnits(bounds.origin.x), -pangoUnits(bounds.origin.y + bounds.size.height),
                            pangoUnits(bounds.size.width), pangoUnits(bounds.size.height)};
        insert(list, pango_attr_shape_new(&rect, &rect), box->byteOf[i - range.location], box->byteOf[i - range.location + 1]);
      }
    }
  });
  insert(list, pango_attr_insert_hyphens_new(style->hyphenationFactor > 0), 0, G_MAXUINT);
  pango_layout_set_attributes(layout, list);
  pango_attr_list_unref(list);

  // Wrapping and ellipsizing exclude each other here. A width left unset keeps Pango at one line
  // per paragraph, however long.
  const bool wraps = std::isfinite(width) && width >= 0 && ellipsize == PANGO_ELLIPSIZE_NONE;
  if (wraps) pango_layout_set_width(layout, pangoUnits(width));
  if (ellipsize != PANGO_ELLIPSIZE_NONE && std::isfinite(width)) {
    // A negative width would mean no limit to Pango, so it is raised to 0.
    pango_layout_set_width(layout, pangoUnits(std::max(width, 0.0)));
    pango_layout_set_ellipsize(layout, ellipsize);
    // A negative height counts lines per paragraph, so -1 asks for an ellipsis on the first line.
    pango_layout_set_height(layout, -1);
  }
  pango_layout_set_wrap(layout, style->lineBreakMode == NSLineBreakByCharWrapping ? PANGO_WRAP_CHAR : PANGO_WRAP_WORD_CHAR);
  switch (style->alignment) {
    case NSTextAlignmentCenter: pango_layout_set_alignment(layout, PANGO_ALIGN_CENTER); break;
    case NSTextAlignmentRight: pango_layout_set_alignment(layout, PANGO_ALIGN_RIGHT); break;
    case NSTextAlignmentJustified: pango_layout_set_justify(layout, wraps); break;
    default: break;
  }
  return box;
}

// Line i's extents within its box: x of its start, ascent and descent, width.
struct LineMetrics {
  double x = 0, ascent = 0, descent = 0, width = 0;
};

// Extents are relative to the baseline with y downwards: a top of -9 and a height of 12 give
// ascent 9 and descent 3. x stays 0, since the place within the layout comes from the iterator in
// placeLines.
LineMetrics metricsOf(PangoLayoutLine* line) {
  if (line == nullptr) return {};
  PangoRectangle logical;
  pango_layout_line_get_extents(line, nullptr, &logical);
  return {0, -points(logical.y), points(logical.y + logical.height), points(logical.width)};
}

// The breaks at which setParagraph ends a box and truncatedLine ends its text; the two must agree.
bool isParagraphSeparator(char16_t unit) { return unit == u'\n' || unit == u'\r' || unit == 0x2029; }

// The layout owns the line returned, so a caller must keep the box as long as the line.
PangoLayoutLine* firstLine(const TextLayoutBox& box) { return pango_layout_get_line_readonly(box.layout, 0); }

}  // namespace

// --- Attachments -------------------------------------------------------------------

Ref<UIImage> NSTextAttachment::imageForCharacterIndex(const NSAttributedString&, uint64_t) const { return image; }

CGRect NSTextAttachment::attachmentBoundsForCharacterIndex(const NSAttributedString& text, uint64_t index) const {
  // Only all-zero bounds stand for the image's own size: a box 10 wide and 0
  // high is a gap in the line.
  if (bounds.size.width != 0 || bounds.size.height != 0) return bounds;
  Ref<UIImage> shown = imageForCharacterIndex(text, index);
  return CGRect{{0, 0}, shown ? shown->size() : CGSizeZero};
}

Ref<NSAttributedString> NSTextAttachment::attributedStringWithAttachment(const Ref<NSTextAttachment>& attachment) {
  return std::make_shared<NSAttributedString>(std::u16string(1, NSAttachmentCharacter),
                                              NSAttributes{{NSAttachmentAttributeName, attachment}});
}

// --- Lines ---------------------------------------------------------------------------

CTLine::CTLine(Ref<TextLayoutBox> box, PangoLayoutLine* line, NSRange range)
    : box_(std::move(box)), line_(line), range_(range) {}

Ref<CTLine> CTLine::createWithAttributedString(const NSAttributedString& string) {
  std::lock_guard<std::recursive_mutex> guard(textengine::lock());
  // The string is copied so the line does not depend on the caller's object, and -1 turns wrapping
  // off.
  auto box = makeBox(std::make_shared<const NSAttributedString>(string), {0, string.length()}, -1);
  return std::make_shared<CTLine>(box, firstLine(*box), NSRange{0, string.length()});
}

double CTLine::typographicBounds(double* ascent, double* descent, double* leading) const {
  std::lock_guard<std::recursive_mutex> guard(textengine::lock());
  const LineMetrics metrics = metricsOf(line_);
  if (ascent) *ascent = metrics.ascent;
  if (descent) *descent = metrics.descent;
  if (leading) *leading = 0;
  return metrics.width;
}

// Sets the text again from the line's start instead of cutting the existing layout, so line_ may
// be null but box_ must be there to supply the string. The result keeps the full range, though its
// box stops at the paragraph break.
Ref<CTLine> CTLine::truncatedLine(double width, CTLineTruncationType type) const {
  std::lock_guard<std::recursive_mutex> guard(textengine::lock());
  const std::u16string& units = box_->string->utf16();
  // The line stands for everything up to the next paragraph break; a break
  // before the end counts as text left out.
  uint64_t end = range_.location;
  while (end < range_.end() && !isParagraphSeparator(units[end])) ++end;
  // For "ab\ncd" the text stops at 2 with more behind it, so an ellipsis is appended; in "ab\n"
  // the break is the last unit and nothing is left out.
  const bool cut = end < range_.end() && end + 1 < units.size();
  const PangoEllipsizeMode mode = type == kCTLineTruncationStart    ? PANGO_ELLIPSIZE_START
                                  : type == kCTLineTruncationMiddle ? PANGO_ELLIPSIZE_MIDDLE
                                                                    : PANGO_ELLIPSIZE_END;
  auto box = makeBox(box_->string, {range_.location, end - range_.location}, width, mode, cut ? u"\u2026" : nullptr);
  return std::make_shared<CTLine>(box, firstLine(*box), range_);
}

double CTLine::offsetForStringIndex(uint64_t index) const {
  std::lock_guard<std::recursive_mutex> guard(textengine::lock());
  // The box may be shorter than the line's range after truncation, so the index is held within
  // what byteOf covers, its end included.
  index = std::clamp(index, box_->range.location, box_->range.end());
  int x = 0;
  if (line_ == nullptr) return 0;
  pango_layout_line_index_to_x(line_, static_cast<int>(box_->byteOf[index - box_->range.location]), FALSE, &x);
  return points(x);
}

void CTLine::draw(CGContext& context, CGPoint baseline) const {
  std::lock_guard<std::recursive_mutex> guard(textengine::lock());
  PangoLayoutLine* line = line_;
  if (line == nullptr) return;
  cairo_t* cr = context.cairoContext();
  // Stroke mode outlines the whole line through the context and skips attachments and run strokes.
  if (context.textDrawingMode() == kCGTextStroke) {
    cairo_new_path(cr);
    cairo_move_to(cr, baseline.x, baseline.y);
    pango_cairo_layout_line_path(cr, line);
    context.strokePath();
    return;
  }
  cairo_save(cr);
  // Runs with no foreground colour are drawn in the current source, so black is set as the
  // default.
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_move_to(cr, baseline.x, baseline.y);
  pango_cairo_show_layout_line(cr, line);
  // Outlines and attachments, run by run.
  double x = baseline.x;
  // Runs come in visual order, left to right, so adding each width gives the next start even in
  // mixed-direction text.
  for (GSList* item = line->runs; item; item = item->next) {
    auto* run = static_cast<PangoGlyphItem*>(item->data);
    const double runWidth = points(pango_glyph_string_get_width(run->glyphs));
    const uint64_t index = box_->indexOfByte(run->item->offset);
    if (index < box_->range.end()) {
      NSAttributes attributes = box_->string->attributesAtIndex(index);
      const double stroke = numberOf(attributes, NSStrokeWidthAttributeName);
      if (stroke != 0) {
        Ref<UIColor> color = objectOf<UIColor>(attributes, NSStrokeColorAttributeName);
        if (!color) color = objectOf<UIColor>(attributes, NSForegroundColorAttributeName);
        const CGColor c = color ? color->CGColor() : CGColor{0, 0, 0, 1};
        cairo_new_path(cr);
        cairo_move_to(cr, x, baseline.y);
        pango_cairo_glyph_string_path(cr, run->item->analysis.font, run->glyphs);
        cairo_set_source_rgba(cr, c.red, c.green, c.blue, c.alpha);
        // The stroke width is a percentage of the font size: -3 at 20 points gives a line of 0.6.
        // The sign decided the fill back in makeBox, where a positive width made it all but
        // invisible.
        cairo_set_line_width(cr, std::min(std::fabs(stroke), 100.0) / 100 * fontAt(*box_->string, index)->pointSize());
        cairo_stroke(cr);
      }
      if (auto attachment = objectOf<NSTextAttachment>(attributes, NSAttachmentAttributeName);
          attachment && box_->string->utf16()[index] == NSAttachmentCharacter) {
        const CGRect bounds = attachment->attachmentBoundsForCharacterIndex(*box_->string, index);
        if (Ref<UIImage> image = attachment->imageForCharacterIndex(*box_->string, index)) {
          image->drawInRect(CGRectMake(x + bounds.origin.x, baseline.y - bounds.origin.y - bounds.size.height,
                                       bounds.size.width, bounds.size.height));
        }
      }
    }
    x += runWidth;
  }
  cairo_restore(cr);
}

// --- Frames ------------------------------------------------------------------------

void CTFrame::draw(CGContext& context) const {
  double top = 0, bottom = 0;
  const CGRect clip = context.getClipBoundingBox();
  for (size_t i = 0; i < lines_.size(); ++i) {
    const CGPoint origin = {rect_.origin.x + origins_[i].x, rect_.origin.y + origins_[i].y};
    double ascent = 0, descent = 0;
    // Lines outside the clip are skipped, so a long text draws in the time of what shows.
    if (!CGRectIsNull(clip)) {
      lines_[i]->typographicBounds(&ascent, &descent, nullptr);
      top = origin.y - ascent;
      bottom = origin.y + descent;
      if (bottom < CGRectGetMinY(clip)) continue;
      // Lines are stored top to bottom, so the first one below the clip ends the loop, while one
      // above it is just passed over.
      if (top > CGRectGetMaxY(clip)) break;
    }
    lines_[i]->draw(context, origin);
  }
}

Ref<CTFramesetter> CTFramesetter::createWithAttributedString(const NSAttributedString& string) {
  return std::make_shared<CTFramesetter>(string);
}

CTFramesetter::CTFramesetter(const NSAttributedString& string)
    : string_(std::make_shared<const NSAttributedString>(string)) {}

// Needs useRange first, as it reads the cached range and width. For "ab\r\ncd" from 0 the box
// covers 2 units and the next paragraph starts at 4, the pair counting as one break. A break at
// the end of the range starts no further paragraph.
CTFramesetter::Paragraph CTFramesetter::setParagraph(uint64_t start) const {
  const std::u16string& units = string_->utf16();
  uint64_t end = start;
  while (end < cachedRange_.end() && !isParagraphSeparator(units[end])) ++end;
  uint64_t next = end;
  if (next < cachedRange_.end()) {
    ++next;
    if (units[end] == u'\r' && next < cachedRange_.end() && units[next] == u'\n') ++next;
  }
  return {makeBox(string_, {start, end - start}, cachedWidth_), next};
}

// Sets paragraphs on demand up to the index, so a frame that fills early does not lay out the
// rest. Null means the range is used up. Use the pointer before the next call, which may add to
// the cache or clear it.
const CTFramesetter::Paragraph* CTFramesetter::paragraph(size_t index) {
  while (paragraphs_.size() <= index) {
    const uint64_t start = paragraphs_.empty() ? cachedRange_.location : paragraphs_.back().end;
    if (start >= cachedRange_.end()) return nullptr;
    paragraphs_.push_back(setParagraph(start));
  }
  return &paragraphs_[index];
}

// Length 0 means the rest of the string: with 10 units, {4, 0} becomes {4, 6}, and {8, 5} is cut
// to {8, 2}. Boxes were wrapped for one width, so a new range or width drops them all.
NSRange CTFramesetter::useRange(NSRange range, double width) {
  const uint64_t n = string_->length();
  range.location = std::min(range.location, n);
  range.length = range.length == 0 ? n - range.location : std::min(range.length, n - range.location);
  if (cachedRange_ != range || cachedWidth_ != width) {
    paragraphs_.clear();
    cachedRange_ = range;
    cachedWidth_ = width;
  }
  return range;
}

// Places lines from at.pen down and carries at on to the next paragraph. The result is false once
// a line does not fit or the line limit is reached; that line leaves at unchanged. Without a frame
// it only measures.
bool CTFramesetter::placeLines(const Paragraph& paragraph, double height, int64_t maximumLines, Placement& at,
                               CTFrame* frame) const {
  const TextLayoutBox& box = *paragraph.box;
  const Ref<NSParagraphStyle> style = styleAt(*string_, box.range.location);
  PangoLayoutIter* iter = pango_layout_get_iter(box.layout);
  bool room = true;
  for (GSList* item = pango_layout_get_lines_readonly(box.layout); item; item = item->next) {
    if (maximumLines > 0 && at.lines >= static_cast<size_t>(maximumLines)) {
      room = false;
      break;
    }
    auto* line = static_cast<PangoLayoutLine*>(item->data);
    PangoRectangle logical;
    pango_layout_iter_get_line_extents(iter, nullptr, &logical);
    const LineMetrics metrics = metricsOf(line);
    // Line heights: the multiple scales the natural height, then the bounds
    // clamp it; what is added or taken goes above the baseline.
    const double natural = metrics.ascent + metrics.descent;
    double target = style->lineHeightMultiple > 0 ? natural * style->lineHeightMultiple : natural;
    if (style->maximumLineHeight > 0) target = std::min(target, style->maximumLineHeight);
    // Applied last, so the minimum wins where the two limits conflict.
    target = std::max(target, style->minimumLineHeight);
    // With ascent 9, descent 3 and a multiple of 1.5, target is 18 and the baseline falls 15 below
    // the pen.
    const double baseline = at.pen + metrics.ascent + (target - natural);
    // The slack keeps rounding from refusing a line that just fits.
    if (baseline + metrics.descent > height + 1e-6) {
      room = false;
      break;
    }
    const uint64_t start = box.indexOfByte(line->start_index);
    // The last line ends where the next paragraph starts, so ranges include the break and leave no
    // gaps.
    at.end = item->next ? box.indexOfByte(static_cast<PangoLayoutLine*>(item->next->data)->start_index) : paragraph.end;
    ++at.lines;
    if (frame) {
      frame->lines_.push_back(std::make_shared<CTLine>(paragraph.box, line, NSRange{start, at.end - start}));
      frame->origins_.push_back({points(logical.x), baseline});
    }
    at.widest = std::max(at.widest, points(logical.x) + metrics.width);
    // Spacing goes into the pen alone, so none is counted after the last line.
    at.usedHeight = baseline + metrics.descent;
    at.pen = baseline + metrics.descent + style->lineSpacing;
    if (!item->next) at.pen += style->paragraphSpacing;
    // The iterator must move in step with the list, as it supplies the aligned x of each line.
    pango_layout_iter_next_line(iter);
  }
  pango_layout_iter_free(iter);
  return room;
}

Ref<CTFrame> CTFramesetter::createFrame(NSRange range, CGRect rect, CTFrameOptions options) {
  std::lock_guard<std::recursive_mutex> guard(textengine::lock());
  const double width = rect.size.width;
  range = useRange(range, width);
  auto frame = std::make_shared<CTFrame>();
  frame->rect_ = rect;
  frame->visible_ = {range.location, 0};
  if (range.length == 0) return frame;

  const double height = std::isfinite(rect.size.height) ? rect.size.height : std::numeric_limits<double>::infinity();
  Placement at;
  for (size_t p = 0;; ++p) {
    const Paragraph* paragraph = this->paragraph(p);
    if (paragraph == nullptr || !placeLines(*paragraph, height, options.maximumNumberOfLines, at, frame.get())) break;
  }
  frame->used_ = {at.widest, at.usedHeight};
  if (!frame->lines_.empty()) {
    const NSRange last = frame->lines_.back()->stringRange();
    frame->visible_ = {range.location, last.end() - range.location};
    // Text left over means the last placed line is replaced. rest spans from that line's start to
    // the end of the range and borrows its box for the string; with a last line at 40 of 100 units
    // it is {40, 60}.
    if (options.truncatesLastLine && last.end() < range.end()) {
      const NSLineBreakMode mode = styleAt(*string_, last.location)->lineBreakMode;
      const CTLineTruncationType type = mode == NSLineBreakByTruncatingHead     ? kCTLineTruncationStart
                                        : mode == NSLineBreakByTruncatingMiddle ? kCTLineTruncationMiddle
                                                                                : kCTLineTruncationEnd;
      auto rest = std::make_shared<CTLine>(nullptr, nullptr, NSRange{last.location, range.end() - last.location});
      rest->box_ = frame->lines_.back()->box_;
      frame->lines_.back() = rest->truncatedLine(width, type);
      frame->visible_ = {range.location, range.length};
      double widest = 0;
      for (size_t i = 0; i + 1 < frame->lines_.size(); ++i) {
        widest = std::max(widest, frame->origins_[i].x + frame->lines_[i]->typographicBounds(nullptr, nullptr, nullptr));
      }
      // The old line's x and width no longer apply, so x is reset and the widest line is found
      // again.
      frame->origins_.back().x = 0;
      frame->used_.width = std::max(widest, frame->lines_.back()->typographicBounds(nullptr, nullptr, nullptr));
    }
  }
  return frame;
}

CGSize CTFramesetter::suggestFrameSizeWithConstraints(NSRange range, CGSize constraints, NSRange* fitRange,
                                                      CTFrameOptions options) {
  if (options.maximumNumberOfLines == 0 && !std::isfinite(constraints.height)) {
    // Every line fits and none is cut: the size is summed paragraph by
    // paragraph, and those past the cache are let go once measured, so a long
    // text is measured in the memory of one paragraph.
    std::lock_guard<std::recursive_mutex> guard(textengine::lock());
    range = useRange(range, constraints.width);
    Placement at;
    const double height = std::numeric_limits<double>::infinity();
    // Cached paragraphs come first, then setting resumes where they end; at carries the height
    // across both.
    for (const Paragraph& paragraph : paragraphs_) placeLines(paragraph, height, 0, at, nullptr);
    uint64_t start = paragraphs_.empty() ? cachedRange_.location : paragraphs_.back().end;
    while (start < cachedRange_.end()) {
      const Paragraph paragraph = setParagraph(start);
      placeLines(paragraph, height, 0, at, nullptr);
      start = paragraph.end;
    }
    if (fitRange) *fitRange = {range.location, at.lines > 0 ? at.end - range.location : 0};
    return {at.widest, at.usedHeight};
  }
  Ref<CTFrame> frame = createFrame(range, CGRect{{0, 0}, constraints}, options);
  if (fitRange) *fitRange = frame->visibleStringRange();
  return frame->usedSize();
}

// --- String drawing ---------------------------------------------------------------

namespace {

// Without the fragment option one line is allowed. If it may be truncated it still gets the real
// width: the text is wrapped there, the limit stops after the first line, and createFrame replaces
// that with an ellipsized one. Otherwise the width is unlimited, as is any size of 0 or less.
Ref<CTFrame> frameFor(const NSAttributedString& text, CGSize size, uint64_t options) {
  CTFrameOptions frameOptions;
  frameOptions.truncatesLastLine = options & NSStringDrawingTruncatesLastVisibleLine;
  const bool wraps = options & NSStringDrawingUsesLineFragmentOrigin;
  if (!wraps) frameOptions.maximumNumberOfLines = 1;
  const double width = wraps || frameOptions.truncatesLastLine ? (size.width > 0 ? size.width : INFINITY) : INFINITY;
  const double height = wraps && size.height > 0 ? size.height : INFINITY;
  return CTFramesetter::createWithAttributedString(text)->createFrame({0, 0}, CGRectMake(0, 0, width, height), frameOptions);
}

}  // namespace

CGRect boundingRectWithSize(const NSAttributedString& text, CGSize size, uint64_t options) {
  return CGRect{{0, 0}, frameFor(text, size, options)->usedSize()};
}

CGRect boundingRectWithSize(const std::string& text, CGSize size, uint64_t options, const NSAttributes& attributes) {
  return boundingRectWithSize(NSAttributedString(text, attributes), size, options);
}

void drawInRect(const NSAttributedString& text, CGRect rect, uint64_t options) {
  CGContext* context = UIGraphicsGetCurrentContext();
  if (context == nullptr) return;
  Ref<CTFrame> frame = frameFor(text, rect.size, options);
  // The frame was laid out from (0, 0), so the rect's origin is applied as a translation.
  context->saveGState();
  context->translateCTM(rect.origin.x, rect.origin.y);
  frame->draw(*context);
  context->restoreGState();
}

void drawInRect(const std::string& text, CGRect rect, const NSAttributes& attributes) {
  drawInRect(NSAttributedString(text, attributes), rect);
}

// At scale 2, 10.2 becomes 20.4 pixels, then 21, which is 10.5 points.
double ceilToScreenPixel(double points) {
  const double scale = std::max(1.0, UIScreen::mainScreen()->scale());
  // A hair of slack keeps lengths already on a pixel where they are.
  return std::ceil(points * scale - 1e-6) / scale;
}

// At scale 2, 10.2 goes to 10 and 10.3 to 10.5. A scale below 1 is raised to 1, which rules out
// dividing by 0.
double roundToScreenPixel(double points) {
  const double scale = std::max(1.0, UIScreen::mainScreen()->scale());
  return std::round(points * scale) / scale;
}
