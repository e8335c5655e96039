#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/foundation/Value.h"
#include "tools/publisher/ServerFaults.h"

namespace httplib {
struct Request;
struct Response;
}  // namespace httplib

class CatalogueRoutes;
class DownloadRoutes;
class NoteRoutes;
class StatsCollectorRoutes;
class TemplateRoutes;
class LoopbackHTTPServer;
class TestCertificateAuthority;

// The client's credentials and where the server finds its fixture.
struct PublisherServerOptions {
  // The fixture directory ("" = resources/publisher next to the program).
  std::string dataDirectory;
  // 0 picks a free port.
  int port = 0;
  // HTTPS with a certificate for "localhost" (and 127.0.0.1) from an authority
  // made in `certificateDirectory` (a fresh temporary directory when "").
  bool https = false;
  std::string certificateDirectory;
  std::string clientID = "7e2b9d41c08a5f36e1d4b7a29c5f0e83";
  std::string clientSecret = "c3e07d92ab41f6e8";
  // Owned works of the fixture's reader (1001), made up beyond the fixture's
  // own ("Owned book N"); 0 keeps the fixture's.
  size_t librarySize = 0;
};

// The publisher's API as the app calls it, served from memory on 127.0.0.1 for
// tests and `qor serve`: OAuth2 sign-in (password, openid, refresh_token) with
// rotating tokens, anonymous device registration, the works requests and the
// account routes (AccountRoutes.cpp: profile with balances and counters, other
// users' profiles, unread counts, moving an anonymous user's data). Errors the client acts on are HTTP 400 with a JSON "code":
//   101 unknown client, 102 unsupported grant, 103 authorisation withdrawn
//   (unknown, rotated or revoked token), 104 unknown refresh token, 106 access
//   token expired, 120 wrong user name or password, 121 unknown outside account,
//   123 revoked by the server (a control), 125 a required field is missing.
// Test controls change its state and read its request log, in which tokens,
// passwords and client secrets never appear.
class PublisherServer {
 public:
  struct LoggedRequest {
    std::string method;
    std::string path;
    std::string target;  // path and query as sent, secrets redacted
    std::multimap<std::string, std::string> headers;  // secrets redacted
    std::string body;                                 // secrets redacted
    uint64_t userID = 0;       // the bearer's user, 0 without a valid bearer
    uint64_t tokenSerial = 0;  // which access token was sent (see serialOfAccessToken), 0 for none
    int status = 0;            // the status answered
    // An attachment upload: its number (from 1, as they arrive), the uploads
    // in flight when it arrived (itself included) and the most ever in flight.
    uint64_t upload = 0;
    uint64_t uploadsInFlight = 0;
    uint64_t uploadPeak = 0;
    std::string uploadAnswer;  // a taken upload: "id 5003 577x1024" (or "no id …"), else ""
    std::string statistics;    // a statistics upload: "stats 12 events user 42" or "stats refused: …", else ""
    std::string header(const std::string& name) const;
  };

  // A reply given in place of the route's own to the next `count` matching requests.
  struct ScriptedReply {
    std::string method;  // "" matches every method
    std::string path;    // the exact request path
    int status = 200;
    std::string body;
    double delaySeconds = 0;  // real time the server waits before answering
    bool drop = false;        // close the connection before the reply's body is complete
    int count = 1;
    std::multimap<std::string, std::string> headers{};  // added to the reply
    // The route answers first, and does what it does (a purchase charges);
    // this reply then takes the place of its answer (with drop: an answer lost
    // on the way back after the server acted).
    bool afterRoute = false;
  };

  struct Account {
    uint64_t id;
    std::string name;
    int type;
    std::string signIn;  // "password", "openid <type> <id>" or "anonymous"
  };

  // Loads the fixture and starts listening; nullptr with *error set when either fails.
  static std::unique_ptr<PublisherServer> start(const PublisherServerOptions& options, std::string* error = nullptr);
  ~PublisherServer();
  PublisherServer(const PublisherServer&) = delete;
  PublisherServer& operator=(const PublisherServer&) = delete;

  int port() const;
  // "http://127.0.0.1:P" (https with --https); `host` replaces the address.
  std::string baseURL(const std::string& host = "127.0.0.1") const;
  // The authority's certificate to trust for HTTPS; "" for HTTP.
  std::string certificateAuthorityPath() const;
  std::vector<Account> accounts() const;
  // The id of the user with the name; nullopt when nobody has it.
  std::optional<uint64_t> userIDNamed(const std::string& name) const;

  // --- Test controls ---
  // The requests answered so far, oldest first; a long-running server keeps the latest 100,000.
  std::vector<LoggedRequest> requests() const;
  void clearRequests();
  // Called with each request as it enters the log, in the log's order (under
  // the server's lock: keep it short, and call no control from it).
  void setRequestReport(std::function<void(const LoggedRequest&)> report);
  // Every access token issued so far answers 106 from now on.
  void expireAccessTokens();
  // Every token the user holds now is withdrawn; the next API request with one
  // answers `code` (103 or 123), later ones 103. Tokens of a later sign-in are untouched.
  void revokeUser(uint64_t userID, int code = 103);
  void scriptReply(ScriptedReply reply);
  // Forgets the scripted replies not yet used up.
  void clearScripts();
  // The scripted replies not yet used up: one is used once its request arrives.
  size_t scriptedRepliesLeft() const;
  // Faults on every request whose method and path match (ServerFaults.h): the
  // first hold that matches, then the first failure. Control requests (see
  // setControlKey) never meet them and stay out of the log.
  // Returns the fault's id, for removeFaults.
  uint64_t addFault(ServerFault fault);
  // The requests a hold keeps waiting now.
  size_t heldRequestCount() const;
  // Forgets every fault; held requests go on to their own replies.
  void clearFaults();
  // Forgets the faults of these ids (those still there); held requests go on.
  void removeFaults(const std::vector<uint64_t>& ids);
  // How a route's replies can be bent for clients that must cope: a JSON array
  // reversed, "X-Count" left out, "X-Count" that is no number, or a JSON
  // object emptied (a peer that tells only its status, what was done done).
  enum class ReplyTwist { Reorder, DropCount, GarbleCount, EmptyObject };
  // Bends every reply the routes give on paths under `path` (as ServerFault
  // reads it: "works/library" is under the API); faults and scripts are left alone.
  void addReplyTwist(ReplyTwist twist, const std::string& path);
  // Switches on attachment uploads (POST attachments), by their number as they arrive.
  struct UploadSwitches {
    uint64_t failing = 0;    // this upload answers 500 and is not taken
    uint64_t withoutID = 0;  // this upload is taken, but its reply has no "id"
    bool reordered = false;  // an odd-numbered upload waits (3 s at most) until a later one is answered
  };
  void setUploadSwitches(UploadSwitches switches);
  // The attachment uploads arrived and not yet answered.
  uint64_t uploadsInFlight() const;
  // Takes faults live at kServerControlPath from a client sending `key`; "" (the default) serves no controls.
  void setControlKey(std::string key);
  // The serial number the log shows for an access token, nullopt for one never issued.
  std::optional<uint64_t> serialOfAccessToken(const std::string& token) const;
  // The works bought by the user.
  std::set<uint64_t> purchasedWorks(uint64_t userID) const;
  // Reads or changes the catalogue's state (credits, recorded shares) under the server's lock.
  template <class F>
  auto withCatalogue(F f) const {
    std::lock_guard lock(mutex_);
    return f(*catalogue_);
  }
  // Reads or changes the notes (bookmarks, annotations, the change log) under the server's lock.
  template <class F>
  auto withNotes(F f) const {
    std::lock_guard lock(mutex_);
    return f(*notes_);
  }
  // Merges fields into what GET people answers for the user (counters, balances,
  // "wishlist_update_time", ...); a null value removes the field. Any JSON goes,
  // so tests can also serve malformed replies.
  void setProfileFields(uint64_t userID, const Value& fields);
  // The same for GET people/unread ("notifications", "feeds", "feedback" and
  // "noti_update_time", "feed_update_time", "feedback_update_time"); for a
  // user with help-desk threads "feedback" counts those with an unread reply.
  void setUnreadFields(uint64_t userID, const Value& fields);
  // Replaces the user's POST popup_coupon reply (the fixture's, else {}). An
  // "image_url" that begins with "/" is answered as an address on this server.
  void setPopupCouponReply(uint64_t userID, const Value& reply);
  // Puts `count` new notifications at the top of the user's list (ids go on
  // from the last one, texts "Notification N", URIs "qor://works/N"), unread
  // or read. GET notifications/mine pages the list 20 at a time from "start"
  // with the list's length in "X-Count"; the PUT and DELETE paths change it,
  // and GET people/unread counts its unread entries once it has any.
  void addNotifications(uint64_t userID, size_t count, bool read = false);
  // The user's list, newest first.
  std::vector<Value> notifications(uint64_t userID) const;
  // Records a purchase of the whole works now, as if the user had bought it.
  void addPurchase(uint64_t userID, uint64_t worksID);
  // Manifests and package transfers (DownloadRoutes.h): content and faults of its own.
  DownloadRoutes& downloads() const { return *downloads_; }
  // The web template package service (TemplateRoutes.h).
  TemplateRoutes& templates() const { return *templates_; }
  // The usage-statistics collector (StatsCollectorRoutes.h), at baseURL() + "/stats".
  StatsCollectorRoutes& statistics() const { return *statistics_; }

 private:
  struct User {
    uint64_t id = 0;
    std::string name;
    int type = 1;
    Value password;  // salted digest, or null
    Value openid;    // {"type", "id", "access_token": digest}, or null
    Value popupCoupon;  // the POST popup_coupon reply of the fixture, or null
    Value coupons;      // the fixture's {"available", "unavailable"} coupon counts, or null
    std::string avatarPath;  // the served avatar's path, "" for none
  };
  struct Token {
    uint64_t userID = 0;
    uint64_t serial = 0;
    bool expired = false;
    uint64_t session = 0;  // one per sign-in, kept across refreshes
    int revokedCode = 0;   // the code revokeUser gave it, 0 while it stands
  };
  struct RefreshGrant {
    uint64_t userID = 0;
    uint64_t session = 0;
  };
  struct AccountState;  // AccountRoutes.cpp
  struct ProgressState;  // ProgressRoutes.cpp
  PublisherServer();
  bool loadFixture(const std::string& directory, std::string* error);
  void addOwnedWorks(uint64_t userID, size_t librarySize);
  // Files of the fixture directory's "static" folder, by plain name; false when the path is not there.
  bool serveStatic(const std::string& path, httplib::Response& response) const;
  void handle(const httplib::Request& request, httplib::Response& response);
  void route(const httplib::Request& request, httplib::Response& response, LoggedRequest& logged);
  void grantToken(const httplib::Request& request, httplib::Response& response);
  void grantWeChatToken(const httplib::Request& request, httplib::Response& response);
  void registerDevice(const httplib::Request& request, httplib::Response& response);
  void serveAPI(const std::string& path, const httplib::Request& request, httplib::Response& response,
                LoggedRequest& logged);
  // Tokens of a new sign-in session (0), or of the session a refresh continues.
  Value issueTokens(uint64_t userID, uint64_t session = 0);
  Value userSummary(uint64_t userID) const;
  // The account routes (people, people/<id>, people/unread, account/migrate,
  // account/migrate_credits); false when the path is none of them. Called with the lock held.
  bool serveNotifications(const std::vector<std::string>& segments, const httplib::Request& request,
                          httplib::Response& response, uint64_t userID);
  bool serveAccountAPI(const std::vector<std::string>& segments, const httplib::Request& request,
                       httplib::Response& response, uint64_t userID);
  // POST and GET works/<id>/progress; false when the path is neither. Called with the lock held.
  bool serveProgressAPI(const std::vector<std::string>& segments, const httplib::Request& request,
                        httplib::Response& response, uint64_t userID);
  // The works of the user with a position received after `time` (seconds since
  // 1970), for the change query. Called with the lock held.
  std::vector<uint64_t> worksWithProgressReceivedAfter(uint64_t userID, double time) const;
  bool applyScript(const httplib::Request& request, httplib::Response& response, bool afterRoute);
  // Holds and fails the request as the faults say; true when it was answered.
  void applyReplyTwists(const httplib::Request& request, httplib::Response& response);
  bool applyFaults(const httplib::Request& request, httplib::Response& response);
  // True when a switch answered the upload in place of the route.
  bool applyUploadSwitches(const httplib::Request& request, httplib::Response& response, LoggedRequest& logged);
  // Answers a control request; false when the request is none.
  bool serveControl(const httplib::Request& request, httplib::Response& response);
  void waitRealTime(double seconds);
  // The publisher's web pages (PublisherPages.cpp): the sign-in redirect that
  // turns a bearer into a web session cookie, chapter pages of columns and
  // topic pages; false when the path is none of them.
  bool servePublisherPage(const httplib::Request& request, httplib::Response& response);
  // The account service's pages (AccountPages.cpp): registration with its
  // password-reset part and the web login page, and the registration POST
  // that makes a new user; false when the path is none of them.
  bool serveAccountPage(const httplib::Request& request, httplib::Response& response);
  // The account service's profile updates (ProfileRoutes.cpp): POST
  // /account/update_profile (form "name") and /account/update_avatar (a JPEG
  // part "avatar") with a bearer token, and GET of the avatars they stored;
  // false when the path is none of them.
  bool serveAccountUpdate(const httplib::Request& request, httplib::Response& response);

  PublisherServerOptions options_;
  mutable std::mutex mutex_;
  std::condition_variable stopping_;
  bool stopped_ = false;
  std::map<uint64_t, std::unique_ptr<User>> users_;
  std::map<uint64_t, Value> works_;
  std::map<uint64_t, std::map<uint64_t, Value>> purchases_;  // user -> works -> purchase
  std::map<std::string, Token> accessTokens_;
  std::map<std::string, RefreshGrant> refreshTokens_;
  std::map<std::string, uint64_t> webSessions_;  // cookie value -> user
  std::map<std::string, std::string> avatarFiles_;  // served path -> JPEG bytes
  uint64_t nextTokenSerial_ = 1;
  uint64_t nextSession_ = 1;
  uint64_t nextAnonymousUserID_ = 900001;
  uint64_t nextRegisteredUserID_ = 800001;
  std::deque<ScriptedReply> scripts_;
  std::vector<ServerFault> faults_;
  std::vector<std::pair<ReplyTwist, std::string>> replyTwists_;
  size_t heldRequests_ = 0;  // under mutex_
  uint64_t faultGeneration_ = 0;  // counts clearFaults and removeFaults, which let held requests go
  uint64_t nextFaultID_ = 1;
  UploadSwitches uploadSwitches_;
  uint64_t uploadsArrived_ = 0;
  uint64_t uploadsInFlight_ = 0;
  uint64_t uploadPeak_ = 0;
  uint64_t lastUploadAnswered_ = 0;  // the highest number answered
  std::string controlKey_;
  std::shared_ptr<AccountState> accountState_;
  std::string fixtureDirectory_;
  std::shared_ptr<ProgressState> progressState_;
  std::deque<LoggedRequest> log_;  // the latest kMaximumLoggedRequests
  std::function<void(const LoggedRequest&)> requestReport_;
  std::unique_ptr<CatalogueRoutes> catalogue_;
  std::unique_ptr<DownloadRoutes> downloads_;
  std::unique_ptr<TemplateRoutes> templates_;
  std::unique_ptr<NoteRoutes> notes_;
  std::unique_ptr<StatsCollectorRoutes> statistics_;
  std::unique_ptr<TestCertificateAuthority> authority_;
  std::string temporaryCertificateDirectory_;
  // Last, so that it stops before the state it serves goes.
  std::unique_ptr<LoopbackHTTPServer> http_;
};

// Replaces secrets in logged request parts: the value of an "Authorization"
// header, and the fields password, access_token, refresh_token, client_secret,
// openid_access_token, secret, token, captcha_code and signature (of package
// addresses) in form or JSON bodies and queries; in paths, a gift's code or id
// ("/api/v2/gifts/CODE", "/api/v2/gifts/packs/CODE/rec") and an upload's name
// ("/uploads/NAME"). Bodies that cannot be read are logged by size only.
std::string redactedHeaderValue(const std::string& name, const std::string& value);
std::string redactedTarget(const std::string& target);
std::string redactedBody(const std::string& body, const std::string& contentType);
// A logged body as one line of JSON for the request log file: JSON bodies as
// sent, form bodies as an object of their first values, secrets (and every
// "…_token" field) "***"; any
// other body a JSON string of its size.
std::string requestLogBody(const PublisherServer::LoggedRequest& request);
// 48 random hexadecimal digits, for tokens and cookies.
std::string randomToken();
