/*
 * Runs one verb and its words against the shared WeChat and Weibo clients or the general
 * pasteboard. The reply verbs ask a client for the URL that answers its pending request, take an
 * empty URL to mean that nothing is pending, and hand any other to the caller's `open`. The return
 * value tells only whether the verb belongs here: misuse and refusals also return true, with the
 * reason in `failure`.
 */
#include <charconv>
#include <cstdio>

#include "platform/uikit/UIPasteboard.h"
#include "platform/uikit/WeChatClient.h"
#include "platform/uikit/WeiboClient.h"
#include "tools/qor/AppSocialLines.h"

namespace {

void openSocialReply(const char* verb, const std::string& url,
                     const std::function<bool(const std::string& url)>& open) {
  // A URL that `open` does not take is reported in the printed line only; it does not become a
  // failure of the verb.
  const bool handled = open(url);
  std::printf("%s: %s %s\n", verb, url.c_str(), handled ? "handled" : "not handled");
}

// The message WeChat answers, as it recorded it: where it went, its title and
// its page, or that it is a picture.
void printAnsweredMessage(const WeChatSendMessageRequest& sent) {
  const WeChatMediaMessage& message = sent.message;
  // Any scene but the timeline prints as "chat". A page address wins over a picture, and
  // "(nothing)" needs both to be empty.
  std::printf("wechat-reply: answers %s \"%s\" %s\n", sent.scene == WeChatSceneTimeline ? "moments" : "chat",
              message.title.c_str(),
              message.webpageURL.empty() ? (message.imageData.empty() ? "(nothing)" : "(picture)")
                                         : message.webpageURL.c_str());
}

}  // namespace

// `failure` is written on refusal and never cleared, so the caller has to pass it in empty to tell
// success from failure.
bool qorAppSocialLine(const std::string& verb, const std::vector<std::string>& words,
                      const std::function<bool(const std::string& url)>& open, std::string& failure) {
  if (verb == "wechat") {
    if (words.size() != 1 || (words[0] != "installed" && words[0] != "missing")) {
      failure = "wechat installed|missing";
      return true;
    }
    WeChatClient::shared().setWeChatInstalled(words[0] == "installed");
    std::printf("wechat: %s\n", words[0].c_str());
  } else if (verb == "wechat-reply") {
    int code = 0;
    // A wrong number of words becomes an empty text, which the check below turns into the usage
    // message.
    const std::string text = words.size() == 1 ? words[0] : "";
    // The whole word must be a number: "-2" gives -2, while "2x" stops at the x, short of the end,
    // and is refused. So are "+2" and a value too large for an int.
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), code);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
      failure = "wechat-reply CODE (0 sent, -2 cancelled)";
      return true;
    }
    const std::string url = WeChatClient::shared().replyURLForPendingMessage(code);
    if (url.empty()) {
      failure = "wechat-reply: no message waits for WeChat's answer";
      return true;
    }
    // Printed before the URL is opened, so a message sent while it is handled cannot become the
    // last request.
    printAnsweredMessage(WeChatClient::shared().sentRequests().back());
    openSocialReply("wechat-reply", url, open);
  } else if (verb == "wechat-auth") {
    if (words.size() != 1) {
      failure = "wechat-auth CODE";
      return true;
    }
    const std::string url = WeChatClient::shared().replyURLForPendingAuthorization(words[0]);
    if (url.empty()) {
      failure = "wechat-auth: no WeChat sign-in is waiting";
      return true;
    }
    openSocialReply("wechat-auth", url, open);
  } else if (verb == "weibo-authorize") {
    if (words.size() != 2) {
      failure = "weibo-authorize TOKEN UID";
      return true;
    }
    // The account answers its profile with a screen name of its own.
    WeiboClient::shared().setProfile(words[1], words[0], "weibo_" + words[1]);
    // The profile is set first so that it is in place by the time the URL is opened. With the
    // words T and 42, user 42 gets token T and the name "weibo_42".
    const std::string url = WeiboClient::shared().replyURLForPendingAuthorization(words[0], words[1]);
    if (url.empty()) {
      failure = "weibo-authorize: no Weibo authorisation is waiting";
      return true;
    }
    openSocialReply("weibo-authorize", url, open);
  } else if (verb == "weibo-cancel") {
    if (!words.empty()) {
      failure = "weibo-cancel";
      return true;
    }
    const std::string url = WeiboClient::shared().cancelURLForPendingAuthorization();
    if (url.empty()) {
      failure = "weibo-cancel: no Weibo authorisation is waiting";
      return true;
    }
    openSocialReply("weibo-cancel", url, open);
  } else if (verb == "pasteboard") {
    if (!words.empty() && !(words.size() == 1 && words[0] == "open")) {
      failure = "pasteboard [open]";
      return true;
    }
    // What a copy left for other apps: the address, else the text.
    Ref<UIPasteboard> pasteboard = UIPasteboard::generalPasteboard();
    const std::string url = pasteboard->URL();
    // The bare verb only prints and ends here; what follows serves "pasteboard open".
    if (words.empty()) {
      std::printf("pasteboard: %s\n", url.empty() ? pasteboard->string().c_str() : url.c_str());
      return true;
    }
    // A copied link sent to a friend, who opens it in the app.
    if (url.empty()) {
      failure = "pasteboard open: the pasteboard holds no address";
      return true;
    }
    openSocialReply("pasteboard", url, open);
  } else {
    return false;
  }
  return true;
}
