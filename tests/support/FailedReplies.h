#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/support/ParamName.h"

// A reply that fails a screen's load, named for the test's trace.
struct FailedReply {
  std::string name;
  int status;
  std::string body;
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
