#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/model/VTEntity.h"
#include "platform/foundation/NSObject.h"
#include "platform/foundation/Unicode.h"
#include "platform/graphics/CGGeometry.h"

// Entity options: only the two low bits count; 0 is taken as 1, both bits are refused.
enum : uint64_t {
  VXEntityOptionsTextInMemory = 1,
  VXEntityOptionsTextInTemporaryFile = 2,
};

// The kit's document: one engine entity, built paragraph by paragraph while
// mutable, then made immutable, queried, saved into a directory and reopened.
// Queries take paragraph and character indexes that may come from stored or
// synced data, so they are checked here: a bad index is logged and answered
// with "none" instead of stopping the process in the engine.
class VXEntity : public NSObject {
 public:
  // A mutable entity (options 0 as 1); nullptr for options with both low bits set.
  static Ref<VXEntity> entity();
  static Ref<VXEntity> entityWithOptions(uint64_t options);
  // An immutable entity saved in the directory, or nullptr.
  static Ref<VXEntity> entityWithContentsOfDirectory(const std::string& directory);

  explicit VXEntity(VTEntity* owned) : entity_(owned) {}
  ~VXEntity() override;

  bool isMutable() const;
  // Ends building for good.
  void makeImmutable();
  bool writeContentsToDirectory(const std::string& directory);
  // The held reference, not retained.
  VTEntity* internalEntity() const { return entity_; }

  // --- Building (mutable only). Style names are one comma-separated list; an
  // empty list reaches the engine as none.
  void forcePageBreak();
  void beginParagraphWithStyleNames(const std::string& styleNames, uint64_t blockID);
  void endParagraph();
  // A multiple equal to the zero size is taken as 1 x 1.
  void beginBlockImageWithStyleNames(const std::string& styleNames, const std::string& captionStyleNames,
                                     const std::string& imageKey, CGSize imageSize, CGSize imageMaxSizeMultiple,
                                     uint64_t captionLayout, uint64_t blockID);
  void endBlockImage();
  void appendInlineText(const std::string& text, const std::string& styleNames, bool shouldDetectLaTeX = false);
  void appendInlineText(std::u16string_view text, const std::string& styleNames, bool shouldDetectLaTeX = false);
  void appendInlineLaTeX(const std::string& source, const std::string& styleNames);
  void appendInlineBlockImageWithStyleNames(const std::string& styleNames, const std::string& imageKey,
                                            CGSize imageSize);

  // --- Queries (immutable only). "None" is all ones for indexes and block ids.
  uint64_t numberOfParagraphs();
  uint64_t indexForParagraphWithBlockID(uint64_t blockID);
  uint64_t indexForParagraphWithCharacterIndex(uint64_t characterIndex);
  uint64_t blockIDForParagraphAtIndex(uint64_t index);
  // Location NSNotFound with length 0 when the paragraph has no text or the index is bad.
  NSRange rangeOfCharactersForParagraphAtIndex(uint64_t index);
  // The UTF-16 units of the range; nullopt for a range outside the text.
  std::optional<std::u16string> charactersWithRange(NSRange range);
  // The excerpt from the relative index on (UTF-8, "" when there is none) and,
  // through imageKey, the key of the paragraph's image (nullopt when none).
  std::optional<std::string> abstractForParagraphAtIndex(uint64_t index, uint64_t relativeCharacterIndex,
                                                         std::optional<std::string>* imageKey = nullptr);
  // A displayed formula: every character of the paragraph is LaTeX source.
  bool isFormulaParagraphAtIndex(uint64_t index);

  // --- Extended attributes of a path (links not followed).
  // The value as UTF-8 text; nullopt when missing or unreadable.
  static std::optional<std::string> extendedAttributeStringForKey(const std::string& key, const std::string& path);
  // nullopt removes the attribute; removing a missing one is no failure.
  static void setExtendedAttributeString(const std::optional<std::string>& value, const std::string& key,
                                         const std::string& path);

  // --- The entity version stamp of a directory.
  static std::string currentEntityVersion();
  static std::optional<std::string> entityVersionOfPath(const std::string& path);
  static void setEntityVersion(const std::optional<std::string>& version, const std::string& path);
  // True only for a stamp that exists, is not empty and equals currentEntityVersion.
  static bool validateEntityVersionOfPath(const std::string& path);

 private:
  bool checkQueryable(const char* what);
  bool checkParagraphIndex(uint64_t index, const char* what);

  VTEntity* entity_;
};

inline constexpr const char* VXEntityVersionAttributeName = "com.halvik.VeltrixKit.EntityVersion";
