#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/NSError.h"
#include "platform/foundation/NSObject.h"
#include "platform/dispatch/Ref.h"
#include "platform/foundation/Value.h"
#include "platform/uikit/UIImage.h"

class UIViewController;

class LXAppContext;

// Services of the layers above app/ that the context and the user model call.
// Each is a small interface with a recording default; the layer that owns the
// real one registers it by class name when it lands, and callers (the non-fatal
// error reports among them) find it by that name at run time.
namespace LXNeighbours {

using Factory = std::function<Ref<NSObject>()>;

// Replaces the maker of `className` and drops its shared instance.
void registerClass(const std::string& className, Factory factory);
// Whether anybody registered a maker for the name.
bool isRegistered(const std::string& className);
// A new object of the class; nullptr for a name nobody registered.
Ref<NSObject> make(const std::string& className);
// The one object of the class, made on first use.
Ref<NSObject> shared(const std::string& className);
// Puts the recording defaults back (tests).
void reset();

// A stand-in answers for a class until its layer registers the real one; it
// never replaces a registration, real or stand-in.
void registerStandIn(const std::string& className, Factory factory);
// Whether the name is answered by a stand-in (a default or a placeholder).
bool isStandIn(const std::string& className);
// In the app, the first answer of a stand-in for a class logs an error naming
// it: a missing registration shows in the log, not as a quietly wrong screen.
// Every stand-in, of this registry or another (the reader screen's, the
// route screens', a fallback), reports its answers here.
void setStandInsLoud(bool loud);
void noteStandInAnswered(const std::string& className);
// Every name registered or asked for so far, in order.
std::vector<std::string> classNames();

template <class T>
Ref<T> make(const std::string& className) {
  return std::dynamic_pointer_cast<T>(make(className));
}
template <class T>
Ref<T> shared(const std::string& className) {
  return std::dynamic_pointer_cast<T>(shared(className));
}

}  // namespace LXNeighbours

// The analytics facade. The class methods go to the shared object registered as
// "LXAnalytics"; nil tracking information counts as an empty dictionary.
class LXAnalytics : public NSObject {
 public:
  static constexpr const char* kClassName = "LXAnalytics";

  virtual void log(const std::string& eventName, const Value& trackingInfo) = 0;
  virtual void beginEvent(const std::string& eventName, const Value& trackingInfo) = 0;
  virtual void endEvent(const std::string& eventName, const Value& trackingInfo) = 0;
  // An event without tracking information at all (no label); the default
  // records it with an empty dictionary.
  virtual void logWithoutInfo(const std::string& eventName) { log(eventName, Value::Dictionary{}); }
  // Starts the back ends; the facade runs it once.
  virtual void performSetup() {}
  // Binds the user on the back ends; 0 unbinds.
  virtual void bindUserID(uint64_t /*userID*/) {}

  static void setup();
  static void setUserID(uint64_t userID);
  static void logWithEventName(const std::string& eventName);
  static void logWithEventName(const std::string& eventName, const Value& trackingInfo);
  static void beginEventWithName(const std::string& eventName, const Value& trackingInfo = Value());
  static void endEventWithName(const std::string& eventName, const Value& trackingInfo = Value());

  // On behalf of the context's user: its tracking information merged with the
  // caller's, the caller's value winning on a shared key.
  static void logWithEventName(const std::string& eventName, const Ref<LXAppContext>& context);
  static void logWithEventName(const std::string& eventName, const Value& trackingInfo,
                               const Ref<LXAppContext>& context);
  static void beginEventWithName(const std::string& eventName, const Value& trackingInfo,
                                 const Ref<LXAppContext>& context);
  static void endEventWithName(const std::string& eventName, const Value& trackingInfo,
                               const Ref<LXAppContext>& context);
};

// The default facade keeps every event in memory, in order.
class LXRecordingAnalytics : public LXAnalytics {
 public:
  struct Event {
    std::string kind;  // "log", "begin" or "end"
    std::string name;
    Value trackingInfo;  // always a dictionary
  };
  void log(const std::string& eventName, const Value& trackingInfo) override;
  void beginEvent(const std::string& eventName, const Value& trackingInfo) override;
  void endEvent(const std::string& eventName, const Value& trackingInfo) override;
  std::vector<Event> events() const;
  void clear();

 private:
  void record(const char* kind, const std::string& eventName, const Value& trackingInfo);
  mutable std::mutex mutex_;
  std::vector<Event> events_;
};

// The crash-reporting client. Non-fatal errors reach the shared object
// registered as "LXCrashReporter"; it takes calls from any thread.
class LXCrashReporter : public NSObject {
 public:
  static constexpr const char* kClassName = "LXCrashReporter";

  // Records a non-fatal error with extra entries beside its own user info.
  virtual void recordError(const Ref<NSError>& error, const Value& additionalUserInfo) = 0;
  // One line of the log sent with the next report.
  virtual void log(const std::string& line) = 0;
  virtual void setUserIdentifier(const std::string& identifier) = 0;
  virtual void setUserName(const std::string& name) = 0;
  // Starts the client (once, at launch).
  virtual void start() { started_ = true; }
  bool isStarted() const { return started_; }

  static void recordNonFatalError(const Ref<NSError>& error, const Value& additionalUserInfo = Value());

 private:
  std::atomic<bool> started_{false};
};

// The default crash reporter keeps every non-fatal error in memory, in order.
class LXRecordingCrashReporter : public LXCrashReporter {
 public:
  struct Record {
    Ref<NSError> error;
    Value additionalUserInfo;  // always a dictionary
  };
  void recordError(const Ref<NSError>& error, const Value& additionalUserInfo) override;
  void log(const std::string& line) override;
  void setUserIdentifier(const std::string& identifier) override;
  void setUserName(const std::string& name) override;
  std::vector<Record> records() const;
  std::vector<std::string> logLines() const;
  std::string userIdentifier() const;
  std::string userName() const;
  void clear();

 private:
  mutable std::mutex mutex_;
  std::vector<Record> records_;
  std::vector<std::string> logLines_;
  std::string userIdentifier_;
  std::string userName_;
};

// The push-registration manager the context makes for each signed-in runtime.
// It observes the context's session-change notifications while it lives.
class LXNotificationManager : public NSObject {
 public:
  static constexpr const char* kClassName = "LXNotificationManager";
  LXNotificationManager();
  ~LXNotificationManager() override;

  // The names of the session-change notifications seen, in order.
  std::vector<std::string> observedNotifications() const;
  // Whether the system lets the app receive pushes at all; NO here, where no
  // push service exists.
  virtual bool isRemoteNotificationEnabled() const { return false; }
  // Whether the user left pushes on in the app's own settings.
  virtual bool isRemoteNotificationPerAppEnabled() const;
  // Asks for pushes when the user leaves them on; withdraws the device.
  // The defaults count the calls.
  virtual void registerApplicationNotifications() { ++registerCount_; }
  virtual void unregisterApplicationNotifications() { ++unregisterCount_; }
  size_t registerCount() const { return registerCount_; }
  size_t unregisterCount() const { return unregisterCount_; }

 protected:
  virtual void sessionWillOrDidChange(const std::string& name);

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> observed_;
  size_t registerCount_ = 0;
  size_t unregisterCount_ = 0;
};

// A WeChat message: a link card, or a picture when `image` is set.
struct LXWeixinRequest {
  std::string title;
  std::string description;
  std::string webpageURL;
  Ref<UIImage> image;
};

// The app's ids with the WeChat and Weibo clients; the links those clients open
// in the app carry them as schemes ("wb" before the Weibo key).
inline constexpr const char* kLXWeixinAppID = "wx3c9e05d7a2f41b86";
inline constexpr const char* kLXWeiboAppKey = "6087315924";

// What a WeChat message shows of a works, from an installed works or the
// server's works model alike.
struct LXWeixinWorks {
  std::string title;
  std::string subtitle;
  std::string author;
  std::string translator{};
  // Named only for books and magazines, "" for original works.
  std::string publisher{};
  // The works' page on the publisher's web host.
  std::string webpageURL{};
  // The cover, loaded after the message is built; "" for none.
  std::string coverURL{};
};

// What a WeChat message shows of an annotation.
struct LXWeixinAnnotation {
  // 0 until the server knows the annotation: it is linked by its UUID then.
  uint64_t annotationID = 0;
  std::string UUID;
  std::optional<std::string> note;
  std::string content;
};

// What a WeChat message shows of a review.
struct LXWeixinReview {
  uint64_t reviewID = 0;
  std::string authorName;
  std::string content;
};

// One prepared WeChat message with its thumbnail, built first and sent to a
// destination later; a cover that arrives after building replaces the thumbnail.
class LXWeixinShareRequest : public NSObject {
 public:
  LXWeixinShareRequest() = default;
  explicit LXWeixinShareRequest(LXWeixinRequest message) : wxReq(std::move(message)) {}
  LXWeixinRequest wxReq;
  Ref<UIImage> thumbnail;
};

// The WeChat bridge. The default records what it is asked to send.
class LXWeixinShareManager : public NSObject {
 public:
  static constexpr const char* kClassName = "LXWeixinShareManager";
  // Where tweetRequest sends: a chat, or the user's moments.
  static constexpr uint64_t kDestinationChat = 4;
  static constexpr uint64_t kDestinationMoments = 8;

  static Ref<LXWeixinShareManager> sharedManager();

  // Registers the app with the WeChat client under its application id.
  virtual void registerApp() { ++registerCount_; }
  size_t registerCount() const { return registerCount_; }
  // Whether a WeChat client is there to send to; no client exists here.
  virtual bool isWeixinInstalled() const { return weixinInstalled_; }
  void setWeixinInstalled(bool installed) { weixinInstalled_ = installed; }

  // The messages of a passage and an illustration.
  virtual Ref<LXWeixinShareRequest> underlineRequest(const LXWeixinWorks& works, const std::string& content,
                                                     const std::optional<std::string>& abstract);
  virtual LXWeixinRequest illusRequest(const Ref<UIImage>& illus, const std::string& worksTitle);
  // Sends: kDestinationMoments to the moments, any other value to a chat.
  virtual void tweetRequest(const LXWeixinRequest& request, uint64_t destination);
  // A link the WeChat client opened in the app; the default has no client and answers NO.
  virtual bool handleOpenURL(const std::string&) { return false; }
  // Asks WeChat to sign the user in; the code comes back as
  // "LXWeChatManagerDidReceiveAuthenticationTokenNotification". The default has no client.
  virtual void sendAuthenticationRequestFromViewController(UIViewController*) {}
  // A link card for any web page; `image` becomes its thumbnail.
  virtual Ref<LXWeixinShareRequest> sharingRequestForURL(const std::string& url,
                                                         const std::optional<std::string>& title,
                                                         const std::optional<std::string>& description,
                                                         const Ref<UIImage>& image);
  // A link card for a chapter of a column.
  virtual Ref<LXWeixinShareRequest> sharingRequestForCompositeChapter(
      uint64_t chapterID, const std::string& chapterTitle, const std::string& chapterAuthor,
      const std::string& chapterAbstract, uint64_t columnID, const std::string& publicationTitle,
      const Ref<UIImage>& publicationCoverImage, bool publicationIsSerial);
  // A link card for a gift pack or a single gift, from the server's gift
  // dictionary; nullptr when the dictionary names no valid gift.
  virtual Ref<LXWeixinShareRequest> sharingRequestForGiftPack(bool giftPack, const Value& giftInfo);
  // Link cards for a works (the abstract, when given, describes it), a review
  // of it and an annotation in it; the default has no client to build for and
  // gives nullptr for the review, and plain cards of the works' title with its
  // abstract or the annotation's text.
  virtual Ref<LXWeixinShareRequest> worksRequest(const LXWeixinWorks& works,
                                                 const std::optional<std::string>& abstract) {
    return std::make_shared<LXWeixinShareRequest>(
        LXWeixinRequest{works.title, abstract.value_or(""), works.webpageURL, nullptr});
  }
  virtual Ref<LXWeixinShareRequest> reviewRequest(const LXWeixinWorks&, const LXWeixinReview&) { return nullptr; }
  virtual Ref<LXWeixinShareRequest> annotationRequest(const LXWeixinAnnotation& annotation,
                                                      const LXWeixinWorks& works) {
    return std::make_shared<LXWeixinShareRequest>(LXWeixinRequest{works.title, annotation.content, "", nullptr});
  }
  // Sends a prepared message with its thumbnail.
  virtual void tweetShareRequest(const Ref<LXWeixinShareRequest>& request, uint64_t destination) {
    if (request) tweetRequest(request->wxReq, destination);
  }
  struct Sent {
    LXWeixinRequest request;
    uint64_t destination;
  };
  std::vector<Sent> sentRequests() const;

 private:
  mutable std::mutex mutex_;
  std::vector<Sent> sent_;
  size_t registerCount_ = 0;
  bool weixinInstalled_ = false;
};

// The Weibo bridge.
class LXWeiboShareManager : public NSObject {
 public:
  static constexpr const char* kClassName = "LXWeiboShareManager";
  static Ref<LXWeiboShareManager> sharedManager();

  // The stored access token, "" when none; never absent.
  virtual std::string token() const;
  // Signs out of the Weibo client and forgets the token; the completion gets YES.
  virtual void logoutWithCompletion(std::function<void(bool)> completion);
  size_t logoutCount() const { return logoutCount_; }
  // Authorises the app with the Weibo client; the completion gets whether a
  // token arrived. The default has no client and answers NO.
  virtual void requestForAccessTokenWithCompletion(std::function<void(bool)> completion) {
    if (completion) completion(false);
  }
  // Whether a Weibo client is there to sign in with; no client exists here.
  virtual bool isWeiboAppInstalled() const { return false; }
  // The screen name of the token's account, "" until the client reported it.
  virtual std::string screenName() const { return {}; }
  // Registers the app with the Weibo client under its application key.
  virtual void registerApp() { ++registerCount_; }
  size_t registerCount() const { return registerCount_; }
  // A link the Weibo client opened in the app; the default has no client and answers NO.
  virtual bool handleOpenURL(const std::string&) { return false; }
  // The bound account's Weibo user id, "" when none.
  virtual std::string userID() const { return {}; }
  bool isAuthenticated() const { return !token().empty(); }

 private:
  size_t logoutCount_ = 0;
  size_t registerCount_ = 0;
};
