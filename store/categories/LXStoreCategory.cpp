#include "store/categories/LXStoreCategory.h"

#include <cmath>

#include "app/LXValueArchive.h"
#include "foundation/ZKStringUtilities.h"
#include "foundation/ZKTypedDictionaryReads.h"

namespace {

constexpr const char* kStoreCategoryClassName = "LXStoreCategory";
constexpr const char* kStoreRootCategoryClassName = "LXStoreRootCategory";

// An archived unsigned integer: any number kind that holds a whole value in range.
bool readArchivedUnsigned(const Value& archive, std::string_view key, uint64_t* value) {
  const Value& item = archive[key];
  if (item.isUInt()) return *value = item.asUInt64(), true;
  if (item.isInt() && item.asInt64() >= 0) return *value = item.asUInt64(), true;
  return false;
}

}  // namespace

uint64_t LXStoreCategoryIDValue(const Value& item) {
  switch (item.type()) {
    case Value::Type::UInt: return item.asUInt64();
    case Value::Type::Int: return item.asInt64() >= 0 ? item.asUInt64() : kLXStoreCategoryUnreadableID;
    case Value::Type::Double: {
      double number = item.asDouble();
      // 2^64 itself is the first double out of range.
      if (!(number >= 0 && number < 18446744073709551616.0) || std::floor(number) != number)
        return kLXStoreCategoryUnreadableID;
      return static_cast<uint64_t>(number);
    }
    case Value::Type::String: {
      uint64_t id;
      return zk_scanUnsignedIntegerValue(item.string(), &id) ? id : kLXStoreCategoryUnreadableID;
    }
    default: return kLXStoreCategoryUnreadableID;
  }
}

// --- Server nodes ----------------------------------------------------------------------

bool LXStoreCategory::readDictionaryRepresentation(const Value& dictionary) {
  if (!dictionary.isDictionary()) return false;
  if (!zk_scanUnsignedIntegerValue(dictionary, &categoryID_, "id")) return false;
  const std::string* name = dictionary["name"].stringIf();
  if (!name) return false;
  if (!zk_scanUnsignedIntegerValue(dictionary, &numberOfPublications_, "works_count")) return false;
  categoryName_ = *name;
  const std::string* description = dictionary["description"].stringIf();
  if (description && !description->empty()) categoryDescription_ = *description;
  const Value& hasIndex = dictionary["has_index"];
  hasCategoryIndex_ = hasIndex.isNumber() && hasIndex.asBool();
  return true;
}

Ref<LXStoreCategory> LXStoreCategory::initWithDictionaryRepresentation(const Value& dictionary) {
  auto category = std::make_shared<LXStoreCategory>();
  if (!category->readDictionaryRepresentation(dictionary)) return nullptr;
  return category;
}

Ref<LXStoreRootCategory> LXStoreRootCategory::initWithDictionaryRepresentation(
    const Value& dictionary, std::vector<Ref<LXStoreCategory>> subcategories) {
  auto root = std::make_shared<LXStoreRootCategory>();
  if (!root->readDictionaryRepresentation(dictionary)) return nullptr;
  root->adoptSubcategories(std::move(subcategories));
  return root;
}

void LXStoreRootCategory::adoptSubcategories(std::vector<Ref<LXStoreCategory>> subcategories) {
  subcategories_ = std::move(subcategories);
  Ref<LXStoreCategory> self = selfAs<LXStoreCategory>();
  for (const auto& subcategory : subcategories_) subcategory->_setSuperior(self);
  _setSuperior(self);
}

// --- Copies ----------------------------------------------------------------------------

void LXStoreCategory::copyFieldsFrom(const LXStoreCategory& other) {
  categoryID_ = other.categoryID_;
  categoryName_ = other.categoryName_;
  categoryDescription_ = other.categoryDescription_;
  hasCategoryIndex_ = other.hasCategoryIndex_;
  numberOfPublications_ = other.numberOfPublications_;
}

Ref<LXStoreCategory> LXStoreCategory::copy() const {
  auto category = std::make_shared<LXStoreCategory>();
  category->copyFieldsFrom(*this);
  return category;
}

Ref<LXStoreCategory> LXStoreRootCategory::copy() const {
  auto root = std::make_shared<LXStoreRootCategory>();
  root->copyFieldsFrom(*this);
  root->subcategories_ = subcategories_;
  return root;
}

// --- Archives --------------------------------------------------------------------------

Value LXStoreCategory::archivedValue() const {
  Value archive = Value::dictionary({{kValueArchiveClassKey, kStoreCategoryClassName},
                                     {"categoryID", categoryID_},
                                     {"categoryName", categoryName_},
                                     {"hasCategoryIndex", hasCategoryIndex_},
                                     {"numberOfPublications", numberOfPublications_}});
  if (categoryDescription_) archive.set("categoryDescription", *categoryDescription_);
  return archive;
}

Value LXStoreRootCategory::archivedValue() const {
  Value archive = LXStoreCategory::archivedValue();
  archive.set(kValueArchiveClassKey, kStoreRootCategoryClassName);
  Value subcategories = Value::Array();
  for (const auto& subcategory : subcategories_) subcategories.append(subcategory->archivedValue());
  archive.set("subcategories", std::move(subcategories));
  return archive;
}

bool LXStoreCategory::readArchive(const Value& archive) {
  if (!readArchivedUnsigned(archive, "categoryID", &categoryID_)) return false;
  if (!readArchivedUnsigned(archive, "numberOfPublications", &numberOfPublications_)) return false;
  const std::string* name = archive["categoryName"].stringIf();
  if (!name) return false;
  categoryName_ = *name;
  if (const Value* description = archive.find("categoryDescription")) {
    if (!description->isString()) return false;
    categoryDescription_ = description->string();
  }
  if (const Value* hasIndex = archive.find("hasCategoryIndex")) {
    if (!hasIndex->isNumber()) return false;
    hasCategoryIndex_ = hasIndex->asBool();
  }
  return true;
}

Ref<LXStoreCategory> LXStoreCategory::categoryWithArchive(const Value& archive) {
  const std::string* className = archive[kValueArchiveClassKey].stringIf();
  if (!archive.isDictionary() || !className) return nullptr;
  if (*className == kStoreCategoryClassName) {
    auto category = std::make_shared<LXStoreCategory>();
    return category->readArchive(archive) ? category : nullptr;
  }
  if (*className != kStoreRootCategoryClassName) return nullptr;
  auto root = std::make_shared<LXStoreRootCategory>();
  if (!root->readArchive(archive)) return nullptr;
  const Value::Array* items = archive["subcategories"].arrayIf();
  if (!items) return nullptr;
  std::vector<Ref<LXStoreCategory>> subcategories;
  subcategories.reserve(items->size());
  for (const Value& item : *items) {
    auto subcategory = categoryWithArchive(item);
    if (!subcategory) return nullptr;
    subcategories.push_back(std::move(subcategory));
  }
  root->adoptSubcategories(std::move(subcategories));
  return root;
}
