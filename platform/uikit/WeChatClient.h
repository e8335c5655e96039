#pragma once

#include <string>
#include <vector>

#include "platform/dispatch/Ref.h"
#include "platform/foundation/Data.h"
#include "platform/uikit/UIImage.h"

class UIViewController;

// WeChat's scenes: a chat with someone, or the user's moments.
enum WeChatScene : int { WeChatSceneSession = 0, WeChatSceneTimeline = 1 };

// A message as WeChat shows it: a link card (webpageURL) or a picture (imageData).
struct WeChatMediaMessage {
  std::string title;
  std::string description;
  Ref<UIImage> thumbnail;
  std::string webpageURL;
  Data imageData;
};

struct WeChatSendMessageRequest {
  WeChatMediaMessage message;
  int scene = WeChatSceneSession;
};

struct WeChatAuthRequest {
  std::string scope;
  std::string state;
};

// What WeChat answers: a sent message's error code (0 sent, -2 cancelled), or
// a sign-in's code with the state the request carried.
struct WeChatResponse {
  enum class Kind { SendMessage, Authorization };
  Kind kind = Kind::SendMessage;
  int errorCode = 0;
  std::string code;
  std::string state;
};

class WeChatClientDelegate {
 public:
  virtual ~WeChatClientDelegate() = default;
  virtual void onWeChatResponse(const WeChatResponse& response) = 0;
};

// The WeChat app as ours sees it: installed or not, it takes the app's
// registration, messages and sign-in requests, and answers by opening a link
// of the app's own scheme (the registered id). Nothing leaves the machine:
// every call is recorded, and a test or a script answers the pending request
// with the link WeChat would open. Main thread only.
class WeChatClient {
 public:
  static WeChatClient& shared();

  bool registerApp(const std::string& appID);
  const std::vector<std::string>& registeredAppIDs() const { return registered_; }
  bool isWeChatInstalled() const { return installed_; }
  void setWeChatInstalled(bool installed) { installed_ = installed; }

  // Reads a link WeChat opened in the app and tells the delegate what it
  // answers; NO for a link of another scheme or one that answers nothing.
  bool handleOpenURL(const std::string& url, WeChatClientDelegate& delegate);
  // NO (and nothing recorded) without a registration or without WeChat.
  bool sendRequest(const WeChatSendMessageRequest& request);
  bool sendAuthRequest(const WeChatAuthRequest& request, UIViewController* from);
  const std::vector<WeChatSendMessageRequest>& sentRequests() const { return sent_; }
  const std::vector<WeChatAuthRequest>& authRequests() const { return authRequests_; }

  // The link WeChat opens to answer the last message sent, or the last
  // sign-in with `code` and that request's state; "" when nothing waits.
  std::string replyURLForPendingMessage(int errorCode);
  std::string replyURLForPendingAuthorization(const std::string& code);

  // Forgets everything (tests).
  void reset();

 private:
  std::vector<std::string> registered_;
  bool installed_ = false;
  std::vector<WeChatSendMessageRequest> sent_;
  std::vector<WeChatAuthRequest> authRequests_;
  bool messagePending_ = false;
  bool authorizationPending_ = false;
};
