// The publisher's web pages: what the in-app browser and the web reader load.
#include <httplib.h>

#include <string>

#include "platform/net/NSURL.h"
#include "tools/publisher/PageLanguage.h"
#include "tools/publisher/PublisherServer.h"

namespace {

// The redirect handler writes this cookie and signedInUser reads it back, so both take the name
// from here.
constexpr const char* kSessionCookie = "qor_web_session";
constexpr const char* kRedirectPath = "/accounts/auth2_redir";

// Covers both kinds of quote as well as the angle brackets, so the result fits in element text and
// in quoted attributes. The input is walked once, so the ampersands written here are not escaped a
// second time.
std::string escapeHTML(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

// Escapes the title itself but inserts head and body as they come. A caller therefore passes a raw
// title, and runs free text through escapeHTML before putting it in the other two.
void page(httplib::Response& response, int status, const std::string& title, const std::string& head,
          const std::string& body) {
  response.status = status;
  response.set_content("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><meta name=\"viewport\" "
                       "content=\"width=device-width, initial-scale=1\"><title>" +
                           escapeHTML(title) + "</title>" + head +
                           "<style>body{font-family:'DejaVu Sans',sans-serif;margin:16px;color:#333}"
                           "a,button{display:inline-block;margin:8px 8px 0 0;color:#3eae91}</style></head><body>" +
                           body + "</body></html>",
                       "text/html; charset=utf-8");
}

// The value of one cookie of the request, "" when absent.
std::string cookie(const httplib::Request& request, const std::string& name) {
  std::string header = request.get_header_value("Cookie");
  size_t at = 0;
  // With "a=1; b=2" the first round takes "a=1" and moves past the semicolon; the second takes "
  // b=2" and loses its leading space before the name is compared.
  while (at < header.size()) {
    size_t end = header.find(';', at);
    if (end == std::string::npos) end = header.size();
    std::string pair = header.substr(at, end - at);
    while (!pair.empty() && pair.front() == ' ') pair.erase(pair.begin());
    // The "=" is part of the match, so a cookie whose longer name merely starts with this one is
    // passed over. The first match wins, and a value that itself holds "=" comes back whole.
    if (pair.rfind(name + "=", 0) == 0) return pair.substr(name.size() + 1);
    at = end + 1;
  }
  return "";
}

// Whether a decimal path segment.
bool digits(const std::string& text) {
  // At most 18 digits, so std::stoull on such text cannot overflow 64 bits, and neither can the
  // chapter number plus one.
  return !text.empty() && text.size() < 19 && text.find_first_not_of("0123456789") == std::string::npos;
}

}  // namespace

// Returns true once it has answered and false for a path it does not know, which lets route try
// its next handler. It takes mutex_ in short blocks of its own, and route calls it without holding
// the lock.
bool PublisherServer::servePublisherPage(const httplib::Request& request, httplib::Response& response) {
  const std::string& path = request.path;
  // The pages read in the language the request asks for.
  const std::string language = publisher::pageLanguage(request.get_header_value("Accept-Language"));
  auto say = [&language](const char* english, std::initializer_list<std::string> values = {}) {
    return publisher::formatInLanguage(english, language, values);
  };
  if (path == kRedirectPath) {
    // page returns nothing; the comma makes the whole expression true, the "answered" result, and
    // the same form ends the other branches.
    if (request.method != "GET") return page(response, 405, "GET only", "", ""), true;
    std::string target = request.get_param_value("url");
    uint64_t userID = 0;
    {
      std::lock_guard lock(mutex_);
      if (request.get_param_value("apikey") != options_.clientID)
        return page(response, 400, say("Unknown client"), "", "<p>" + say("Unknown client.") + "</p>"), true;
      std::string header = request.get_header_value("Authorization");
      // The seven characters skipped are "Bearer ". A missing or different scheme becomes end(),
      // so it meets the same 401 as an unknown token.
      auto token = header.rfind("Bearer ", 0) == 0 ? accessTokens_.find(header.substr(7)) : accessTokens_.end();
      if (token == accessTokens_.end() || token->second.expired || token->second.revokedCode)
        return page(response, 401, say("Not signed in"), "", "<p>" + say("Not signed in.") + "</p>"), true;
      // The id is copied out while the lock is held, because another request may erase the token
      // as soon as it is released.
      userID = token->second.userID;
    }
    // Only back to this server: the redirect never becomes a way to send a
    // signed-in user (or the session cookie's owner) somewhere else.
    Ref<NSURL> url = NSURL::URLWithString(target);
    std::string ownHost = request.get_header_value("Host");
    // The port is written only when the address has one: port 8443 on localhost gives
    // "localhost:8443", to be equal to the Host header as a whole. An address that does not parse
    // gives no authority and is refused below.
    std::string urlAuthority = url ? url->host() + (url->port() ? ":" + std::to_string(*url->port()) : "") : "";
    bool own = url && (url->scheme() == "http" || url->scheme() == "https") && urlAuthority == ownHost;
    if (!own) return page(response, 400, say("Refused"), "", "<p>" + say("That address is not on this host.") + "</p>"), true;
    std::string session = randomToken();
    {
      std::lock_guard lock(mutex_);
      webSessions_[session] = userID;
    }
    response.status = 302;
    // Path=/ makes the browser send the cookie to the reader and topic pages too, and HttpOnly
    // keeps it from page scripts. With no expiry given, it lasts as long as the browser's session.
    response.set_header("Set-Cookie", std::string(kSessionCookie) + "=" + session + "; Path=/; HttpOnly");
    response.set_header("Location", target);
    return true;
  }
  // Gives 0 for a missing or unknown session. That can stand for nobody because loadFixture takes
  // in no user with id 0.
  auto signedInUser = [&]() -> uint64_t {
    std::string session = cookie(request, kSessionCookie);
    std::lock_guard lock(mutex_);
    auto found = webSessions_.find(session);
    return found == webSessions_.end() ? 0 : found->second;
  };
  // /reader/column/C/chapter/K/
  std::vector<std::string> parts;
  // Starts after the leading slash and runs while at equals the size, so a closing slash yields
  // one last empty part: "/topic/3/" becomes "topic", "3" and "". The page tests below count on
  // that empty part, and so do not match a path without the closing slash.
  for (size_t at = 1; at <= path.size();) {
    size_t end = path.find('/', at);
    if (end == std::string::npos) end = path.size();
    parts.push_back(path.substr(at, end - at));
    at = end + 1;
  }
  // What's New, opened from the settings screen.
  if (path == "/app/changelog") {
    // Needs no session: the same text goes to readers who are signed in and to those who are not.
    return page(response, 200, publisher::pageInLanguage("{{What's New}}", language), "",
                publisher::pageInLanguage("<h1>{{What's New}}</h1><h2>{{Version}} 5.2</h2><ul><li>{{Pages keep their "
                                          "place when the text size changes.}}</li><li>{{Downloads that stall now "
                                          "say so on the shelf.}}</li></ul>",
                                          language)),
           true;
  }
  if (parts.size() == 6 && parts[0] == "reader" && parts[1] == "column" && digits(parts[2]) && parts[3] == "chapter" &&
      digits(parts[4]) && parts[5].empty()) {
    const uint64_t reader = signedInUser();
    if (reader == 0) return page(response, 401, say("Sign in"), "", "<p>" + say("Sign in to read this chapter.") + "</p>"), true;
    const std::string& column = parts[2];
    const std::string& chapter = parts[4];
    // The Buy button names the column's works first, then the chapter, as the
    // reader's bridge takes them; an owned chapter offers none.
    std::string columnWorks;
    // Named as the chapter list names them: the serial's title and the chapter's
    // in its table of contents; a chapter it does not list goes by its number.
    std::string serialTitle = say("Column %@", {column}), chapterTitle = say("Chapter %@", {chapter});
    bool owned = false;
    {
      std::lock_guard lock(mutex_);
      // The loop runs on after a match, so if two works carry the same column, the one with the
      // higher id names the works to buy.
      for (const auto& [id, works] : works_) {
        const std::string* columnID = works["column_id"].stringIf();
        if (!columnID || *columnID != column) continue;
        columnWorks = std::to_string(id);
        if (const std::string* title = works["title"].stringIf()) serialTitle = *title;
        for (const Value& entry : works["toc"].isArray() ? works["toc"].arrayItems() : Value::Array{})
          if (entry["chapter_id"] == Value(chapter) && entry["title"].isString()) chapterTitle = entry["title"].string();
      }
      auto bought = purchases_.find(reader);
      // Chapters and works share the purchase records: a chapter number that
      // names a works of the catalogue (works 1, chapter 1) is no chapter bought.
      const uint64_t chapterID = std::stoull(chapter);
      // Owned takes two things: a purchase of this reader under the chapter's number, and no works
      // in the catalogue with that same number.
      owned = bought != purchases_.end() && bought->second.count(chapterID) != 0 && works_.count(chapterID) == 0;
    }
    // Going through a number drops leading zeros, so chapter "007" links to chapter 8.
    std::string next = std::to_string(std::stoull(chapter) + 1);
    std::string head = "<meta property=\"og:image\" content=\"/static/cover-" + column + ".png\">"
                       "<meta name=\"description\" content=\"" + say("Chapter %@ of column %@.", {chapter, column}) + "\">";
    // Three outcomes for the sale: nothing when no works carries the column, a note when the
    // chapter is owned, else the Buy button. Column and chapter passed digits above, so they go in
    // unescaped, unlike the two titles.
    std::string body =
        "<h1 id=\"chapter-title\">" + escapeHTML(chapterTitle) + "</h1><p id=\"serial-title\">" + escapeHTML(serialTitle) +
        "</p><p>" + say("The text of chapter %@ of column %@.", {chapter, column}) + "</p>" +
        (columnWorks.empty() ? std::string()
         : owned             ? "<p id=\"owned\">" + say("You own this chapter.") + "</p>"
                             : "<button id=\"buy\" onclick=\"location.href=qor_app.get_chapter_purchase_uri(" + columnWorks + ", " +
                   chapter + ")\">" + say("Buy") + "</button>") +
        "<a id=\"next\" href=\"/reader/column/" + column + "/chapter/" + next +
        "/\">" + say("Next chapter") + "</a><a id=\"topic\" href=\"/topic/" + column + "/\">" +
        say("Talk about this column") + "</a>";
    return page(response, 200, chapterTitle, head, body), true;
  }
  if (parts.size() == 3 && parts[0] == "topic" && digits(parts[1]) && parts[2].empty()) {
    // Zero is no refusal here; the page is served either way and says whether somebody is signed
    // in.
    uint64_t user = signedInUser();
    std::string who = "<p id=\"who\">" + (user ? say("Signed in as user %@.", {std::to_string(user)}) : say("Not signed in.")) + "</p>";
    std::string head = "<meta name=\"description\" content=\"" + say("Topic %@ of the publisher.", {parts[1]}) + "\">";
    std::string body = "<h1>" + say("Topic %@", {parts[1]}) + "</h1>" + who +
                       "<a id=\"share\" href=\"#\" onclick=\"location.href=qor_app.share_uri({x:10,y:10,width:40,"
                       "height:30});return false\">" + say("Share") + "</a>";
    return page(response, 200, say("Topic %@", {parts[1]}), head, body), true;
  }
  return false;
}
