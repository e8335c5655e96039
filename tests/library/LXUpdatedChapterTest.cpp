/*
 * Builds Values from JSON text and checks which of them the updated-chapter reader accepts. One
 * well-formed element, kGood, serves both tests: alone it goes through initWithValue, and spoiled
 * by a single text replacement it goes through itemsFromReply inside an array. The second test
 * also tries arrays holding non-objects and replies that are no array.
 */
#include "library/LXUpdatedChapter.h"

#include <gtest/gtest.h>

#include "platform/net/NSJSONSerialization.h"

namespace {

// Text the parser gives nothing for becomes a default Value, so the reader under test meets it as
// an unusable reply.
Value parse(const std::string& json) {
  auto value = NSJSONSerialization::JSONObjectWithData(Data(json));
  return value ? *value : Value();
}

const char* kGood = R"({"id": 9501, "title": "Chapter 45", "desc": "d", "cover": "http://x/c.png", "has_read": false,
  "publish_time": "2026-02-17T08:00:00+0800",
  "payload": {"price": 1.5, "chapter_id": 7045, "works_id": 71, "works_title": "Serial 1"}})";

TEST(LXUpdatedChapterTest, ReadsAnItemAndItsChapter) {
  Ref<LXUpdatedChapter> item = LXUpdatedChapter::initWithValue(parse(kGood));
  ASSERT_TRUE(item);
  EXPECT_EQ(item->id, 9501);
  EXPECT_EQ(item->title, "Chapter 45");
  EXPECT_FALSE(item->hasRead);
  EXPECT_EQ(item->publishTime, "2026-02-17T08:00:00+0800");
  ASSERT_TRUE(item->payload);
  EXPECT_EQ(item->payload->chapterId, 7045u);
  EXPECT_EQ(item->payload->worksId, 71u);
  EXPECT_EQ(item->payload->worksTitle, "Serial 1");
  EXPECT_FLOAT_EQ(item->payload->price, 1.5f);
}

// One element the list cannot read refuses the page: a feed with holes would
// look shorter than the server's.
TEST(LXUpdatedChapterTest, AnUnreadableElementRefusesThePage) {
  struct Case {
    const char* what;
    std::string replace;  // a key of the good item and what stands for it
    std::string with;
    bool usable;
  };
  // 4294967296 is 2^32, one more than 32 bits can hold; 1e300 fits a double but lies far past a
  // float's largest value, about 3.4e38.
  const Case cases[] = {
      {"no title is fine", R"("title": "Chapter 45", )", "", true},
      {"a null title is fine", R"("title": "Chapter 45")", R"("title": null)", true},
      {"no desc", R"("desc": "d", )", "", false},
      {"a title that is an object", R"("title": "Chapter 45")", R"("title": {})", false},
      {"an id past 32 bits", R"("id": 9501)", R"("id": 4294967296)", false},
      {"a negative works id", R"("works_id": 71)", R"("works_id": -1)", false},
      {"an infinite price", R"("price": 1.5)", R"("price": 1e300)", false},
      {"no payload", R"("payload": {"price": 1.5, "chapter_id": 7045, "works_id": 71, "works_title": "Serial 1"})",
       R"("payload": null)", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string json = kGood;
    size_t at = json.find(c.replace);
    // A key that no longer matches kGood stops the test here instead of leaving the element
    // unspoiled.
    ASSERT_NE(at, std::string::npos);
    json.replace(at, c.replace.size(), c.with);
    // The good element follows the spoiled one, so skipping the bad one would yield one item, not
    // a refusal.
    auto items = LXUpdatedChapter::itemsFromReply(parse("[" + json + ", " + kGood + "]"));
    ASSERT_EQ(items.has_value(), c.usable);
    if (items) {
      EXPECT_EQ(items->size(), 2u);
    }
  }
  EXPECT_FALSE(LXUpdatedChapter::itemsFromReply(parse(std::string("[") + kGood + ", 7]"))) << "a number is no item";
  EXPECT_FALSE(LXUpdatedChapter::itemsFromReply(parse(std::string("[null, ") + kGood + "]"))) << "nor is null";
  ASSERT_TRUE(LXUpdatedChapter::itemsFromReply(parse("[]")));
  EXPECT_TRUE(LXUpdatedChapter::itemsFromReply(parse("[]"))->empty());
  EXPECT_FALSE(LXUpdatedChapter::itemsFromReply(parse(kGood))) << "an object is no page";
  EXPECT_FALSE(LXUpdatedChapter::itemsFromReply(Value()));
}

}  // namespace
