#pragma once

#include <optional>
#include <string>

#include "platform/foundation/Value.h"
#include "ui/share/LXActivityItemSource.h"

// The share item of a gift pack or a received gift: posting goes to the gift
// post-to sheet, WeChat gets the gift's link card, copying puts its web
// address. Nothing is offered for a gift whose code is no valid one.
class _LXGiftSharingItemSource : public LXActivityItemSource {
 public:
  _LXGiftSharingItemSource(Value info, bool giftPack) : info_(std::move(info)), giftPack_(giftPack) {}
  const Value& info() const { return info_; }
  bool isGiftPack() const { return giftPack_; }
  // The gift's address on the web host, nullopt for a code that is none.
  virtual std::optional<std::string> webURL() const = 0;

  bool canPerformActivity(const ZKActivity& activity) const override;
  Ref<UIViewController> activityViewControllerForActivity(ZKActivity& activity) override;
  void performActivity(ZKActivity& activity) override;

 private:
  Value info_;
  bool giftPack_;
};

class _LXGiftPackActivityItemSource : public _LXGiftSharingItemSource {
 public:
  explicit _LXGiftPackActivityItemSource(Value giftPackInfo) : _LXGiftSharingItemSource(std::move(giftPackInfo), true) {}
  const Value& giftPackInfo() const { return info(); }
  // "https://<web host>/gift/pack/<hash_code>".
  std::optional<std::string> webURL() const override;
};

class _LXGiftActivityItemSource : public _LXGiftSharingItemSource {
 public:
  explicit _LXGiftActivityItemSource(Value giftInfo) : _LXGiftSharingItemSource(std::move(giftInfo), false) {}
  const Value& giftInfo() const { return info(); }
  // "https://<web host>/gift/<uuid>".
  std::optional<std::string> webURL() const override;
};
