#pragma once

#include <cstdint>
#include <string>

#include "platform/uikit/UIViewController.h"
#include "ui/look/ZKThemeStyle.h"

class ZKActivity;
struct LXWeixinRequest;

// The base of the app's share items. A subclass answers the activities it
// handles and leaves the others to this base.
class LXActivityItemSource : public NSObject {
 public:
  ZKThemeStyle themeStyle() const { return themeStyle_; }
  void setThemeStyle(ZKThemeStyle style) { themeStyle_ = style; }

  // Every kit activity applies, the WeChat ones only while a WeChat client is there.
  virtual bool canPerformActivity(const ZKActivity& activity) const;
  // A compose sheet that carries the activity out, or nullptr: performActivity runs instead.
  virtual Ref<UIViewController> activityViewControllerForActivity(ZKActivity& activity);
  // Runs the activity and ends it; this base has nothing to send and ends it unsuccessfully.
  virtual void performActivity(ZKActivity& activity);

 protected:
  // Posting to the publisher's network or Weibo, which goes through a compose sheet.
  static bool isComposeActivity(const ZKActivity& activity);
  // The WeChat destination of the activity (a chat or the moments), 0 for any other.
  static uint64_t weixinDestination(const ZKActivity& activity);
  // Puts the address on the general pasteboard, shows "Copy succeeded" in the
  // item's theme style and ends the activity.
  void copyLinkAndFinish(ZKActivity& activity, const std::string& url) const;
  // For an item that shares a web page: copies its address, or sends it to
  // WeChat as `page`, and ends the activity. False for any other activity.
  bool performWebpageActivity(ZKActivity& activity, const LXWeixinRequest& page) const;

 private:
  ZKThemeStyle themeStyle_ = ZKThemeStyleLight;
};
