/*
 * Runs tables of values through LXBlockRoutes: one scans a route value for an identifier, the
 * other turns route parameters into the purchase screen. The second test puts its own initializer
 * into LXRouteScreens, which is shared state, looks at the arguments that arrive there, and resets
 * the registry when it is done.
 */
#include "web/router/LXBlockRoutes.h"

#include <gtest/gtest.h>

#include "web/router/LXRouteScreens.h"

namespace {

TEST(LXBlockRoutes, IdentifiersAreWholeUnsignedIntegers) {
  struct Case {
    Value value;
    // Passed as the third argument: with it "4\n" scans as 4, without it the same text is refused.
    bool lineBreaks;
    bool found;
    uint64_t identifier;
  };
  const Case cases[] = {
      {"12", false, true, 12},
      {" 12\t", false, true, 12},
      {"18446744073709551615", false, true, UINT64_MAX},
      {"18446744073709551616", false, false, 0},
      {"-1", false, false, 0},
      {"+3", false, false, 0},
      {"1e3", false, false, 0},
      {"0x10", false, false, 0},
      {"12abc", false, false, 0},
      {"", false, false, 0},
      {"   ", false, false, 0},
      {"4\n", false, false, 0},
      {"4\n", true, true, 4},
      {"\r\n 7 \n", true, true, 7},
      {"1 2", true, false, 0},
      {Value(uint64_t{9}), false, true, 9},
      {Value(int64_t{9}), false, true, 9},
      {Value(int64_t{-1}), false, false, 0},
      {Value(3.0), false, true, 3},
      {Value(3.5), false, false, 0},
      {Value(1e30), false, false, 0},
      {Value(), false, false, 0},
      {Value::array({"1"}), false, false, 0},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.value.description());
    // Set back to zero for each row, so a refused value such as "12abc" also shows that no partial
    // 12 was left behind.
    uint64_t identifier = 0;
    EXPECT_EQ(LXBlockRoutes::scanIdentifier(row.value, &identifier, row.lineBreaks), row.found);
    EXPECT_EQ(identifier, row.identifier);
  }
}

// The reader's purchase route: a works or one of its chapters, dimmed when asked.
TEST(LXBlockRoutes, PurchaseNamesTheWorksItsChapterAndTheOverlay) {
  Value made;
  LXRouteScreens::registerInitializer("LXPurchaseViewController", "initWithPurchasable:", [&](const Value& arguments) {
    made = arguments;
    return std::make_shared<UIViewController>();
  });
  struct Case {
    Value params;
    bool screen;
    // What the initializer receives after conversion: the text "4" arrives as the number 4, a
    // missing chapterID as 0, darkOverlay "1" as true and "no" as false.
    Value arguments;
  };
  const Case cases[] = {
      {Value::dictionary({{"worksID", 2}, {"chapterID", 201}, {"darkOverlay", true}}), true,
       Value::dictionary({{"worksID", 2}, {"chapterID", 201}, {"darkOverlay", true}})},
      {Value::dictionary({{"worksID", "4"}, {"darkOverlay", "1"}}), true,
       Value::dictionary({{"worksID", 4}, {"chapterID", 0}, {"darkOverlay", true}})},
      {Value::dictionary({{"worksID", "4"}, {"darkOverlay", "no"}}), true,
       Value::dictionary({{"worksID", 4}, {"chapterID", 0}, {"darkOverlay", false}})},
      {Value::dictionary({{"chapterID", 201}}), false, Value()},
  };
  for (const Case& c : cases) {
    // Cleared for each row, because the row without a worksID makes no screen and would otherwise
    // be compared with the arguments of the row before.
    made = Value();
    auto params = LXRouteQueryDictionary::create();
    params->updateWithDictionary(c.params);
    EXPECT_EQ(LXBlockRoutes::purchase(params) != nullptr, c.screen) << c.params.description();
    EXPECT_EQ(made, c.arguments) << c.params.description();
  }
  LXRouteScreens::reset();
}

}  // namespace
