/*
 * Checks how LXFeedback and LXFeedbackFollowup are built from parsed server JSON: which malformed
 * fields make the whole object fail, and which are skipped or replaced by a default. Most thread
 * cases start from one valid JSON text and change a single key, so a failure points at that key.
 * Message cases spell out their own JSON and also look at the nested user and attachments. The
 * rest covers dates, image filtering and text that looks like a format string.
 */
#include "feedback/LXFeedback.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "platform/net/NSJSONSerialization.h"

namespace {

// Text that does not parse is reported without stopping the test, and a null Value is returned in
// its place.
Value parseJSON(const std::string& text) {
  std::optional<Value> value = NSJSONSerialization::JSONObjectWithData(Data(text));
  EXPECT_TRUE(value) << text;
  return value ? *value : Value();
}

// is_closed is the number 0 here while has_unread_followup is a real boolean, so building this
// thread also shows that a number is accepted as a flag.
const char* const kThread = R"({"id": 12, "text": "Hello", "create_time": "2016-05-01T12:34:56+0800",
  "has_unread_followup": true, "is_closed": 0,
  "user": {"id": 7, "name": "Reader", "avatar": "http://127.0.0.1/a.png"},
  "attachments": [{"id": 1, "mime_type": "image/png", "url": "http://127.0.0.1/1.png"}]})";

// Parses the text again on each call, so a change made for one case cannot leak into another.
Value threadWith(const std::function<void(Value&)>& change) {
  Value thread = parseJSON(kThread);
  change(thread);
  return thread;
}

// Takes the dictionary by value and edits that copy. The key has to be present, since the iterator
// found for it is erased directly; callers name keys that kThread contains.
Value withoutKey(Value dictionary, const std::string& key) {
  auto& items = dictionary.dictionaryItems();
  items.erase(items.find(key));
  return dictionary;
}

TEST(LXFeedbackTest, ThreadsBuildOrFailAsTheirKeysSay) {
  struct Case {
    const char* what;
    Value thread;
    bool builds;
    // Compared only when the thread builds; failing cases carry 0 as filler.
    uint64_t id;
  };
  // Among the ids, "007" reads as 7, so leading zeros neither fail nor switch to octal, while
  // "12a" fails as a whole instead of stopping at 12. Flags, text, user and time are just as
  // strict: one bad or missing value rejects the thread.
  const Case cases[] = {
      {"a whole thread builds", parseJSON(kThread), true, 12},
      {"an id of decimal digits reads as that number", threadWith([](Value& t) { t.set("id", "007"); }), true, 7},
      {"an id with a letter fails", threadWith([](Value& t) { t.set("id", "12a"); }), false, 0},
      {"an empty id fails", threadWith([](Value& t) { t.set("id", ""); }), false, 0},
      {"a missing id fails", withoutKey(parseJSON(kThread), "id"), false, 0},
      {"a string is_closed fails", threadWith([](Value& t) { t.set("is_closed", "true"); }), false, 0},
      {"a missing has_unread_followup fails", withoutKey(parseJSON(kThread), "has_unread_followup"), false, 0},
      {"a numeric text fails", threadWith([](Value& t) { t.set("text", 5); }), false, 0},
      {"a thread without a user fails", withoutKey(parseJSON(kThread), "user"), false, 0},
      {"a time without an offset fails", threadWith([](Value& t) { t.set("create_time", "2016-05-01T12:34:56"); }),
       false, 0},
      {"a time in another layout fails", threadWith([](Value& t) { t.set("create_time", "2016/05/01 12:34:56+0800"); }),
       false, 0},
  };
  for (const Case& c : cases) {
    Ref<LXFeedback> feedback = LXFeedback::initWithDictionary(c.thread);
    EXPECT_EQ(feedback != nullptr, c.builds) << c.what;
    // A thread that builds against expectation has already failed the check above, so its id is
    // not compared with the filler 0.
    if (feedback && c.builds) {
      EXPECT_EQ(feedback->ID(), c.id) << c.what;
    }
  }
}

TEST(LXFeedbackTest, ThreadCarriesItsFlagsAndOpeningMessage) {
  Ref<LXFeedback> feedback = LXFeedback::initWithDictionary(parseJSON(kThread));
  ASSERT_TRUE(feedback);
  EXPECT_EQ(feedback->text(), "Hello");
  EXPECT_TRUE(feedback->hasUnreadFollowup());
  EXPECT_FALSE(feedback->isClosed());
  // 12:34:56 at +0800 is 04:34:56 UTC.
  EXPECT_EQ(feedback->createTime().timeIntervalSince1970(), 1462077296.0);
  // The thread's own text, time, user and attachments are also offered as a first message, so the
  // conversation can be read as a list of messages.
  const Ref<LXFeedbackFollowup>& opening = feedback->firstFeedback();
  ASSERT_TRUE(opening);
  // The opening message has id 0 and not the thread's 12, because the thread JSON gives its first
  // message no id of its own.
  EXPECT_EQ(opening->ID(), 0u);
  EXPECT_EQ(opening->text(), "Hello");
  EXPECT_EQ(opening->createTime().timeIntervalSince1970(), feedback->createTime().timeIntervalSince1970());
  EXPECT_EQ(opening->user()->id, 7);
  EXPECT_EQ(opening->user()->name, "Reader");
  ASSERT_EQ(opening->attachments().size(), 1u);
  EXPECT_EQ(opening->attachments()[0]->URL()->absoluteString(), "http://127.0.0.1/1.png");
}

TEST(LXFeedbackTest, MessagesKeepWhatBuildsAndDefaultTheRest) {
  struct Case {
    const char* what;
    const char* json;
    bool builds;
    const char* text;
    size_t attachments;
    // Set where the author falls back to an empty user, recognised below by id 0. False means only
    // that this is not checked.
    bool userEmpty;
  };
  // A message is more lenient than a thread: missing text becomes "", and an incomplete author
  // such as {"id": 1} gives an empty user with id 0, not 1. A user that is no object, or a missing
  // create_time, still rejects the message. Of the five mixed attachments, the number, the string,
  // the empty url and the missing url are dropped, which leaves one.
  const Case cases[] = {
      {"a message without text has the empty text",
       R"({"id": 3, "user": {"id": 1, "name": "A", "avatar": ""}, "create_time": "2016-05-01T12:34:56+0000"})", true,
       "", 0, false},
      {"an author lacking a required field leaves an empty user",
       R"({"id": 3, "text": "t", "user": {"id": 1}, "create_time": "2016-05-01T12:34:56+0000"})", true, "t", 0, true},
      {"a non-array attachments counts as none",
       R"({"id": 3, "user": {}, "create_time": "2016-05-01T12:34:56+0000", "attachments": {"id": 1}})", true, "", 0,
       true},
      {"elements that are not objects or do not build are skipped",
       R"({"id": 3, "user": {}, "create_time": "2016-05-01T12:34:56+0000", "attachments": [5, "x",
          {"id": 1, "mime_type": "image/png", "url": ""},
          {"id": 2, "mime_type": "image/png"},
          {"id": 3, "mime_type": "image/png", "url": "http://127.0.0.1/3.png"}]})",
       true, "", 1, true},
      {"a user that is not an object fails",
       R"({"id": 3, "user": "someone", "create_time": "2016-05-01T12:34:56+0000"})", false, "", 0, false},
      {"a missing create_time fails", R"({"id": 3, "user": {}})", false, "", 0, false},
  };
  for (const Case& c : cases) {
    Ref<LXFeedbackFollowup> followup = LXFeedbackFollowup::initWithDictionary(parseJSON(c.json));
    // A mismatch ends the test here, so the lines below never use a null message that was expected
    // to build.
    ASSERT_EQ(followup != nullptr, c.builds) << c.what;
    if (!followup) continue;
    EXPECT_EQ(followup->text(), c.text) << c.what;
    EXPECT_EQ(followup->attachments().size(), c.attachments) << c.what;
    ASSERT_TRUE(followup->user()) << c.what;
    if (c.userEmpty) {
      EXPECT_EQ(followup->user()->id, 0) << c.what;
    }
  }
}

TEST(LXFeedbackTest, AttachmentsFallBackToTheFullImageAndOnlyExactImageTypesCount) {
  Ref<LXFeedbackFollowup> followup = LXFeedbackFollowup::initWithDictionary(parseJSON(R"({
    "id": 9, "user": {}, "create_time": "2016-05-01T12:34:56+0800", "attachments": [
      {"id": 1, "mime_type": "image/png", "url": "http://127.0.0.1/1.png", "thumbnail_url": "http://127.0.0.1/t1.png"},
      {"id": 2, "mime_type": "application/pdf", "url": "http://127.0.0.1/2.pdf"},
      {"id": 3, "mime_type": "image/gif", "url": "http://127.0.0.1/3.gif", "thumbnail_url": 4},
      {"id": 4, "mime_type": "IMAGE/JPEG", "url": "http://127.0.0.1/4.jpg"},
      {"id": 5, "mime_type": "image/png; charset=x", "url": "http://127.0.0.1/5.png"},
      {"id": "6", "mime_type": "image/jpeg", "url": "http://127.0.0.1/6.jpg"}]})"));
  ASSERT_TRUE(followup);
  // The list keeps the PDF and the types that do not count as images; only imageAttachments()
  // filters.
  ASSERT_EQ(followup->attachments().size(), 6u);
  EXPECT_EQ(followup->attachments()[0]->thumbnailURL()->absoluteString(), "http://127.0.0.1/t1.png");
  // A thumbnail_url that is the number 4 counts as absent, so the full image URL takes its place
  // and the attachment still builds.
  EXPECT_EQ(followup->attachments()[2]->thumbnailURL(), followup->attachments()[2]->URL());
  std::vector<uint64_t> images;
  for (const auto& attachment : followup->imageAttachments()) images.push_back(attachment->ID());
  // Number 2 is a PDF, 4 spells its type in capitals and 5 adds a parameter to it, so none of them
  // matches exactly. The last id was the string "6" and is read as the number 6.
  EXPECT_EQ(images, (std::vector<uint64_t>{1, 3, 6}));
}

TEST(LXFeedbackTest, ServerTextIsKeptAsWritten) {
  // These sequences have a meaning in printf-style formatting, so text that passed through a
  // formatter as the format itself would come out changed. The thread and its opening message must
  // both return it untouched.
  Ref<LXFeedback> feedback = LXFeedback::initWithDictionary(threadWith([](Value& t) { t.set("text", "%n%s%@"); }));
  ASSERT_TRUE(feedback);
  EXPECT_EQ(feedback->text(), "%n%s%@");
  EXPECT_EQ(feedback->firstFeedback()->text(), "%n%s%@");
}

}  // namespace
