#pragma once

#include <optional>
#include <string>

#include "gifts/LXGiftActivityItemSource.h"
#include "web/base/LXTemplateScreen.h"

// The page of one received gift: the template "gift" shows it, a share button
// in the title bar (usable once the gift has loaded) and the page's own share
// link open the share sheet. Main thread only.
class LXGiftViewController : public LXTemplateScreen {
 public:
  static constexpr const char* kClassName = "LXGiftViewController";
  static constexpr const char* kInitializer = "initWithGiftUUID:";

  // nullptr for a uuid that is no valid one.
  static Ref<LXGiftViewController> initWithGiftUUID(const std::string& uuid);
  static void registerScreen();
  explicit LXGiftViewController(std::string uuid);

  const std::string& giftUUID() const { return uuid_; }
  const Value& giftInfo() const { return giftInfo_; }
  const Ref<LXScreenImageButton>& shareButton() const { return shareButton_; }
  // The share sheet last opened, nullptr before.
  const Ref<UIViewController>& shareSheet() const { return shareSheet_; }

  void viewDidLoad() override;

 protected:
  void loadFirstStep() override;
  bool performAction(const std::string& path, const std::string& url) override;
  std::map<std::string, JSContext::Function> bridgeMembers() override;
  void templateDidLoad() override;

 private:
  // Opens the sheet pointing at a rectangle of the screen's view.
  void showShareSheet(CGRect rect);
  // The page's "take" action: POST gifts/UUID/take gives the signed-in reader
  // one copy of a pack; the page shows the gift as taken, or the server's refusal.
  void takeGift();

  std::string uuid_;
  Value giftInfo_;
  Ref<LXScreenImageButton> shareButton_;
  Ref<UIViewController> shareSheet_;
  bool taking_ = false;
};
