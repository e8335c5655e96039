/*
 * Checks models that are built from JSON dictionaries: push notifications, reviews with their
 * comments, and dates. A dictionary lacking a required key gives no model, and the error names the
 * key at fault. The notification packs several values into one comma-separated text, so its tests
 * follow that text from parsing to the decision whether a route may be opened.
 */
#include <gtest/gtest.h>

#include <regex>

#include "app/LXJSONDateTransformer.h"
#include "app/LXRemoteNotification.h"
#include "app/LXRemoteReview.h"
#include "platform/foundation/JSONModel.h"

namespace {

// A complete review, built anew on each call, so a test can erase keys without affecting another.
Value reviewJSON() {
  return Value::dictionary({{"id", 11},
                            {"content", "Good"},
                            {"useful_count", 2},
                            {"comment_count", 4},
                            {"voted", false},
                            {"rating", 5},
                            {"create_time", "2016-05-01T12:34:56+0800"},
                            {"update_time", "2016-05-01T12:34:56+0800"},
                            {"works_id", 1},
                            {"author", Value::dictionary({{"id", 1001}, {"name", "reader"}, {"avatar", ""}})}});
}

TEST(LXRemoteNotificationTest, TheCustomFieldGivesUserNotificationTypeAndValue) {
  // The text is split at the first three commas into user, notification, type and value; the value
  // keeps any further commas, so "42,1001,2,a,b" ends in "a,b". With only two items nothing is
  // taken over, not even the 42.
  struct Case {
    const char* payload;
    uint64_t userID, notificationID, type;
    std::optional<std::string> value;
  } cases[] = {
      {"42,1001,3,qor://works/1", 42, 1001, 3, "qor://works/1"},
      {"42,1001,2,a,b", 42, 1001, 2, "a,b"},
      {"42,1001", 0, 0, 0, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.payload);
    Ref<NSError> error;
    auto note = LXRemoteNotification::initWithDictionary(
        Value::dictionary({{"aps", Value::dictionary({{"badge", 1}, {"alert", "Hi"}})}, {"v", c.payload}}), &error);
    ASSERT_TRUE(note) << error->description();
    EXPECT_EQ(note->customPayload(), c.payload);
    EXPECT_EQ(note->userID(), c.userID);
    EXPECT_EQ(note->notificationID(), c.notificationID);
    EXPECT_EQ(note->type(), c.type);
    EXPECT_EQ(note->value(), c.value);
    EXPECT_EQ(note->aps->badge, 1u);
    // The text is written back as it came, even when it had too few items to be parsed.
    EXPECT_EQ(note->toDictionary()["v"], Value(c.payload));
  }
  // Fewer than four items keep what an earlier text gave.
  auto note = LXRemoteNotification::initWithDictionary(
      Value::dictionary({{"aps", Value::dictionary({{"badge", 0}})}, {"v", "7,8,3,app:/shelf"}}));
  // Parsing is all or nothing: "1,2" does not change the user to 1, and the earlier value stays.
  note->setCustomPayload("1,2");
  EXPECT_EQ(note->userID(), 7u);
  EXPECT_EQ(note->value(), "app:/shelf");
}

TEST(LXRemoteNotificationTest, APayloadWithoutBadgeOrFieldIsRefused) {
  Ref<NSError> error;
  EXPECT_FALSE(LXRemoteNotification::initWithDictionary(
      Value::dictionary({{"aps", Value::dictionary({{"alert", "Hi"}})}, {"v", "1,2,3,x"}}), &error));
  // The badge is missing inside aps, yet the error names the outer key.
  EXPECT_EQ(error->userInfo()[JSONModelErrorKeyPathKey], Value("aps"));
  EXPECT_FALSE(LXRemoteNotification::initWithDictionary(Value::dictionary({{"aps", Value::dictionary({{"badge", 1}})}}), &error));
  EXPECT_EQ(error->userInfo()[JSONModelErrorKeyPathKey], Value("v"));
}

// The two answers are independent. A notification for user 42 still yields its route when 43 is
// signed in, so a caller has to check both. A route needs type 3 and the scheme qor or app, in
// upper or lower case. User 0 is never an addressee, not even when the current user is 0 as well.
TEST(LXRemoteNotificationTest, OnlyTheAddresseeOpensOnlyTheAppsOwnRoutes) {
  struct Case {
    const char* payload;
    uint64_t currentUser;
    bool addressed;
    std::optional<std::string> route;
  } cases[] = {
      {"42,1,3,qor://works/1", 42, true, "qor://works/1"},
      {"42,1,3,APP:/shelf", 42, true, "APP:/shelf"},
      {"42,1,3,qor://works/1", 43, false, "qor://works/1"},
      {"42,1,3,https://example.invalid/", 42, true, std::nullopt},
      {"42,1,3,javascript:alert(1)", 42, true, std::nullopt},
      {"42,1,3,no-scheme", 42, true, std::nullopt},
      {"42,1,2,qor://works/1", 42, true, std::nullopt},
      {"0,1,3,qor://works/1", 0, false, "qor://works/1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.payload);
    auto note = LXRemoteNotification::initWithDictionary(
        Value::dictionary({{"aps", Value::dictionary({{"badge", 0}})}, {"v", c.payload}}));
    ASSERT_TRUE(note);
    EXPECT_EQ(note->isAddressedToUserID(c.currentUser), c.addressed);
    EXPECT_EQ(note->routeURIToOpen(), c.route);
  }
}

TEST(LXRemoteReviewTest, ReadWithoutAuthorRefusedWithoutWorksID) {
  Value json = reviewJSON();
  json.dictionaryItems().erase("author");
  auto review = LXRemoteReview::initWithDictionary(json);
  ASSERT_TRUE(review);
  // The author is optional and stays null. The purchase flag is not in the JSON either and reads
  // as false.
  EXPECT_EQ(review->author, nullptr);
  EXPECT_EQ(review->worksID, 1u);
  EXPECT_FALSE(review->hasPurchased);

  json.dictionaryItems().erase("works_id");
  Ref<NSError> error;
  EXPECT_FALSE(LXRemoteReview::initWithDictionary(json, &error));
  EXPECT_EQ(error->userInfo()[JSONModelErrorKeyPathKey], Value("works_id"));
}

TEST(LXRemoteReviewTest, AddingACommentCountsIt) {
  auto review = LXRemoteReview::initWithDictionary(reviewJSON());
  ASSERT_TRUE(review);
  EXPECT_EQ(review->author->name, "reader");
  // The creation time "t" is no date, yet the comment is accepted, so this field is not checked as
  // one.
  auto comment = LXRemoteReviewComment::initWithDictionary(Value::dictionary(
      {{"id", 3}, {"content", "Yes"}, {"create_time", "t"}, {"user", Value::dictionary({{"id", 9}, {"name", "n"}, {"avatar", "a"}})}}));
  ASSERT_TRUE(comment);
  // The JSON reports 4 comments while the list is empty: the count is a figure of its own, not the
  // size of the list. Adding one comment raises it to 5 and the list to 1.
  EXPECT_TRUE(review->comments.empty());
  review->addComment(comment);
  EXPECT_EQ(review->commentCount, 5u);
  ASSERT_EQ(review->comments.size(), 1u);
  EXPECT_EQ(review->comments[0]->user->id, 9);
}

struct Dated : JSONModel<Dated> {
  Date when;
  static const JSONModelSchema<Dated>& schema() {
    static const JSONModelSchema<Dated> s = [] {
      // Installed while the schema is first built, so that the conversion is in place before any
      // Dated is read.
      LXInstallJSONDateTransformer();
      JSONModelSchema<Dated> schema;
      schema.add("when", &Dated::when, true);
      return schema;
    }();
    return s;
  }
};

TEST(LXJSONDateTransformerTest, ZoneOffsetsReadAsTheirInstantAndWriteBackAlike) {
  auto dated = Dated::initWithDictionary(Value::dictionary({{"when", "2016-05-01T12:34:56+0800"}}));
  ASSERT_TRUE(dated);
  // 12:34:56 at +0800 is 04:34:56 UTC, which is 16496 seconds after midnight, 1462060800.
  EXPECT_EQ(dated->when.timeIntervalSince1970(), 1462077296.0);
  Value back = dated->toDictionary();
  const std::string* written = back["when"].stringIf();
  ASSERT_TRUE(written);
  // Only the shape of the text is fixed, not its zone: the same instant may be written with
  // another offset. Reading it again below compares the instants.
  EXPECT_TRUE(std::regex_match(*written, std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d{4})"))) << *written;
  auto again = Dated::initWithDictionary(Value::dictionary({{"when", *written}}));
  ASSERT_TRUE(again);
  EXPECT_EQ(again->when, dated->when);
  // A date without time and offset does not name an instant, so the whole model is refused.
  EXPECT_FALSE(Dated::initWithDictionary(Value::dictionary({{"when", "2016-05-01"}})));
}

}  // namespace
