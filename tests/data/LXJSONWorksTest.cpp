#include <gtest/gtest.h>

#include "data/LXJSONWorks.h"
#include "foundation/ZKISO8601DateFormatting.h"

namespace {

Value worksJSON() {
  return Value::dictionary({{"id", 1},
                            {"title", "The Harbour and the Garden"},
                            {"identities", 0},
                            {"agent_id", 7},
                            {"kind", 1},
                            {"root_kind", 1},
                            {"is_salable", true},
                            {"is_on_pre", false},
                            {"has_subscribed", false},
                            {"price", 1299}});
}

std::string iso(Date date) { return zk_ISO8601Representation(date); }

TEST(LXJSONWorksTest, CurrentPriceFollowsARunningPromotion) {
  Date now = Date::now();
  struct Case {
    const char* name;
    Value promotion;  // null: none
    std::optional<std::string> expected;
  } cases[] = {
      {"no promotion", Value(), "12.99"},
      {"begun yesterday, open-ended", Value::dictionary({{"remark", "r"}, {"price", 99}, {"begin_time", iso(now.addingTimeInterval(-86400))}}), "0.99"},
      {"ended an hour ago",
       Value::dictionary({{"remark", "r"}, {"price", 99}, {"begin_time", iso(now.addingTimeInterval(-86400))},
                          {"end_time", iso(now.addingTimeInterval(-3600))}}),
       "12.99"},
      {"beginning tomorrow", Value::dictionary({{"remark", "r"}, {"price", 99}, {"begin_time", iso(now.addingTimeInterval(86400))}}), "12.99"},
      {"without a begin time", Value::dictionary({{"remark", "r"}, {"price", 99}}), "12.99"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Value json = worksJSON();
    if (!c.promotion.isNull()) json.set("promotion", c.promotion);
    Ref<NSError> error;
    auto works = LXJSONWorks::initWithDictionary(json, &error);
    ASSERT_TRUE(works) << error->description();
    EXPECT_EQ(works->currentPrice(now), c.expected);
  }
  Value json = worksJSON();
  json.dictionaryItems().erase("price");
  EXPECT_EQ(LXJSONWorks::initWithDictionary(json)->currentPrice(), std::nullopt);
}

TEST(LXJSONWorksTest, IdentitiesNameTheKind) {
  struct Case {
    uint64_t identities;
    bool serial, column, gallery, general;
  } cases[] = {
      {136, true, false, false, false},
      {128, false, true, false, false},
      {16, false, false, true, false},
      {0, false, false, false, true},
  };
  for (const Case& c : cases) {
    Value json = worksJSON();
    json.set("identities", Value(static_cast<unsigned long long>(c.identities)));
    auto works = LXJSONWorks::initWithDictionary(json);
    ASSERT_TRUE(works);
    EXPECT_EQ(works->isSerial(), c.serial) << c.identities;
    EXPECT_EQ(works->isColumn(), c.column) << c.identities;
    EXPECT_EQ(works->isGallery(), c.gallery) << c.identities;
    EXPECT_EQ(works->isGeneral(), c.general) << c.identities;
  }
}

TEST(LXJSONWorksTest, RequiredKeysOwnershipGiftsAndSchedules) {
  for (const char* key : {"agent_id", "id", "title", "is_on_pre", "has_subscribed"}) {
    Value json = worksJSON();
    json.dictionaryItems().erase(key);
    Ref<NSError> error;
    EXPECT_FALSE(LXJSONWorks::initWithDictionary(json, &error)) << key;
    EXPECT_EQ(error->userInfo()[JSONModelErrorKeyPathKey], Value(key));
  }
  auto plain = LXJSONWorks::initWithDictionary(worksJSON());
  EXPECT_FALSE(plain->isOwned());
  EXPECT_FALSE(plain->isGift());
  // Whatever the ownership says, the reader decides from the profile.
  EXPECT_EQ(plain->purchasableStatus(), ~uint64_t{0});

  Value json = worksJSON();
  json.set("has_owned", true);
  json.set("gift", Value::dictionary({{"from", "a friend"}, {"note", "enjoy"}}));
  json.set("schedule", Value::dictionary({{"plan_num", 120}, {"written_num", 35}}));
  json.set("toc", Value::array({Value::dictionary(
                      {{"abstract", ""}, {"level", 1}, {"package_id", "1001"}, {"paragraph_id", "p1"}, {"title", "One"}})}));
  json.set("last_purchase_time", "2026-01-02T03:04:05+0800");
  auto works = LXJSONWorks::initWithDictionary(json);
  ASSERT_TRUE(works);
  EXPECT_TRUE(works->isOwned());
  EXPECT_EQ(works->purchasableStatus(), ~uint64_t{0});
  EXPECT_TRUE(works->isGift());
  EXPECT_EQ(works->gift->from, "a friend");
  EXPECT_EQ(works->schedule->numberOfChapters, 120u);
  EXPECT_EQ(works->schedule->numberOfWrittenChapters, 35u);
  ASSERT_EQ(works->toc.models().size(), 1u);
  EXPECT_EQ(works->toc.models()[0]->packageID, "1001");
  EXPECT_EQ(works->lastPurchaseTime->timeIntervalSince1970(), 1767294245.0);
  EXPECT_TRUE(works->worksURL().ends_with("/ebook/1/"));
}

}  // namespace
