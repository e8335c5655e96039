/*
 * Feeds JSON replies and a table of expected fields to lx_checkReplyRows and checks three things:
 * which rows come back as readable, what failed() and whole() answer, and what is logged. The
 * first two tests run tables of replies, one for flat keys and one for a dotted key. The last two
 * check the order of the readable rows and the length of the log for a very long reply.
 * ScopedLogCapture is set up before the call it watches, as the log is read back from it
 * afterwards.
 */
#include "app/LXReplyRows.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/net/NSJSONSerialization.h"
#include "tests/support/ScopedLogCapture.h"

namespace {

// The fourth member marks a field that may be absent: a row without "rating" still counts, while
// one without "id", "title" or "price" does not.
constexpr LXReplyField kWorksFields[] = {
    {"id", LXReplyFieldKind::Integer},
    {"title", LXReplyFieldKind::Text},
    {"price", LXReplyFieldKind::Number},
    {"rating", LXReplyFieldKind::Number, true},
};

// Text that does not parse becomes a default Value() with no error of its own, so a typo in a
// case's JSON shows only through the expectations.
Value json(const std::string& text) {
  return NSJSONSerialization::JSONObjectWithData(Data(std::string_view(text))).value_or(Value());
}

TEST(LXReplyRowsTest, ARowCountsOnlyWithEveryFieldOfItsKind) {
  struct Case {
    const char* what;
    const char* reply;
    size_t readable;
    // Not the opposite of whole: one good row out of two gives failed false and whole false, and
    // an empty list gives failed false and whole true.
    bool failed;
    bool whole;
    const char* logged;  // "" for nothing logged
  } cases[] = {
      {"rows that hold their fields count, whatever else they hold", R"([{"id": 1, "title": "A", "price": 1.5, "x": null}, {"id": 2, "title": "", "price": 0}])", 2, false, true, ""},
      {"an empty list is an empty list, not a failure", "[]", 0, false, true, ""},
      {"a flag counts as a number", R"([{"id": 1, "title": "A", "price": true}])", 1, false, true, ""},
      {"a field that may be absent may be null", R"([{"id": 1, "title": "A", "price": 1, "rating": null}])", 1, false, true, ""},
      {"a field that may be absent is still of its kind", R"([{"id": 1, "title": "A", "price": 1, "rating": "4"}])", 0, true, false, "(\"rating\" is not a number)"},
      {"rows of nulls fail the load", R"([{"id": null, "title": null, "price": null}, {"id": null}])", 0, true, false, "Works 0 of 2 cannot be read (no \"id\")"},
      {"an id as its text is no whole number", R"([{"id": "1", "title": "A", "price": 1}])", 0, true, false, "Works 0 of 1 cannot be read (\"id\" is not a whole number)"},
      {"a fractional id is no whole number", R"([{"id": 1.5, "title": "A", "price": 1}])", 0, true, false, "(\"id\" is not a whole number)"},
      {"a title as an object is no text", R"([{"id": 1, "title": {"text": "A"}, "price": 1}])", 0, true, false, "(\"title\" is not text)"},
      {"a price as its text is no number", R"([{"id": 1, "title": "A", "price": "1.00"}])", 0, true, false, "(\"price\" is not a number)"},
      {"rows that are not objects fail the load", R"([null, 7, "works", []])", 0, true, false, "Works 0 of 4 cannot be read (not an object)"},
      {"one unreadable row among good ones leaves a hole", R"([{"id": 1, "title": "A", "price": 1}, {"id": "2"}])", 1, false, false, "Works 1 of 2 cannot be read (\"id\" is not a whole number)"},
      {"a dotted key reads a field of an inner object", R"([{"id": 1, "title": "A", "price": 1, "works": {"title": "W"}}])", 1, false, true, ""},
      {"a reply that is no list fails", R"({"id": 1, "title": "A", "price": 1})", 0, true, false, "Works: the reply is not a list"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScopedLogCapture log;
    const LXReplyRows rows = lx_checkReplyRows(json(c.reply), kWorksFields, "Works");
    EXPECT_EQ(rows.readable.size(), c.readable);
    EXPECT_EQ(rows.failed(), c.failed);
    EXPECT_EQ(rows.whole(), c.whole);
    // A text to be logged is looked for as a part of the log, so a case may name just the reason
    // in brackets. An empty one demands that nothing at all was logged.
    if (*c.logged) {
      EXPECT_TRUE(log.contains(c.logged)) << log.text();
    } else {
      EXPECT_EQ(log.text(), "");
    }
    // A reply that is no list fails as well, but the extra text is asked only of lists in which no
    // row could be read.
    if (c.failed && rows.isList) {
      EXPECT_TRUE(log.contains("the load failed")) << log.text();
    }
  }
}

// A null or a string where "works" should be an object makes the field absent, while a value of
// the wrong kind at the end of the path is reported by its kind. A flat key spelled "works.title"
// does not match, as the dot always means a step inwards.
TEST(LXReplyRowsTest, ADottedKeyNeedsEachObjectOnTheWay) {
  constexpr LXReplyField kGiftFields[] = {{"works.title", LXReplyFieldKind::Text}};
  struct Case {
    const char* reply;
    const char* logged;
  } cases[] = {
      {R"([{"works": {"title": "W"}}])", ""},
      {R"([{"works": null}])", "(no \"works.title\")"},
      {R"([{"works": "W"}])", "(no \"works.title\")"},
      {R"([{"works": {"title": {"text": "W"}}}])", "(\"works.title\" is not text)"},
      {R"([{"works.title": "W"}])", "(no \"works.title\")"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply);
    ScopedLogCapture log;
    const LXReplyRows rows = lx_checkReplyRows(json(c.reply), kGiftFields, "Gift");
    EXPECT_EQ(rows.whole(), !*c.logged);
    if (*c.logged) {
      EXPECT_TRUE(log.contains(c.logged)) << log.text();
    }
  }
}

// The ids run 3, 1, so sorting by id would swap them. The unreadable row between them leaves no
// gap in readable but is still counted in sent.
TEST(LXReplyRowsTest, TheReadableRowsKeepTheServersOrder) {
  const LXReplyRows rows =
      lx_checkReplyRows(json(R"([{"id": 3, "title": "C", "price": 1}, {"id": null}, {"id": 1, "title": "A", "price": 2}])"),
                        kWorksFields, "Works");
  // Fatal, because the lines below index both rows.
  ASSERT_EQ(rows.readable.size(), 2u);
  EXPECT_EQ(rows.readable[0]["id"], Value(3));
  EXPECT_EQ(rows.readable[1]["id"], Value(1));
  EXPECT_EQ(rows.sent, 3u);
}

// A long reply of unreadable rows logs what was wrong once, not once a row.
TEST(LXReplyRowsTest, AHundredThousandUnreadableRowsLogTwoLines) {
  Value::Array items(100000, Value::dictionary({{"id", Value()}}));
  ScopedLogCapture log;
  const LXReplyRows rows = lx_checkReplyRows(Value(std::move(items)), kWorksFields, "Works");
  EXPECT_TRUE(rows.failed());
  const std::string text = log.text();
  // Counts the line ends of the whole log, so one line a row would give at least 100000.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2) << text;
}

}  // namespace
