/*
 * Translates between loosely typed route parameters and filter criteria, with one table for prices
 * and one for sort orders serving both directions. Reading is lenient: a value that matches no
 * table row leaves the given state as it was. Writing is strict: a criterion outside its table
 * stops the process, and parameters that a switched-off criterion would contradict are removed.
 * Because both ways share the tables, a written price pair reads back as the criterion it came
 * from.
 */
#include "store/works_list/LXStoreWorksListParameters.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "foundation/ZKFatal.h"
#include "foundation/ZKStringUtilities.h"
#include "platform/net/NSURLRequest.h"

namespace {

// One price range; a max of nullopt means that it has no upper end.
struct PriceBounds {
  uint64_t min;
  std::optional<uint64_t> max;
};

// Indexed by price criterion; none has no bounds.
constexpr std::array<PriceBounds, LXStoreWorksListPriceFilterCriteriaCount> kPriceBounds = {{
    {0, 0},
    {0, 0},
    {1, 199},
    {200, 499},
    {500, 999},
    {1000, 1999},
    {2000, std::nullopt},
}};

// Indexed by sort criterion, so the order must follow that of the criteria.
constexpr std::array<std::string_view, LXStoreWorksListSortCriteriaCount> kSortParameters = {
    "hot", "new", "price_asc", "price_desc"};

// Turns the reader's marker for an unreadable value into nullopt, so callers need not know the
// marker.
std::optional<uint64_t> unsignedParameter(const Value& parameters, std::string_view key) {
  uint64_t value = LXStoreCategoryIDValue(parameters[key]);
  if (value == kLXStoreCategoryUnreadableID) return std::nullopt;
  return value;
}

// A price written as a whole number that does not fit 64 bits.
bool isOverflowingPrice(const Value& item) {
  // The constant is 2^64, which a double holds exactly, so this is the first value past the 64-bit
  // range.
  if (item.isDouble()) return item.asDouble() >= 18446744073709551616.0;
  const std::string* text = item.stringIf();
  if (!text) return false;
  std::string_view digits = zk_stringByTrimmingWhitespaceAndNewlines(*text);
  uint64_t value;
  // Only plain digits count as overflowing; text such as "12abc" is unreadable instead. UINT64_MAX
  // itself is treated as too large.
  return !digits.empty() && std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }) &&
         (!zk_scanUnsignedIntegerValue(digits, &value) || value == UINT64_MAX);
}

std::optional<LXStoreWorksListPriceFilterCriteria> priceCriteria(const Value& parameters) {
  std::optional<uint64_t> min = unsignedParameter(parameters, "min_price");
  if (!min) return std::nullopt;
  std::optional<uint64_t> max = unsignedParameter(parameters, "max_price");
  // A maximum too large for 64 bits narrows nothing, rather than reading as "and above".
  if (!max && isOverflowingPrice(parameters["max_price"])) return std::nullopt;
  for (LXStoreWorksListPriceFilterCriteria criteria = LXStoreWorksListPriceFilterCriteriaFree;
       criteria < kPriceBounds.size(); ++criteria) {
    // The pair must match a row exactly: 200 and 499 give the fourth row, 200 and 500 give none. A
    // missing maximum equals only the open-ended row, so 2000 alone selects the last one.
    if (kPriceBounds[criteria].min == *min && kPriceBounds[criteria].max == max) return criteria;
  }
  return std::nullopt;
}

}  // namespace

std::optional<uint64_t> LXStoreWorksListParameterID(const Value& parameters) {
  return unsignedParameter(parameters, "id");
}

LXStoreWorksListCriteriaState LXStoreWorksListCriteriaByApplyingParameters(const Value& parameters,
                                                                           LXStoreWorksListCriteriaState state) {
  if (!parameters.isDictionary()) return state;
  const Value& promotion = parameters["promotion_only"];
  // Can only switch the flag on; a "false" here does not clear a flag already set in `state`.
  if ((promotion.isString() && NSStringEqualsCaseInsensitive(promotion.string(), "true")) ||
      (promotion.isNumber() && promotion.asBool()))
    state.promotionOnly = true;
  if (auto price = priceCriteria(parameters)) state.priceFilterCriteria = *price;
  if (const std::string* sort = parameters["sort"].stringIf()) {
    for (LXStoreWorksListSortCriteria criteria = 0; criteria < kSortParameters.size(); ++criteria) {
      if (NSStringEqualsCaseInsensitive(*sort, kSortParameters[criteria])) state.sortCriteria = criteria;
    }
  }
  return state;
}

Value LXStoreWorksListParametersByApplyingCriteria(const Value& parameters, const LXStoreWorksListCriteriaState& state) {
  Value result = parameters.isDictionary() ? parameters : Value::dictionary({});
  Value::Dictionary& items = result.dictionaryItems();
  // Without a category the route's own "type" and "id" stay, so a list of another type keeps its
  // identity.
  if (state.category) {
    result.set("type", Value("kind"));
    result.set("id", Value(state.category->categoryID()));
  }
  if (state.promotionOnly) {
    result.set("promotion_only", Value(true));
  } else {
    items.erase(std::string("promotion_only"));
  }
  if (state.priceFilterCriteria >= kPriceBounds.size())
    ZKFatal("Unrecognized price filter criteria %lu.", static_cast<unsigned long>(state.priceFilterCriteria));
  // The row for none holds 0 and 0, the same as the free one, so writing it out would filter by
  // price.
  if (state.priceFilterCriteria == LXStoreWorksListPriceFilterCriteriaNone) {
    items.erase(std::string("min_price"));
    items.erase(std::string("max_price"));
  } else {
    const PriceBounds& bounds = kPriceBounds[state.priceFilterCriteria];
    result.set("min_price", Value(bounds.min));
    if (bounds.max) {
      result.set("max_price", Value(*bounds.max));
    } else {
      // A maximum left over from the route would otherwise close the open range, such as 2000 and
      // above with an old 499.
      items.erase(std::string("max_price"));
    }
  }
  if (state.sortCriteria >= kSortParameters.size())
    ZKFatal("Unrecognized sort ceriteria %lu.", static_cast<unsigned long>(state.sortCriteria));
  result.set("sort", Value(std::string(kSortParameters[state.sortCriteria])));
  return result;
}
