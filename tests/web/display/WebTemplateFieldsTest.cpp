/*
 * Loads each built-in template page from the source tree into a web view, calls its renderers with
 * mistyped JSON and checks the text the page then shows. The table built by pages() gives each run
 * its file, its script and the texts to look for; gtest reads it while registering the tests,
 * before a view exists. The order within a run matters: the load has to end before the script
 * runs, and the text is read in a second evaluation once the renderers are through. The delegate's
 * counters carry the load's outcome to the waiting loop.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/dispatch/PumpMain.h"
#include "platform/net/NSJSONSerialization.h"
#include "platform/web/UIWebView.h"
#include "platform/web/WebEngine.h"
#include "tests/support/LoadCap.h"
#include "tests/support/ParamName.h"
#include "tests/support/TempDir.h"
#include "tests/web/display/PageScript.h"

namespace {

// The callbacks only count, so the test can poll the outcome while it pumps the main queue, and
// can tell a failed load from one that never ended.
struct Loads : UIWebViewDelegate {
  int finished = 0;
  int failed = 0;
  void webViewDidFinishLoad(UIWebView&) override { ++finished; }
  void didFailLoadWithError(UIWebView&, const Ref<NSError>&) override { ++failed; }
};

// A renderer's call with its JSON argument as the app passes it: one string.
std::string call(const std::string& function, const std::string& json, const std::string& more = "") {
  // Serializing the JSON text once more quotes and escapes it into a JavaScript string literal.
  // `more` goes in unescaped after it, so it must bring its own leading comma: call("renderList",
  // "[]", ", 'html', false") gives renderList("[]", 'html', false);
  return function + "(" + NSJSONSerialization::dataWithJSONObject(Value(json)).value_or("''") + more + ");";
}

// A built-in template page and its renderers fed objects, lists and flags in
// place of the strings they show; what the page shows then.
struct Page {
  const char* what;
  const char* file;
  std::string script;
  // Some entries are worked out by the page from the data: a price of 100 must show as "¥1.00",
  // and a count that came as an object must read as 0, as in "Reviews (0)" and "0 of 5 taken".
  std::vector<std::string> kept;  // texts sent as text, which still show
};

std::vector<Page> pages() {
  // The first work has an object or a list in each text field; the second has plain strings beside
  // a flag for its abstract. One bad entry must not keep the next from showing.
  const std::string sections =
      R"([{"title": {"text": "Section"}, "works": [)"
      R"({"id": 1, "title": {"text": "T"}, "author": {"name": "A"}, "abstract": ["B"]},)"
      R"({"id": 2, "title": "Kept title", "author": "Kept author", "abstract": true}]}])";
  // Here the id is an object too, so building a link or an element id from it must not throw or
  // leak into the text.
  const std::string works =
      R"([{"id": {"id": 1}, "title": {"text": "T"}, "author": {"name": "A"}, "abstract": {"text": "B"}},)"
      R"({"id": 2, "title": "Kept title", "author": "Kept author"}])";
  // Where a field is an object by design, the twist sits one level deeper: a review's author stays
  // an object and its name is the wrong type.
  return {
      {"the store index", "store-index.html", call("renderSections", sections), {"Kept title", "Kept author"}},
      {"the column's sections", "tag-list.html", call("renderSections", sections), {"Kept title"}},
      {"the works list", "works-list.html",
       "window.list_type = 'topic';" +
           call("renderListInfo", R"({"title": {"text": "T"}, "description": {"text": "D"}})") +
           call("renderList", works),
       {"Kept title", "Kept author"}},
      {"the author page", "author.html",
       call("renderAuthorInfo", R"({"name": {"text": "N"}, "intro": ["I"]})") + call("renderList", works),
       {"Kept title"}},
      {"the works profile", "profile.html",
       call("renderSections",
            R"({"id": 1, "title": {"text": "T"}, "subtitle": ["S"], "author": {"name": "A"}, "abstract": {"a": 1},)"
            R"( "price": 100, "toc": [{"title": {"text": "C"}}, {"title": "Kept chapter"}]})") +
           call("renderReviewSection",
                R"({"reviews_count": {"n": 1}, "reviews": [{"id": 1, "author": {"name": {"n": "R"}}, "content": {"c": 1}}]})") +
           call("renderAuthorSection", R"({"name": {"text": "N"}})") +
           call("renderFavSection", R"([{"id": 2, "title": {"text": "T"}, "author": ["A"]}])") +
           call("renderTagSection", R"([{"name": {"text": "G"}}, "Kept tag"])"),
       {"Kept chapter", "Kept tag", "¥1.00", "Reviews (0)"}},
      {"the review list", "review-list.html",
       call("renderSections",
            R"([{"id": 1, "author": {"name": {"text": "R"}}, "content": {"text": "C"}, "rating": 3},)"
            R"({"id": 2, "author": {"name": "Kept author"}, "content": "Kept content"}])"),
       {"Kept author", "Kept content"}},
      {"a review", "review-view.html",
       call("renderSections", R"({"id": 1, "author": {"name": ["R"]}, "content": {"text": "C"}})") +
           call("renderComments",
                R"([{"id": 1, "user": {"name": {"n": 1}}, "content": {"c": 1}}, {"id": 2, "user": {"name": "Kept name"}, "content": "Kept comment"}])"),
       {"Kept name", "Kept comment"}},
      {"the purchased library", "owned-list.html",
       call("renderList",
            R"([{"id": 1, "title": {"text": "T"}, "author": {"name": "A"}, "review": {"id": {"id": 1}}},)"
            R"({"id": 2, "title": "Kept title", "author": "Kept author"}])",
            ", 'html', false"),
       {"Kept title", "Kept author"}},
      {"the gift list", "gift-list.html",
       call("renderReceivedGiftList",
            R"([{"uuid": {"u": 1}, "works": {"title": {"text": "T"}}, "giver": {"name": {"n": 1}}, "message": {"m": 1}},)"
            R"({"uuid": "v", "works": {"title": "Kept title"}, "giver": {"name": "Kept giver"}, "message": "Kept message"}])") +
           call("renderGiftPackList",
                R"([{"id": 3, "works": {"title": ["T"]}, "taken_count": {"n": 1}, "quantity": 5, "message": ["M"]}])",
                ", 'append'"),
       {"Kept title", "Kept giver", "Kept message", "0 of 5 taken"}},
      {"the chapters", "chapter-list.html",
       call("renderSections", R"({"id": 1, "toc": [{"id": 1, "title": {"text": "T"}}, {"id": 2, "title": "Kept chapter"}]})"),
       {"Kept chapter"}},
      {"Mine", "mine.html",
       call("renderListSections",
            R"({"feed": [{"id": 1, "title": {"text": "F"}}], "library": [{"id": 1, "title": {"text": "T"}},)"
            R"( {"id": 2, "title": "Kept title"}], "agent": []})"),
       {"Kept title"}},
      {"the coupons", "coupon-list.html",
       call("renderList",
            R"([{"amount": 100, "title": {"text": "T"}, "description": ["D"], "expire_time": {"t": 1}},)"
            R"({"amount": 200, "title": "Kept title", "description": "Kept description"}])"),
       {"Kept title", "Kept description"}},
  };
}

// The fixture holds nothing; each run makes its own view, so nothing rendered for one page is left
// for the next.
class WebTemplateFieldsTest : public ::testing::TestWithParam<Page> {};

// However the server twists a field, a page shows text only where text came:
// never "[object Object]", and the fields that came as text still show.
TEST_P(WebTemplateFieldsTest, ShowsTextFieldsOnlyWhenTheyAreText) {
  ASSERT_TRUE(WebEngine::shared().hasDisplay()) << "run under scripts/with-display";
  Ref<UIWebView> web = UIWebView::create({0, 0, 375, 667});
  auto loads = std::make_shared<Loads>();
  web->setDelegate(loads);
  const std::string path = sourceDir() + "/resources/app.bundle/LXWebTemplates.bundle/" + GetParam().file;
  web->loadRequest(NSURLRequest(NSURL::URLWithString("file://" + path)));
  // Waiting for either outcome ends the wait as soon as a load fails, instead of using up the
  // whole cap; the next line then tells the two apart.
  ASSERT_TRUE(pumpMainUntil([&] { return loads->finished > 0 || loads->failed > 0; }, kLoadCapSeconds));
  ASSERT_EQ(loads->failed, 0);

  // Each call ends in a semicolon, so the added literal becomes the script's value. An exception
  // in one renderer skips the calls after it and comes back as "<error>".
  EXPECT_NE(evaluateInPage(*web, GetParam().script + "'rendered'"), "<error>") << "the renderers threw";
  const std::string text = evaluateInPage(*web, "document.body.innerText");
  // innerText leaves out script source and hidden elements, so only shown text is searched.
  // Matching just the opening of "[object Object]" catches other object kinds as well.
  EXPECT_EQ(text.find("[object"), std::string::npos) << text;
  for (const std::string& kept : GetParam().kept) EXPECT_NE(text.find(kept), std::string::npos) << kept << " in " << text;
}

// The test name is made from `what`, which must differ between entries because gtest refuses
// duplicate names.
INSTANTIATE_TEST_SUITE_P(ObjectsInPlaceOfStrings, WebTemplateFieldsTest, ::testing::ValuesIn(pages()),
                         [](const auto& info) { return testNameOf(info.param.what); });

}  // namespace
