#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "platform/net/NSJSONSerialization.h"
#include "tests/support/ParamName.h"

// A reply that fails a screen's load, named for the test's trace.
struct FailedReply {
  std::string name;
  int status;
  std::string body;
  // The screen loaded a good reply once, was left and opened again: this is
  // the second load's.
  bool afterAGoodReply = false;
};
inline void PrintTo(const FailedReply& reply, std::ostream* out) { *out << reply.name; }

// The ways a server, or a proxy before it, fails any reply: an error status, a
// gateway's HTML page, bytes that are no JSON; then those of the screen's own
// reply (rows cut short, rows of the wrong types, another shape).
inline std::vector<FailedReply> failedReplies(const std::vector<FailedReply>& ofTheReply = {}) {
  std::vector<FailedReply> replies = {
      {"a server error", 500, R"({"message": "failure"})"},
      {"an HTML page", 502, "<html><body>Bad gateway</body></html>"},
      {"garbage", 200, "\x01not json"},
  };
  replies.insert(replies.end(), ofTheReply.begin(), ofTheReply.end());
  return replies;
}

// A test per failed reply, named by it: "an HTML page" names AnHTMLPage.
inline std::string failedReplyTestName(const ::testing::TestParamInfo<FailedReply>& info) {
  return testNameOf(info.param.name);
}

// Replies whose rows are all there yet none can be read, as a proxy twists
// them: `count` rows like `goodRow` with every field null, every field of
// another type (text as an object, a number or flag in a list, the rest as
// text), every number sent as its text; and the wrong types once more for a
// reply that turns unreadable on the second load.
inline std::vector<FailedReply> unreadableRows(const Value& goodRow, size_t count = 3) {
  auto rowsOf = [&](Value (*twist)(const Value&)) {
    Value::Array rows;
    for (size_t i = 0; i < count; ++i) {
      Value row = Value::Dictionary();
      for (const auto& [key, value] : goodRow.dictionaryItems()) row.set(key, twist(value));
      rows.push_back(std::move(row));
    }
    return NSJSONSerialization::dataWithJSONObject(Value(std::move(rows))).value_or("");
  };
  auto nulls = [](const Value&) { return Value(); };
  auto wrongTypes = [](const Value& value) {
    if (value.isString()) return Value::dictionary({{"text", value}});
    if (value.isNumber()) return Value::array({value});
    return Value("unreadable");
  };
  auto numbersAsText = [](const Value& value) {
    if (!value.isNumber()) return value;
    return Value(value.isBool() ? std::string(value.asBool() ? "1" : "0")
                                : NSJSONSerialization::dataWithJSONObject(value).value_or("0"));
  };
  return {
      {"rows of nulls", 200, rowsOf(nulls)},
      {"rows of wrong types", 200, rowsOf(wrongTypes)},
      {"numbers as strings", 200, rowsOf(numbersAsText)},
      {"a good reply then a bad one", 200, rowsOf(wrongTypes), true},
  };
}

// The same twists of a reply that is one object, not rows of them.
inline std::vector<FailedReply> unreadableObjects(const Value& goodObject) {
  std::vector<FailedReply> replies = unreadableRows(goodObject, 1);
  for (FailedReply& reply : replies) {
    const auto rows = NSJSONSerialization::JSONObjectWithData(Data(std::string_view(reply.body)));
    reply.body = NSJSONSerialization::dataWithJSONObject(rows->arrayItems()[0]).value_or("");
  }
  return replies;
}

// A failed reply for one of a screen's kinds (a tab, a history).
template <typename Kind>
struct FailedReplyOfKind {
  Kind kind;
  FailedReply reply;
};
template <typename Kind>
void PrintTo(const FailedReplyOfKind<Kind>& reply, std::ostream* out) {
  *out << reply.reply.name;
}
template <typename Kind>
std::string failedReplyOfKindTestName(const ::testing::TestParamInfo<FailedReplyOfKind<Kind>>& info) {
  return testNameOf(info.param.reply.name);
}

// The unreadable rows of each kind's good row, named "<the kind's name> <the twist>".
template <typename Kind>
std::vector<FailedReplyOfKind<Kind>> unreadableRowsOfKinds(
    const std::vector<std::tuple<Kind, std::string, Value>>& kinds) {
  std::vector<FailedReplyOfKind<Kind>> replies;
  for (const auto& [kind, name, goodRow] : kinds)
    for (FailedReply& reply : unreadableRows(goodRow)) {
      reply.name = name + " " + reply.name;
      replies.push_back({kind, std::move(reply)});
    }
  return replies;
}
