/*
 * Serves a small publisher over loopback HTTP or HTTPS, with users, works, purchases and tokens
 * kept in memory and first filled from a JSON fixture. start loads the fixture, opens the listener
 * and then installs the download and template routes. From there handle takes a request past
 * control commands, faults, scripts and upload switches to route, and logs a redacted copy.
 * Handler threads and the owner's calls share their state under mutex_, and waiting handlers sleep
 * on stopping_. The destructor wakes those handlers and stops the listener before the state goes
 * away.
 */
#include <fstream>
#include "tools/publisher/PublisherServer.h"
#include "tools/publisher/PublisherReplies.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <strings.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "foundation/ZKStringUtilities.h"
#include "net/shared/HVKFoundationAdditions.h"
#include "platform/foundation/AppHome.h"
#include "platform/foundation/Data.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/SecureRandom.h"
#include "platform/net/NSJSONSerialization.h"
#include "tools/loopback/LoopbackHTTPServer.h"
#include "tools/publisher/CatalogueRoutes.h"
#include "tools/publisher/DownloadRoutes.h"
#include "tools/publisher/MadeUpWorksContent.h"
#include "tools/publisher/NoteRoutes.h"
#include "tools/publisher/PageLanguage.h"
#include "tools/publisher/StatsCollectorRoutes.h"
#include "tools/publisher/TemplateRoutes.h"
#include "tools/publisher/WorksPrice.h"
#include "tools/loopback/TestCertificateAuthority.h"

namespace {

using publisher::decimalID;
using publisher::fail;
using publisher::jsonText;
using publisher::reply;

// The mark in the log kept in memory; requestLogBody passes redactJSON a different one for the
// file.
constexpr const char* kRedacted = "<redacted>";
// The closing slash belongs to the prefix: route cuts off exactly this length, so serveAPI gets
// "works/12/sales" with no slash in front.
constexpr const char* kAPIPrefix = "/api/v2/";
constexpr const char* kTokenPath = "/service/auth2/token";
// Lies under the API prefix yet needs no access token, which is why route compares it before it
// looks at the prefix.
constexpr const char* kRegisterPath = "/api/v2/account/register_device";
// The WeChat open platform's token exchange, answered for the app's tests and tours.
constexpr const char* kWeChatTokenPath = "/sns/oauth2/access_token";
// Larger bodies are refused before they are read; no request of the app comes near.
constexpr size_t kMaximumBodyLength = 8u << 20;
// Beyond this handle drops the oldest entry for each new one, which bounds the memory of a long
// run.
constexpr size_t kMaximumLoggedRequests = 100'000;

// Names are compared exactly, case included, with JSON keys in redactJSON and with decoded
// parameter names in redactedPairs. A new secret parameter has to be added here to stay out of the
// log.
const std::set<std::string>& secretFields() {
  static const std::set<std::string> fields = {"password",     "access_token",        "refresh_token",
                                               "client_secret", "openid_access_token", "secret",
                                               "token",        "captcha_code", "signature",
                                               // A store receipt buys credits once for whoever shows it first.
                                               "receipt"};
  return fields;
}

}  // namespace

// Turns 24 random bytes into 48 hexadecimal characters. It aborts when the random source fails,
// since going on would hand out tokens made from uninitialised bytes. PublisherPages.cpp uses it
// for web sessions, so it stays outside the unnamed namespaces.
std::string randomToken() {
  uint8_t bytes[24];
  if (!secureRandomBytes(bytes, sizeof bytes)) std::abort();
  return Data(bytes, sizeof bytes).hexString();
}

namespace {


// Whether `text` matches the stored salted digest, compared in constant time.
bool matchesSecret(const std::string& text, const Value& record) {
  const std::string* salt = record["salt"].stringIf();
  const std::string* expected = record["pbkdf2_sha256"].stringIf();
  int64_t iterations = record["iterations"].asInt64();
  // A record without a salt or digest matches nothing. The upper bound on iterations matters
  // because grantToken calls this with mutex_ held, so one huge count in the fixture would stall
  // the other requests.
  if (!salt || !expected || iterations <= 0 || iterations > 1'000'000) return false;
  uint8_t digest[32];
  // The salt's characters are used as bytes just as they stand in the record, without decoding. A
  // digest for the fixture has to be made the same way, with a 32-byte result.
  if (PKCS5_PBKDF2_HMAC(text.data(), static_cast<int>(text.size()), reinterpret_cast<const uint8_t*>(salt->data()),
                        static_cast<int>(salt->size()), static_cast<int>(iterations), EVP_sha256(), sizeof digest,
                        digest) != 1)
    return false;
  std::string actual = Data(digest, sizeof digest).hexString();
  // CRYPTO_memcmp needs two buffers of one length, so the sizes are compared first. The stored
  // digest must be 64 characters, in the letter case that hexString writes.
  return actual.size() == expected->size() && CRYPTO_memcmp(actual.data(), expected->data(), actual.size()) == 0;
}

// A form body or query as a flat dictionary of first values.
Value formFields(std::string_view text) {
  // Text that does not parse gives an empty dictionary rather than an error, so the caller's own
  // checks for missing fields refuse the request.
  Value fields = Value::Dictionary();
  auto parsed = hvk_queryDictionary(text);
  if (!parsed) return fields;
  for (const auto& [key, values] : parsed->dictionaryItems()) fields.set(key, hvk_itemForKey(*parsed, key));
  return fields;
}

// A number or an object under the name reads as "", just like a missing field, so callers have one
// case to test.
std::string field(const Value& fields, const char* name) {
  const std::string* text = fields[name].stringIf();
  return text ? *text : std::string();
}

// "works/12/sales" -> {"works", "12", "sales"}
std::vector<std::string> pathSegments(std::string_view path) {
  std::vector<std::string> segments;
  size_t start = 0;
  // Running while start equals the size keeps empty segments: "works/12/" gives "works", "12" and
  // "", and an empty path gives one empty segment. redactedPath relies on the empty first segment
  // that a leading slash produces.
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    segments.emplace_back(path.substr(start, end - start));
    start = end + 1;
  }
  return segments;
}

// The API path of a raw request target split at its own "/" only, each
// segment then decoded: an encoded "/" stays inside its segment.
std::vector<std::string> encodedPathSegments(std::string_view target) {
  target = target.substr(0, target.find('?'));
  // Drops the prefix by length without comparing it, so the caller must already know that the path
  // is under the API. The minimum guards a short target, as remove_prefix beyond the end is
  // undefined.
  target.remove_prefix(std::min(target.size(), std::string_view(kAPIPrefix).size()));
  std::vector<std::string> segments = pathSegments(target);
  // Decoding comes after the split: "notes/a%2Fb" gives "notes" and "a/b", two segments and not
  // three. A segment that cannot be decoded stays as it was sent.
  for (auto& segment : segments) segment = zk_stringByRemovingPercentEncoding(segment).value_or(segment);
  return segments;
}


// `anyToken` also takes every field named "…_token" for a secret (the
// request log file; the server's own log keeps what tests read, such as the
// Weibo token a share carries).
void redactJSON(Value& value, size_t depth, const char* marker = kRedacted, bool anyToken = false) {
  if (depth > 64) return;
  if (auto* items = value.isArray() ? &value.arrayItems() : nullptr) {
    for (Value& item : *items) redactJSON(item, depth + 1, marker, anyToken);
  } else if (value.isDictionary()) {
    for (auto& [key, item] : value.dictionaryItems()) {
      // "_token" is six characters long, and the size test keeps the subtraction below from
      // wrapping round on shorter keys.
      const bool token = anyToken && key.size() >= 6 && key.compare(key.size() - 6, 6, "_token") == 0;
      if (token || secretFields().count(key)) {
        // The value is replaced whole, whatever its type, so an object stored under a secret name
        // leaves none of its fields behind.
        item = marker;
      } else {
        redactJSON(item, depth + 1, marker, anyToken);
      }
    }
  }
}

// Judges each parameter by its decoded name but copies the text as it arrived, so an escaped
// spelling of "password" is still caught while the log keeps the request's own encoding.
// alsoSecret adds one more name for this call.
std::string redactedPairs(std::string_view text, const char* alsoSecret = nullptr) {
  std::string out;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('&', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view pair = text.substr(start, end - start);
    size_t equals = pair.find('=');
    std::string key(pair.substr(0, equals));
    auto decoded = zk_stringByRemovingPercentEncoding(key);
    // The test of start covers an empty first pair: for "&a=1" nothing has been written when the
    // second pair comes, yet its separator must not be lost.
    if (!out.empty() || start > 0) out += '&';
    const std::string name = decoded.value_or(key);
    // A name with no "=" has no value to hide and is copied as it is.
    if (equals != std::string_view::npos && (secretFields().count(name) || (alsoSecret && name == alsoSecret))) {
      out += key + "=" + kRedacted;
    } else {
      out += pair;
    }
    start = end + 1;
  }
  return out;
}

// Paths that are keys themselves, one row each: the segments a path starts
// with, and what may follow them in clear (the routes' own words, and numbers
// where they name no secret); any other segment after the start is a secret.
struct SecretPath {
  std::vector<std::string> start;
  std::set<std::string> words;
  bool numbersInClear;
};

// The rows leave out the empty segment that the leading slash produces; redactedPath allows for it
// by comparing from the second name on.
const std::vector<SecretPath>& secretPaths() {
  static const std::vector<SecretPath> paths = {
      // A gift's code or id takes a copy; events and packs go by number.
      {{"api", "v2", "gifts"}, {"", "events", "packs", "received", "rec", "take"}, true},
      // A gift's web address, "/gift/" and the pack's code (or "pack/" and its code).
      {{"gift"}, {"", "pack"}, false},
      // An upload's random name is its only protection.
      {{"uploads"}, {}, false},
  };
  return paths;
}

// Segments are judged decoded, as the routes read them.
std::string redactedPath(std::string_view path) {
  const std::vector<std::string> segments = pathSegments(path);
  // names runs parallel to segments: decisions read the decoded name, while the output takes the
  // raw segment at the same index.
  std::vector<std::string> names;
  for (const std::string& segment : segments) names.push_back(zk_stringByRemovingPercentEncoding(segment).value_or(segment));
  const SecretPath* secret = nullptr;
  for (const SecretPath& row : secretPaths()) {
    // A row applies when at least one segment follows its start. "/gift/abc" splits into three
    // names, more than the row's one plus one, and is looked at; "/gift" has two and is left
    // alone.
    if (names.size() <= row.start.size() + 1 || !names[0].empty()) continue;
    if (std::equal(row.start.begin(), row.start.end(), names.begin() + 1)) secret = &row;
  }
  if (!secret) return std::string(path);
  std::string out;
  for (size_t i = 0; i < segments.size(); ++i) {
    // Index 0 is the empty segment and the row's start fills the next ones, so hiding begins after
    // start.size(). In "/api/v2/gifts/take/XYZ" the word "take" at index 4 stays and "XYZ" at 5 is
    // hidden. A 12 in that place would stay, but not after "/gift/", whose row keeps no numbers.
    const bool hidden = i > secret->start.size() && !secret->words.count(names[i]) &&
                        !(secret->numbersInClear && decimalID(names[i]));
    if (i > 0) out += '/';
    out += hidden ? std::string(kRedacted) : segments[i];
  }
  return out;
}

// A refusal or confirmation reads in the language the request asks for. Only
// a reply's own message is read: one that fails, or says nothing else, as
// other replies carry messages that users wrote (a gift's).
void answerInRequestLanguage(const httplib::Request& request, httplib::Response& response) {
  const std::string language = publisher::pageLanguage(request.get_header_value("Accept-Language"));
  // The messages are written in English, so that language needs no work. The plain text search
  // spares most other replies a JSON parse.
  if (language == "en" || response.body.find("\"message\"") == std::string::npos) return;
  std::optional<Value> answer = NSJSONSerialization::JSONObjectWithData(Data(response.body));
  if (!answer || !answer->isDictionary()) return;
  Value::Dictionary& items = answer->dictionaryItems();
  auto message = items.find("message");
  if (message == items.end() || !message->second.isString()) return;
  // A successful reply is translated when the message is its sole field; an error reply may carry
  // others, such as the code that fail adds.
  if (response.status < 400 && items.size() != 1) return;
  std::string said = publisher::messageInLanguage(message->second.string(), language);
  // When the lookup gives back the same text, the reply keeps its original bytes instead of being
  // written out again.
  if (said == message->second.string()) return;
  message->second = Value(std::move(said));
  response.set_content(NSJSONSerialization::dataWithJSONObject(*answer).value_or("{}"), "application/json");
}

}  // namespace

std::string redactedHeaderValue(const std::string& name, const std::string& value) {
  if (strcasecmp(name.c_str(), "Authorization") != 0 && strcasecmp(name.c_str(), "Cookie") != 0) return value;
  // For Authorization the scheme stays readable: "Bearer abc" becomes "Bearer " and the mark. A
  // value without a space is replaced whole.
  size_t space = value.find(' ');
  return space == std::string::npos ? kRedacted : value.substr(0, space + 1) + kRedacted;
}

// The path and the query follow different rules, so they are cut apart at the first "?", redacted
// separately and joined again.
std::string redactedTarget(const std::string& target) {
  size_t question = target.find('?');
  std::string path = redactedPath(std::string_view(target).substr(0, question));
  if (question == std::string::npos) return path;
  // The WeChat exchange's one-time code signs its holder in, like a password.
  const char* alsoSecret = target.compare(0, question, kWeChatTokenPath) == 0 ? "code" : nullptr;
  return path + "?" + redactedPairs(std::string_view(target).substr(question + 1), alsoSecret);
}

// Form text is redacted pair by pair, and JSON is parsed, redacted and written out again, so its
// spacing may change. Whatever is left, including JSON that does not parse, is logged by size
// alone: a 2048-byte picture becomes "2048 bytes" in angle brackets. Types are matched at their
// start, so a charset after them does no harm.
std::string redactedBody(const std::string& body, const std::string& contentType) {
  if (body.empty()) return body;
  if (contentType.rfind("application/x-www-form-urlencoded", 0) == 0) return redactedPairs(body);
  if (contentType.rfind("application/json", 0) == 0) {
    auto parsed = NSJSONSerialization::JSONObjectWithData(Data(body));
    if (parsed) {
      redactJSON(*parsed, 0);
      if (auto text = NSJSONSerialization::dataWithJSONObject(*parsed)) return *text;
    }
  }
  return "<" + std::to_string(body.size()) + " bytes>";
}

std::string requestLogBody(const PublisherServer::LoggedRequest& request) {
  const std::string type = request.header("Content-Type");
  // Stays empty for other content types and for a logged body that does not parse, such as the
  // size note from redactedBody. The text is then written as one JSON string, so the result is
  // JSON in those cases too.
  std::optional<Value> body;
  if (type.rfind("application/json", 0) == 0) body = NSJSONSerialization::JSONObjectWithData(Data(request.body));
  else if (type.rfind("application/x-www-form-urlencoded", 0) == 0) body = formFields(request.body);
  // The logged body is redacted already; the file's mark is its own.
  if (body) redactJSON(*body, 0, "***", true);
  else body = Value(request.body);
  return NSJSONSerialization::dataWithJSONObject(*body).value_or("null");
}

// Compares names without regard to case, as HTTP does, and gives "" when the header is absent.
std::string PublisherServer::LoggedRequest::header(const std::string& name) const {
  for (const auto& [key, value] : headers)
    if (strcasecmp(key.c_str(), name.c_str()) == 0) return value;
  return {};
}

// The download and template routes are left null here. They need the base URL, and so the port,
// which start has only once the listener exists.
PublisherServer::PublisherServer()
    : catalogue_(std::make_unique<CatalogueRoutes>()),
      notes_(std::make_unique<NoteRoutes>()),
      statistics_(std::make_unique<StatsCollectorRoutes>()) {}

PublisherServer::~PublisherServer() {
  {
    // Setting the flag under the lock closes the gap in which a waiting handler has tested it but
    // does not sleep yet; it would otherwise miss the notification.
    std::lock_guard lock(mutex_);
    stopped_ = true;
  }
  stopping_.notify_all();
  // A held transfer would keep its worker, and so the stop below, waiting.
  if (downloads_) downloads_->stop();
  // The null checks here serve a server whose start failed half way, which is destroyed through
  // this same path.
  if (templates_) templates_->stop();
  // Handlers read http_ (for the base URL): they end before the pointer changes.
  if (http_) http_->stop();
  http_.reset();
  if (!temporaryCertificateDirectory_.empty())
    NSFileManager::defaultManager()->removeItemAtPath(temporaryCertificateDirectory_);
}

// On failure it returns null, with the reason in error if one was given, and the half-built server
// cleans up after itself through its destructor. Options and fixture are in place before the
// listener exists, so even the first request finds them.
std::unique_ptr<PublisherServer> PublisherServer::start(const PublisherServerOptions& options, std::string* error) {
  std::unique_ptr<PublisherServer> server(new PublisherServer());
  server->options_ = options;
  std::string directory = options.dataDirectory.empty() ? nearestResourcePath("publisher") : options.dataDirectory;
  if (!server->loadFixture(directory, error)) return nullptr;
  // The bare pointer holds because the server owns the listener that keeps this handler, and its
  // destructor stops the listener before anything else of the server is destroyed.
  auto handler = [raw = server.get()](const httplib::Request& request, httplib::Response& response) {
    raw->handle(request, response);
  };
  try {
    if (options.https) {
      std::string certificates = options.certificateDirectory;
      if (certificates.empty()) {
        // Where the system keeps its temporary files: below APP_HOME when it is
        // given, else in TMPDIR (else /tmp), as the tools of the system do.
        const char* home = std::getenv("APP_HOME");
        const char* temporary = std::getenv("TMPDIR");
        std::string pattern = (home && *home ? NSTemporaryDirectory()
                                             : std::string(temporary && *temporary ? temporary : "/tmp") + "/") +
                              "qor-publisher-XXXXXX";
        // mkdtemp writes the chosen name over the six X characters, so pattern is the real
        // directory from here on.
        if (!::mkdtemp(pattern.data()))
          throw std::runtime_error("cannot make a directory for the certificates in " +
                                   pattern.substr(0, pattern.rfind('/')) + ": " + std::strerror(errno));
        // Recording the path makes the destructor remove the directory, also when a later step
        // throws. A directory that came with the options is not recorded and stays.
        certificates = server->temporaryCertificateDirectory_ = pattern;
      } else {
        NSFileManager::defaultManager()->createDirectoryAtPath(certificates, true);
      }
      server->authority_ = std::make_unique<TestCertificateAuthority>(certificates);
      const auto& leaf = server->authority_->leafFor("localhost");
      server->http_ = std::make_unique<LoopbackHTTPServer>(handler, leaf.certificatePath, leaf.keyPath, options.port);
    } else {
      server->http_ = std::make_unique<LoopbackHTTPServer>(handler, options.port);
    }
  } catch (const std::exception& exception) {
    if (error) *error = exception.what();
    return nullptr;
  }
  server->http_->limitBodies(kMaximumBodyLength, LoopbackHTTPServer::kBodyBudget);
  auto downloads = std::make_unique<DownloadRoutes>(server->baseURL());
  // The result is not looked at and no error is asked for, so the server starts without the sample
  // book too.
  downloads->loadSampleBook(nearestResourcePath("sample/book"), nullptr);
  auto templates = std::make_unique<TemplateRoutes>(server->baseURL());
  templates->loadVersions(directory + "/web-templates");
  {
    // The listener already runs: a request may come in before this, and reads the routes under the lock.
    std::lock_guard lock(server->mutex_);
    server->downloads_ = std::move(downloads);
    server->templates_ = std::move(templates);
  }
  return server;
}

// Takes no lock, as start calls it before the listener exists. A missing list counts as empty, but
// a fixture that leaves no users is an error, since nobody could sign in with a name.
bool PublisherServer::loadFixture(const std::string& directory, std::string* error) {
  fixtureDirectory_ = directory;
  bool ok = false;
  Data bytes = Data::contentsOfFile(directory + "/fixture.json", &ok);
  auto fixture = ok ? NSJSONSerialization::JSONObjectWithData(bytes) : std::nullopt;
  if (!fixture || !fixture->isDictionary()) {
    if (error) *error = "cannot read the fixture " + directory + "/fixture.json";
    return false;
  }
  for (const Value& entry : (*fixture)["users"].arrayIf() ? (*fixture)["users"].arrayItems() : Value::Array()) {
    auto user = std::make_unique<User>();
    user->id = entry["id"].asUInt64();
    user->name = field(entry, "name");
    user->type = static_cast<int>(entry["type"].asInt64());
    user->password = entry["password"];
    user->openid = entry["openid"];
    user->popupCoupon = entry["popup_coupon"];
    user->coupons = entry["coupons"];
    // Entries without a usable id are dropped: 0 means nobody in the web sessions and the pages.
    if (user->id != 0) users_[user->id] = std::move(user);
  }
  for (const Value& entry : (*fixture)["works"].arrayIf() ? (*fixture)["works"].arrayItems() : Value::Array())
    if (entry["id"].asUInt64() != 0) works_[entry["id"].asUInt64()] = entry;
  for (const Value& entry : (*fixture)["purchases"].arrayIf() ? (*fixture)["purchases"].arrayItems() : Value::Array())
    purchases_[entry["user_id"].asUInt64()][entry["works_id"].asUInt64()] = entry;
  catalogue_->loadFixture(*fixture);
  // Comes after the fixture's works and purchases, because the made-up ids start past the highest
  // works and the fixture's purchases count towards the library size.
  addOwnedWorks(1001, options_.librarySize);
  if (users_.empty()) {
    if (error) *error = "the fixture has no users";
    return false;
  }
  return true;
}

void PublisherServer::addOwnedWorks(uint64_t userID, size_t librarySize) {
  auto& owned = purchases_[userID];
  // Made-up works take ids past the fixture's, so that both keep their own.
  uint64_t next = works_.empty() ? 1 : works_.rbegin()->first + 1;
  next = std::max<uint64_t>(next, 5000);
  // librarySize is a total, not a number to add: a user with 3 purchases and a size of 10 gets 7
  // more, and one who already has 10 gets none.
  for (size_t made = 1; owned.size() < librarySize; ++made, ++next) {
    works_[next] = Value::dictionary({{"id", next},
                                      {"title", "Owned book " + std::to_string(made)},
                                      {"author", made % 2 ? "Ada Writer" : "Lin Author"},
                                      {"kind", 1},
                                      {"price", 100},
                                      {"is_salable", true}});
    owned[next] = Value::dictionary({{"user_id", userID}, {"works_id", next},
                                     {"purchase_time", "2026-03-04T05:06:07+0800"}});
  }
}

int PublisherServer::port() const { return http_->port(); }

std::string PublisherServer::baseURL(const std::string& host) const { return http_->baseURL(host); }

// Empty when the server speaks plain HTTP, as an authority is made for HTTPS alone.
std::string PublisherServer::certificateAuthorityPath() const {
  return authority_ ? authority_->certificatePath() : std::string();
}

std::optional<uint64_t> PublisherServer::userIDNamed(const std::string& name) const {
  std::lock_guard lock(mutex_);
  for (const auto& [id, user] : users_)
    if (user->name == name) return id;
  return std::nullopt;
}

std::vector<PublisherServer::Account> PublisherServer::accounts() const {
  std::lock_guard lock(mutex_);
  std::vector<Account> accounts;
  for (const auto& [id, user] : users_) {
    // The outside account is looked at last, so a user who has both that and a password is listed
    // by the openid.
    std::string signIn = "anonymous";
    if (user->password.isDictionary()) signIn = "password";
    if (user->openid.isDictionary())
      signIn = "openid " + field(user->openid, "type") + " " + field(user->openid, "id");
    accounts.push_back({id, user->name, user->type, signIn});
  }
  return accounts;
}

// Returns a copy, so the caller can walk it while further requests are being logged.
std::vector<PublisherServer::LoggedRequest> PublisherServer::requests() const {
  std::lock_guard lock(mutex_);
  return {log_.begin(), log_.end()};
}

void PublisherServer::clearRequests() {
  std::lock_guard lock(mutex_);
  log_.clear();
}

// Marks the tokens instead of erasing them, so serveAPI can answer 106 for an expired token and
// not 103 for an unknown one. Refresh tokens are left alone, and a client can still get a new
// pair.
void PublisherServer::expireAccessTokens() {
  std::lock_guard lock(mutex_);
  for (auto& [text, token] : accessTokens_) token.expired = true;
}

// code must not be 0, since 0 on a token means that it is not revoked. A token already marked
// keeps its first code. The refresh tokens are erased outright, so trying one afterwards gets 104.
void PublisherServer::revokeUser(uint64_t userID, int code) {
  std::lock_guard lock(mutex_);
  // The mark rides on the tokens themselves, so that a new sign-in cannot lift it.
  for (auto& [text, token] : accessTokens_)
    if (token.userID == userID && token.revokedCode == 0) token.revokedCode = code;
  for (auto it = refreshTokens_.begin(); it != refreshTokens_.end();)
    it = it->second.userID == userID ? refreshTokens_.erase(it) : std::next(it);
}

void PublisherServer::scriptReply(ScriptedReply reply) {
  std::lock_guard lock(mutex_);
  // A reply with a count of 0 or less is dropped, as applyScript would otherwise still serve it
  // once before removing it.
  if (reply.count > 0) scripts_.push_back(std::move(reply));
}

void PublisherServer::clearScripts() {
  std::lock_guard lock(mutex_);
  scripts_.clear();
}

// Adds up the remaining uses, not the entries: two scripts with counts 3 and 1 give 4.
size_t PublisherServer::scriptedRepliesLeft() const {
  std::lock_guard lock(mutex_);
  size_t left = 0;
  for (const ScriptedReply& script : scripts_) left += static_cast<size_t>(script.count);
  return left;
}

std::optional<uint64_t> PublisherServer::serialOfAccessToken(const std::string& token) const {
  std::lock_guard lock(mutex_);
  auto found = accessTokens_.find(token);
  if (found == accessTokens_.end()) return std::nullopt;
  return found->second.serial;
}

// Purchases are keyed by works, so one made for a single chapter of a works puts that works in the
// set too.
std::set<uint64_t> PublisherServer::purchasedWorks(uint64_t userID) const {
  std::lock_guard lock(mutex_);
  std::set<uint64_t> ids;
  if (auto found = purchases_.find(userID); found != purchases_.end())
    for (const auto& [worksID, purchase] : found->second) ids.insert(worksID);
  return ids;
}

uint64_t PublisherServer::addFault(ServerFault fault) {
  std::lock_guard lock(mutex_);
  // The number is given here, over whatever the caller had set, and is the one removeFaults later
  // takes.
  fault.id = nextFaultID_++;
  faults_.push_back(std::move(fault));
  return faults_.back().id;
}

void PublisherServer::removeFaults(const std::vector<uint64_t>& ids) {
  {
    std::lock_guard lock(mutex_);
    std::erase_if(faults_, [&](const ServerFault& fault) {
      return std::find(ids.begin(), ids.end(), fault.id) != ids.end();
    });
    // A held request waits for as long as this number stays the same. Removing some faults
    // therefore releases the requests held by others too, and even a list that matches nothing
    // lets them go.
    ++faultGeneration_;
  }
  stopping_.notify_all();
}

// The path is put into the form request paths have, and then works as a prefix in
// applyReplyTwists.
void PublisherServer::addReplyTwist(ReplyTwist twist, const std::string& path) {
  std::lock_guard lock(mutex_);
  replyTwists_.emplace_back(twist, ServerFault::requestPath(path));
}

void PublisherServer::applyReplyTwists(const httplib::Request& request, httplib::Response& response) {
  std::lock_guard lock(mutex_);
  // Twists apply in the order they were added, each to what the one before left, so two on the
  // same path add up.
  for (const auto& [twist, path] : replyTwists_) {
    if (request.path.compare(0, path.size(), path) != 0) continue;
    if (twist == ReplyTwist::DropCount) {
      response.headers.erase("X-Count");
    } else if (twist == ReplyTwist::GarbleCount) {
      // A reply without the header is not given one. The old value is erased first because
      // set_header adds an entry beside an existing one, and "12x" is then a count that does not
      // read as a clean number.
      if (response.has_header("X-Count")) {
        response.headers.erase("X-Count");
        response.set_header("X-Count", "12x");
      }
    } else if (std::optional<Value> json = NSJSONSerialization::JSONObjectWithData(
                   Data(response.body.data(), response.body.size()));
               json && json->isDictionary() && twist == ReplyTwist::EmptyObject) {
      response.set_content("{}", "application/json");
    } else if (json && json->isArray() && twist == ReplyTwist::Reorder) {
      // Works on a copy of the items, and a reply that is not an array passes unchanged.
      Value::Array items = json->arrayItems();
      std::reverse(items.begin(), items.end());
      response.set_content(NSJSONSerialization::dataWithJSONObject(Value(std::move(items))).value_or("[]"),
                           "application/json");
    }
  }
}

void PublisherServer::clearFaults() {
  {
    std::lock_guard lock(mutex_);
    faults_.clear();
    // Changing the number is what ends the wait of held requests; emptying the list alone would
    // leave them waiting.
    ++faultGeneration_;
  }
  stopping_.notify_all();
}

void PublisherServer::setControlKey(std::string key) {
  std::lock_guard lock(mutex_);
  controlKey_ = std::move(key);
}

// Returns false when the path is another one or no key is set, and the request then goes on like
// any other. The commands are tried in a fixed order: clear, balance, remove, then hold or fail,
// so a body with "clear" true does nothing else.
bool PublisherServer::serveControl(const httplib::Request& request, httplib::Response& response) {
  if (request.path != kServerControlPath) return false;
  std::string key;
  {
    std::lock_guard lock(mutex_);
    // Copied out so that the lock is free again: the commands below call methods such as
    // clearFaults, which take it themselves.
    key = controlKey_;
  }
  if (key.empty()) return false;
  const std::string given = request.get_header_value(kServerControlKeyHeader);
  if (request.method != "POST") {
    reply(response, 405, Value::dictionary({{"message", "POST only"}}));
    return true;
  }
  // The length is compared first because CRYPTO_memcmp reads the same number of bytes from both.
  if (given.size() != key.size() || CRYPTO_memcmp(given.data(), key.data(), key.size()) != 0) {
    reply(response, 403, Value::dictionary({{"message", "not this server's control key"}}));
    return true;
  }
  const auto body = NSJSONSerialization::JSONObjectWithData(Data(request.body));
  // A body that does not parse becomes a null value, so no command matches and the request ends in
  // the 400 below.
  const Value command = body ? *body : Value();
  if (command["clear"].asBool()) {
    clearFaults();
    reply(response, 200, Value::dictionary({{"faults", "cleared"}}));
    return true;
  }
  // A user's credits as the server keeps them, so a script can show what a
  // payment did to the account it belongs to.
  if (command["balance"].isNumber() || command["balance"].isString()) {
    std::optional<uint64_t> found;
    // A number is taken as the user's id without a lookup, while text is looked up as a name. The
    // 404 below can thus be reached with text alone, and reading the balance as a string there is
    // sound.
    if (command["balance"].isNumber()) found = command["balance"].asUInt64();
    else found = userIDNamed(command["balance"].string());
    if (!found) {
      reply(response, 404, Value::dictionary({{"message", "no user is named " + command["balance"].string()}}));
      return true;
    }
    const uint64_t user = *found;
    const uint64_t cents = withCatalogue([user](CatalogueRoutes& catalogue) { return catalogue.credit(user); });
    reply(response, 200, Value::dictionary({{"user", user}, {"balance", cents}}));
    return true;
  }
  if (const Value::Array* ids = command["remove"].arrayIf()) {
    std::vector<uint64_t> numbers;
    for (const Value& id : *ids)
      if (id.isNumber()) numbers.push_back(id.asUInt64());
    removeFaults(numbers);
    reply(response, 200, Value::dictionary({{"faults", "removed"}}));
    return true;
  }
  const bool hold = command["hold"].isDictionary();
  std::optional<ServerFault> fault = ServerFault::fromJSON(hold ? command["hold"] : command["fail"]);
  // The parsed fault has to agree with the word it came under: a holding fault under "fail", or a
  // failing one under "hold", is refused.
  if (!fault || fault->hold != hold) {
    reply(response, 400, Value::dictionary({{"message", "{\"fail\": FAULT}, {\"hold\": FAULT} or {\"clear\": true}"}}));
    return true;
  }
  // Read before the fault is moved into the list, because a moved-from fault can no longer be
  // relied on for its text.
  const std::string description = fault->description();
  const uint64_t id = addFault(std::move(*fault));
  reply(response, 200, Value::dictionary({{"fault", description}, {"id", Value(static_cast<unsigned long long>(id))}}));
  return true;
}

// Runs in two steps: a matching hold makes the request wait, then a matching failure answers it.
// Returns true when a reply is set, and handle then skips scripts and routes.
bool PublisherServer::applyFaults(const httplib::Request& request, httplib::Response& response) {
  std::unique_lock lock(mutex_);
  auto hold = std::find_if(faults_.begin(), faults_.end(),
                           [&](const ServerFault& fault) { return fault.hold && fault.matches(request.method, request.path); });
  if (hold != faults_.end()) {
    // Copied because the wait gives up the lock: faults_ can change meanwhile, and the iterator
    // may no longer be valid.
    const double seconds = hold->seconds;
    const uint64_t generation = faultGeneration_;
    const auto start = std::chrono::steady_clock::now();
    auto elapsed = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };
    ++heldRequests_;
    // Lowers the count on each way out of the block. The lock was declared earlier and is held at
    // those points, so the count changes under it.
    struct Release {
      size_t& held;
      ~Release() { --held; }
    } release{heldRequests_};
    // Three things end the hold: the server stopping, a change of the fault list through removal,
    // or the time running out. With seconds at 0 there is no time limit.
    while (!stopped_ && faultGeneration_ == generation && !(seconds > 0 && elapsed() >= seconds)) {
      // The server library tells a waiting handler nothing of its client: look now and then.
      stopping_.wait_for(lock, std::chrono::milliseconds(50));
      // The connection is looked up without the lock, so other requests are not held up by it;
      // stopped_ is read again once the lock is back.
      lock.unlock();
      const bool gone = loopbackClientHasGone(request.local_port, request.remote_port);
      lock.lock();
      if (gone || stopped_) {
        // Nobody is left to answer: the request does nothing.
        reply(response, 503, Value::dictionary({{"message", "held until the client left"}}));
        return true;
      }
    }
  }
  // Searched afresh after the wait, so a request that was held can still fail, and a fault added
  // meanwhile counts.
  auto failure = std::find_if(faults_.begin(), faults_.end(), [&](const ServerFault& fault) {
    return !fault.hold && fault.matches(request.method, request.path);
  });
  if (failure == faults_.end()) return false;
  response.status = failure->status;
  response.set_content(failure->body.empty() ? R"({"message":"failure"})" : failure->body, "application/json");
  // A count of 2 fails two requests, going to 1 and then 0, where the fault is removed. A count
  // that starts at 0 is never lowered, so that fault stays until it is taken away.
  if (failure->count > 0 && --failure->count == 0) faults_.erase(failure);
  return true;
}

// Control requests leave at once and are neither logged nor subject to faults. For the others the
// redacted log entry is made first, then the reply, and the entry is completed and stored last, so
// a held request shows up in the log when it ends.
void PublisherServer::handle(const httplib::Request& request, httplib::Response& response) {
  if (serveControl(request, response)) return;
  LoggedRequest logged;
  logged.method = request.method;
  logged.path = request.path;
  logged.target = redactedTarget(request.target);
  for (const auto& [name, value] : request.headers) logged.headers.emplace(name, redactedHeaderValue(name, value));
  logged.body = redactedBody(request.body, request.get_header_value("Content-Type"));
  const bool upload = request.method == "POST" && request.path == std::string(kAPIPrefix) + "attachments";
  if (upload) {
    std::lock_guard lock(mutex_);
    // Uploads are numbered from 1 in order of arrival, and the switches pick them by that number.
    logged.upload = ++uploadsArrived_;
    logged.uploadsInFlight = ++uploadsInFlight_;
    uploadPeak_ = std::max(uploadPeak_, uploadsInFlight_);
  }
  // The order decides who answers: a fault comes before a script, so a failing request uses up no
  // scripted reply. Translation, twists and scripts meant for after the route run when the route
  // itself was reached through here.
  if (!applyFaults(request, response) && !applyScript(request, response, false) &&
      !(upload && applyUploadSwitches(request, response, logged))) {
    route(request, response, logged);
    answerInRequestLanguage(request, response);
    applyReplyTwists(request, response);
    applyScript(request, response, true);
  }
  logged.status = response.status;
  std::lock_guard lock(mutex_);
  if (upload) {
    // The peak counts what overlapped this upload too, so it is read as the upload ends.
    --uploadsInFlight_;
    logged.uploadPeak = uploadPeak_;
    lastUploadAnswered_ = std::max(lastUploadAnswered_, logged.upload);
    // Wakes an upload that waits in applyUploadSwitches for a later one to be answered.
    stopping_.notify_all();
    if (auto answer = NSJSONSerialization::JSONObjectWithData(Data(response.body));
        response.status == 200 && answer && answer->isDictionary()) {
      const Value& id = (*answer)["id"];
      logged.uploadAnswer = (id.isNull() ? std::string("no id") : "id " + id.description()) + " " +
                            (*answer)["width"].description() + "x" + (*answer)["height"].description();
    }
  }
  // The report runs with mutex_ held, so reports come in the order of the log, and a slow one
  // delays the other requests.
  if (requestReport_) requestReport_(logged);
  log_.push_back(std::move(logged));
  if (log_.size() > kMaximumLoggedRequests) log_.pop_front();
}

void PublisherServer::setUploadSwitches(UploadSwitches switches) {
  std::lock_guard lock(mutex_);
  uploadSwitches_ = switches;
}

size_t PublisherServer::heldRequestCount() const {
  std::lock_guard lock(mutex_);
  return heldRequests_;
}

uint64_t PublisherServer::uploadsInFlight() const {
  std::lock_guard lock(mutex_);
  return uploadsInFlight_;
}

// Returns true when it has answered by itself, and false to let handle route the upload as usual.
bool PublisherServer::applyUploadSwitches(const httplib::Request& request, httplib::Response& response,
                                          LoggedRequest& logged) {
  UploadSwitches switches;
  {
    std::unique_lock lock(mutex_);
    switches = uploadSwitches_;
    // Odd uploads wait for a later one to be answered: upload 1 holds back until 2 is done, so the
    // answers come out of order. If no later upload arrives, it goes on after three seconds.
    if (switches.reordered && logged.upload % 2 == 1)
      stopping_.wait_for(lock, std::chrono::seconds(3),
                         [&] { return stopped_ || lastUploadAnswered_ > logged.upload; });
  }
  if (logged.upload == switches.failing) {
    reply(response, 500, Value::dictionary({{"message", "upload " + std::to_string(logged.upload) + " failed"}}));
    return true;
  }
  if (logged.upload != switches.withoutID) return false;
  // The upload really takes place and the server keeps it; the client just gets an answer without
  // the id.
  route(request, response, logged);
  if (auto answer = NSJSONSerialization::JSONObjectWithData(Data(response.body)); answer && answer->isDictionary()) {
    answer->dictionaryItems().erase("id");
    response.set_content(NSJSONSerialization::dataWithJSONObject(*answer).value_or("{}"), "application/json");
  }
  return true;
}

void PublisherServer::setRequestReport(std::function<void(const LoggedRequest&)> report) {
  std::lock_guard lock(mutex_);
  requestReport_ = std::move(report);
}

// handle calls this before the route and again after it, and afterRoute picks the scripts meant
// for that moment. An empty method in a script matches whatever the request uses; the path has to
// be equal.
bool PublisherServer::applyScript(const httplib::Request& request, httplib::Response& response, bool afterRoute) {
  ScriptedReply script;
  {
    std::lock_guard lock(mutex_);
    auto found = std::find_if(scripts_.begin(), scripts_.end(), [&](const ScriptedReply& candidate) {
      return candidate.afterRoute == afterRoute && candidate.path == request.path &&
             (candidate.method.empty() || candidate.method == request.method);
    });
    if (found == scripts_.end()) return false;
    // The script is copied and its count lowered under one lock, so two requests at once cannot
    // share its last use, and the delay below runs without the lock.
    script = *found;
    if (--found->count <= 0) scripts_.erase(found);
  }
  waitRealTime(script.delaySeconds);
  // What the route answered gives way to the script's reply.
  response.body.clear();
  // The route's type has to go first, because set_header adds a header beside an old one of the
  // same name instead of replacing it.
  response.headers.erase("Content-Type");
  response.status = script.status;
  for (const auto& [name, value] : script.headers) response.set_header(name, value);
  if (script.drop) {
    // The status line and headers go out; the promised body never does.
    response.set_content_provider(
        script.body.size() + 1, "application/json",
        [](size_t, size_t, httplib::DataSink&) { return false; });
    return true;
  }
  response.set_content(script.body, "application/json");
  return true;
}

void PublisherServer::waitRealTime(double seconds) {
  if (seconds <= 0) return;
  std::unique_lock lock(mutex_);
  // Sleeps on the condition and not with a plain sleep, so a stopping server ends a long scripted
  // delay at once.
  stopping_.wait_for(lock, std::chrono::duration<double>(seconds), [this] { return stopped_; });
}

// Tries the handlers in turn and stops at the first that answers. The exact paths come first
// because the registration path would otherwise fall to serveAPI, which demands a token the device
// does not have yet.
void PublisherServer::route(const httplib::Request& request, httplib::Response& response, LoggedRequest& logged) {
  const std::string& path = request.path;
  if (path == kTokenPath) {
    if (request.method != "POST") return reply(response, 405, Value::dictionary({{"message", "POST only"}}));
    return grantToken(request, response);
  }
  if (path == kRegisterPath) {
    if (request.method != "POST") return reply(response, 405, Value::dictionary({{"message", "POST only"}}));
    return registerDevice(request, response);
  }
  if (path == kWeChatTokenPath) return grantWeChatToken(request, response);
  if (path.rfind(kAPIPrefix, 0) == 0) return serveAPI(path.substr(std::string(kAPIPrefix).size()), request, response, logged);
  if (statistics_->serve(request, response, &logged.statistics)) return;
  if (serveStatic(path, response)) return;
  if (servePublisherPage(request, response)) return;
  if (serveAccountPage(request, response)) return;
  if (serveAccountUpdate(request, response)) return;
  // The listener runs before start installs these two, so they are read under the lock and may
  // still be null. Once set they are used without it, as the destructor ends the handlers before
  // they go.
  DownloadRoutes* downloads = nullptr;
  TemplateRoutes* templates = nullptr;
  {
    std::lock_guard lock(mutex_);
    downloads = downloads_.get();
    templates = templates_.get();
  }
  if (downloads && downloads->servePackage(request, response)) return;
  if (templates && templates->serve(request, response)) return;
  if (path.rfind("/uploads/", 0) == 0 && (request.method == "GET" || request.method == "HEAD")) {
    // uploadedFile returns a pointer into the catalogue's own storage, so the lock is kept until
    // the bytes are in the response.
    std::lock_guard lock(mutex_);
    if (const std::string* file = catalogue_->uploadedFile(path)) return response.set_content(*file, "image/png");
  }
  reply(response, 404, Value::dictionary({{"message", "not found"}}));
}

// Any code of the app's id and a well-formed secret stands for the fixture's
// WeChat account, whose outside token is "outside-token-" and its id.
void PublisherServer::grantWeChatToken(const httplib::Request& request, httplib::Response& response) {
  const std::string secret = request.get_param_value("secret");
  if (request.get_param_value("grant_type") != "authorization_code" || request.get_param_value("code").empty() ||
      request.get_param_value("appid").size() != 18 || secret.size() != 32)
    return reply(response, 400, Value::dictionary({{"errcode", 40029}, {"errmsg", "invalid code"}}));
  std::lock_guard lock(mutex_);
  for (const auto& [id, user] : users_) {
    if (field(user->openid, "type") != "110") continue;
    // The openid grant in grantToken accepts this token only if the digest stored for the account
    // was made from the same text.
    return reply(response, 200,
                 Value::dictionary({{"access_token", "outside-token-" + std::to_string(id)},
                                    {"openid", field(user->openid, "id")},
                                    {"expires_in", 7200},
                                    {"scope", "snsapi_userinfo"}}));
  }
  reply(response, 400, Value::dictionary({{"errcode", 40029}, {"errmsg", "no WeChat account"}}));
}

// The caller holds mutex_. Session 0 asks for a new session, as a sign-in does, while a refresh
// passes its old one so that the new pair stays in it. Serials rise across all users, so a later
// token has a higher one. The lifetime is told to the client; serveAPI looks at the expired flag
// and not at a clock.
Value PublisherServer::issueTokens(uint64_t userID, uint64_t session) {
  if (session == 0) session = nextSession_++;
  std::string access = randomToken(), refresh = randomToken();
  accessTokens_[access] = Token{userID, nextTokenSerial_++, false, session};
  refreshTokens_[refresh] = RefreshGrant{userID, session};
  return Value::dictionary({{"access_token", access},
                            {"refresh_token", refresh},
                            {"token_type", "bearer"},
                            {"expires_in", 7200},
                            {"halvik_user_id", userID}});
}

void PublisherServer::grantToken(const httplib::Request& request, httplib::Response& response) {
  Value fields = formFields(request.body);
  // The client is checked before the lock is taken, which works because options_ is set before the
  // listener exists.
  if (field(fields, "client_id") != options_.clientID || field(fields, "client_secret") != options_.clientSecret)
    return fail(response, 101, "unknown client");
  std::string grant = field(fields, "grant_type");
  std::lock_guard lock(mutex_);
  if (grant == "password") {
    std::string name = field(fields, "username"), password = field(fields, "password");
    if (name.empty() || password.empty()) return fail(response, 125, "username and password are required");
    for (const auto& [id, user] : users_) {
      if (user->name == name && user->password.isDictionary() && matchesSecret(password, user->password))
        return reply(response, 200, issueTokens(id));
    }
    // A wrong name and a wrong password get the same answer, so the reply does not tell which of
    // the two was at fault.
    return fail(response, 120, "wrong user name or password");
  }
  if (grant == "openid") {
    std::string openid = field(fields, "openid"), type = field(fields, "openid_type");
    std::string token = field(fields, "openid_access_token");
    if (openid.empty() || type.empty() || token.empty()) return fail(response, 125, "openid fields are required");
    for (const auto& [id, user] : users_) {
      const Value& account = user->openid;
      if (field(account, "id") == openid && field(account, "type") == type &&
          matchesSecret(token, account["access_token"]))
        return reply(response, 200, issueTokens(id));
    }
    return fail(response, 121, "unknown outside account");
  }
  if (grant == "refresh_token") {
    auto found = refreshTokens_.find(field(fields, "refresh_token"));
    if (found == refreshTokens_.end()) return fail(response, 104, "unknown refresh token");
    // Copied before the erase, which destroys the entry. A refresh token thus works once, and a
    // second try gets 104.
    RefreshGrant grant = found->second;
    refreshTokens_.erase(found);
    // Rotation: the session's earlier access tokens stop working; the user's
    // other devices keep theirs.
    for (auto it = accessTokens_.begin(); it != accessTokens_.end();)
      it = it->second.session == grant.session ? accessTokens_.erase(it) : std::next(it);
    // Keeping the session number links the pairs: the next refresh in this session finds and drops
    // the access token issued here.
    return reply(response, 200, issueTokens(grant.userID, grant.session));
  }
  fail(response, 102, "unsupported grant type");
}

// Makes a new user without a name or password and signs it in at once, so two calls from one
// device give two users.
void PublisherServer::registerDevice(const httplib::Request& request, httplib::Response& response) {
  auto body = NSJSONSerialization::JSONObjectWithData(Data(request.body));
  if (!body || !body->isDictionary()) return fail(response, 125, "a JSON object is required");
  if (field(*body, "key") != options_.clientID || field(*body, "secret") != options_.clientSecret)
    return fail(response, 101, "unknown client");
  // The code has to be there whenever a captcha id is sent, but it is not compared with anything.
  if (body->find("captcha_id") && field(*body, "captcha_code").empty())
    return fail(response, 125, "a captcha id comes with its code");
  std::lock_guard lock(mutex_);
  auto user = std::make_unique<User>();
  user->id = nextAnonymousUserID_++;
  user->type = 0;
  user->name = "";
  uint64_t id = user->id;
  users_[id] = std::move(user);
  reply(response, 200, issueTokens(id));
}

namespace {

// What a reader may download of a works: all of it when they bought it as a
// whole or it costs nothing, else the chapters they bought and the ones priced
// at nothing (a trial part). Content no catalogue entry sells is free.
DownloadRoutes::Access manifestAccess(const std::map<uint64_t, Value>& purchases, uint64_t worksID,
                                      const Value* works) {
  DownloadRoutes::Access access;
  auto purchase = purchases.find(worksID);
  access.owned = purchase != purchases.end();
  // A purchase record that names a package stands for a single chapter, and one without it for the
  // whole works.
  const bool chapterBought = access.owned && purchase->second.find("package_id");
  const bool composite = works && ((*works)["identities"].asUInt64() & 0x80) != 0;
  // Whole access comes in three ways: a purchase without a package, content the catalogue does not
  // know, or a price of 0. The last does not count for a composite works, where the chapters carry
  // prices of their own and are judged one by one below.
  access.whole = (access.owned && !chapterBought) || !works || (!composite && currentWorksPrice(*works) == 0);
  if (chapterBought) access.packages.insert(purchase->second["package_id"].asUInt64());
  if (const Value* gift = access.owned ? purchase->second.find("gift") : nullptr; gift && gift->isDictionary())
    access.gift = Value::dictionary({{"from", (*gift)["giver"]["name"]}, {"note", (*gift)["message"]}});
  if (works)
    for (const Value& package : (*works)["packages"].arrayIf() ? (*works)["packages"].arrayItems() : Value::Array())
      if (package["price"].isNumber() && package["price"].asUInt64() == 0) access.packages.insert(package["id"].asUInt64());
  return access;
}

}  // namespace

// Takes no lock itself, since serveAPI passes it to the catalogue while holding mutex_. An unknown
// user gets an empty name rather than an error.
Value PublisherServer::userSummary(uint64_t userID) const {
  auto user = users_.find(userID);
  std::string name = user == users_.end() ? std::string() : user->second->name;
  return Value::dictionary({{"id", userID}, {"name", name}, {"avatar", ""}});
}

void PublisherServer::serveAPI(const std::string& path, const httplib::Request& request, httplib::Response& response,
                               LoggedRequest& logged) {
  // Held for the whole call, since the handlers below work on works_ and purchases_ by reference.
  std::lock_guard lock(mutex_);
  std::string header = request.get_header_value("Authorization");
  if (header.rfind("Bearer ", 0) != 0) return fail(response, 103, "authorisation required");
  auto token = accessTokens_.find(header.substr(7));
  if (token == accessTokens_.end()) return fail(response, 103, "authorisation withdrawn");
  uint64_t userID = token->second.userID;
  // Filled in before the refusals below, so the log shows whose token was revoked or expired.
  logged.userID = userID;
  logged.tokenSerial = token->second.serial;
  // Revocation is told once with its own code. The user's revoked tokens are then erased, so the
  // next request with one of them gets 103; tokens from a newer sign-in carry no mark and stay.
  if (const int code = token->second.revokedCode) {
    for (auto it = accessTokens_.begin(); it != accessTokens_.end();)
      it = it->second.userID == userID && it->second.revokedCode ? accessTokens_.erase(it) : std::next(it);
    return fail(response, code, "authorisation withdrawn");
  }
  if (token->second.expired) return fail(response, 106, "access token expired");
  auto user = users_.find(userID);
  if (user == users_.end()) return fail(response, 103, "unknown user");

  // Split from the path as the library decoded it. The catalogue and the notes get
  // encodedPathSegments instead, where an encoded slash stays inside its segment.
  std::vector<std::string> segments = pathSegments(path);
  const bool get = request.method == "GET" || request.method == "HEAD";
  CatalogueRoutes::Context context{userID, works_, purchases_, [this](uint64_t id) { return userSummary(id); },
                                   baseURL()};
  if (catalogue_->serve(encodedPathSegments(request.target), request, response, context)) return;
  if (serveAccountAPI(segments, request, response, userID)) return;
  if (serveProgressAPI(segments, request, response, userID)) return;
  // Every works the catalogue sells downloads: one without content of its own
  // gets a made-up book when its manifest or etags are first asked for.
  if (downloads_ && segments.size() == 3 && segments[0] == "works" &&
      (segments[2] == "manifest" || segments[2] == "packages_etag"))
    if (auto id = decimalID(segments[1]); id && !downloads_->servesWorks(*id))
      if (const Value* works = catalogue_->storedWorks(*id, context))
        downloads_->setWorksContent(*id, madeUpWorksContent(*works));
  if (downloads_ && segments.size() == 3 && segments[0] == "works" && segments[2] == "manifest") {
    auto id = decimalID(segments[1]);
    const Value* works = id ? catalogue_->storedWorks(*id, context) : nullptr;
    // When serveManifest does not answer, the request falls through to the handlers below.
    if (downloads_->serveManifest(segments, request, response, manifestAccess(purchases_[userID], id.value_or(0), works)))
      return;
  }
  if (notes_->serve(encodedPathSegments(request.target), request, response, userID,
                    [&](double time) { return worksWithProgressReceivedAfter(userID, time); }))
    return;
  if (segments.size() >= 2 && segments[0] == "works" && get) {
    auto id = decimalID(segments[1]);
    const Value* works = id ? catalogue_->storedWorks(*id, context) : nullptr;
    if (!works) return reply(response, 404, Value::dictionary({{"message", "no such works"}}));
    const auto& bought = purchases_[userID];
    auto purchase = bought.find(*id);
    // Etags of the content the server really hands out come first; the ones in the catalogue entry
    // serve when the download routes have none for this works.
    if (segments.size() == 3 && segments[2] == "packages_etag") {
      if (downloads_)
        if (std::optional<Value> served = downloads_->packageEtags(*id)) return reply(response, 200, *served);
      Value etags = Value::Array();
      for (const Value& package : (*works)["packages"].arrayIf() ? (*works)["packages"].arrayItems() : Value::Array())
        etags.append(package["etag"]);
      return reply(response, 200, etags);
    }
    if (segments.size() == 3 && segments[2] == "sales") {
      Value whole = Value::dictionary({{"current_price", Value(static_cast<unsigned long long>(currentWorksPrice(*works)))}});
      const Value* time = purchase != bought.end() ? purchase->second.find("purchase_time") : nullptr;
      // The time counts for the whole works when the record names no package. If it names package
      // 3, package 3 alone gets the time; a purchase of the whole marks each package.
      bool wholeBought = time && !purchase->second.find("package_id");
      if (wholeBought) whole.set("purchase_time", *time);
      Value packages = Value::Array();
      for (const Value& package : (*works)["packages"].arrayIf() ? (*works)["packages"].arrayItems() : Value::Array()) {
        Value entry = Value::dictionary({{"id", package["id"]}, {"current_price", package["price"]}});
        bool packageBought = time && (wholeBought || purchase->second["package_id"] == package["id"]);
        if (packageBought) entry.set("purchase_time", *time);
        packages.append(entry);
      }
      return reply(response, 200, Value::dictionary({{"works", whole}, {"packages", packages}}));
    }
  }
  reply(response, 404, Value::dictionary({{"message", "not found"}}));
}

// Reads fixtureDirectory_ without the lock, as it is set before the listener exists. A refused or
// missing name returns false, and the request goes on to the later handlers.
bool PublisherServer::serveStatic(const std::string& path, httplib::Response& response) const {
  constexpr std::string_view kStatic = "/static/";
  if (path.rfind(kStatic, 0) != 0) return false;
  const std::string name = path.substr(kStatic.size());
  // One plain name of the folder: nothing above it or below it is served, and
  // no name the file system would cut short at a NUL or that holds a control.
  if (name.empty() || name[0] == '.' || name.find('/') != std::string::npos || name.find('\\') != std::string::npos)
    return false;
  for (unsigned char c : name)
    if (c < 0x20 || c == 0x7f) return false;
  std::ifstream in(fixtureDirectory_ + "/static/" + name, std::ios::binary);
  if (!in) return false;
  std::string body((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Pictures are told by the ending alone, in lower case; other files go out as plain bytes.
  const bool png = name.size() > 4 && name.compare(name.size() - 4, 4, ".png") == 0;
  response.status = 200;
  response.set_content(body, png ? "image/png" : "application/octet-stream");
  return true;
}
