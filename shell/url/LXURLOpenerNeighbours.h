#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/LXNeighbours.h"
#include "platform/dispatch/Ref.h"
#include "platform/foundation/NSObject.h"
#include "platform/foundation/Value.h"
#include "platform/uikit/UIViewController.h"
#include "reader/core/context/LXReaderQorPublication.h"
#include "reader/screen/LXNotesScreen.h"
#include "shell/root/LXPlaceholderViewController.h"

// What the URL opener needs of the layers built after the shell. Screens that
// the router makes tell the opener what they are through the interfaces
// below; the makers are LXNeighbours that the owning layers register by class
// name, with recording or placeholder defaults until they do.

// The id that stands for none where the interfaces below take one: all ones.
inline constexpr uint64_t LXURLOpenerNoID = ~uint64_t{0};

// A screen that only a signed-in user may open (writing a review or a
// comment, the gift lists and notes).
class LXRequiresSignInToOpen {
 public:
  virtual ~LXRequiresSignInToOpen() = default;
};

// Whether the screen needs a signed-in user: it says so, or it stands for one
// of the screens that do.
bool lx_requiresSignInToOpen(const UIViewController& screen);

// Loads a works' profile from the server. The default has no server to ask:
// it ends, without data, at the next turn of the main queue.
class LXWorksProfileLoader : public NSObject {
 public:
  static constexpr const char* kClassName = "LXWorksProfileLoader";
  // A loader of the registered class for the works id.
  static Ref<LXWorksProfileLoader> loaderWithWorksID(uint64_t worksID);

  virtual void initWithWorksID(uint64_t worksID) { worksID_ = worksID; }
  uint64_t worksID() const { return worksID_; }
  // The completion runs on the main queue with the works JSON, or with null
  // after a failure; it runs in both cases.
  virtual void loadWorksMetaWithCompletion(std::function<void(const Value& works)> completion);

 private:
  uint64_t worksID_ = 0;
};

// Makes the web screens the opener shows: the composite web reader of one
// serial chapter and the in-app browser. The defaults are placeholders that
// keep what they were made with.
class LXWebScreenMaker : public NSObject {
 public:
  static constexpr const char* kClassName = "LXWebScreenMaker";
  static Ref<LXWebScreenMaker> shared();

  // By publication id, or, when that is all ones, by column id; nullptr when
  // neither can be made.
  virtual Ref<UIViewController> compositeWebReader(uint64_t publicationID, uint64_t columnID, uint64_t chapterID);
  // The in-app browser; `sharable` NO hides its share button.
  virtual Ref<UIViewController> webBrowser(const std::string& url, bool sharable);
};

// What a purchase sheet is made for: a whole publication, or one chapter of it
// (chapterID not all ones).
struct LXPurchasablePlaceholder {
  uint64_t publicationID = ~uint64_t{0};
  uint64_t chapterID = ~uint64_t{0};
};

// Makes the purchase sheet that fetches the bill and pays in credits.
class LXPurchaseScreenMaker : public NSObject {
 public:
  static constexpr const char* kClassName = "LXPurchaseScreenMaker";
  static Ref<LXPurchaseScreenMaker> shared();
  // nullptr when no sheet can be made for it.
  virtual Ref<UIViewController> purchaseSheet(const LXPurchasablePlaceholder& purchasable);
};

// Runs an action once the user is signed in. The default records the request
// and runs the action at once for an authorised user; for anybody else it
// keeps the action, which a test may run.
class LXSignInGuard : public NSObject {
 public:
  static constexpr const char* kClassName = "LXSignInGuard";
  static Ref<LXSignInGuard> shared();
  virtual void ensureLoginWithAction(UIViewController& from, std::function<void()> action);

  // The actions still waiting for a sign-in, in order.
  size_t pendingCount() const { return pending_.size(); }
  // Runs and forgets the waiting actions (a sign-in succeeded).
  void runPendingActions();
  // Forgets the waiting actions (their prompt was cancelled).
  void dropPendingActions() { pending_.clear(); }

 protected:
  void keepPendingAction(std::function<void()> action) { pending_.push_back(std::move(action)); }

 private:
  std::vector<std::function<void()>> pending_;
};

// The callbacks of the WeChat and Weibo clients, which come back to the app as
// links of their own schemes: the WeChat application id ("wx…"), and "wb"
// followed by the Weibo application key. The default has no client to hand
// them to: it records them and answers NO.
class LXSocialCallbackHandler : public NSObject {
 public:
  static constexpr const char* kClassName = "LXSocialCallbackHandler";
  static Ref<LXSocialCallbackHandler> shared();

  virtual std::string weixinAppID() const { return kLXWeixinAppID; }
  virtual std::string weiboAppKey() const { return kLXWeiboAppKey; }
  virtual bool handleWeixinOpenURL(const std::string& url);
  virtual bool handleWeiboOpenURL(const std::string& url);
  const std::vector<std::string>& handledURLs() const { return handled_; }

 private:
  std::vector<std::string> handled_;
};

// Stands for a screen the defaults above make: the class it stands for and
// what it was made with.
class LXURLOpenerPlaceholderScreen : public LXPlaceholderViewController {
 public:
  LXURLOpenerPlaceholderScreen(std::string className, Value arguments)
      : LXPlaceholderViewController(std::move(className)), arguments_(std::move(arguments)) {}
  const Value& arguments() const { return arguments_; }
  bool isSharable() const { return sharable_; }
  void setSharable(bool sharable) { sharable_ = sharable; }

 private:
  Value arguments_;
  bool sharable_ = true;
};
