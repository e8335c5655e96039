#pragma once

#include <functional>
#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/foundation/NSObject.h"
#include "platform/dispatch/Ref.h"
#include "platform/foundation/Unicode.h"

// Attribute names. Values are numbers or objects: a font, a colour, a
// paragraph style, an attachment (the text kit's classes).
inline constexpr const char* NSFontAttributeName = "NSFont";
inline constexpr const char* NSForegroundColorAttributeName = "NSColor";
inline constexpr const char* NSBackgroundColorAttributeName = "NSBackgroundColor";
inline constexpr const char* NSParagraphStyleAttributeName = "NSParagraphStyle";
inline constexpr const char* NSKernAttributeName = "NSKern";
inline constexpr const char* NSBaselineOffsetAttributeName = "NSBaselineOffset";
inline constexpr const char* NSUnderlineStyleAttributeName = "NSUnderline";
inline constexpr const char* NSUnderlineColorAttributeName = "NSUnderlineColor";
inline constexpr const char* NSStrikethroughStyleAttributeName = "NSStrikethrough";
inline constexpr const char* NSStrikethroughColorAttributeName = "NSStrikethroughColor";
// Percent of the font size: positive strokes only, negative fills and strokes.
inline constexpr const char* NSStrokeWidthAttributeName = "NSStrokeWidth";
inline constexpr const char* NSStrokeColorAttributeName = "NSStrokeColor";
inline constexpr const char* NSAttachmentAttributeName = "NSAttachment";
// Core Text's names for the same attributes.
inline constexpr const char* kCTFontAttributeName = NSFontAttributeName;
inline constexpr const char* kCTForegroundColorAttributeName = NSForegroundColorAttributeName;
inline constexpr const char* kCTParagraphStyleAttributeName = NSParagraphStyleAttributeName;
inline constexpr const char* kCTUnderlineStyleAttributeName = NSUnderlineStyleAttributeName;

// The character an attachment stands on.
inline constexpr char16_t NSAttachmentCharacter = 0xFFFC;

enum NSUnderlineStyle : int64_t {
  NSUnderlineStyleNone = 0,
  NSUnderlineStyleSingle = 1,
  NSUnderlineStyleThick = 2,
  NSUnderlineStyleDouble = 9,
};

enum NSTextAlignment : int64_t {
  NSTextAlignmentLeft = 0,
  NSTextAlignmentCenter = 1,
  NSTextAlignmentRight = 2,
  NSTextAlignmentJustified = 3,
  NSTextAlignmentNatural = 4,
};

enum NSLineBreakMode : int64_t {
  NSLineBreakByWordWrapping = 0,
  NSLineBreakByCharWrapping = 1,
  NSLineBreakByClipping = 2,
  NSLineBreakByTruncatingHead = 3,
  NSLineBreakByTruncatingTail = 4,
  NSLineBreakByTruncatingMiddle = 5,
};

// How a paragraph is set. Immutable once shared; make changes on a copy.
class NSParagraphStyle : public NSObject {
 public:
  static Ref<NSParagraphStyle> defaultParagraphStyle();
  NSParagraphStyle() = default;
  NSParagraphStyle(const NSParagraphStyle& other);
  // A new style with this one's settings, to change.
  Ref<NSParagraphStyle> mutableCopy() const { return std::make_shared<NSParagraphStyle>(*this); }

  NSTextAlignment alignment = NSTextAlignmentNatural;
  NSLineBreakMode lineBreakMode = NSLineBreakByWordWrapping;
  double lineSpacing = 0;       // added between lines
  double paragraphSpacing = 0;  // added after a paragraph's last line
  double paragraphSpacingBefore = 0;  // added before a paragraph's first line
  double firstLineHeadIndent = 0;
  double headIndent = 0;
  double tailIndent = 0;  // from the trailing margin when negative or zero, else from the leading one
  double minimumLineHeight = 0;
  double maximumLineHeight = 0;  // 0: no maximum
  double lineHeightMultiple = 0;  // 0: natural height
  float hyphenationFactor = 0;  // above 0: words may break at hyphenation points

  bool operator==(const NSParagraphStyle& other) const;
};

using NSMutableParagraphStyle = NSParagraphStyle;

// A number or an object; objects compare by identity.
using NSAttributeValue = std::variant<double, Ref<NSObject>>;
using NSAttributes = std::map<std::string, NSAttributeValue>;

// Text in UTF-16 units with attributes over ranges of it. Runs of equal
// attributes are kept merged. Ranges reaching past the end are clamped to the
// text, and indexes inside a surrogate pair are taken as they are.
class NSAttributedString : public NSObject {
 public:
  NSAttributedString() = default;
  explicit NSAttributedString(std::string_view utf8, NSAttributes attributes = {});
  NSAttributedString(std::u16string text, NSAttributes attributes);
  // A copy of the text and its attributes (observers and associated objects
  // are not copied).
  NSAttributedString(const NSAttributedString& other) : NSObject(), text_(other.text_), runs_(other.runs_) {}
  NSAttributedString& operator=(const NSAttributedString& other) {
    text_ = other.text_;
    runs_ = other.runs_;
    noteMutation();
    return *this;
  }

  static Ref<NSAttributedString> create(std::string_view utf8, NSAttributes attributes = {}) {
    return std::make_shared<NSAttributedString>(utf8, std::move(attributes));
  }

  uint64_t length() const { return text_.size(); }
  // The text as UTF-8 (unpaired surrogates become U+FFFD).
  std::string string() const { return utf16ToUtf8(text_); }
  const std::u16string& utf16() const { return text_; }

  // The attributes at the index and, in `effectiveRange`, the whole run that
  // has them. Past the end: empty attributes and an empty range at the end.
  NSAttributes attributesAtIndex(uint64_t index, NSRange* effectiveRange = nullptr) const;
  // One attribute's value (nullptr when absent) and the run over which it is the same.
  const NSAttributeValue* attributeAtIndex(const std::string& name, uint64_t index, NSRange* effectiveRange = nullptr) const;
  Ref<NSObject> objectAttributeAtIndex(const std::string& name, uint64_t index) const;
  template <class T>
  Ref<T> attributeAtIndexAs(const std::string& name, uint64_t index) const {
    return std::dynamic_pointer_cast<T>(objectAttributeAtIndex(name, index));
  }
  // The number, or `fallback` when the attribute is absent or an object.
  double numberAttributeAtIndex(const std::string& name, uint64_t index, double fallback = 0) const;

  // The same, with the longest range around the index over which the value
  // stays the same, searched only within `rangeLimit` (which holds the index).
  const NSAttributeValue* attributeAtIndex(const std::string& name, uint64_t index, NSRange* longestEffectiveRange,
                                           NSRange rangeLimit) const;
  NSAttributes attributesAtIndex(uint64_t index, NSRange* longestEffectiveRange, NSRange rangeLimit) const;

  // Calls `block` for each stretch of the range over which the attribute's
  // value stays the same (nullptr where absent), in order; setting `stop` ends.
  void enumerateAttribute(const std::string& name, NSRange range,
                          const std::function<void(const NSAttributeValue*, NSRange, bool& stop)>& block) const;
  // The same over whole attribute runs.
  void enumerateAttributesInRange(NSRange range,
                                  const std::function<void(const NSAttributes&, NSRange, bool& stop)>& block) const;

  Ref<NSAttributedString> attributedSubstringFromRange(NSRange range) const;
  bool isEqualToAttributedString(const NSAttributedString& other) const;

  // Number of attribute runs (for tests of merging).
  size_t runCount() const { return runs_.size(); }

  // Raised by every change of the text or its attributes, so that what was
  // derived from the string can tell that it is stale.
  uint64_t mutationCount() const { return mutations_.load(std::memory_order_acquire); }

  // Objects kept with this string under a key of the keeper's choosing (the
  // address of something of its own); nullptr removes one.
  Ref<NSObject> associatedObject(const void* key) const;
  void setAssociatedObject(const void* key, Ref<NSObject> object);

 protected:
  struct Run {
    uint64_t start;
    NSAttributes attributes;
  };
  static const std::vector<Run>& runsOf(const NSAttributedString& string) { return string.runs_; }
  NSRange clamped(NSRange range) const;
  // Index of the run holding `index` (< length).
  size_t runIndexAt(uint64_t index) const;
  // Makes a run start at `index` (0 < index < length) and returns its index.
  size_t splitAt(uint64_t index);
  void mergeAround(size_t first, size_t last);
  uint64_t runEnd(size_t run) const { return run + 1 < runs_.size() ? runs_[run + 1].start : text_.size(); }

  void noteMutation() { mutations_.fetch_add(1, std::memory_order_acq_rel); }

  std::u16string text_;
  std::vector<Run> runs_;  // starts ascending, the first at 0; empty for empty text

 private:
  std::atomic<uint64_t> mutations_{0};
  mutable std::mutex associationsMutex_;
  std::map<const void*, Ref<NSObject>> associations_;
};

class NSMutableAttributedString : public NSAttributedString {
 public:
  using NSAttributedString::NSAttributedString;
  NSMutableAttributedString(const NSAttributedString& other) : NSAttributedString(other) {}  // NOLINT: a copy
  static Ref<NSMutableAttributedString> create(std::string_view utf8 = "", NSAttributes attributes = {}) {
    return std::make_shared<NSMutableAttributedString>(utf8, std::move(attributes));
  }

  // Replaced characters take the attributes of the first replaced one, or of
  // the character before when the range is empty (the first one at the start).
  void replaceCharactersInRange(NSRange range, std::string_view utf8);
  void replaceCharactersInRange(NSRange range, const NSAttributedString& replacement);
  void deleteCharactersInRange(NSRange range);
  void insertAttributedString(const NSAttributedString& string, uint64_t index);
  void appendAttributedString(const NSAttributedString& string);

  void setAttributes(const NSAttributes& attributes, NSRange range);
  void addAttribute(const std::string& name, NSAttributeValue value, NSRange range);
  void addAttributes(const NSAttributes& attributes, NSRange range);
  void removeAttribute(const std::string& name, NSRange range);

 private:
  void replace(NSRange range, std::u16string_view text, const std::vector<Run>* runs);
  void appendRuns(std::u16string_view text, const std::vector<Run>* runs);
  void editAttributes(NSRange range, const std::function<void(NSAttributes&)>& edit);
};
