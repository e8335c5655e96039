/*
 * Stands in for the WeChat app within the process. Requests are recorded and set a pending flag; a
 * reply URL function turns that flag into one callback link, and handleOpenURL parses such a link
 * into a response for the delegate. Links are built from and matched against the most recently
 * registered id.
 */
#include "platform/uikit/WeChatClient.h"

#include <charconv>

#include "platform/foundation/PercentEncoding.h"
#include "platform/uikit/SocialCallbackURL.h"

WeChatClient& WeChatClient::shared() {
  // Allocated once and never deleted, so references to it stay valid until the process ends.
  static WeChatClient* client = new WeChatClient();
  return *client;
}

bool WeChatClient::registerApp(const std::string& appID) {
  if (appID.empty()) return false;
  registered_.push_back(appID);
  return true;
}

bool WeChatClient::handleOpenURL(const std::string& url, WeChatClientDelegate& delegate) {
  std::optional<SocialCallbackURL> link = SocialCallbackURL::parse(url);
  if (!link || registered_.empty()) return false;
  if (link->scheme != SocialCallbackURL::lowercased(registered_.back())) return false;
  WeChatResponse response;
  if (link->host == "oauth") {
    response.kind = WeChatResponse::Kind::Authorization;
    response.code = link->value("code");
    response.state = link->value("state");
  } else if (link->host == "sendmsg") {
    response.kind = WeChatResponse::Kind::SendMessage;
    std::string code = link->value("errCode");
    auto [end, error] = std::from_chars(code.data(), code.data() + code.size(), response.errorCode);
    // The whole value must be a number that fits an int: "-2" passes, while "" or "2x" is refused
    // before the delegate is called.
    if (code.empty() || error != std::errc() || end != code.data() + code.size()) return false;
  } else {
    return false;
  }
  delegate.onWeChatResponse(response);
  return true;
}

bool WeChatClient::sendRequest(const WeChatSendMessageRequest& request) {
  if (registered_.empty() || !installed_) return false;
  sent_.push_back(request);
  messagePending_ = true;
  return true;
}

bool WeChatClient::sendAuthRequest(const WeChatAuthRequest& request, UIViewController*) {
  // Unlike sendRequest, this does not need WeChat to be installed.
  if (registered_.empty()) return false;
  authRequests_.push_back(request);
  authorizationPending_ = true;
  return true;
}

std::string WeChatClient::replyURLForPendingMessage(int errorCode) {
  if (!messagePending_ || registered_.empty()) return {};
  // Clearing the flag makes a second call return "" until another message is sent, even if several
  // were sent before this reply.
  messagePending_ = false;
  return registered_.back() + "://sendmsg?errCode=" + std::to_string(errorCode);
}

std::string WeChatClient::replyURLForPendingAuthorization(const std::string& code) {
  if (!authorizationPending_ || registered_.empty()) return {};
  authorizationPending_ = false;
  return registered_.back() + "://oauth?code=" + percentEncodedURLComponent(code) +
         "&state=" + percentEncodedURLComponent(authRequests_.back().state);
}

// Assigns over the same object, so references from shared() stay valid; the installed flag and
// pending requests return to their defaults too.
void WeChatClient::reset() { *this = WeChatClient(); }
