#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/uikit/UIViewController.h"
#include "ui/look/ZKThemeStyle.h"
#include "ui/share/ZKActivity.h"

class LXWeixinShareManager;
class LXWeixinShareRequest;

// Where the sign-in prompt before a post to the publisher's network comes
// from: the accounts layer, built after this one, registers the real one under
// kClassName. The default knows no app to show a prompt in.
class LXShareSignInPrompter : public NSObject {
 public:
  static constexpr const char* kClassName = "LXShareSignInPrompter";
  // The registered prompter, else the default.
  static Ref<LXShareSignInPrompter> shared();

  // The front-most screen of the app's root container; nullptr when the app
  // window's root is no such container.
  virtual Ref<UIViewController> topScreen() { return nullptr; }
  // Presents the prompt through the root container in the style `top` asks for.
  virtual void presentPromptOver(UIViewController& top) { (void)top; }
};

// The base of the app's share items. A subclass answers the activities it
// handles and leaves the others to this base.
class LXActivityItemSource : public ZKActivityItemSource {
 public:
  ZKThemeStyle themeStyle() const { return themeStyle_; }
  void setThemeStyle(ZKThemeStyle style) { themeStyle_ = style; }

  // The kit's activities apply (the WeChat ones only while WeChat is
  // installed); an activity without a type or of another kind does not.
  bool canPerformActivity(const ZKActivity& activity) const override;
  // Weibo without a binding first runs the Weibo authorisation behind an
  // alert; an anonymous user's post to the publisher's network first runs the
  // sign-in prompt (both Pending; the completion gets Ready or Impossible, and
  // Impossible at once when there is no app to ask in); the rest is Ready.
  ZKActivityPreparationResult prepareForActivity(ZKActivity& activity,
                                                 ZKActivityPreparationHandler completion) override;
  // A compose sheet that carries the activity out, or nullptr: performActivity runs instead.
  Ref<UIViewController> activityViewControllerForActivity(ZKActivity& activity) override;
  // Runs the activity and ends it; this base has nothing to send and ends it unsuccessfully.
  void performActivity(ZKActivity& activity) override;

 protected:
  // Posting to the publisher's network or Weibo, which goes through a compose sheet.
  static bool isComposeActivity(const ZKActivity& activity);
  // The WeChat destination of the activity (a chat or the moments), 0 for any other.
  static uint64_t weixinDestination(const ZKActivity& activity);
  // Puts the address on the general pasteboard, shows "Copy succeeded" in the
  // item's theme style and ends the activity.
  void copyLinkAndFinish(ZKActivity& activity, const std::string& url) const;
  // Builds an item's WeChat message with the shared WeChat bridge.
  using WeixinMessageBuilder = std::function<Ref<LXWeixinShareRequest>(LXWeixinShareManager&)>;
  // For an item that shares a web page: copies `url`, or sends to WeChat what
  // `message` builds (nothing built: the activity fails), and ends the
  // activity. False for any other activity.
  bool performWebpageActivity(ZKActivity& activity, const std::string& url, const WeixinMessageBuilder& message) const;

 private:
  // Asks to bind Weibo: cancelled gives Impossible; signing in authorises under
  // the progress HUD. Nothing is called once the item is gone.
  void runWeiboAuthorizationPrompt(ZKActivityPreparationHandler completion);
  // Ready once a sign-in closed the prompt while the screen under it is still
  // presented; Impossible for a prompt closed by hand or a screen gone.
  // The screen on top is the asking share sheet when there is one.
  ZKActivityPreparationResult runSignInPrompt(const Ref<UIViewController>& sheet,
                                              ZKActivityPreparationHandler completion);

  ZKThemeStyle themeStyle_ = ZKThemeStyleLight;
};
