/*
 * Checks the web pages of the publisher server, from the redirect that turns an app bearer into a
 * web session to the language of what a page says. The fixture starts a server and signs the
 * reader in over HTTP; most tests then pass that bearer through the redirect, keep the session
 * cookie and read pages with it. Purchases still go by bearer while pages go by cookie, and both
 * stand for the same user. Page checks search the body for exact pieces of text, so a change of
 * wording or markup in a page shows up here.
 */
#include <gtest/gtest.h>
#include <httplib.h>

#include <string>
#include <vector>

#include "platform/foundation/Data.h"
#include "platform/net/NSJSONSerialization.h"
#include "foundation/ZKStringUtilities.h"
#include "tests/support/TempDir.h"
#include "tests/tools/publisher/PublisherClient.h"
#include "tools/publisher/PageLanguage.h"
#include "tools/publisher/PublisherServer.h"

namespace {

// Holds a server and a bearer made afresh for each test, so a chapter bought or a name registered
// in one test is unknown to the next.
class PublisherPagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PublisherServerOptions options;
    options.dataDirectory = sourceDir() + "/resources/publisher";
    std::string error;
    // Port and bearer both come from the started server, so the start has to succeed before the
    // client and the sign-in below can be set up.
    server = PublisherServer::start(options, &error);
    ASSERT_TRUE(server) << error;
    client = std::make_unique<httplib::Client>("127.0.0.1", server->port());
    client->set_read_timeout(10, 0);
    httplib::Params form = {{"grant_type", "password"}, {"username", "reader"}, {"password", "fixture-pass-1"},
                            {"client_id", kClientID}, {"client_secret", "c34d69cd9fd109a2"}};
    auto result = client->Post("/service/auth2/token", form);
    ASSERT_TRUE(result && result->status == 200);
    token = NSJSONSerialization::JSONObjectWithData(Data(result->body)).value_or(Value())["access_token"].string();
    // Carries the port as well as the host, because the redirect takes a destination on this very
    // origin: the same address with port 1 is refused further down.
    own = "http://127.0.0.1:" + std::to_string(server->port());
  }

  // Both query values are percent-encoded so that a destination with its own slashes and colons
  // travels as one value. An empty bearer leaves the Authorization header out altogether, which is
  // how the "no bearer" case is made. The client does not follow redirects unless told to, so
  // callers see the 302 itself with its Location and Set-Cookie.
  httplib::Result redirect(const std::string& apikey, const std::string& url, const std::string& bearer) {
    httplib::Headers headers;
    if (!bearer.empty()) headers.emplace("Authorization", "Bearer " + bearer);
    return client->Get(("/accounts/auth2_redir?apikey=" + zk_stringByAddingPercentEncoding(apikey) +
                        "&url=" + zk_stringByAddingPercentEncoding(url))
                           .c_str(),
                       headers);
  }

  std::unique_ptr<PublisherServer> server;
  std::unique_ptr<httplib::Client> client;
  std::string token;
  std::string own;
};

// Walks the whole hand-over: the bearer buys a 302 and a cookie, and the cookie alone then opens
// the pages. The same addresses are read without the cookie too, to show that the topic page still
// answers a visitor while the chapter answers 401.
TEST_F(PublisherPagesTest, TheRedirectSignsTheWebSessionInAndLeadsBackToThisHostOnly) {
  auto signedIn = redirect(kClientID, own + "/topic/3/", token);
  ASSERT_TRUE(signedIn);
  EXPECT_EQ(signedIn->status, 302);
  EXPECT_EQ(signedIn->get_header_value("Location"), own + "/topic/3/");
  std::string cookie = signedIn->get_header_value("Set-Cookie");
  // A find that may match at position 0 alone works as a test for a prefix; the name must come
  // first because the next step cuts the pair off the front.
  ASSERT_EQ(cookie.rfind("qor_web_session=", 0), 0u) << cookie;
  // Keeps the name and value and drops the attributes after the first semicolon, since a Cookie
  // header carries the bare pair.
  std::string session = cookie.substr(0, cookie.find(';'));

  auto topic = client->Get("/topic/3/", httplib::Headers{{"Cookie", session}});
  ASSERT_TRUE(topic);
  EXPECT_NE(topic->body.find("Signed in as user 1001"), std::string::npos) << topic->body;
  auto anonymous = client->Get("/topic/3/");
  EXPECT_NE(anonymous->body.find("Not signed in"), std::string::npos);

  auto chapter = client->Get("/reader/column/12/chapter/34/", httplib::Headers{{"Cookie", session}});
  ASSERT_TRUE(chapter);
  EXPECT_EQ(chapter->status, 200);
  EXPECT_NE(chapter->body.find("<meta property=\"og:image\""), std::string::npos);
  EXPECT_NE(chapter->body.find("<meta name=\"description\" content=\"Chapter 34 of column 12.\">"), std::string::npos);
  EXPECT_NE(chapter->body.find("/reader/column/12/chapter/35/"), std::string::npos) << "a next-chapter link";
  EXPECT_NE(chapter->body.find("href=\"/topic/12/\""), std::string::npos) << "the column's topic";
  EXPECT_EQ(client->Get("/reader/column/12/chapter/34/")->status, 401) << "no cookie, no chapter";
}

// Each row spoils one part of a request that would otherwise succeed, so the status tells which
// check refused it: 401 for a missing or unknown bearer, 400 for a wrong client or destination. A
// refusal must also set no cookie and name no location, or it would still hand something over.
TEST_F(PublisherPagesTest, TheRedirectRefusesStrangersAndOtherDestinations) {
  struct Case {
    const char* name;
    std::string apikey, url, bearer;
    int status;
  } cases[] = {
      {"wrong client", "nope", own + "/topic/1/", token, 400},
      {"no bearer", kClientID, own + "/topic/1/", "", 401},
      {"unknown bearer", kClientID, own + "/topic/1/", "forged", 401},
      {"another host", kClientID, "https://evil.example/steal", token, 400},
      {"another port", kClientID, "http://127.0.0.1:1/topic/1/", token, 400},
      {"script", kClientID, "javascript:alert(1)", token, 400},
      {"no url", kClientID, "", token, 400},
  };
  // Reads the row in a trace scope, so a failure names the case rather than just the line.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto result = redirect(c.apikey, c.url, c.bearer);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, c.status);
    EXPECT_EQ(result->get_header_value("Set-Cookie"), "");
    EXPECT_EQ(result->get_header_value("Location"), "");
  }
  // The log keeps no bearer.
  for (const auto& logged : server->requests()) EXPECT_EQ(logged.header("Authorization").find(token), std::string::npos);
}

}  // namespace

namespace {

// The serial's chapter page offers Buy with the column's works first and the
// chapter second, as the reader's bridge reads them, and none once it is owned.
TEST_F(PublisherPagesTest, AChapterPageBuysThatChapterUntilItIsOwned) {
  // The column in the address is 502 while the purchase call on the page names works 2, so the
  // page has to translate one to the other. The session is opened once and kept, which lets the
  // second reading show the effect of the purchase alone.
  auto signedIn = redirect(kClientID, own + "/reader/column/502/chapter/202/", token);
  ASSERT_TRUE(signedIn);
  const std::string cookie = signedIn->get_header_value("Set-Cookie");
  const httplib::Headers session{{"Cookie", cookie.substr(0, cookie.find(';'))}};
  auto before = client->Get("/reader/column/502/chapter/202/", session);
  ASSERT_TRUE(before);
  EXPECT_NE(before->body.find("get_chapter_purchase_uri(2, 202)"), std::string::npos) << before->body;
  // Bought with the bearer, not the cookie: ownership belongs to the user behind both, so the page
  // must notice a purchase made through the API.
  auto bought = client->Post("/api/v2/credit/purchase/202", httplib::Headers{{"Authorization", "Bearer " + token}},
                             "{}", "application/json");
  ASSERT_TRUE(bought);
  ASSERT_EQ(bought->status, 200) << bought->body;
  // The same cookie again, with no new redirect, so the page has to look ownership up at the time
  // of the request.
  auto after = client->Get("/reader/column/502/chapter/202/", session);
  ASSERT_TRUE(after);
  EXPECT_EQ(after->body.find("get_chapter_purchase_uri"), std::string::npos) << after->body;
  EXPECT_NE(after->body.find("You own this chapter."), std::string::npos) << after->body;
}

// A chapter page is headed with the chapter's title over the serial's, as the
// chapter list names them; a chapter the serial does not list, or a column of
// no works, goes by its number.
TEST_F(PublisherPagesTest, AChapterPageShowsTheChaptersAndTheSerialsTitles) {
  // One session serves all the rows, since the redirect's destination does not limit the cookie to
  // that chapter.
  auto signedIn = redirect(kClientID, own + "/reader/column/502/chapter/201/", token);
  ASSERT_TRUE(signedIn);
  const std::string cookie = signedIn->get_header_value("Set-Cookie");
  const httplib::Headers session{{"Cookie", cookie.substr(0, cookie.find(';'))}};
  // Chapter 203 shows that the two titles fall back separately: the chapter goes by its number
  // while the serial keeps its title. Column 12 has neither, so both lines are numbers.
  struct Case {
    const char* path;
    const char* chapter;
    const char* serial;
  } cases[] = {
      {"/reader/column/502/chapter/201/", "First Light", "A Serial Column"},
      {"/reader/column/502/chapter/202/", "The Second Tide", "A Serial Column"},
      {"/reader/column/502/chapter/203/", "Chapter 203", "A Serial Column"},
      {"/reader/column/12/chapter/34/", "Chapter 34", "Column 12"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    auto chapter = client->Get(c.path, session);
    ASSERT_TRUE(chapter);
    ASSERT_EQ(chapter->status, 200);
    EXPECT_NE(chapter->body.find(std::string("<title>") + c.chapter + "</title>"), std::string::npos) << chapter->body;
    // Heading and serial line are searched for as one string, so their order and their standing
    // side by side are checked along with the words.
    EXPECT_NE(chapter->body.find(std::string("<h1 id=\"chapter-title\">") + c.chapter + "</h1><p id=\"serial-title\">" +
                                 c.serial + "</p>"),
              std::string::npos)
        << chapter->body;
  }
}

// The pages the server makes are in the language the request asks for.
// A user name is shown wherever the user is: one that would show blank (marks,
// spaces and fillers alone) is refused at sign-up, in the page's language.
TEST_F(PublisherPagesTest, ASignUpNameHoldsALetterOrADigit) {
  // The refused names hold characters, some even visible such as "-._", but no letter or digit;
  // the taken ones have at least one. "e" followed by a combining accent passes because the letter
  // counts and the mark does no harm.
  struct Case {
    const char* what;
    std::string name;
    int status;
  } cases[] = {
      {"combining marks alone", "\u0301\u0308\u20DD", 400},
      {"spaces and marks", " \u0301 \u0300 ", 400},
      {"a Hangul filler and a mark", "\u3164\u0301", 400},
      {"punctuation", "-._", 400},
      {"a letter with its mark", "e\u0301", 200},
      {"a digit", " 7 ", 200},
      {"Chinese", "读者", 200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Built by the serializer rather than by hand, so that any character in a name is escaped as
    // JSON needs.
    const std::string body = NSJSONSerialization::dataWithJSONObject(
                                 Value::dictionary({{"client_id", kClientID}, {"username", c.name}, {"password", "pw-1"}}))
                                 .value_or("");
    auto english = client->Post("/app/register", body, "application/json");
    ASSERT_TRUE(english);
    EXPECT_EQ(english->status, c.status) << english->body;
    // An accepted name is registered by now, so posting it again for the Chinese wording would
    // meet a taken name instead of this rule.
    if (c.status != 400) continue;
    const Value refusal = NSJSONSerialization::JSONObjectWithData(Data(english->body)).value_or(Value());
    EXPECT_EQ(refusal["message"], Value("A user name needs a letter or a digit."));
    auto chinese = client->Post("/app/register", httplib::Headers{{"Accept-Language", "zh-CN"}}, body,
                                "application/json");
    ASSERT_TRUE(chinese);
    EXPECT_EQ(NSJSONSerialization::JSONObjectWithData(Data(chinese->body)).value_or(Value())["message"],
              Value("用户名须含有字母或数字。"));
  }
}

// Tries the choice of language first as a plain function and then through served pages, so that a
// failure tells a wrong choice from a wrong translation.
TEST_F(PublisherPagesTest, PagesFollowTheRequestsLanguage) {
  // Order and weight both matter. In "fr, zh-hans;q=0.5, en;q=0.4" French is not offered, so
  // Chinese wins with 0.5 against 0.4; in "zh;q=0, en" the zero weight rules Chinese out. With no
  // language on offer, as for "de", or an empty header, the answer is English.
  struct Case {
    const char* acceptLanguage;
    const char* language;
  } const cases[] = {
      {"", "en"},
      {"zh-Hans, en;q=0.9", "zh-Hans"},
      {"zh-CN,zh;q=0.9", "zh-Hans"},
      {"en-US,en;q=0.9,zh;q=0.8", "en"},
      {"fr, zh-hans;q=0.5, en;q=0.4", "zh-Hans"},
      {"zh;q=0, en", "en"},
      {"de", "en"},
  };
  for (const Case& c : cases) EXPECT_EQ(publisher::pageLanguage(c.acceptLanguage), c.language) << c.acceptLanguage;

  auto chinese = client->Get("/app/register?appid=qor", httplib::Headers{{"Accept-Language", "zh-Hans, en;q=0.9"}});
  ASSERT_TRUE(chinese);
  for (const char* text : {"<html lang=\"zh-Hans\">", "<title>注册</title>", "创建账号", "placeholder=\"用户名\"", "无法连接服务器。"})
    EXPECT_NE(chinese->body.find(text), std::string::npos) << text;
  // The English words must be gone as well, since a page translated in part would pass the search
  // for Chinese text.
  for (const char* text : {"Create an account", "User name", "{{"}) EXPECT_EQ(chinese->body.find(text), std::string::npos) << text;
  auto english = client->Get("/app/register?appid=qor");
  ASSERT_TRUE(english);
  for (const char* text : {"<html lang=\"en\">", "<title>Sign up</title>", "Create an account", "placeholder=\"User name\""})
    EXPECT_NE(english->body.find(text), std::string::npos) << text;
  EXPECT_EQ(english->body.find("{{"), std::string::npos);
  auto changes = client->Get("/app/changelog", httplib::Headers{{"Accept-Language", "zh-CN"}});
  ASSERT_TRUE(changes);
  EXPECT_NE(changes->body.find("<h1>新功能</h1>"), std::string::npos) << changes->body;
}

// The server's refusals and confirmations, and its own pages, read in the
// language the request asks for, and in English when it asks for none.
TEST_F(PublisherPagesTest, TheServersMessagesAndPagesFollowTheRequestsLanguage) {
  // Opens the web session the signed-in pages need; the API messages below use the bearer instead.
  auto signedIn = redirect(kClientID, own + "/topic/502/", token);
  ASSERT_TRUE(signedIn);
  const std::string cookie = signedIn->get_header_value("Set-Cookie");
  const std::string session = cookie.substr(0, cookie.find(';'));
  // Hides the shared json() within this test and goes the other way: it parses the text and writes
  // it out again. The text must be well-formed, because the parse result is used without a check.
  auto json = [](const std::string& fields) {
    return NSJSONSerialization::dataWithJSONObject(*NSJSONSerialization::JSONObjectWithData(Data(fields))).value_or("");
  };
  const std::string app = std::string("\"client_id\":\"") + kClientID + "\"";
  // A row holds one request and the same answer in both languages. `signedIn` adds the bearer,
  // which just the coupon row asks for; the sign-up and reset rows name the client in their body
  // instead.
  struct Message {
    const char* what;
    const char* path;
    std::string body;
    bool signedIn;
    const char* english;
    const char* chinese;
  } const messages[] = {
      {"a sign-up without a password", "/app/register", json("{" + app + ",\"username\":\"new\"}"), false,
       "user name and password are required", "请填写用户名和密码"},
      {"a sign-up with a name taken", "/app/register",
       json("{" + app + ",\"username\":\"reader\",\"password\":\"p\"}"), false, "the user name is taken",
       "用户名已被占用"},
      {"a reset without an address", "/app/reset", json("{" + app + ",\"email\":\"\"}"), false,
       "an email address is required", "请填写电子邮箱地址"},
      {"a reset", "/app/reset", json("{" + app + ",\"email\":\"a@b.c\"}"), false,
       "If the address is registered, a reset link is on its way.", "如果该地址已注册，重置链接正在发送。"},
      {"an unknown coupon code", "/api/v2/redeem", json("{\"code\":\"NOPE-7\"}"), true,
       "No coupon has the code NOPE-7", "没有兑换码为 NOPE-7 的优惠券"},
  };
  // The empty string stands for a request without the header, and not for a header with an empty
  // value.
  for (const char* language : {"zh-CN,zh;q=0.9", ""}) {
    const bool chinese = *language != 0;
    httplib::Headers headers;
    if (chinese) headers.emplace("Accept-Language", language);
    for (const Message& m : messages) {
      SCOPED_TRACE(std::string(m.what) + (chinese ? " in Chinese" : " in English"));
      // Copied for each row, so that a bearer added for one request does not go along with the
      // next.
      httplib::Headers sent = headers;
      if (m.signedIn) sent.emplace("Authorization", "Bearer " + token);
      auto answer = client->Post(m.path, sent, m.body, "application/json");
      ASSERT_TRUE(answer);
      const std::optional<Value> reply = NSJSONSerialization::JSONObjectWithData(Data(answer->body));
      ASSERT_TRUE(reply) << answer->body;
      EXPECT_EQ((*reply)["message"], Value(chinese ? m.chinese : m.english)) << answer->body;
    }
    // Some paths appear twice, with and without the cookie, because the page says something
    // different to a visitor and that text needs its translation too.
    struct Page {
      const char* path;
      bool signedIn;
      std::vector<const char*> english, chinese;
    } const pages[] = {
        {"/reader/column/502/chapter/202/", true, {"Buy</button>", "Next chapter", "Talk about this column"},
         {"购买</button>", "下一章", "讨论本专栏"}},
        {"/reader/column/502/chapter/202/", false, {"Sign in to read this chapter."}, {"登录后阅读本章。"}},
        {"/topic/502/", true, {"<h1>Topic 502</h1>", "Signed in as user 1001.", "Share</a>"},
         {"<h1>话题 502</h1>", "已登录为用户 1001。", "分享</a>"}},
        {"/topic/502/", false, {"Not signed in."}, {"未登录。"}},
    };
    for (const Page& p : pages) {
      SCOPED_TRACE(std::string(p.path) + (p.signedIn ? " signed in" : "") + (chinese ? " in Chinese" : " in English"));
      httplib::Headers sent = headers;
      if (p.signedIn) sent.emplace("Cookie", session);
      auto page = client->Get(p.path, sent);
      ASSERT_TRUE(page);
      for (const char* text : chinese ? p.chinese : p.english) EXPECT_NE(page->body.find(text), std::string::npos) << text;
      // The other language's pieces must be absent, which catches a page that mixes the two.
      for (const char* text : chinese ? p.english : p.chinese) EXPECT_EQ(page->body.find(text), std::string::npos) << text;
    }
  }
}

}  // namespace
