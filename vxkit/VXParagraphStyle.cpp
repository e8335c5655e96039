/*
 * Carries fourteen paragraph settings between four forms: the kit's style objects, a keyed
 * archive, the engine's settings record and the platform's paragraph style. The immutable and
 * mutable classes share the same fields, and the copy methods move the values between them. A new
 * setting has to be added to copying, comparing, encoding, decoding and the engine record alike,
 * or it is lost on one of these paths.
 */
#include "vxkit/VXParagraphStyle.h"

#include "foundation/ZKCoderAdditions.h"
#include "vxkit/VXCoding.h"

namespace {

// The value starts at 0, so that is the result when the coder call writes nothing.
uint64_t decodedUnsigned(const Value& archive, std::string_view key) {
  uint64_t value = 0;
  zk_decodeUnsignedIntegerValue(archive, &value, key);
  return value;
}

}  // namespace

// Each call makes a new object whose values are the member initializers in the class.
Ref<VXParagraphStyle> VXParagraphStyle::defaultParagraphStyle() { return std::make_shared<VXParagraphStyle>(); }

Ref<VXMutableParagraphStyle> VXMutableParagraphStyle::defaultParagraphStyle() {
  return std::make_shared<VXMutableParagraphStyle>();
}

// Copies the values only; whether the object is mutable depends on its class and does not change.
void VXParagraphStyle::copySettingsFrom(const VXParagraphStyle& other) {
  textAlignment_ = other.textAlignment_;
  lineBreakMode_ = other.lineBreakMode_;
  firstLineHeadIndent_ = other.firstLineHeadIndent_;
  headIndent_ = other.headIndent_;
  tailIndent_ = other.tailIndent_;
  minLineHeightMultiple_ = other.minLineHeightMultiple_;
  naturalLineHeightMultiple_ = other.naturalLineHeightMultiple_;
  paragraphSpacingBefore_ = other.paragraphSpacingBefore_;
  paragraphSpacing_ = other.paragraphSpacing_;
  allowsHyphenation_ = other.allowsHyphenation_;
  insertSpacesBetweenCJKAndLatin_ = other.insertSpacesBetweenCJKAndLatin_;
  tailorableIdeographicsWords_ = other.tailorableIdeographicsWords_;
  shouldDetectURL_ = other.shouldDetectURL_;
  shouldDetectEmail_ = other.shouldDetectEmail_;
}

// Compares values and not classes, so a mutable style equals an immutable one with the same
// settings. Doubles are compared exactly: indents that differ only by rounding make the styles
// different, and a NaN is unequal even to itself.
bool VXParagraphStyle::hasSameSettings(const VXParagraphStyle& other) const {
  return textAlignment_ == other.textAlignment_ && lineBreakMode_ == other.lineBreakMode_ &&
         firstLineHeadIndent_ == other.firstLineHeadIndent_ && headIndent_ == other.headIndent_ &&
         tailIndent_ == other.tailIndent_ && minLineHeightMultiple_ == other.minLineHeightMultiple_ &&
         naturalLineHeightMultiple_ == other.naturalLineHeightMultiple_ &&
         paragraphSpacingBefore_ == other.paragraphSpacingBefore_ && paragraphSpacing_ == other.paragraphSpacing_ &&
         allowsHyphenation_ == other.allowsHyphenation_ &&
         insertSpacesBetweenCJKAndLatin_ == other.insertSpacesBetweenCJKAndLatin_ &&
         tailorableIdeographicsWords_ == other.tailorableIdeographicsWords_ &&
         shouldDetectURL_ == other.shouldDetectURL_ && shouldDetectEmail_ == other.shouldDetectEmail_;
}

// Sharing the object is enough here because this class has no public setters.
Ref<VXParagraphStyle> VXParagraphStyle::copy() { return selfAs<VXParagraphStyle>(); }

// A mutable style cannot share itself, since a later setter call would change the copy too. The
// new object is of the immutable base class.
Ref<VXParagraphStyle> VXMutableParagraphStyle::copy() {
  auto style = std::make_shared<VXParagraphStyle>();
  style->copySettingsFrom(*this);
  return style;
}

// Makes a new object even when this style is already mutable, so setters on the result leave this
// one alone.
Ref<VXMutableParagraphStyle> VXParagraphStyle::mutableCopy() const {
  auto style = std::make_shared<VXMutableParagraphStyle>();
  style->copySettingsFrom(*this);
  return style;
}

void VXParagraphStyle::encodeWithCoder(Value& archive) const {
  // A value that is not a dictionary is replaced by an empty one and its content is lost; an
  // existing dictionary is written into.
  if (!archive.isDictionary()) archive = Value::dictionary({});
  // The two enumerations are archived as unsigned integers, and decodeSettings must read them the
  // same way.
  zk_encodeUnsignedIntegerValue(archive, textAlignment_, "textAlignment");
  zk_encodeUnsignedIntegerValue(archive, lineBreakMode_, "lineBreakMode");
  archive.set("firstLineHeadIndent", firstLineHeadIndent_);
  archive.set("headIndent", headIndent_);
  archive.set("tailIndent", tailIndent_);
  archive.set("minLineHeightMultiple", minLineHeightMultiple_);
  archive.set("naturalLineHeightMultiple", naturalLineHeightMultiple_);
  archive.set("paragraphSpacingBefore", paragraphSpacingBefore_);
  archive.set("paragraphSpacing", paragraphSpacing_);
  archive.set("allowsHyphenation", allowsHyphenation_);
  archive.set("insertSpacesBetweenCJKAndLatin", insertSpacesBetweenCJKAndLatin_);
  // Stored archives carry this key without the "s" of the property.
  archive.set("tailorableIdeographicWords", tailorableIdeographicsWords_);
  archive.set("shouldDetectURL", shouldDetectURL_);
  archive.set("shouldDetectEmail", shouldDetectEmail_);
}

// Assigns every setting, so none of the initializers survives: a line height multiple missing from
// the archive becomes 0 and not 1.0. The enumerations are cast without a range check, which keeps
// line break modes that have no name in the enumeration.
void VXParagraphStyle::decodeSettings(const Value& archive) {
  textAlignment_ = static_cast<VXTextAlignment>(decodedUnsigned(archive, "textAlignment"));
  lineBreakMode_ = static_cast<VXLineBreakMode>(decodedUnsigned(archive, "lineBreakMode"));
  firstLineHeadIndent_ = VXDecodeDouble(archive, "firstLineHeadIndent");
  headIndent_ = VXDecodeDouble(archive, "headIndent");
  tailIndent_ = VXDecodeDouble(archive, "tailIndent");
  minLineHeightMultiple_ = VXDecodeDouble(archive, "minLineHeightMultiple");
  naturalLineHeightMultiple_ = VXDecodeDouble(archive, "naturalLineHeightMultiple");
  paragraphSpacingBefore_ = VXDecodeDouble(archive, "paragraphSpacingBefore");
  paragraphSpacing_ = VXDecodeDouble(archive, "paragraphSpacing");
  allowsHyphenation_ = VXDecodeBool(archive, "allowsHyphenation");
  insertSpacesBetweenCJKAndLatin_ = VXDecodeBool(archive, "insertSpacesBetweenCJKAndLatin");
  // The key must stay spelled as encodeWithCoder writes it, not as the field is named.
  tailorableIdeographicsWords_ = VXDecodeBool(archive, "tailorableIdeographicWords");
  shouldDetectURL_ = VXDecodeBool(archive, "shouldDetectURL");
  shouldDetectEmail_ = VXDecodeBool(archive, "shouldDetectEmail");
}

Ref<VXParagraphStyle> VXParagraphStyle::initWithCoder(const Value& archive) {
  auto style = std::make_shared<VXParagraphStyle>();
  style->decodeSettings(archive);
  return style;
}

// Hides the base class's function of the same name, so decoding through this class gives an object
// with setters.
Ref<VXMutableParagraphStyle> VXMutableParagraphStyle::initWithCoder(const Value& archive) {
  auto style = std::make_shared<VXMutableParagraphStyle>();
  style->decodeSettings(archive);
  return style;
}

// Fills the value block first and then the entries that point into it. The pointers refer to this
// very record: a copy of it would still point into the original, so the record has to stay in
// place while its entries are in use.
void VXParagraphStyle::getVTParagraphStyleSettings(VTParagraphStyleSettings* settings) const {
  settings->textAlignment = static_cast<uint32_t>(textAlignment_);
  settings->lineBreakMode = static_cast<uint32_t>(lineBreakMode_);
  settings->firstLineHeadIndent = firstLineHeadIndent_;
  settings->headIndent = headIndent_;
  settings->tailIndent = tailIndent_;
  settings->minLineHeightMultiple = minLineHeightMultiple_;
  settings->naturalLineHeightMultiple = naturalLineHeightMultiple_;
  settings->paragraphSpacingBefore = paragraphSpacingBefore_;
  settings->paragraphSpacing = paragraphSpacing_;
  settings->allowsHyphenation = allowsHyphenation_ ? 1 : 0;
  settings->insertSpacesBetweenCJKAndLatin = insertSpacesBetweenCJKAndLatin_ ? 1 : 0;
  settings->tailorableIdeographicsWords = tailorableIdeographicsWords_ ? 1 : 0;
  settings->shouldDetectURL = shouldDetectURL_ ? 1 : 0;
  settings->shouldDetectEmail = shouldDetectEmail_ ? 1 : 0;
  // The position in this array is the specifier number, so the order must not change.
  const void* values[14] = {&settings->textAlignment,
                            &settings->lineBreakMode,
                            &settings->firstLineHeadIndent,
                            &settings->headIndent,
                            &settings->tailIndent,
                            &settings->minLineHeightMultiple,
                            &settings->naturalLineHeightMultiple,
                            &settings->paragraphSpacingBefore,
                            &settings->paragraphSpacing,
                            &settings->allowsHyphenation,
                            &settings->insertSpacesBetweenCJKAndLatin,
                            &settings->tailorableIdeographicsWords,
                            &settings->shouldDetectURL,
                            &settings->shouldDetectEmail};
  for (uint32_t specifier = 0; specifier < 14; ++specifier) {
    // Sizes follow the field types: specifiers 0 and 1 are 4-byte integers, 2 to 8 are 8-byte
    // doubles, and 9 to 13 are single bytes. Moving a setting to another group means changing
    // these limits too.
    uint64_t size = specifier < 2 ? 4 : specifier < 9 ? 8 : 1;
    settings->entries[specifier] = {specifier, size, values[specifier]};
  }
}

// Settings with no counterpart here keep their defaults: no spaces inserted between CJK and Latin,
// with tailorable words and both kinds of link detection on.
Ref<VXParagraphStyle> VXParagraphStyle::paragraphStyleWithNSParagraphStyle(const NSParagraphStyle& style,
                                                                          double emSize) {
  auto result = std::make_shared<VXParagraphStyle>();
  // With an em size of 16, a head indent of 32 points becomes 2 em and a minimum line height of 24
  // points becomes a multiple of 1.5.
  double perEm = 1.0 / emSize;
  switch (style.alignment) {
    case NSTextAlignmentCenter: result->textAlignment_ = VXTextAlignmentCenter; break;
    case NSTextAlignmentRight: result->textAlignment_ = VXTextAlignmentRight; break;
    case NSTextAlignmentJustified: result->textAlignment_ = VXTextAlignmentJustified; break;
    // Natural alignment ends up here as well and becomes left.
    default: result->textAlignment_ = VXTextAlignmentLeft; break;
  }
  // Only tail truncation is carried over; the other platform modes become word wrapping.
  result->lineBreakMode_ =
      style.lineBreakMode == NSLineBreakByTruncatingTail ? VXLineBreakModeTruncatingTail : VXLineBreakModeWordWrapping;
  result->firstLineHeadIndent_ = style.firstLineHeadIndent * perEm;
  result->headIndent_ = style.headIndent * perEm;
  result->tailIndent_ = style.tailIndent * perEm;
  result->minLineHeightMultiple_ = style.minimumLineHeight * perEm;
  // Already a multiple and not a length, so it is not divided by the em size.
  result->naturalLineHeightMultiple_ = style.lineHeightMultiple;
  result->paragraphSpacingBefore_ = style.paragraphSpacingBefore * perEm;
  result->paragraphSpacing_ = style.paragraphSpacing * perEm;
  // The platform's factor is reduced to a switch: 0.1 and 1.0 both turn hyphenation on.
  result->allowsHyphenation_ = style.hyphenationFactor > 0;
  return result;
}

Ref<VXParagraphStyle> VXParagraphStyle::paragraphStyleWithArbitraryParagraphStyle(const Ref<NSObject>& style,
                                                                                 double emSize) {
  // The same object is returned, not a copy, so a mutable style stays shared with the caller. The
  // em size plays no part, as kit lengths are already in em.
  if (auto kit = std::dynamic_pointer_cast<VXParagraphStyle>(style)) return kit;
  if (auto platform = std::dynamic_pointer_cast<NSParagraphStyle>(style)) {
    return paragraphStyleWithNSParagraphStyle(*platform, emSize);
  }
  // A null style also ends here, since both casts then give null.
  return nullptr;
}
