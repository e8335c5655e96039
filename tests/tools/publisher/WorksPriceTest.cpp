/*
 * Drives currentWorksPrice, currentPromotion and withCurrentPromotion with one works dictionary
 * per case, under a pinned calendar. The three must agree: a promotion that applies gives its
 * price and stays in the dictionary, and one that does not leaves the works' own price and no
 * promotion entry.
 */
#include "tools/publisher/WorksPrice.h"

#include <gtest/gtest.h>

#include "foundation/ZKISO8601DateFormatting.h"
#include "tests/support/ScopedCalendar.h"

namespace {

// The server prices a works as the app does (LXJSONWorks::currentPriceInCents):
// a promotion applies only from a begin time it gives.
TEST(WorksPriceTest, APromotionAppliesOnlyBetweenItsBeginAndItsEnd) {
  // Noon is exactly the end time of the "ended" row, so that row proves the end is exclusive: at
  // the very moment of end_time the price is 600 again.
  ScopedCalendar calendar(zk_dateByParsingISO8601Representation("2026-03-05T12:00:00+0000")->timeIntervalSince1970());
  struct Case {
    const char* what;
    Value promotion;
    uint64_t price;
  } cases[] = {
      {"begun, no end", Value::dictionary({{"price", 300}, {"begin_time", "2026-03-01T00:00:00+0000"}}), 300},
      {"begun, not ended", Value::dictionary({{"price", 300}, {"begin_time", "2026-03-01T00:00:00+0000"},
                                              {"end_time", "2026-03-08T00:00:00+0000"}}), 300},
      {"no begin time", Value::dictionary({{"price", 300}}), 600},
      {"no begin time, not ended", Value::dictionary({{"price", 300}, {"end_time", "2026-03-08T00:00:00+0000"}}), 600},
      {"a null begin time", Value::dictionary({{"price", 300}, {"begin_time", Value()}}), 600},
      {"an unreadable begin time", Value::dictionary({{"price", 300}, {"begin_time", "soon"}}), 600},
      {"not begun", Value::dictionary({{"price", 300}, {"begin_time", "2026-03-06T00:00:00+0000"}}), 600},
      {"ended", Value::dictionary({{"price", 300}, {"begin_time", "2026-03-01T00:00:00+0000"},
                                   {"end_time", "2026-03-05T12:00:00+0000"}}), 600},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Value works = Value::dictionary({{"id", 4}, {"price", 600}, {"promotion", c.promotion}});
    EXPECT_EQ(currentWorksPrice(works), c.price);
    // 300 is the price in the promotions alone, so it stands for "applies"; a row with another
    // promotion price would need these two checks changed.
    EXPECT_EQ(!currentPromotion(works).isNull(), c.price == 300);
    EXPECT_EQ(withCurrentPromotion(works).find("promotion") != nullptr, c.price == 300);
  }
}

}  // namespace
