/*
 * Makes the four placeholder chapters and compares chapters. Each kind is a small class that
 * differs in its description, and it gets its equality from a shared template. The factory
 * functions of LXReaderQorChapter hand out one shared object per kind, while
 * LXReaderQorChapterIsEqual also accepts separate objects of the same kind as equal.
 */
#include "reader/core/chapter/LXReaderQorPlaceholderChapter.h"

#include <functional>
#include "platform/foundation/CompilerWorkarounds.h"

// String concatenations here trip GCC 12's bogus -Wrestrict (GCC bug 105651).
QOR_BEGIN_IGNORING_GCC_BUG_105651

namespace {

// A kind passes itself as Kind, so the cast in isEqual tests for that very class and not for
// placeholders in general. A new kind must name itself here, or it would compare equal to the kind
// it names.
template <class Kind>
class PlaceholderOfKind : public _LXReaderQorPlaceholderChapter {
 public:
  bool isEqual(const LXReaderQorChapter* other) const override {
    if (other == this) return true;
    // A cast of nullptr gives nullptr, so a null other compares unequal without a test of its own.
    return dynamic_cast<const Kind*>(other) != nullptr;
  }
};

class _LXReaderQorPublicationBeginningPlaceholderChapter
    : public PlaceholderOfKind<_LXReaderQorPublicationBeginningPlaceholderChapter> {
 public:
  std::string description() const override { return "LXReaderQorPublicationBeginningPlaceholderChapter"; }
};

class _LXReaderQorPublicationEndingPlaceholderChapter
    : public PlaceholderOfKind<_LXReaderQorPublicationEndingPlaceholderChapter> {
 public:
  std::string description() const override { return "LXReaderQorPublicationEndingPlaceholderChapter"; }
};

class _LXReaderQorGiftMessagePlaceholderChapter : public PlaceholderOfKind<_LXReaderQorGiftMessagePlaceholderChapter> {
 public:
  std::string description() const override { return "LXReaderQorGiftMessagePlaceholderChapter"; }
};

class _LXReaderQorCorruptionPlaceholderChapter : public PlaceholderOfKind<_LXReaderQorCorruptionPlaceholderChapter> {
 public:
  std::string description() const override { return "LXReaderQorCorruptionPlaceholderChapter"; }
};

}  // namespace

// Built from the description and not from the object's address, so two objects of one kind hash
// alike, as isEqual requires. A kind's description must therefore stay the same for all its
// objects.
size_t _LXReaderQorPlaceholderChapter::hash() const {
  // The class name is the description with its underscore put back.
  return std::hash<std::string>{}("_" + description());
}

namespace {

// Each Kind instantiates its own function and thus its own static, which gives one object per
// kind, made at the first request.
template <class Kind>
Ref<LXReaderQorChapter> sharedPlaceholder() {
  // A function-local static is made once, under the compiler's guard.
  static const Ref<LXReaderQorChapter> shared = std::make_shared<Kind>();
  return shared;
}

}  // namespace

Ref<LXReaderQorChapter> LXReaderQorChapter::publicationBeginnningPlaceholderChapter() {
  return sharedPlaceholder<_LXReaderQorPublicationBeginningPlaceholderChapter>();
}

Ref<LXReaderQorChapter> LXReaderQorChapter::publicationEndingPlaceholderChapter() {
  return sharedPlaceholder<_LXReaderQorPublicationEndingPlaceholderChapter>();
}

Ref<LXReaderQorChapter> LXReaderQorChapter::giftMessagePlaceholderChapter() {
  return sharedPlaceholder<_LXReaderQorGiftMessagePlaceholderChapter>();
}

Ref<LXReaderQorChapter> LXReaderQorChapter::corruptionPlaceholderChapter() {
  return sharedPlaceholder<_LXReaderQorCorruptionPlaceholderChapter>();
}

bool LXReaderQorChapterIsEqual(const LXReaderQorChapter* chapter, const LXReaderQorChapter* other) {
  if (chapter == nullptr) return other == nullptr;
  // Testing the first argument is enough: if other alone is a placeholder, the two pointers differ
  // and the comparison below answers false.
  if (auto placeholder = dynamic_cast<const _LXReaderQorPlaceholderChapter*>(chapter)) return placeholder->isEqual(other);
  return chapter == other;
}

QOR_END_IGNORING_GCC_BUG_105651
