// A works list's filter criteria, and their round trip through the route
// parameters that outside apps hand the list.
#include "store/works_list/LXStoreWorksListCriteria.h"

#include <gtest/gtest.h>

#include "reader/pages/LXReaderHVKCoinTextAttachment.h"
#include "store/works_list/LXStoreWorksListParameters.h"

namespace {

// Builds a new object on every call, so two categories with the same id are equal by id and not by
// pointer.
Ref<LXStoreCategory> category(uint64_t id) {
  return LXStoreCategory::initWithDictionaryRepresentation(
      Value::dictionary({{"id", Value(id)}, {"name", "Novels"}, {"works_count", 3}}));
}

// Looks for the coin at the first character. An item without a title, or with an empty one, has no
// character 0 to ask about and counts as having no coin.
bool hasCoin(const ZKSelectableControlItem& item) {
  const auto& title = item.attributedTitle();
  return title && title->length() > 0 &&
         title->attributeAtIndexAs<LXReaderHVKCoinTextAttachment>(NSAttachmentAttributeName, 0) != nullptr;
}

TEST(LXStoreWorksListCriteriaTest, SortItemsCarryTheirOrderAndName) {
  const std::vector<std::string> names = {"Most popular", "Newest", "Price: low to high", "Price: high to low"};
  // The criteria value doubles as the index into the names, so the order of the list above is the
  // numeric order: 0 is most popular and 3 is price from high to low.
  for (LXStoreWorksListSortCriteria criteria = 0; criteria < names.size(); ++criteria) {
    EXPECT_EQ(LXStoreWorksListSortCriteriaLocalizedDisplayName(criteria), names[criteria]);
    auto item = _LXStoreWorksListSortCriteria_SelectableControlItem::itemWithPriceSortCriteria(criteria);
    EXPECT_EQ(item->sortCriteria(), criteria);
    ASSERT_TRUE(item->attributedTitle());
    EXPECT_EQ(item->attributedTitle()->string(), names[criteria]);
  }
}

TEST(LXStoreWorksListCriteriaTest, OnlyTheRangesThatCostCreditsCarryTheCoin) {
  // Criteria 0 means no price filter: the item exists and keeps its value, but has no title to
  // show.
  auto none = _LXStoreWorksListPriceFilterCriteria_SelectableControlItem::itemWithPriceFilterCriteria(0);
  EXPECT_FALSE(none->attributedTitle());
  EXPECT_EQ(none->priceFilterCriteria(), 0u);
  auto free = _LXStoreWorksListPriceFilterCriteria_SelectableControlItem::itemWithPriceFilterCriteria(1);
  ASSERT_TRUE(free->attributedTitle());
  EXPECT_EQ(free->attributedTitle()->string(), "Free");
  EXPECT_FALSE(hasCoin(*free));
  for (LXStoreWorksListPriceFilterCriteria criteria = 2; criteria <= 6; ++criteria) {
    SCOPED_TRACE(criteria);
    auto item = _LXStoreWorksListPriceFilterCriteria_SelectableControlItem::itemWithPriceFilterCriteria(criteria);
    EXPECT_EQ(item->priceFilterCriteria(), criteria);
    EXPECT_TRUE(hasCoin(*item));
    // The coin, a blank, then the range's own title.
    EXPECT_EQ(item->attributedTitle()->string().substr(item->attributedTitle()->string().find(' ') + 1),
              LXStoreWorksListPriceFilterCriteriaLocalizedDisplayName(criteria));
  }
}

// Each statement runs in a child process that is expected to die, so the test itself carries on to
// the next one. The pattern is matched against the child's error output, and the escaped dot
// stands for a literal full stop.
TEST(LXStoreWorksListCriteriaDeathTest, CriteriaOutOfRangeStopTheProcess) {
  EXPECT_DEATH(LXStoreWorksListSortCriteriaLocalizedDisplayName(4), "Unrecognized sort criteria 4\\.");
  EXPECT_DEATH(_LXStoreWorksListSortCriteria_SelectableControlItem::itemWithPriceSortCriteria(9),
               "Unrecognized sort criteria 9\\.");
  EXPECT_DEATH(_LXStoreWorksListPriceFilterCriteria_SelectableControlItem::itemWithPriceFilterCriteria(7),
               "Unrecognized price filter criteria 7\\.");
  // The other fields keep their defaults, so the value set here is the one that can stop the
  // process. The same holds for the price state below.
  LXStoreWorksListCriteriaState badSort;
  badSort.sortCriteria = 4;
  EXPECT_DEATH(LXStoreWorksListParametersByApplyingCriteria(Value::dictionary({}), badSort),
               "Unrecognized sort ceriteria 4\\.");
  LXStoreWorksListCriteriaState badPrice;
  badPrice.priceFilterCriteria = 7;
  EXPECT_DEATH(LXStoreWorksListParametersByApplyingCriteria(Value::dictionary({}), badPrice),
               "Unrecognized price filter criteria 7\\.");
}

// The count starts at 0 and stays there with a category and a sort order set. Choosing the free
// range makes it 1, since free is a filter like the paid ranges, and promotion makes it 2.
TEST(LXStoreWorksListCriteriaTest, PromotionAndPriceCountCategoryAndOrderDoNot) {
  LXStoreWorksListCriteriaState state;
  EXPECT_EQ(state.numberOfActiveFilterCriteria(), 0u);
  state.category = category(3);
  state.sortCriteria = LXStoreWorksListSortCriteriaHighestPrice;
  EXPECT_EQ(state.numberOfActiveFilterCriteria(), 0u);
  state.priceFilterCriteria = LXStoreWorksListPriceFilterCriteriaFree;
  EXPECT_EQ(state.numberOfActiveFilterCriteria(), 1u);
  state.promotionOnly = true;
  EXPECT_EQ(state.numberOfActiveFilterCriteria(), 2u);
}

TEST(LXStoreWorksListCriteriaTest, StatesCompareCategoriesByID) {
  LXStoreWorksListCriteriaState a, b;
  EXPECT_EQ(a, b);
  a.category = category(3);
  EXPECT_FALSE(a == b);
  b.category = category(3);  // another object, the same id
  EXPECT_EQ(a, b);
  b.category = category(4);
  EXPECT_FALSE(a == b);
  // Sharing the category leaves the sort order as the one difference between the two states.
  b.category = a.category;
  b.sortCriteria = LXStoreWorksListSortCriteriaNewest;
  EXPECT_FALSE(a == b);
}

TEST(LXStoreWorksListParametersTest, ParametersSelectCriteriaAndRequestsCarryThem) {
  // One round trip: the parameters are read into a state that starts from the defaults, and that
  // state is then written back over the same parameters. Prices run from 0 for none and 1 for free
  // up to 6 for 2000 and above; sorts run from 0 to 3 as hot, new, price_asc and price_desc. The
  // request strings list their keys in alphabetical order.
  struct Row {
    const char* name;
    Value parameters;
    bool promotionOnly;
    LXStoreWorksListPriceFilterCriteria price;
    LXStoreWorksListSortCriteria sort;
    const char* request;  // the parameters of a request with the selected criteria
  };
  // A price range is chosen by its exact pair of bounds: 2000 with 5000 matches none, so the state
  // keeps 0 and both keys drop out of the request. For the open range, a maximum of "lots" counts
  // as absent and still gives 6, while a number too large for 64 bits counts as a maximum that
  // fits no range and gives 0. Promotion is on for the number 1 or the word true in either case,
  // but not for the string "1", and when off its key is left out.
  const std::vector<Row> rows = {
      {"a category list in capitals and strings",
       Value::dictionary({{"type", "kind"}, {"id", "12"}, {"sort", "NEW"}, {"min_price", "200"}, {"max_price", "499"}}),
       false, LXStoreWorksListPriceFilterCriteria200To499, LXStoreWorksListSortCriteriaNewest,
       R"({"id":"12","max_price":499,"min_price":200,"sort":"new","type":"kind"})"},
      {"no pair matches", Value::dictionary({{"min_price", 2000}, {"max_price", 5000}}), false, 0, 0, R"({"sort":"hot"})"},
      {"free", Value::dictionary({{"min_price", 0}, {"max_price", "0"}}), false, 1, 0,
       R"({"max_price":0,"min_price":0,"sort":"hot"})"},
      {"1 to 199", Value::dictionary({{"min_price", 1}, {"max_price", 199}}), false, 2, 0,
       R"({"max_price":199,"min_price":1,"sort":"hot"})"},
      {"500 to 999", Value::dictionary({{"min_price", 500}, {"max_price", 999}}), false, 4, 0,
       R"({"max_price":999,"min_price":500,"sort":"hot"})"},
      {"1000 to 1999", Value::dictionary({{"min_price", " 1000"}, {"max_price", 1999.0}}), false, 5, 0,
       R"({"max_price":1999,"min_price":1000,"sort":"hot"})"},
      {"2000 and above", Value::dictionary({{"min_price", "2000"}}), false, 6, 0, R"({"min_price":2000,"sort":"hot"})"},
      {"2000 with an unreadable maximum", Value::dictionary({{"min_price", 2000}, {"max_price", "lots"}}), false, 6, 0,
       R"({"min_price":2000,"sort":"hot"})"},
      {"2000 with a maximum past 64 bits",
       Value::dictionary({{"min_price", 2000}, {"max_price", "18446744073709551616"}}), false, 0, 0, R"({"sort":"hot"})"},
      {"2000 with a huge number as maximum", Value::dictionary({{"min_price", 2000}, {"max_price", 1e30}}), false, 0, 0,
       R"({"sort":"hot"})"},
      {"a minimum past 64 bits", Value::dictionary({{"min_price", "18446744073709551616"}}), false, 0, 0,
       R"({"sort":"hot"})"},
      {"a negative minimum", Value::dictionary({{"min_price", "-1"}, {"max_price", 199}}), false, 0, 0,
       R"({"sort":"hot"})"},
      {"a fraction", Value::dictionary({{"min_price", 0.5}, {"max_price", 199}}), false, 0, 0, R"({"sort":"hot"})"},
      {"TRUE is on", Value::dictionary({{"promotion_only", "TRUE"}}), true, 0, 0,
       R"({"promotion_only":true,"sort":"hot"})"},
      {"the string 1 is off", Value::dictionary({{"promotion_only", "1"}}), false, 0, 0, R"({"sort":"hot"})"},
      {"the number 1 is on", Value::dictionary({{"promotion_only", 1}}), true, 0, 0,
       R"({"promotion_only":true,"sort":"hot"})"},
      {"the number 0 is off", Value::dictionary({{"promotion_only", 0}}), false, 0, 0, R"({"sort":"hot"})"},
      {"another sort", Value::dictionary({{"sort", "cheapest"}}), false, 0, 0, R"({"sort":"hot"})"},
      {"a sort as a number", Value::dictionary({{"sort", 3}}), false, 0, 0, R"({"sort":"hot"})"},
      {"price_asc", Value::dictionary({{"sort", "price_asc"}}), false, 0, 2, R"({"sort":"price_asc"})"},
      {"Price_Desc", Value::dictionary({{"sort", "Price_Desc"}}), false, 0, 3, R"({"sort":"price_desc"})"},
      {"hot", Value::dictionary({{"sort", "HOT"}}), false, 0, 0, R"({"sort":"hot"})"},
      {"others pass through", Value::dictionary({{"display", "grid"}, {"type", "topic"}, {"id", 42}}), false, 0, 0,
       R"({"display":"grid","id":42,"sort":"hot","type":"topic"})"},
      {"no parameters", Value(), false, 0, 0, R"({"sort":"hot"})"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    LXStoreWorksListCriteriaState state = LXStoreWorksListCriteriaByApplyingParameters(row.parameters, {});
    EXPECT_EQ(state.promotionOnly, row.promotionOnly);
    EXPECT_EQ(state.priceFilterCriteria, row.price);
    EXPECT_EQ(state.sortCriteria, row.sort);
    // Reading parameters leaves the category empty even for a list of type "kind" with an id. The
    // first row's request therefore keeps its id as the string "12", while its prices, rewritten
    // from the state, become numbers.
    EXPECT_FALSE(state.category);
    EXPECT_EQ(LXStoreWorksListParametersByApplyingCriteria(row.parameters, state).description(), row.request);
  }
}

// The state starts with no field at its default, so a value wrongly reset would show.
TEST(LXStoreWorksListParametersTest, UnnamedCriteriaStayAsTheyWere) {
  LXStoreWorksListCriteriaState before;
  before.promotionOnly = true;
  before.priceFilterCriteria = LXStoreWorksListPriceFilterCriteria500To999;
  before.sortCriteria = LXStoreWorksListSortCriteriaLowestPrice;
  // All three entries are present but not recognised: "no" is not a promotion value, 7 without a
  // maximum opens no range, and the accepted word for the newest order is "new".
  LXStoreWorksListCriteriaState after = LXStoreWorksListCriteriaByApplyingParameters(
      Value::dictionary({{"promotion_only", "no"}, {"min_price", 7}, {"sort", "newest"}}), before);
  EXPECT_EQ(after, before);
}

// A category in the state overrides the list's own type and id: "topic" with "12" becomes "kind"
// with the number 31. The remaining fields are at their defaults, so the promotion and price keys
// are removed rather than left behind, and the sort goes from "new" back to "hot".
TEST(LXStoreWorksListParametersTest, AKnownCategoryMakesAKindListAndClearedChoicesLeaveTheRequest) {
  LXStoreWorksListCriteriaState state;
  state.category = category(31);
  Value parameters = Value::dictionary({{"type", "topic"},
                                        {"id", "12"},
                                        {"promotion_only", true},
                                        {"min_price", 200},
                                        {"max_price", 499},
                                        {"sort", "new"}});
  EXPECT_EQ(LXStoreWorksListParametersByApplyingCriteria(parameters, state).description(),
            R"({"id":31,"sort":"hot","type":"kind"})");
  // The open range writes a minimum alone, so the old maximum of 499 has to be removed as well.
  // Left in place it would make the pair 2000 and 499, which matches no range.
  state.priceFilterCriteria = LXStoreWorksListPriceFilterCriteria2000AndAbove;
  EXPECT_EQ(LXStoreWorksListParametersByApplyingCriteria(parameters, state).description(),
            R"({"id":31,"min_price":2000,"sort":"hot","type":"kind"})");
}

TEST(LXStoreWorksListParametersTest, OnlyWholeIDsWithin64BitsCount) {
  struct Row {
    Value id;
    std::optional<uint64_t> expected;
  };
  // A whole number counts whether it comes as an integer, a decimal string or a double such as
  // 12.0. The largest unsigned 64-bit value is refused just like the number above it, and so is
  // true, which is not taken as 1. The string "1e3" is refused because digits alone are accepted
  // there.
  const std::vector<Row> rows = {
      {Value(12), 12},
      {Value("12"), 12},
      {Value(12.0), 12},
      {Value("18446744073709551615"), std::nullopt},
      {Value("18446744073709551616"), std::nullopt},
      {Value("-1"), std::nullopt},
      {Value(-1), std::nullopt},
      {Value("12abc"), std::nullopt},
      {Value("1e3"), std::nullopt},
      {Value(12.5), std::nullopt},
      {Value(true), std::nullopt},
      {Value(), std::nullopt},
  };
  for (const Row& row : rows) {
    // Names the row by its id, since the rows have no name of their own.
    SCOPED_TRACE(row.id.description());
    EXPECT_EQ(LXStoreWorksListParameterID(Value::dictionary({{"id", row.id}})), row.expected);
  }
}

}  // namespace
