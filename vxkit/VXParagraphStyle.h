#pragma once

#include <cstdint>

#include "engine/model/StyleSheet.h"
#include "platform/foundation/NSAttributedString.h"
#include "platform/foundation/NSObject.h"

enum VXTextAlignment : uint64_t {
  VXTextAlignmentLeft = 0,
  VXTextAlignmentRight = 1,
  VXTextAlignmentCenter = 2,
  VXTextAlignmentJustified = 3,
};

// 1, 2, 3 and 5 reach the engine unchanged.
enum VXLineBreakMode : uint64_t {
  VXLineBreakModeWordWrapping = 0,
  VXLineBreakModeTruncatingTail = 4,
};

// The engine's paragraph settings: one entry per paragraph specifier 0 to 13,
// each pointing into the value block behind them.
struct VTParagraphStyleSettings {
  VTStyleSetting entries[14];
  uint32_t textAlignment;
  uint32_t lineBreakMode;
  double firstLineHeadIndent;
  double headIndent;
  double tailIndent;
  double minLineHeightMultiple;
  double naturalLineHeightMultiple;
  double paragraphSpacingBefore;
  double paragraphSpacing;
  uint8_t allowsHyphenation;
  uint8_t insertSpacesBetweenCJKAndLatin;
  uint8_t tailorableIdeographicsWords;
  uint8_t shouldDetectURL;
  uint8_t shouldDetectEmail;
};

class VXMutableParagraphStyle;

// The kit's paragraph style: fourteen settings the engine's paragraph layout
// reads. Lengths are in em of the run's font; line heights are multiples of
// its size. Immutable; VXMutableParagraphStyle adds setters.
class VXParagraphStyle : public NSObject {
 public:
  VXParagraphStyle() = default;
  static Ref<VXParagraphStyle> defaultParagraphStyle();

  VXTextAlignment textAlignment() const { return textAlignment_; }
  VXLineBreakMode lineBreakMode() const { return lineBreakMode_; }
  double firstLineHeadIndent() const { return firstLineHeadIndent_; }
  double headIndent() const { return headIndent_; }
  double tailIndent() const { return tailIndent_; }
  double minLineHeightMultiple() const { return minLineHeightMultiple_; }
  double naturalLineHeightMultiple() const { return naturalLineHeightMultiple_; }
  double paragraphSpacingBefore() const { return paragraphSpacingBefore_; }
  double paragraphSpacing() const { return paragraphSpacing_; }
  bool allowsHyphenation() const { return allowsHyphenation_; }
  bool insertSpacesBetweenCJKAndLatin() const { return insertSpacesBetweenCJKAndLatin_; }
  bool tailorableIdeographicsWords() const { return tailorableIdeographicsWords_; }
  bool shouldDetectURL() const { return shouldDetectURL_; }
  bool shouldDetectEmail() const { return shouldDetectEmail_; }

  virtual bool isMutable() const { return false; }
  // An immutable style gives itself; a mutable one a new immutable style.
  virtual Ref<VXParagraphStyle> copy();
  Ref<VXMutableParagraphStyle> mutableCopy() const;
  bool hasSameSettings(const VXParagraphStyle& other) const;

  // Archives into a dictionary under the fourteen coder keys.
  void encodeWithCoder(Value& archive) const;
  // Does not start from the defaults: a missing key reads as 0 or NO.
  static Ref<VXParagraphStyle> initWithCoder(const Value& archive);

  // Fills the engine's record (alignment and line break mode cut to 32 bits).
  void getVTParagraphStyleSettings(VTParagraphStyleSettings* settings) const;

  // Bridges from the platform's paragraph style, lengths in points divided by
  // the em size (the caller passes one above zero).
  static Ref<VXParagraphStyle> paragraphStyleWithNSParagraphStyle(const NSParagraphStyle& style, double emSize);
  // A kit style itself; a platform style through the bridge above; anything else nullptr.
  static Ref<VXParagraphStyle> paragraphStyleWithArbitraryParagraphStyle(const Ref<NSObject>& style, double emSize);

 protected:
  friend class VXMutableParagraphStyle;
  void copySettingsFrom(const VXParagraphStyle& other);
  void decodeSettings(const Value& archive);

  VXTextAlignment textAlignment_ = VXTextAlignmentLeft;
  VXLineBreakMode lineBreakMode_ = VXLineBreakModeWordWrapping;
  double firstLineHeadIndent_ = 0;
  double headIndent_ = 0;
  double tailIndent_ = 0;
  double minLineHeightMultiple_ = 1.0;
  double naturalLineHeightMultiple_ = 1.0;
  double paragraphSpacingBefore_ = 0;
  double paragraphSpacing_ = 0;
  bool allowsHyphenation_ = false;
  bool insertSpacesBetweenCJKAndLatin_ = false;
  bool tailorableIdeographicsWords_ = true;
  bool shouldDetectURL_ = true;
  bool shouldDetectEmail_ = true;
};

class VXMutableParagraphStyle : public VXParagraphStyle {
 public:
  VXMutableParagraphStyle() = default;
  static Ref<VXMutableParagraphStyle> defaultParagraphStyle();
  static Ref<VXMutableParagraphStyle> initWithCoder(const Value& archive);

  bool isMutable() const override { return true; }
  Ref<VXParagraphStyle> copy() override;

  // Values are stored as given.
  void setTextAlignment(VXTextAlignment value) { textAlignment_ = value; }
  void setLineBreakMode(VXLineBreakMode value) { lineBreakMode_ = value; }
  void setFirstLineHeadIndent(double value) { firstLineHeadIndent_ = value; }
  void setHeadIndent(double value) { headIndent_ = value; }
  void setTailIndent(double value) { tailIndent_ = value; }
  void setMinLineHeightMultiple(double value) { minLineHeightMultiple_ = value; }
  void setNaturalLineHeightMultiple(double value) { naturalLineHeightMultiple_ = value; }
  void setParagraphSpacingBefore(double value) { paragraphSpacingBefore_ = value; }
  void setParagraphSpacing(double value) { paragraphSpacing_ = value; }
  void setAllowsHyphenation(bool value) { allowsHyphenation_ = value; }
  void setInsertSpacesBetweenCJKAndLatin(bool value) { insertSpacesBetweenCJKAndLatin_ = value; }
  void setTailorableIdeographicsWords(bool value) { tailorableIdeographicsWords_ = value; }
  void setShouldDetectURL(bool value) { shouldDetectURL_ = value; }
  void setShouldDetectEmail(bool value) { shouldDetectEmail_ = value; }
};
