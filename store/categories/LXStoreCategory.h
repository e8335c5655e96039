#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/NSObject.h"
#include "platform/foundation/Value.h"

// An id as the store reads it from outside data: a whole number in range, or a
// string that is wholly an unsigned decimal. Anything else (fractions,
// negatives, exponents, overflow) is all-ones, which never names a category.
inline constexpr uint64_t kLXStoreCategoryUnreadableID = UINT64_MAX;
uint64_t LXStoreCategoryIDValue(const Value& item);

// A store category ("kind") of the two-level tree the store sorts its works
// into. Values are fixed once built; `superior` is the first-level category a
// subcategory belongs to, and a first-level category's own.
class LXStoreCategory : public NSObject {
 public:
  // "id", "name" and "works_count" are required ("id" and "works_count" a
  // number or a string that is wholly one); "description" optional, empty
  // meaning none; "has_index" a number read as a boolean. nullptr when a
  // required field is missing or unreadable.
  static Ref<LXStoreCategory> initWithDictionaryRepresentation(const Value& dictionary);

  uint64_t categoryID() const { return categoryID_; }
  const std::string& categoryName() const { return categoryName_; }
  const std::optional<std::string>& categoryDescription() const { return categoryDescription_; }
  bool hasCategoryIndex() const { return hasCategoryIndex_; }
  uint64_t numberOfPublications() const { return numberOfPublications_; }
  Ref<LXStoreCategory> superior() const { return superior_.lock(); }

  // A new category of the same class with the same fields and no superior.
  virtual Ref<LXStoreCategory> copy() const;

  // Equal when the ids are, whichever of the two classes either is.
  bool isEqual(const LXStoreCategory& other) const { return categoryID_ == other.categoryID_; }
  size_t hash() const { return static_cast<size_t>(categoryID_); }

  // The archived form: a dictionary naming its class under "$class", the
  // property names as keys (for `archiveValue`).
  virtual Value archivedValue() const;
  // A category or root category of an archived form; nullptr when the class is
  // not one of the two, a required key is missing or of the wrong type, or a
  // subcategory is not a category itself.
  static Ref<LXStoreCategory> categoryWithArchive(const Value& archive);

  void _setSuperior(const Ref<LXStoreCategory>& superior) { superior_ = superior; }

  LXStoreCategory() = default;

 protected:
  // Reads the category fields of a server node; false when one that is required fails.
  bool readDictionaryRepresentation(const Value& dictionary);
  // Reads the category fields of an archive; false when one that is required fails.
  bool readArchive(const Value& archive);
  void copyFieldsFrom(const LXStoreCategory& other);

 private:
  uint64_t categoryID_ = 0;
  std::string categoryName_;
  std::optional<std::string> categoryDescription_;
  bool hasCategoryIndex_ = false;
  uint64_t numberOfPublications_ = 0;
  Weak<LXStoreCategory> superior_;
};

inline bool operator==(const LXStoreCategory& a, const LXStoreCategory& b) { return a.isEqual(b); }

// A first-level category: holds its subcategories, in server order, each
// pointing back to it.
class LXStoreRootCategory : public LXStoreCategory {
 public:
  static Ref<LXStoreRootCategory> initWithDictionaryRepresentation(const Value& dictionary,
                                                                   std::vector<Ref<LXStoreCategory>> subcategories);

  const std::vector<Ref<LXStoreCategory>>& subcategories() const { return subcategories_; }

  // The same subcategory objects; their superior stays the root they were built under.
  Ref<LXStoreCategory> copy() const override;
  Value archivedValue() const override;

 private:
  friend class LXStoreCategory;
  // Takes the subcategories and links them, and itself, to this root.
  void adoptSubcategories(std::vector<Ref<LXStoreCategory>> subcategories);

  std::vector<Ref<LXStoreCategory>> subcategories_;
};
