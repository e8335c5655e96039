/*
 * Checks the text that a works page is given: the script built from a server reply, the escaping
 * of titles and JSON inside it, the bridge functions that build app addresses, and the conversions
 * of shelf state, progress and publication ID. The first test signs in to a loopback publisher,
 * loads works 1 through its manager and compares the resulting script with a stored text. The
 * other tests need no server: they call plain functions, mostly over tables of inputs and expected
 * outputs, so a new case is a new row.
 */
#include "web/profile/LXWorksProfilePage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "app/LXAppContext.h"
#include "app/LXEnvProduction.h"
#include "app/LXMemoryAPISessionStorage.h"
#include "platform/dispatch/PumpMain.h"
#include "platform/net/NSJSONSerialization.h"
#include "tests/support/TempDir.h"
#include "tests/web/SignedInPublisher.h"
#include "web/profile/LXWorksProfileManager.h"
#include "web/router/LXAppRouter.h"

namespace {

// A file that cannot be opened reads as an empty string, so a missing golden shows up as a failed
// comparison and not as an exception.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

Ref<LXAppRouter> makeRouter() {
  auto router = std::make_shared<LXAppRouter>(std::vector<std::string>{"127.0.0.1"});
  router->addValidScheme("qor");
  return router;
}

// Works 1 as the publisher serves it to "reader" makes the committed script;
// QOR_UPDATE_GOLDENS=1 writes it again (read it before committing).
TEST(LXWorksProfilePage, TheScriptOfWorksOneIsTheCommittedText) {
  // Locals are destroyed in reverse order, so the home outlasts the publisher, whose destructor
  // still clears the session of the shared context.
  ScopedAppHome home;
  SignedInPublisher publisher;
  ASSERT_EQ(publisher.start(), "");
  auto manager = LXWorksProfileManager::initWithWorksID(1);
  Value reply;
  bool answered = false;
  manager->loadWorksMetaWithCompletion([&](const Value& r) {
    reply = r;
    answered = true;
  });
  // The completion writes to the two locals by reference, so the test waits here before it reads
  // either of them.
  ASSERT_TRUE(pumpMainUntil([&] { return answered; }));
  ASSERT_TRUE(reply.isDictionary());
  // The purchase time moves with each run of the server.
  reply.dictionaryItems().erase("last_purchase_time");
  std::string json = NSJSONSerialization::dataWithJSONObject(reply).value_or("");
  std::string script = LXWorksProfilePageScript(*makeRouter(), 1, manager->works()->title, json);

  std::string golden = sourceDir() + "/tests/fixtures/works-pages/works-1-page-script.js";
  // The write comes before the comparison, so an update run compares the new text with itself.
  // Just the value "1" turns it on; an empty value or "0" leaves the golden alone.
  if (const char* update = std::getenv("QOR_UPDATE_GOLDENS"); update && std::string(update) == "1") {
    std::ofstream(golden, std::ios::binary) << script << "\n";
  }
  EXPECT_EQ(script + "\n", readFile(golden));
}

TEST(LXWorksProfilePage, TheScriptEscapesOnlyTheThreeRouteAddressesAndTheReply) {
  // The title holds an apostrophe, a space and a backslash, which become %27, %20 and %5C in the
  // review address. The reply is treated differently: its apostrophe gets a backslash, because the
  // JSON sits inside a single-quoted JavaScript string.
  std::string script = LXWorksProfilePageScript(*makeRouter(), 7, "It's \\ here", R"({"title":"It's"})");
  // The review addresses carry the escaped title; the works address keeps its placeholders.
  EXPECT_NE(script.find("window.review_uri = 'qor://modal/review/?title=It%27s%20%5C%20here&worksID=7&id=review_id';"),
            std::string::npos)
      << script;
  EXPECT_NE(script.find("window.read_uri = 'qor://web_action/read';"), std::string::npos) << script;
  EXPECT_NE(script.find("window.remove_cart_uri='qor://web_action/remove_from_cart';"), std::string::npos);
  EXPECT_NE(script.find("renderSections('{\"title\":\"It\\'s\"}');"), std::string::npos) << script;
  EXPECT_NE(script.find("title=works_title&worksID=works_id"), std::string::npos) << script;
}

TEST(LXWorksProfilePage, BridgeFunctionsEscapeEveryValueAndLeaveOutEmptyOnes) {
  auto functions = LXWorksProfileBridgeFunctions();
  // What happens to an empty argument depends on the parameter. In gift_note_uri publicationID
  // stays with an empty value while eventID and referrer disappear; open_uri drops an empty
  // referrer; alert_uri keeps its three names whatever they hold.
  struct Case {
    const char* function;
    std::vector<std::string> arguments;
    const char* expected;
  } cases[] = {
      {"gift_note_uri", {"3", "", "x"}, "qor://modal/gift-note?publicationID=3&referrer=x"},
      {"gift_note_uri", {"3", "9", ""}, "qor://modal/gift-note?publicationID=3&eventID=9"},
      {"gift_note_uri", {"3&x=1", "a b", "r/s"}, "qor://modal/gift-note?publicationID=3%26x%3D1&eventID=a%20b&referrer=r%2Fs"},
      {"gift_note_uri", {}, "qor://modal/gift-note?publicationID="},
      {"open_uri", {"https://e.org/?a=1&b", ""}, "qor://open_url?url=https%3A%2F%2Fe.org%2F%3Fa%3D1%26b"},
      {"open_uri", {"x", "home"}, "qor://open_url?url=x&referrer=home"},
      {"alert_uri", {"Hi!", "\"a\" 'b'", "OK"},
       "qor://show_alert?title=Hi%21&message=%22a%22%20%27b%27&acknowledgeButtonTitle=OK"},
      {"alert_uri", {"", "", ""}, "qor://show_alert?title=&message=&acknowledgeButtonTitle="},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    // The name is looked up first because operator[] would add an entry for an unknown name, which
    // would also upset the count after the loop.
    ASSERT_TRUE(functions.count(c.function));
    EXPECT_EQ(functions[c.function](c.arguments), c.expected);
  }
  EXPECT_EQ(functions.size(), 3u);
}

TEST(LXWorksProfilePage, ShelfStatesHaveTheirPageWords) {
  // Having no state is different from state 0: the first gives "download", the second
  // "downloaded".
  struct Case {
    std::optional<uint64_t> state;
    const char* word;
  } cases[] = {{std::nullopt, "download"}, {0, "downloaded"}, {1, "pending"},
               {2, "downloading"},         {3, "pause"},      {4, "error"}};
  for (const auto& c : cases) EXPECT_EQ(LXWorksProfileDownloadStatusWord(c.state), c.word);
  // 5 is the first number past the table. The death test runs the call in a child process, so its
  // abort does not end the test program.
  EXPECT_DEATH(LXWorksProfileDownloadStatusWord(5), "Unrecognized state 5\\.");
}

TEST(LXWorksProfilePage, ProgressIsAClampedRoundedPercentage) {
  // Halves round up: 0.004 is 0.4 percent and gives 0, 0.005 is 0.5 percent and gives 1. Values
  // outside 0 to 1 are clamped, so 1.7 gives 100 and -3 gives 0. NaN gives 0, as does an
  // indeterminate progress whatever its fraction.
  struct Case {
    bool indeterminate;
    double fraction;
    uint64_t percent;
  } cases[] = {{false, 0.5, 50}, {true, 0.5, 0},  {false, 0.004, 0},    {false, 0.005, 1},
               {false, 1.7, 100}, {false, -3, 0}, {false, NAN, 0}, {false, 0.999, 100}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fraction);
    EXPECT_EQ(LXWorksProfileProgressPercent(c.indeterminate, c.fraction), c.percent);
  }
}

TEST(LXWorksProfilePage, PublicationIDsAreNumbersOrWhollyNumericStrings) {
  // White space around the digits is ignored, but "7x" is refused as a whole and not read as 7. An
  // array is refused even when it holds a single number.
  struct Case {
    Value value;
    std::optional<uint64_t> id;
  } cases[] = {
      {Value(12ull), 12},     {Value("34"), 34},   {Value(" 56\n"), 56}, {Value("7x"), std::nullopt},
      {Value(""), std::nullopt}, {Value(), std::nullopt}, {Value::array({1}), std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value.description());
    EXPECT_EQ(LXWorksProfilePublicationID(c.value), c.id);
  }
}

}  // namespace
