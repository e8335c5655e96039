#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "app/LXAPISessionTeleport.h"
#include "data/LXJSONWorks.h"
#include "gifts/LXGiftMessageComposeViewController.h"
#include "platform/foundation/Date.h"
#include "web/base/LXTemplateScreen.h"

// The modal page on which the signed-in reader buys copies of one works as a
// gift: the template "gift-note" shows the works, the gift event when there
// is one, the giver and the message; the message is written in the composer
// and the page asks for a quantity, which is bought, after the reader
// confirmed it, through the event's endpoint or the purchase sheet. The new
// pack's page follows the purchase. Main thread only.
class LXGiftNoteViewController : public LXTemplateScreen, public LXGiftMessageComposeViewControllerDelegate {
 public:
  static constexpr const char* kClassName = "LXGiftNoteViewController";
  static constexpr const char* kInitializer = "initWithPublicationID:eventID:";
  static constexpr uint64_t kNoEvent = ~uint64_t{0};
  // The most copies bought in one go without an event.
  static constexpr uint64_t kMaximumQuantityWithoutEvent = 99;

  static Ref<LXGiftNoteViewController> initWithPublicationID(uint64_t publicationID, uint64_t eventID);
  static void registerScreen();
  LXGiftNoteViewController(uint64_t publicationID, uint64_t eventID);
  ~LXGiftNoteViewController() override;

  uint64_t publicationID() const { return publicationID_; }
  uint64_t eventID() const { return eventID_; }
  const std::string& defaultMessage() const { return defaultMessage_; }
  uint64_t eventAvailableAmount() const { return eventAvailableAmount_; }
  const std::optional<std::string>& message() const { return message_; }
  // The object the page is rendered with.
  Value renderData() const;
  // The pending purchase's confirmation, nullptr when none.
  const Ref<UIAlertController>& purchaseAlert() const { return purchaseAlert_; }
  // Buys `quantity` copies after the confirmation; false when it is refused.
  bool purchaseGift(uint64_t quantity);
  // What the confirmation asks: the copies, the works and, for an event's
  // purchase (which skips the purchase sheet), the amount it costs.
  std::string purchaseConfirmationText(uint64_t quantity) const;
  // The cents one copy costs under the event: the event's "price" when it
  // gives one, else the works' current price; none when neither is known.
  std::optional<uint64_t> eventCopyPriceInCents() const;

  void viewDidLoad() override;
  void giftMessageComposeViewControllerDidFinishWithResult(LXGiftMessageComposeViewController& composer,
                                                           LXGiftMessageComposeResult result) override;

 protected:
  void loadFirstStep() override;
  bool performAction(const std::string& path, const std::string& url) override;
  std::map<std::string, JSContext::Function> bridgeMembers() override;
  void templateDidLoad() override;

 private:
  bool hasEvent() const { return eventID_ != kNoEvent; }
  bool eventRead() const { return eventAvailableAmount_ != kNoEvent; }
  void didReadPart();
  void render();
  void openComposer();
  void buy(uint64_t quantity);
  // An event gift's purchase told: bought (the pack page follows its
  // notification), refused, or not known yet (asked again shortly).
  Teleport::Completion eventGiftBought();
  Teleport::Failure eventGiftNotBought();
  void teleportDidPurchaseGift(const Value& userInfo);

  uint64_t publicationID_;
  uint64_t eventID_;
  std::string defaultMessage_;
  uint64_t eventAvailableAmount_ = kNoEvent;
  std::optional<uint64_t> eventPriceInCents_;
  Ref<LXJSONWorks> works_;
  std::optional<std::string> message_;
  std::optional<Date> messageModificationDate_;
  Ref<UIAlertController> purchaseAlert_;
  bool worksRequested_ = false;
  bool eventRequested_ = false;
};
