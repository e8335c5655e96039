#pragma once

#include <cstdint>
#include <string>

#include "platform/dispatch/Ref.h"
#include "store/categories/LXStoreCategory.h"
#include "ui/controls/ZKSelectableControl.h"

// The orders a works list can be sorted in, in the order the sort panel shows them.
using LXStoreWorksListSortCriteria = uint64_t;
inline constexpr LXStoreWorksListSortCriteria LXStoreWorksListSortCriteriaMostPopular = 0;
inline constexpr LXStoreWorksListSortCriteria LXStoreWorksListSortCriteriaNewest = 1;
inline constexpr LXStoreWorksListSortCriteria LXStoreWorksListSortCriteriaLowestPrice = 2;
inline constexpr LXStoreWorksListSortCriteria LXStoreWorksListSortCriteriaHighestPrice = 3;
inline constexpr uint64_t LXStoreWorksListSortCriteriaCount = 4;

// Price ranges in credit cents, both bounds inclusive; 0 filters nothing.
using LXStoreWorksListPriceFilterCriteria = uint64_t;
inline constexpr LXStoreWorksListPriceFilterCriteria LXStoreWorksListPriceFilterCriteriaNone = 0;
inline constexpr LXStoreWorksListPriceFilterCriteria LXStoreWorksListPriceFilterCriteriaFree = 1;
inline constexpr LXStoreWorksListPriceFilterCriteria LXStoreWorksListPriceFilterCriteria1To199 = 2;
inline constexpr LXStoreWorksListPriceFilterCriteria LXStoreWorksListPriceFilterCriteria200To499 = 3;
inline constexpr LXStoreWorksListPriceFilterCriteria LXStoreWorksListPriceFilterCriteria500To999 = 4;
inline constexpr LXStoreWorksListPriceFilterCriteria LXStoreWorksListPriceFilterCriteria1000To1999 = 5;
inline constexpr LXStoreWorksListPriceFilterCriteria LXStoreWorksListPriceFilterCriteria2000AndAbove = 6;
inline constexpr uint64_t LXStoreWorksListPriceFilterCriteriaCount = 7;

// The localised name of a sort order; stops the process above 3.
std::string LXStoreWorksListSortCriteriaLocalizedDisplayName(LXStoreWorksListSortCriteria criteria);
// The localised title of a price range, empty for none; stops the process above 6.
std::string LXStoreWorksListPriceFilterCriteriaLocalizedDisplayName(LXStoreWorksListPriceFilterCriteria criteria);
// The title of the promotions-only choice.
std::string LXStoreWorksListPromotionFilterCriteriaLocalizedDisplayName();

// A sort panel choice.
class _LXStoreWorksListSortCriteria_SelectableControlItem : public ZKSelectableControlItem {
 public:
  // Makes a sort item, whatever the word Price in its name says.
  static Ref<_LXStoreWorksListSortCriteria_SelectableControlItem> itemWithPriceSortCriteria(
      LXStoreWorksListSortCriteria criteria);
  LXStoreWorksListSortCriteria sortCriteria() const { return sortCriteria_; }

 private:
  LXStoreWorksListSortCriteria sortCriteria_ = LXStoreWorksListSortCriteriaMostPopular;
};

// A price range choice of the filter panel; the ranges that cost credits carry
// the coin before their title.
class _LXStoreWorksListPriceFilterCriteria_SelectableControlItem : public ZKSelectableControlItem {
 public:
  static Ref<_LXStoreWorksListPriceFilterCriteria_SelectableControlItem> itemWithPriceFilterCriteria(
      LXStoreWorksListPriceFilterCriteria criteria);
  LXStoreWorksListPriceFilterCriteria priceFilterCriteria() const { return priceFilterCriteria_; }

 private:
  LXStoreWorksListPriceFilterCriteria priceFilterCriteria_ = LXStoreWorksListPriceFilterCriteriaNone;
};

// What a works list is narrowed to and sorted by.
struct LXStoreWorksListCriteriaState {
  Ref<LXStoreCategory> category;
  bool promotionOnly = false;
  LXStoreWorksListPriceFilterCriteria priceFilterCriteria = LXStoreWorksListPriceFilterCriteriaNone;
  LXStoreWorksListSortCriteria sortCriteria = LXStoreWorksListSortCriteriaMostPopular;

  // Promotion and price count; category and order do not: 0 to 2.
  uint64_t numberOfActiveFilterCriteria() const {
    return (promotionOnly ? 1 : 0) + (priceFilterCriteria != LXStoreWorksListPriceFilterCriteriaNone ? 1 : 0);
  }
};

// Categories are the same by id; the rest by value.
bool operator==(const LXStoreWorksListCriteriaState& a, const LXStoreWorksListCriteriaState& b);
