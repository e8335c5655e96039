/*
 * Wraps one engine entity handle: building calls pass straight to the engine once their strings
 * and sizes are converted, while queries are checked before they get there. A factory hands its
 * new handle to the object, which releases it on destruction. Queries and saving go through
 * checkQueryable, and those that take a paragraph index through checkParagraphIndex as well, so
 * makeImmutable has to come before them. The static attribute functions use no entity; they read
 * and write UTF-8 text on a path, and the version stamp is one such attribute compared with a
 * built-in string.
 */
#include "vxkit/VXEntity.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "engine/model/Entity.h"
#include "platform/foundation/NSError.h"
#include "platform/foundation/NSFileManager.h"
#include "vxkit/VXLog.h"

namespace {

// Serves both as the "none" answer and as the one block ID that indexForParagraphWithBlockID
// refuses, so a "none" fed back into a lookup is not searched for.
constexpr uint64_t kAllOnes = ~uint64_t{0};

// The pointer borrows from names and is good only while that string lives and is unchanged; the
// callers use it within a single engine call.
const char* styleNamesArgument(const std::string& names) { return names.empty() ? nullptr : names.c_str(); }

std::u16string unitsOf(const std::string& text) { return utf8ToUtf16Lossy(text); }

// The system's text for the error behind a failed file-manager call.
std::string errorText(const Ref<NSError>& error) {
  // Codes in the POSIX domain are errno values, so strerror can name them. Its buffer may be
  // reused by a later call, hence the copy into a string.
  if (error && error->domain() == NSPOSIXErrorDomain) return std::strerror(static_cast<int>(error->code()));
  return error ? error->localizedDescription() : std::string("Unknown error");
}

// Separates "the attribute is not there", which callers treat as normal, from real failures. A
// failure that comes without an error object counts as real and gets logged.
bool isMissingAttribute(const Ref<NSError>& error) {
  return error && error->domain() == NSPOSIXErrorDomain && error->code() == ENODATA;
}

}  // namespace

Ref<VXEntity> VXEntity::entity() { return entityWithOptions(0); }

Ref<VXEntity> VXEntity::entityWithOptions(uint64_t options) {
  // Higher bits are dropped before the choice is made: options 4 gives 0 and so becomes text in
  // memory, 6 gives 2, and 7 gives 3 and is refused.
  uint32_t bits = static_cast<uint32_t>(options & 3);
  if (bits == 0) bits = VXEntityOptionsTextInMemory;
  if (bits == 3) {
    VXLog("Mutually exclusive options are provided.");
    return nullptr;
  }
  VTEntity* created = VTEntityCreateMutableWithOptions(bits);
  if (created == nullptr) {
    VXLog("Failed to create entity.");
    return nullptr;
  }
  // The new object takes over the reference that creation returned, so it is not released here.
  return std::make_shared<VXEntity>(created);
}

Ref<VXEntity> VXEntity::entityWithContentsOfDirectory(const std::string& directory) {
  VTEntity* opened = VTEntityCreateWithContentsOfDirectory(directory.c_str());
  if (opened == nullptr) {
    VXLog("Failed to create entity.");
    return nullptr;
  }
  return std::make_shared<VXEntity>(opened);
}

VXEntity::~VXEntity() {
  // The public constructor accepts any pointer, null included, so the release is guarded.
  if (entity_ != nullptr) VTRelease(entity_);
}

bool VXEntity::isMutable() const { return VTEntityIsMutable(entity_); }

void VXEntity::makeImmutable() { VTEntityMakeImmutable(entity_); }

bool VXEntity::writeContentsToDirectory(const std::string& directory) {
  // Saving a mutable entity stops the engine; the directory may come from a cache sweep.
  if (!checkQueryable("write")) return false;
  // A save that fails in the engine shows only in the result; the log line above covers just the
  // entity that is still mutable.
  return VTEntityWriteContentsToDirectory(entity_, directory.c_str());
}

// Building ------------------------------------------------------------------

void VXEntity::forcePageBreak() { VTEntityForcePageBreak(entity_); }

void VXEntity::beginParagraphWithStyleNames(const std::string& styleNames, uint64_t blockID) {
  VTEntityBeginParagraph(entity_, styleNamesArgument(styleNames), blockID);
}

void VXEntity::endParagraph() { VTEntityEndParagraph(entity_); }

void VXEntity::beginBlockImageWithStyleNames(const std::string& styleNames, const std::string& captionStyleNames,
                                             const std::string& imageKey, CGSize imageSize,
                                             CGSize imageMaxSizeMultiple, uint64_t captionLayout, uint64_t blockID) {
  // Only a multiple with both sides zero is replaced. {0, 2} reaches the engine unchanged.
  if (imageMaxSizeMultiple.width == 0 && imageMaxSizeMultiple.height == 0) imageMaxSizeMultiple = {1, 1};
  // The engine takes sizes as pairs of doubles, width first and height second.
  double size[2] = {imageSize.width, imageSize.height};
  double multiple[2] = {imageMaxSizeMultiple.width, imageMaxSizeMultiple.height};
  VTEntityBeginBlockImage(entity_, styleNamesArgument(styleNames), styleNamesArgument(captionStyleNames),
                          imageKey.c_str(), size, multiple, static_cast<uint32_t>(captionLayout), blockID);
}

void VXEntity::endBlockImage() { VTEntityEndBlockImage(entity_); }

void VXEntity::appendInlineText(const std::string& text, const std::string& styleNames, bool shouldDetectLaTeX) {
  // The converted text is a UTF-16 temporary, which selects the string_view overload and lives
  // until that call returns, so the view stays valid throughout.
  appendInlineText(unitsOf(text), styleNames, shouldDetectLaTeX);
}

void VXEntity::appendInlineText(std::u16string_view text, const std::string& styleNames, bool shouldDetectLaTeX) {
  // A string_view has no guaranteed terminator, so the length goes along. It counts UTF-16 units:
  // a character outside the basic plane counts as 2.
  VTEntityAppendInlineText(entity_, styleNamesArgument(styleNames), shouldDetectLaTeX, text.data(), text.size());
}

void VXEntity::appendInlineLaTeX(const std::string& source, const std::string& styleNames) {
  std::u16string units = unitsOf(source);
  VTEntityAppendInlineLaTeX(entity_, styleNamesArgument(styleNames), units.data(), units.size());
}

void VXEntity::appendInlineBlockImageWithStyleNames(const std::string& styleNames, const std::string& imageKey,
                                                    CGSize imageSize) {
  double size[2] = {imageSize.width, imageSize.height};
  VTEntityAppendInlineBlockImage(entity_, styleNamesArgument(styleNames), imageKey.c_str(), size);
}

// Queries -------------------------------------------------------------------

bool VXEntity::checkQueryable(const char* what) {
  if (!VTEntityIsMutable(entity_)) return true;
  // The argument is the middle of the sentence, as in "Cannot count paragraphs of an entity that
  // is still being built."
  VXLog("Cannot %s an entity that is still being built.", what);
  return false;
}

bool VXEntity::checkParagraphIndex(uint64_t index, const char* what) {
  // This must come first, because the paragraph count fetched next is itself a query. With 3
  // paragraphs the indexes 0 to 2 pass and 3 is refused; an entity with no paragraphs refuses even
  // 0.
  if (!checkQueryable(what)) return false;
  uint64_t count = VTEntityGetNumberOfParagraphs(entity_);
  if (index < count) return true;
  VXLog("Paragraph index %llu is out of bounds (%llu paragraphs) in %s.", static_cast<unsigned long long>(index),
        static_cast<unsigned long long>(count), what);
  return false;
}

uint64_t VXEntity::numberOfParagraphs() {
  // A result of 0 therefore means either no paragraphs or an entity still being built; only the
  // log tells them apart.
  if (!checkQueryable("count paragraphs of")) return 0;
  return VTEntityGetNumberOfParagraphs(entity_);
}

uint64_t VXEntity::indexForParagraphWithBlockID(uint64_t blockID) {
  if (!checkQueryable("query")) return kAllOnes;
  if (blockID == kAllOnes) {
    VXLog("Block id %llu is invalid.", static_cast<unsigned long long>(blockID));
    return kAllOnes;
  }
  return VTEntityGetParagraphIndexForBlockID(entity_, blockID);
}

uint64_t VXEntity::indexForParagraphWithCharacterIndex(uint64_t characterIndex) {
  if (!checkQueryable("query")) return kAllOnes;
  // The cast is not checked at run time: it relies on the held handle being a model Entity, whose
  // text gives the length to test against.
  uint64_t length = static_cast<veltrix::model::Entity*>(entity_)->text().length;
  // An index equal to the length is already outside: with 10 characters, 9 is the last one
  // accepted.
  if (characterIndex >= length) {
    VXLog("Character index %llu is out of bounds (%llu characters).", static_cast<unsigned long long>(characterIndex),
          static_cast<unsigned long long>(length));
    return kAllOnes;
  }
  return VTEntityGetParagraphIndexForCharacterIndex(entity_, characterIndex);
}

uint64_t VXEntity::blockIDForParagraphAtIndex(uint64_t index) {
  if (!checkParagraphIndex(index, "blockIDForParagraphAtIndex")) return kAllOnes;
  return VTEntityGetBlockIDForParagraph(entity_, index);
}

NSRange VXEntity::rangeOfCharactersForParagraphAtIndex(uint64_t index) {
  if (!checkParagraphIndex(index, "rangeOfCharactersForParagraphAtIndex")) return {NSNotFound, 0};
  VTCharacterRange range = VTEntityGetCharacterRangeForParagraph(entity_, index);
  // The engine marks a missing range with an all-ones location; it is turned into the same answer
  // a bad index gets, so callers test for one value.
  if (range.location == kAllOnes) return {NSNotFound, 0};
  return {range.location, range.length};
}

std::optional<std::u16string> VXEntity::charactersWithRange(NSRange range) {
  // An empty range is answered before any check, even on a mutable entity or with a location past
  // the end. The {NSNotFound, 0} from rangeOfCharactersForParagraphAtIndex can thus be passed in
  // and gives an empty string.
  if (range.length == 0) return std::u16string();
  if (!checkQueryable("read characters of")) return std::nullopt;
  uint64_t length = static_cast<veltrix::model::Entity*>(entity_)->text().length;
  // Written as a subtraction because location + length could wrap: {4, 2^64 - 2} would add up to 2
  // and seem to fit in 10 characters. The first test keeps the subtraction from going below zero;
  // here 6 units remain, so {4, 6} passes and {4, 7} fails.
  if (range.location > length || range.length > length - range.location) {
    VXLog("Character range %s is out of bounds (%llu characters).", NSStringFromRange(range).c_str(),
          static_cast<unsigned long long>(length));
    return std::nullopt;
  }
  // Allocated only after the bounds test, so a corrupt stored length cannot ask for more than the
  // text holds.
  std::u16string units(range.length, u'\0');
  VTEntityGetCharacters(entity_, range.location, range.length, units.data());
  return units;
}

std::optional<std::string> VXEntity::abstractForParagraphAtIndex(uint64_t index, uint64_t relativeCharacterIndex,
                                                                 std::optional<std::string>* imageKey) {
  // Cleared before the first return, so a refused index does not leave the caller with a key from
  // an earlier call.
  if (imageKey != nullptr) imageKey->reset();
  if (!checkParagraphIndex(index, "abstractForParagraphAtIndex")) return std::nullopt;
  // The engine returns both the text and the key in buffers that this method must release with
  // free, after copying what it needs.
  char16_t* units = nullptr;
  uint64_t count = 0;
  char* key = nullptr;
  VTEntityGetAbstractForParagraph(entity_, index, relativeCharacterIndex, &units, &count, &key);
  if (imageKey != nullptr && key != nullptr) *imageKey = std::string(key);
  // Freed whether or not the caller asked for the key; free accepts null.
  std::free(key);
  std::string result;
  if (units != nullptr && count > 0) result = utf16ToUtf8(std::u16string_view(units, count));
  std::free(units);
  return result;
}

bool VXEntity::isFormulaParagraphAtIndex(uint64_t index) {
  // The engine is asked only when the index is good. A bad index gives false, the same answer as
  // an ordinary paragraph.
  return checkParagraphIndex(index, "isFormulaParagraphAtIndex") && VTEntityParagraphIsFormula(entity_, index);
}

// Extended attributes -------------------------------------------------------

std::optional<std::string> VXEntity::extendedAttributeStringForKey(const std::string& key, const std::string& path) {
  Ref<NSError> error;
  std::optional<Data> value = NSFileManager::defaultManager()->extendedAttribute(path, key, &error);
  if (!value) {
    // A missing attribute is an ordinary result and is not logged; other read failures are, though
    // the caller gets nullopt either way.
    if (!isMissingAttribute(error)) {
      VXLog("Failed to get extended attribute string for key \"%s\" of path \"%s\", due to \"%s\".", key.c_str(),
            path.c_str(), errorText(error).c_str());
    }
    return std::nullopt;
  }
  // Built from pointer and size, since the stored bytes have no terminator and may contain zeros.
  // Any program can write an attribute, so the bytes are checked before they count as text.
  std::string text(reinterpret_cast<const char*>(value->bytes()), value->size());
  if (!isValidUtf8(text)) {
    VXLog("Malformed extended attribute string for key \"%s\" of path \"%s\".", key.c_str(), path.c_str());
    return std::nullopt;
  }
  return text;
}

void VXEntity::setExtendedAttributeString(const std::optional<std::string>& value, const std::string& key,
                                          const std::string& path) {
  Ref<NSError> error;
  Ref<NSFileManager> manager = NSFileManager::defaultManager();
  if (!value) {
    // The error is looked at only after the removal has failed.
    if (!manager->removeExtendedAttribute(path, key, &error) && !isMissingAttribute(error)) {
      VXLog("Failed to remove extended attribute string for key \"%s\" of path \"%s\", due to \"%s\".", key.c_str(),
            path.c_str(), errorText(error).c_str());
    }
    return;
  }
  // The same test as on reading, so text that could not be read back is not stored. A refused
  // value leaves the existing attribute as it was, and the caller learns of it only from the log.
  if (!isValidUtf8(*value)) {
    VXLog("String \"%s\" contains malformed UTF-8 sequences.", value->c_str());
    return;
  }
  if (!manager->setExtendedAttribute(path, key, Data(std::string_view(*value)), &error)) {
    VXLog("Failed to set extended attribute string \"%s\" for key \"%s\" of path \"%s\", due to \"%s\".",
          value->c_str(), key.c_str(), path.c_str(), errorText(error).c_str());
  }
}

// An opaque token, compared only for equality. Changing it makes validateEntityVersionOfPath
// reject each directory stamped with the previous value.
std::string VXEntity::currentEntityVersion() { return "77048c2751c20f4c834833d199ceafd7311cc37a"; }

std::optional<std::string> VXEntity::entityVersionOfPath(const std::string& path) {
  return extendedAttributeStringForKey(VXEntityVersionAttributeName, path);
}

void VXEntity::setEntityVersion(const std::optional<std::string>& version, const std::string& path) {
  setExtendedAttributeString(version, VXEntityVersionAttributeName, path);
}

bool VXEntity::validateEntityVersionOfPath(const std::string& path) {
  std::optional<std::string> version = entityVersionOfPath(path);
  // There is no ordering between versions: any different stamp fails, as does one that is missing
  // or unreadable.
  return version && !version->empty() && *version == currentEntityVersion();
}
