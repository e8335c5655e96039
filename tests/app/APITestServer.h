#pragma once

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>

#include "app/LXEnvProduction.h"
#include "platform/net/NSJSONSerialization.h"
#include "tests/support/LoopbackServer.h"

// A loopback server that speaks the token, registration and API endpoints the
// session calls, with controls for the cases the tests drive: expiring the
// access token (the next API request answers 400 {"code":106}, as do earlier
// tokens), scripted API
// replies, a refresh that names another user.
class APITestServer {
 public:
  struct Reply {
    int status;
    std::string body;
  };

  APITestServer() : APITestServer(std::make_unique<LoopbackServer>()) {}
  explicit APITestServer(std::unique_ptr<LoopbackServer> server) : server_(std::move(server)) {
    server_->route("/service/auth2/token", [this](const httplib::Request& request, httplib::Response& response) {
      token(request, response);
    });
    server_->route("/api/v2/account/register_device",
                   [this](const httplib::Request& request, httplib::Response& response) { registration(request, response); });
    // The user model asks for its counts after each sign-in; they stay out of the scripted replies.
    server_->respond("/api/v2/people/unread", 200, R"({"notifications":0,"feeds":0,"feedback":0})",
                     "application/json");
    for (const char* path : {"/api/v2/people", "/api/v2/works/7", "/api/v2/again", "/api/v2/other"})
      server_->route(path, [this](const httplib::Request& request, httplib::Response& response) { api(request, response); });
  }

  // The server stops before the state its handlers use goes.
  ~APITestServer() {
    releaseRefresh();
    server_->stop();
  }

  LoopbackServer& loopback() { return *server_; }
  std::string baseURL(const std::string& host = "127.0.0.1") const { return server_->baseURL(host); }
  // An environment whose both hosts are this server.
  Ref<LXEnvProduction> env() const { return std::make_shared<LXEnvProduction>(Value::Dictionary{}, baseURL()); }

  // The fixture account.
  static constexpr const char* kUser = "reader";
  static constexpr const char* kPassword = "pw-Secret-1";
  static constexpr uint64_t kUserID = 42;

  std::string accessToken() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return accessToken_;
  }
  std::string refreshToken() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return refreshToken_;
  }
  int refreshCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return refreshCount_;
  }
  // Every API request with the current token answers 106 until the next refresh.
  void expireAccessToken() {
    std::lock_guard<std::mutex> lock(mutex_);
    expired_ = true;
  }
  // The next API requests answer these, in order.
  void script(Reply reply) {
    std::lock_guard<std::mutex> lock(mutex_);
    scripted_.push_back(std::move(reply));
  }
  // The next token reply of any grant.
  void scriptToken(Reply reply) {
    std::lock_guard<std::mutex> lock(mutex_);
    scriptedToken_.push_back(std::move(reply));
  }
  // The user id a refresh reply names.
  void setRefreshUserID(uint64_t userID) {
    std::lock_guard<std::mutex> lock(mutex_);
    refreshUserID_ = userID;
  }
  // Refresh requests wait until releaseRefresh().
  void holdRefresh() {
    std::lock_guard<std::mutex> lock(mutex_);
    refreshHeld_ = true;
  }
  void releaseRefresh() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      refreshHeld_ = false;
    }
    refreshGate_.notify_all();
  }
  // The requests to one path ("/api/v2/again" answers 106 whatever the token).
  std::vector<LoopbackServer::LoggedRequest> requestsTo(const std::string& path) const {
    std::vector<LoopbackServer::LoggedRequest> out;
    for (auto& request : server_->requests())
      if (request.path == path) out.push_back(request);
    return out;
  }

 private:
  static void reply(httplib::Response& response, int status, const std::string& body) {
    response.status = status;
    response.set_content(body, "application/json");
  }

  std::string tokenReply(uint64_t userID) {
    if (!accessToken_.empty()) retired_.push_back(accessToken_);
    ++rotation_;
    accessToken_ = "access-" + std::to_string(rotation_);
    accessUserID_ = userID;
    refreshToken_ = "refresh-" + std::to_string(rotation_);
    expired_ = false;
    Value body = Value::dictionary(
        {{"access_token", accessToken_}, {"refresh_token", refreshToken_}, {"halvik_user_id", userID}});
    return *NSJSONSerialization::dataWithJSONObject(body);
  }

  void token(const httplib::Request& request, httplib::Response& response) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (request.get_param_value("grant_type") == "refresh_token") refreshGate_.wait(lock, [this] { return !refreshHeld_; });
    if (!scriptedToken_.empty()) {
      auto next = scriptedToken_.front();
      scriptedToken_.pop_front();
      reply(response, next.status, next.body);
      return;
    }
    if (request.get_param_value("client_id") != LXEnvProduction::kDefaultClientID ||
        request.get_param_value("client_secret").empty()) {
      reply(response, 400, R"({"code":101})");
      return;
    }
    std::string grant = request.get_param_value("grant_type");
    if (grant == "password" && request.get_param_value("username") == kUser &&
        request.get_param_value("password") == kPassword) {
      reply(response, 200, tokenReply(kUserID));
    } else if (grant == "refresh_token" && request.get_param_value("refresh_token") == refreshToken_) {
      ++refreshCount_;
      reply(response, 200, tokenReply(refreshUserID_));
    } else {
      reply(response, 400, R"({"code":120})");
    }
  }

  void registration(const httplib::Request& request, httplib::Response& response) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto body = NSJSONSerialization::JSONObjectWithData(Data(std::string_view(request.body)));
    if (!body || (*body)["key"].isNull() || (*body)["secret"].isNull()) {
      reply(response, 400, R"({"code":101})");
      return;
    }
    reply(response, 200, tokenReply(7));
  }

  void api(const httplib::Request& request, httplib::Response& response) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!scripted_.empty()) {
      auto next = scripted_.front();
      scripted_.pop_front();
      reply(response, next.status, next.body);
      return;
    }
    std::string authorization = request.get_header_value("Authorization");
    bool retired = std::find(retired_.begin(), retired_.end(), authorization.substr(authorization.find(' ') + 1)) !=
                   retired_.end();
    if (request.path == "/api/v2/again" || retired || (expired_ && authorization == "Bearer " + accessToken_)) {
      reply(response, 400, R"({"code":106})");
      return;
    }
    if (authorization != "Bearer " + accessToken_) {
      reply(response, 401, R"({"code":100})");
      return;
    }
    Value body = Value::dictionary({{"path", request.path}, {"authorization", authorization}});
    // The profile names its user, as the user model checks.
    if (request.path == "/api/v2/people") body.set("id", accessUserID_);
    reply(response, 200, *NSJSONSerialization::dataWithJSONObject(body));
  }

  std::unique_ptr<LoopbackServer> server_;
  mutable std::mutex mutex_;
  int rotation_ = 0;
  int refreshCount_ = 0;
  uint64_t refreshUserID_ = kUserID;
  uint64_t accessUserID_ = 0;  // whose the current access token is
  bool expired_ = false;
  bool refreshHeld_ = false;
  std::condition_variable refreshGate_;
  std::string accessToken_;
  std::vector<std::string> retired_;  // earlier access tokens answer "expired"
  std::string refreshToken_;
  std::deque<Reply> scripted_;
  std::deque<Reply> scriptedToken_;
};
