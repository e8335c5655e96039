#pragma once

#include <string>
#include <vector>

#include "platform/foundation/NSAttributedString.h"
#include "platform/graphics/CGContext.h"
#include "platform/graphics/CGGeometry.h"

class UIImage;
struct TextLayoutBox;
struct _PangoLayoutLine;

// An object standing in the text for one character (U+FFFC) and drawn as an image.
class NSTextAttachment : public NSObject {
 public:
  Ref<UIImage> image;
  // Where the image sits against the baseline (y up from it) and its size;
  // zero means the image's own size on the baseline.
  CGRect bounds = CGRectZero;

  // Overridden by attachments that look at the text around them.
  virtual Ref<UIImage> imageForCharacterIndex(const NSAttributedString& text, uint64_t index) const;
  virtual CGRect attachmentBoundsForCharacterIndex(const NSAttributedString& text, uint64_t index) const;

  // An attributed string of the attachment character carrying `attachment`.
  static Ref<NSAttributedString> attributedStringWithAttachment(const Ref<NSTextAttachment>& attachment);
};

enum CTLineTruncationType : int { kCTLineTruncationStart = 0, kCTLineTruncationEnd = 1, kCTLineTruncationMiddle = 2 };

// One line of set text.
class CTLine : public NSObject {
 public:
  // Line `line` of the box's layout, standing for `range`.
  CTLine(Ref<TextLayoutBox> box, _PangoLayoutLine* line, NSRange range);
  // A line of the whole string, unwrapped.
  static Ref<CTLine> createWithAttributedString(const NSAttributedString& string);

  // The characters the line was set from (a truncated line: all it stands for).
  NSRange stringRange() const { return range_; }
  // The typographic width; ascent, descent and leading by pointer.
  double typographicBounds(double* ascent, double* descent, double* leading) const;
  // The line cut to `width` with "…" where the text is left out; the same
  // line when it fits.
  Ref<CTLine> truncatedLine(double width, CTLineTruncationType type) const;
  // The x of a character's leading edge from the line's start.
  double offsetForStringIndex(uint64_t index) const;
  // Draws with the baseline's start at `baseline`.
  void draw(CGContext& context, CGPoint baseline) const;

 private:
  friend class CTFramesetter;
  Ref<TextLayoutBox> box_;
  _PangoLayoutLine* line_;  // owned by the box's layout
  NSRange range_;
};

// How a frame is filled: at most this many lines (0: any), and whether a last
// line that leaves text out is replaced by its truncated rest.
struct CTFrameOptions {
  int64_t maximumNumberOfLines = 0;
  bool truncatesLastLine = false;
};

// Lines set into a rectangle: those that fit its height. Origins are baseline
// starts relative to the rectangle's top left, y down.
class CTFrame : public NSObject {
 public:
  const std::vector<Ref<CTLine>>& lines() const { return lines_; }
  const std::vector<CGPoint>& lineOrigins() const { return origins_; }
  CGRect path() const { return rect_; }
  NSRange visibleStringRange() const { return visible_; }
  // The size the visible lines cover: the widest line, the last line's bottom.
  CGSize usedSize() const { return used_; }
  void draw(CGContext& context) const;

 private:
  friend class CTFramesetter;
  std::vector<Ref<CTLine>> lines_;
  std::vector<CGPoint> origins_;
  CGRect rect_ = CGRectZero;
  NSRange visible_{0, 0};
  CGSize used_ = CGSizeZero;
};

// Sets an attributed string into frames. The string is copied. Each paragraph
// is set on its own, when a frame first reaches it, and kept for later frames
// of the same range and width.
class CTFramesetter : public NSObject {
 public:
  static Ref<CTFramesetter> createWithAttributedString(const NSAttributedString& string);
  explicit CTFramesetter(const NSAttributedString& string);

  // Lines of `range` (empty: to the end) set into `rect` (an infinite height
  // holds every line).
  Ref<CTFrame> createFrame(NSRange range, CGRect rect, CTFrameOptions options = {});
  // The size the range needs within `constraints`, and the part of it that fits.
  CGSize suggestFrameSizeWithConstraints(NSRange range, CGSize constraints, NSRange* fitRange = nullptr,
                                         CTFrameOptions options = {});

 private:
  struct Paragraph {
    Ref<TextLayoutBox> box;
    uint64_t end;  // past its separator
  };
  // Where lines stand while a frame is filled.
  struct Placement {
    double pen = 0, widest = 0, usedHeight = 0;
    size_t lines = 0;
    uint64_t end = 0;  // past the last line set
  };
  // The paragraph at `index` of the cached range, set on first use; nullptr past the range.
  const Paragraph* paragraph(size_t index);
  // The paragraph of the cached range that starts at `start`, set but not cached.
  Paragraph setParagraph(uint64_t start) const;
  // Caches `range` at `width`, dropping paragraphs set for another; returns the range clamped to the string.
  NSRange useRange(NSRange range, double width);
  // Places the paragraph's lines below the pen until `height` or the line limit is reached (then false);
  // adds them to `frame` if given.
  bool placeLines(const Paragraph& paragraph, double height, int64_t maximumLines, Placement& at, CTFrame* frame) const;

  Ref<const NSAttributedString> string_;
  NSRange cachedRange_{NSNotFound, 0};
  double cachedWidth_ = -1;
  std::vector<Paragraph> paragraphs_;
};

// --- String drawing ---------------------------------------------------------------

enum NSStringDrawingOptions : uint64_t {
  // Lines wrap at the width; without it the text is one line per paragraph.
  NSStringDrawingUsesLineFragmentOrigin = 1 << 0,
  NSStringDrawingUsesFontLeading = 1 << 1,
  NSStringDrawingTruncatesLastVisibleLine = 1 << 5,
};

// The rectangle the text takes within `size` (origin zero).
CGRect boundingRectWithSize(const NSAttributedString& text, CGSize size, uint64_t options);
CGRect boundingRectWithSize(const std::string& text, CGSize size, uint64_t options, const NSAttributes& attributes);
// Draws into the current graphics context, the first line at the rectangle's top.
void drawInRect(const NSAttributedString& text, CGRect rect,
                uint64_t options = NSStringDrawingUsesLineFragmentOrigin | NSStringDrawingTruncatesLastVisibleLine);
void drawInRect(const std::string& text, CGRect rect, const NSAttributes& attributes);

// A text length rounded up to the main screen's pixels, so that measured text
// is never clipped by a fraction.
double ceilToScreenPixel(double points);
// A position on the nearest of the main screen's pixels, so content placed by
// centring lands sharp.
double roundToScreenPixel(double points);
