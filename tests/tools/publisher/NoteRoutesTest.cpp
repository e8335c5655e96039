/*
 * Exercises the bookmark, annotation and change-query routes of a publisher server over loopback
 * HTTP, as two signed-in users. JSON objects are posted and then read back through list requests,
 * where the X-Count header carries the total and the body holds one page. What the tests do not do
 * over HTTP, such as setting the page size, adding bookmarks in bulk or recording a progress
 * change, goes through withNotes, which runs a function on the server's NoteRoutes. Each test has
 * its own server and expects to find no notes stored when it begins.
 */
#include "tools/publisher/NoteRoutes.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <string>

#include "foundation/ZKISO8601DateFormatting.h"
#include "platform/foundation/Data.h"
#include "platform/net/NSJSONSerialization.h"
#include "tests/support/TempDir.h"
#include "tests/tools/publisher/PublisherClient.h"
#include "tools/publisher/PublisherServer.h"

namespace {

// A value that cannot be serialised is sent as the JSON text "null".
std::string text(const Value& value) { return NSJSONSerialization::dataWithJSONObject(value).value_or("null"); }

// Negative arguments give times in the past: isoTime(-3600) is an hour ago.
std::string isoTime(double secondsFromNow) { return zk_ISO8601Representation(Date::now().addingTimeInterval(secondsFromNow)); }

class NoteRoutesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PublisherServerOptions options;
    options.dataDirectory = sourceDir() + "/resources/publisher";
    std::string error;
    server = PublisherServer::start(options, &error);
    ASSERT_TRUE(server) << error;
    client = std::make_unique<httplib::Client>("127.0.0.1", server->port());
    client->set_read_timeout(10, 0);
    reader = signIn("reader", "fixture-pass-1");
    second = signIn("second", "fixture-pass-2");
  }

  std::string signIn(const std::string& user, const std::string& password) {
    httplib::Params form = {{"grant_type", "password"}, {"username", user},        {"password", password},
                            {"client_id", kClientID},   {"client_secret", kClientSecret}};
    auto result = client->Post("/service/auth2/token", form);
    // Not an ASSERT, because those return without a value and so cannot be used in a function that
    // returns a string. When no reply came the token is empty, and later requests fail on it.
    EXPECT_TRUE(result && result->status == 200);
    return result ? json(result->body)["access_token"].string() : std::string();
  }

  // The extra headers are taken by value, so the bearer is added to a private copy and a set such
  // as the device time can be reused between requests.
  httplib::Headers headers(const std::string& token, httplib::Headers extra = {}) {
    extra.emplace("Authorization", "Bearer " + token);
    return extra;
  }
  // The path may already contain a query; it is joined to the prefix as it stands.
  httplib::Result get(const std::string& path, const std::string& token, httplib::Headers extra = {}) {
    return client->Get(("/api/v2/" + path).c_str(), headers(token, std::move(extra)));
  }
  httplib::Result post(const std::string& path, const Value& body, const std::string& token) {
    return client->Post(("/api/v2/" + path).c_str(), headers(token), text(body), "application/json");
  }
  httplib::Result put(const std::string& path, const Value& body, const std::string& token) {
    return client->Put(("/api/v2/" + path).c_str(), headers(token), text(body), "application/json");
  }
  httplib::Result del(const std::string& path, const std::string& token) {
    return client->Delete(("/api/v2/" + path).c_str(), headers(token));
  }

  // The paragraph is what tells the tests' bookmarks apart in a list; package and offset are
  // fixed.
  static Value bookmark(const std::string& uuid, uint64_t worksID, int64_t paragraph) {
    return Value::dictionary({{"uuid", uuid},
                              {"works_id", worksID},
                              {"package_id", 11},
                              {"paragraph_id", paragraph},
                              {"paragraph_offset", 3},
                              {"update_time", isoTime(0)}});
  }
  // A null note leaves the "note" key out altogether, and the server then answers with type "U"
  // where an annotation with a note gets "N".
  static Value annotation(const std::string& uuid, uint64_t worksID, const char* note) {
    Value json = Value::dictionary({{"uuid", uuid},
                                    {"works_id", worksID},
                                    {"package_id", 11},
                                    {"start_paragraph_id", 5},
                                    {"start_offset", 10},
                                    {"end_paragraph_id", 5},
                                    {"end_offset", 20},
                                    {"privacy", "X"},
                                    {"create_time", isoTime(0)},
                                    {"note_update_time", isoTime(0)},
                                    {"update_time", isoTime(0)}});
    if (note) json.set("note", note);
    return json;
  }

  std::unique_ptr<PublisherServer> server;
  std::unique_ptr<httplib::Client> client;
  // Access tokens, passed to the request helpers to choose the user.
  std::string reader, second;
};

TEST_F(NoteRoutesTest, BookmarksArePagedWithTheTotalAndDeletedByUUID) {
  // Pages of two make three bookmarks span two pages. The returned 0 is a filler, as withNotes
  // hands back the function's result and none is needed here.
  server->withNotes([](NoteRoutes& notes) { notes.setPageSize(2); return 0; });
  for (int i = 1; i <= 3; ++i)
    ASSERT_EQ(post("bookmarks", bookmark("b-" + std::to_string(i), 1, i), reader)->status, 200);
  auto first = get("bookmarks?works_id=1&start=0", reader);
  EXPECT_EQ(first->get_header_value("X-Count"), "3");
  EXPECT_EQ(json(first->body).count(), 2u);
  // The start is an offset in items, not a page number: 0 gives b-1 and b-2, and 2 gives b-3.
  auto last = get("bookmarks?works_id=1&start=2", reader);
  ASSERT_EQ(json(last->body).count(), 1u);
  EXPECT_EQ(json(last->body).at(0)["uuid"], Value("b-3"));
  // A start past the end gives an empty array, not an error.
  EXPECT_EQ(json(get("bookmarks?works_id=1&start=9", reader)->body), Value(Value::Array()));

  // Another user and another works see none of them.
  EXPECT_EQ(get("bookmarks?works_id=1", second)->get_header_value("X-Count"), "0");
  EXPECT_EQ(get("bookmarks?works_id=2", reader)->get_header_value("X-Count"), "0");

  // uuids are matched without regard to case; an unknown or already deleted one is 404.
  EXPECT_EQ(del("bookmarks/B-2?update_time=" + isoTime(0), reader)->status, 200);
  EXPECT_EQ(del("bookmarks/b-2", reader)->status, 404);
  // b-1 still exists but belongs to the reader, so for the second user it is answered like an
  // unknown one.
  EXPECT_EQ(del("bookmarks/b-1", second)->status, 404);
  // Three less the one that was really deleted; the refused deletes changed nothing.
  EXPECT_EQ(get("bookmarks?works_id=1", reader)->get_header_value("X-Count"), "2");
  // An encoded "/" stays inside the one uuid segment.
  EXPECT_EQ(del("bookmarks/b-1%2F..%2Fb-3", reader)->status, 404);
  EXPECT_EQ(get("bookmarks?works_id=1", reader)->get_header_value("X-Count"), "2");
}

// Follows two annotations, one with a note and one without. They are edited by the server's
// numeric id but deleted by the client's uuid, so both names have to lead to the same record.
TEST_F(NoteRoutesTest, AnnotationsGetIdsAreEditedByIdAndStayListedWhenDeleted) {
  auto created = post("annotations", annotation("A-1", 2, "first"), reader);
  ASSERT_EQ(created->status, 200);
  Value id = json(created->body)["id"];
  ASSERT_TRUE(id.isNumber());
  EXPECT_EQ(json(created->body)["type"], Value("N"));
  // A repeated POST of the same uuid (its reply was lost) keeps the id.
  EXPECT_EQ(json(post("annotations", annotation("A-1", 2, "first"), reader)->body)["id"], id);
  auto underline = post("annotations", annotation("A-2", 2, nullptr), reader);
  EXPECT_EQ(json(underline->body)["type"], Value("U"));

  // Edits need the id from the first reply, which is why the repeated POST has to return the same
  // one.
  std::string path = "annotations/" + std::to_string(id.asUInt64());
  EXPECT_EQ(put(path, annotation("A-1", 2, "edited"), reader)->status, 200);
  EXPECT_EQ(put(path, annotation("A-1", 2, "edited"), second)->status, 404);
  EXPECT_EQ(put("annotations/999999", annotation("A-1", 2, "x"), reader)->status, 404);

  // Sent in lower case although it was created as "A-2": the match ignores case here as it does
  // for bookmarks.
  EXPECT_EQ(del("annotations/a-2", reader)->status, 200);
  EXPECT_EQ(del("annotations/A-2", reader)->status, 404);
  auto list = get("annotations?works_id=2&start=0", reader);
  // The deleted annotation still counts and stays in its place, marked is_deleted, whereas a
  // deleted bookmark leaves the list and lowers its count.
  EXPECT_EQ(list->get_header_value("X-Count"), "2");
  Value items = json(list->body);
  ASSERT_EQ(items.count(), 2u);
  EXPECT_EQ(items.at(0)["note"], Value("edited"));
  EXPECT_EQ(items.at(0)["is_deleted"], Value(false));
  EXPECT_EQ(items.at(0)["user_id"], Value(1001));
  EXPECT_EQ(items.at(1)["is_deleted"], Value(true));
  // A deleted annotation is still listed with its id, but editing it by that id is refused as not
  // found.
  EXPECT_EQ(put("annotations/" + items.at(1)["id"].description(), annotation("A-2", 2, nullptr), reader)->status, 404);
}

TEST_F(NoteRoutesTest, TheChangeQueryListsPerKindTheWorksChangedAfterItsTime) {
  // Five seconds back, so that the changes made below fall after it.
  std::string before = isoTime(-5);
  ASSERT_EQ(post("bookmarks", bookmark("b-1", 3, 1), reader)->status, 200);
  ASSERT_EQ(post("annotations", annotation("A-1", 4, "n"), reader)->status, 200);
  // A device time equal to the present means no clock difference to correct.
  httplib::Headers device = {{"X-Device-Time", isoTime(0)}};

  Value all = json(get("people/ugc/updated_works?bookmark=" + before + "&annotation=" + before + "&progress=" + before,
                       reader, device)
                       ->body);
  // The lists name works, not the notes themselves. Progress was asked for, so it appears even
  // though it is empty.
  EXPECT_EQ(all["bookmark"], Value::array({3}));
  EXPECT_EQ(all["annotation"], Value::array({4}));
  EXPECT_EQ(all["progress"], Value(Value::Array()));

  // Kinds not asked for are left out; no parameters, an empty object.
  Value some = json(get("people/ugc/updated_works?bookmark=" + isoTime(5), reader, device)->body);
  // The time asked for is five seconds ahead, so the bookmark made above is older than it and the
  // list is empty.
  EXPECT_EQ(some, Value::dictionary({{"bookmark", Value::Array()}}));
  EXPECT_EQ(json(get("people/ugc/updated_works", reader, device)->body), Value(Value::Dictionary()));
  // Per user.
  EXPECT_EQ(json(get("people/ugc/updated_works?bookmark=" + before, second, device)->body)["bookmark"],
            Value(Value::Array()));
  // A device whose clock is an hour behind asks with its own times.
  httplib::Headers behind = {{"X-Device-Time", isoTime(-3600)}};
  EXPECT_EQ(json(get("people/ugc/updated_works?bookmark=" + isoTime(-3605), reader, behind)->body)["bookmark"],
            Value::array({3}));
  // The server has to shift the asked time by the difference between X-Device-Time and its own
  // clock. For this device -3600 is now, so -3605 means five seconds ago and finds the bookmark,
  // while -3595 means five seconds ahead and finds nothing. Unshifted, -3595 would be almost an
  // hour ago and works 3 would be listed.
  EXPECT_EQ(json(get("people/ugc/updated_works?bookmark=" + isoTime(-3595), reader, behind)->body)["bookmark"],
            Value(Value::Array()));
  // Progress changes recorded by their own routes show up too.
  server->withNotes([](NoteRoutes& notes) { notes.recordChange(1001, "progress", 7); return 0; });
  EXPECT_EQ(json(get("people/ugc/updated_works?progress=" + before, reader, device)->body)["progress"],
            Value::array({7}));
}

TEST_F(NoteRoutesTest, MalformedRequestsAreRefusedWith125) {
  struct Case {
    const char* what;
    // Held as a function so that the request is sent inside the loop, where its label is at hand.
    std::function<httplib::Result()> send;
  } cases[] = {
      {"a bookmark without uuid", [&] { return post("bookmarks", Value::dictionary({{"works_id", 1}}), reader); }},
      {"a bookmark without works", [&] { return post("bookmarks", Value::dictionary({{"uuid", "x"}}), reader); }},
      {"an annotation that is no object", [&] { return post("annotations", Value::array({1}), reader); }},
      {"a list without works", [&] { return get("bookmarks?start=0", reader); }},
      {"a list with a negative start", [&] { return get("annotations?works_id=1&start=-1", reader); }},
      {"an unreadable time", [&] { return get("people/ugc/updated_works?bookmark=yesterday", reader); }},
  };
  for (const Case& c : cases) {
    auto result = c.send();
    ASSERT_TRUE(result) << c.what;
    EXPECT_EQ(result->status, 400) << c.what;
    // The code in the body is checked as well as the status, since 400 alone would not tell these
    // refusals from another kind.
    EXPECT_EQ(json(result->body)["code"], Value(125)) << c.what;
  }
}

TEST_F(NoteRoutesTest, AnAnnotationKeepsNoneOfItsSharingFields) {
  Value body = annotation("A-9", 1, "shared");
  body.set("tweet_to_weibo", true);
  body.set("weibo_access_token", "weibo-secret-token");
  ASSERT_EQ(post("annotations", body, reader)->status, 200);
  // One search of the stored annotations covers both field names and the token's value, as each
  // contains "weibo". Reading through withNotes looks at what is kept, not at what a reply chooses
  // to show.
  EXPECT_EQ(text(server->withNotes([](NoteRoutes& notes) { return notes.annotations(1001, 1); })).find("weibo"),
            std::string::npos);
}

TEST_F(NoteRoutesTest, PagesDeepInAHundredThousandBookmarksAreFoundByRank) {
  server->withNotes([](NoteRoutes& notes) {
    // Adds 100,000 bookmarks for user 1001 in works 1 directly, which avoids as many POST
    // requests.
    notes.addBookmarks(1001, 1, 11, 100'000);
    notes.setPageSize(100);
    return 0;
  });
  for (int start : {0, 50'000, 99'950}) {
    auto page = get("bookmarks?works_id=1&start=" + std::to_string(start), reader);
    ASSERT_EQ(page->get_header_value("X-Count"), "100000");
    Value items = json(page->body);
    // From 99,950 there are 50 left, so the last page is half full.
    ASSERT_EQ(items.count(), start == 99'950 ? 50u : 100u);
    // The paragraphs are numbered from 1 in list order, so the item at offset 50,000 is paragraph
    // 50,001.
    EXPECT_EQ(items.at(0)["paragraph_id"], Value(start + 1));
  }
  // The item at offset 10 is paragraph 11. Once it is deleted those after it move up by one, so
  // the same offset then gives paragraph 12.
  ASSERT_EQ(del("bookmarks/" + json(get("bookmarks?works_id=1&start=10", reader)->body).at(0)["uuid"].string(), reader)->status, 200);
  EXPECT_EQ(json(get("bookmarks?works_id=1&start=10", reader)->body).at(0)["paragraph_id"], Value(12));
}

}  // namespace
