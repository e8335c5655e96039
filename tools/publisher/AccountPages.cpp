// The account service's web pages as the app's registration and password
// reset screens load them: "/app/register" (the "#forget" part is the reset),
// "/app/login", and the POSTs they send. The pages read the app's client
// variables (`window.current_app.getClientVariables()`) and end a
// registration by following the app's "registerSuccess" link with the new
// user's tokens.
#include <httplib.h>
#include <openssl/evp.h>

#include <string>

#include "foundation/DisplayNameText.h"
#include "net/shared/HVKJSONSerialization.h"
#include "platform/foundation/Data.h"
#include "platform/foundation/SecureRandom.h"
#include "tools/publisher/PageLanguage.h"
#include "tools/publisher/PublisherReplies.h"
#include "tools/publisher/PublisherServer.h"

using publisher::fail;
using publisher::reply;

namespace {

// Both limits are compared with std::string::size and so count bytes, not characters: 64 ASCII
// letters pass, while 22 characters of three bytes each make 66 and are refused.
constexpr size_t kAccountPageNameLimit = 64;
constexpr size_t kAccountPagePasswordLimit = 128;
// The count is stored in each password record beside the salt, so a record itself says how its
// digest was made.
constexpr int kAccountPageIterations = 1000;

// The page's look follows the app's theme through the class 'theme-dark'.
constexpr const char* kAccountPageStyle =
    "<style>body{font-family:'DejaVu Sans',sans-serif;margin:0;padding:72px 16px 16px;background:#F8F9F9;"
    "color:#333}html.theme-dark body{background:#2C2C2C;color:#959595}h1{font-size:20px;margin:0 0 12px}"
    "input{display:block;box-sizing:border-box;width:100%;height:44px;margin:0 0 10px;padding:0 12px;"
    "border:0;border-radius:4px;background:#EBF0F2;color:#333;font-size:16px}"
    "html.theme-dark input{background:#343535;color:#959595}"
    "button{width:100%;height:44px;border:0;border-radius:22px;background:#77A4B3;color:#fff;font-size:16px}"
    "a{color:#71CEB5}p{font-size:14px}#message{color:#FA595F;min-height:20px}"
    ".part{display:none}.part.shown{display:block}</style>";

// Shows the registration or, under "#forget", the reset part; both POST as
// JSON with the app's API key and show the server's message on a refusal.
constexpr const char* kAccountRegisterBody = R"HTML(
<div id="register" class="part">
<h1>{{Create an account}}</h1>
<form id="register-form">
<input id="username" name="username" placeholder="{{User name}}" autocomplete="off">
<input id="password" name="password" type="password" placeholder="{{Password}}">
<button id="register-button" type="submit">{{Sign Up}}</button>
</form>
<p id="message"></p>
<p>{{Already registered?}} <a id="login" href="/app/login">{{Sign in}}</a></p>
</div>
<div id="forget" class="part">
<h1>{{Reset your password}}</h1>
<form id="forget-form">
<input id="email" name="email" placeholder="{{Email}}" autocomplete="off">
<button id="forget-button" type="submit">{{Send a reset link}}</button>
</form>
<p id="forget-message"></p>
<p>{{Remembered it?}} <a href="/app/login">{{Sign in}}</a></p>
</div>
<script>
(function() {
  function variables() {
    return window.current_app && window.current_app.getClientVariables ? window.current_app.getClientVariables() : {};
  }
  function show() {
    var reset = location.hash === '#forget';
    document.getElementById('register').className = reset ? 'part' : 'part shown';
    document.getElementById('forget').className = reset ? 'part shown' : 'part';
  }
  window.addEventListener('hashchange', show);
  show();
  function post(path, body, done) {
    var request = new XMLHttpRequest();
    request.open('POST', path);
    request.setRequestHeader('Content-Type', 'application/json');
    request.onload = function() {
      var answer = {};
      try { answer = JSON.parse(request.responseText); } catch (e) {}
      done(request.status, answer);
    };
    request.onerror = function() { done(0, {message: '{{The server cannot be reached.}}'}); };
    request.send(JSON.stringify(body));
  }
  document.getElementById('register-form').addEventListener('submit', function(event) {
    event.preventDefault();
    var app = variables();
    post('/app/register', {client_id: app.apiKey || '',
                           username: document.getElementById('username').value,
                           password: document.getElementById('password').value}, function(status, answer) {
      if (status !== 200) {
        document.getElementById('message').textContent = answer.message || '{{Registration failed.}}';
        return;
      }
      var prefix = app.uri && app.uri.registerSuccess;
      if (prefix) location.href = prefix + encodeURIComponent(JSON.stringify(answer));
    });
  });
  document.getElementById('forget-form').addEventListener('submit', function(event) {
    event.preventDefault();
    post('/app/reset', {client_id: variables().apiKey || '', email: document.getElementById('email').value},
         function(status, answer) {
      document.getElementById('forget-message').textContent = answer.message || '';
    });
  });
})();
</script>
)HTML";

// A page in the language the request asks for; "{{English}}" marks its texts.
void accountPage(const httplib::Request& request, httplib::Response& response, int status, const std::string& title,
                 const std::string& body) {
  // The one language found here sets both the html lang attribute and the choice of texts, so the
  // two cannot disagree.
  const std::string language = publisher::pageLanguage(request.get_header_value("Accept-Language"));
  response.status = status;
  // The page is put together first and translated as a whole, so marks in the title and in the
  // body are replaced in the same pass. Title and body go in as raw HTML; the callers pass markup
  // fixed in the code, and text from a request would need escaping first.
  response.set_content(publisher::pageInLanguage("<!DOCTYPE html><html lang=\"" + language +
                                                     "\"><head><meta charset=\"utf-8\"><meta name=\"viewport\" "
                                                     "content=\"width=device-width, initial-scale=1\"><title>" +
                                                     title + "</title>" + kAccountPageStyle + "</head><body>" + body +
                                                     "</body></html>",
                                                 language),
                       "text/html; charset=utf-8");
}

// A salted digest record as the fixture keeps passwords.
Value accountPasswordRecord(const std::string& password) {
  uint8_t saltBytes[12];
  // Without random bytes the process stops rather than store a record whose salt could be guessed.
  if (!secureRandomBytes(saltBytes, sizeof saltBytes)) std::abort();
  const std::string salt = Data(saltBytes, sizeof saltBytes).hexString();
  uint8_t digest[32];
  // The salt goes in as its hex text, 24 characters for the 12 random bytes, not as the raw bytes.
  // A check of the password must feed the stored "salt" string in the same way, or the digests
  // will differ.
  PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), reinterpret_cast<const uint8_t*>(salt.data()),
                    static_cast<int>(salt.size()), kAccountPageIterations, EVP_sha256(), sizeof digest, digest);
  // The digest is kept as 64 hex digits for its 32 bytes.
  return Value::dictionary({{"salt", salt},
                            {"iterations", kAccountPageIterations},
                            {"pbkdf2_sha256", Data(digest, sizeof digest).hexString()}});
}

// A field that is not text reads as an empty string, so callers need only one test for a missing
// value and a value of the wrong type.
std::string accountField(const Value& body, const char* key) {
  const std::string* text = body[key].stringIf();
  return text ? *text : std::string();
}

}  // namespace

// Answers the three /app paths and returns true once a reply is set, even a refusal; false means
// the path belongs to someone else. The refusals use the comma operator: the reply is written
// first, then true is returned. Registration checks the request from cheap to costly and takes the
// lock only when nothing but the name's uniqueness is left to test.
bool PublisherServer::serveAccountPage(const httplib::Request& request, httplib::Response& response) {
  const std::string& path = request.path;
  if (path == "/app/login") {
    if (request.method != "GET") return reply(response, 405, Value::dictionary({{"message", "GET only"}})), true;
    accountPage(request, response, 200, "{{Sign in}}",
                "<h1>{{Sign in}}</h1><p>{{Sign in with your user name and password in the app.}}</p>"
                "<p><a href=\"/app/register?appid=qor\">{{Create an account}}</a></p>");
    return true;
  }
  if (path == "/app/reset") {
    if (request.method != "POST") return reply(response, 405, Value::dictionary({{"message", "POST only"}})), true;
    // The tests in the condition below depend on their order: the body is dereferenced only after
    // it has parsed and proved to be a dictionary.
    auto body = hvk_objectFromJSONString(request.body);
    if (!body || !body->isDictionary() || accountField(*body, "client_id") != options_.clientID)
      return fail(response, 101, "unknown client"), true;
    if (accountField(*body, "email").find('@') == std::string::npos)
      return fail(response, 125, "an email address is required"), true;
    // users_ is not consulted, so the answer is the same for a known and an unknown address and
    // does not tell whether an account exists.
    reply(response, 200, Value::dictionary({{"message", "If the address is registered, a reset link is on its way."}}));
    return true;
  }
  if (path != "/app/register") return false;
  if (request.method == "GET") {
    // The login page's link carries the same appid; a form opened without it gets a 400 page
    // instead of the registration script.
    if (request.get_param_value("appid") != "qor") return accountPage(request, response, 400, "{{Unknown app}}", "<p>{{Unknown app.}}</p>"), true;
    accountPage(request, response, 200, "{{Sign up}}", kAccountRegisterBody);
    return true;
  }
  if (request.method != "POST") return reply(response, 405, Value::dictionary({{"message", "GET or POST only"}})), true;
  auto body = hvk_objectFromJSONString(request.body);
  if (!body || !body->isDictionary()) return fail(response, 125, "a JSON object is required"), true;
  // The page script takes client_id from the app's client variables, so a page opened outside the
  // app sends an empty one.
  if (accountField(*body, "client_id") != options_.clientID) return fail(response, 101, "unknown client"), true;
  const std::string name = accountField(*body, "username"), password = accountField(*body, "password");
  if (name.empty() || password.empty()) return fail(response, 125, "user name and password are required"), true;
  // Checking the lengths here bounds the input before any hashing is done.
  if (name.size() > kAccountPageNameLimit || password.size() > kAccountPagePasswordLimit)
    return fail(response, 125, "the user name or password is too long"), true;
  // A name of marks and spaces alone would show blank wherever it is shown;
  // the page shows this refusal as it comes, so it comes in the page's language.
  if (!holdsLetterOrDigit(name))
    return fail(response, 125,
                publisher::pageInLanguage("{{A user name needs a letter or a digit.}}",
                                          publisher::pageLanguage(request.get_header_value("Accept-Language")))),
           true;
  // The digest is made before the lock is taken, so its 1000 rounds do not hold up other requests.
  // The price is that the work is wasted when the name turns out to be taken.
  Value record = accountPasswordRecord(password);
  // The lock covers the name search, the new id and the insertion together. Were it released in
  // between, two requests for one name could both find it free.
  std::lock_guard lock(mutex_);
  // Names are compared byte for byte, so "Ann" and "ann" count as two different users.
  for (const auto& [id, user] : users_)
    if (user->name == name) return fail(response, 124, "the user name is taken"), true;
  auto user = std::make_unique<User>();
  user->id = nextRegisteredUserID_++;
  user->name = name;
  user->password = std::move(record);
  // The id is copied out first because the next line moves the user into the map and leaves the
  // local pointer null.
  const uint64_t id = user->id;
  users_[id] = std::move(user);
  // The tokens are issued only once the user is in users_, so they never name an id that is not
  // there.
  Value tokens = issueTokens(id);
  // The page script encodes this whole object into the registerSuccess link, so its keys are what
  // the app receives at the end of a registration.
  reply(response, 200,
        Value::dictionary({{"halvik_user_id", id},
                           {"access_token", tokens["access_token"]},
                           {"refresh_token", tokens["refresh_token"]}}));
  return true;
}
