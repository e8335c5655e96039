/*
 * Names the sort orders and price ranges of a works list, wraps them as selectable items for the
 * panels, and compares whole criteria states. The numeric value of a criterion is its index into a
 * key table, and the names found there become the titles of the items. Each item also keeps its
 * criterion, so a selection can be turned back into a value without looking at its title.
 */
#include "store/works_list/LXStoreWorksListCriteria.h"

#include <array>

#include "foundation/ZKFatal.h"
#include "reader/pages/LXReaderHVKCoinTextAttachment.h"
#include "ui/LXLocalizedString.h"

namespace {

// Entries stand in the order of the constants: value 2, the lowest price, reads the third key. A
// new constant needs its key at the same position, since a shorter list would compile and leave a
// null at the end.
constexpr std::array<const char*, LXStoreWorksListSortCriteriaCount> kSortCriteriaKeys = {
    "LXStoreWorksListSortCriteria.localizedDisplayName[.MostPopular]",
    "LXStoreWorksListSortCriteria.localizedDisplayName[.Newest]",
    "LXStoreWorksListSortCriteria.localizedDisplayName[.LowestPrice]",
    "LXStoreWorksListSortCriteria.localizedDisplayName[.HighestPrice]",
};

constexpr std::array<const char*, LXStoreWorksListPriceFilterCriteriaCount> kPriceFilterCriteriaKeys = {
    nullptr,
    "LXStoreWorksListPriceFilterCriteria.localizedDisplayName[.Free]",
    "LXStoreWorksListPriceFilterCriteria.localizedDisplayName[.1To199]",
    "LXStoreWorksListPriceFilterCriteria.localizedDisplayName[.200To499]",
    "LXStoreWorksListPriceFilterCriteria.localizedDisplayName[.500To999]",
    "LXStoreWorksListPriceFilterCriteria.localizedDisplayName[.1000To1999]",
    "LXStoreWorksListPriceFilterCriteria.localizedDisplayName[.2000AndAbove]",
};

}  // namespace

std::string LXStoreWorksListSortCriteriaLocalizedDisplayName(LXStoreWorksListSortCriteria criteria) {
  // The type is unsigned, so this one test covers every bad value; a converted -1 becomes huge and
  // stops here, before the table is read.
  if (criteria >= kSortCriteriaKeys.size())
    ZKFatal("Unrecognized sort criteria %lu.", static_cast<unsigned long>(criteria));
  return lx_localizedString(kSortCriteriaKeys[criteria]);
}

std::string LXStoreWorksListPriceFilterCriteriaLocalizedDisplayName(LXStoreWorksListPriceFilterCriteria criteria) {
  if (criteria >= kPriceFilterCriteriaKeys.size())
    ZKFatal("Unrecognized price filter criteria %lu.", static_cast<unsigned long>(criteria));
  const char* key = kPriceFilterCriteriaKeys[criteria];
  // Only the first entry, for no filter, is null, and it gives an empty title instead of a lookup.
  return key ? lx_localizedString(key) : std::string();
}

std::string LXStoreWorksListPromotionFilterCriteriaLocalizedDisplayName() {
  return lx_localizedString("LXStoreWorksListPromotionFilterCriteria.localizedDisplayName");
}

Ref<_LXStoreWorksListSortCriteria_SelectableControlItem>
_LXStoreWorksListSortCriteria_SelectableControlItem::itemWithPriceSortCriteria(LXStoreWorksListSortCriteria criteria) {
  auto item = std::make_shared<_LXStoreWorksListSortCriteria_SelectableControlItem>();
  std::string title = LXStoreWorksListSortCriteriaLocalizedDisplayName(criteria);
  if (!title.empty()) item->setAttributedTitle(NSAttributedString::create(title));
  item->sortCriteria_ = criteria;
  return item;
}

Ref<_LXStoreWorksListPriceFilterCriteria_SelectableControlItem>
_LXStoreWorksListPriceFilterCriteria_SelectableControlItem::itemWithPriceFilterCriteria(
    LXStoreWorksListPriceFilterCriteria criteria) {
  std::string title = LXStoreWorksListPriceFilterCriteriaLocalizedDisplayName(criteria);
  auto item = std::make_shared<_LXStoreWorksListPriceFilterCriteria_SelectableControlItem>();
  // This relies on the paid ranges being numbered after free. Value 1 gets a plain title, value 2
  // and above the coin, and value 0 has an empty title and so sets none.
  if (criteria >= LXStoreWorksListPriceFilterCriteria1To199) {
    item->setAttributedTitle(lx_reader_attributedStringWithPrefixedHVKCoinTextAttachment(NSAttributedString(title)));
  } else if (!title.empty()) {
    item->setAttributedTitle(NSAttributedString::create(title));
  }
  item->priceFilterCriteria_ = criteria;
  return item;
}

bool operator==(const LXStoreWorksListCriteriaState& a, const LXStoreWorksListCriteriaState& b) {
  // The first test covers two absent categories and a shared object. Otherwise both must exist
  // before they are dereferenced, so one absent category makes the states differ.
  bool sameCategory = a.category == b.category || (a.category && b.category && *a.category == *b.category);
  return sameCategory && a.promotionOnly == b.promotionOnly && a.priceFilterCriteria == b.priceFilterCriteria &&
         a.sortCriteria == b.sortCriteria;
}
