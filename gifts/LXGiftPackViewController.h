#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "gifts/LXGiftMessageComposeViewController.h"
#include "gifts/LXListPagination.h"
#include "platform/net/NSURLResponse.h"
#include "gifts/LXGiftActivityItemSource.h"
#include "web/base/LXTemplateScreen.h"

// The giver's page of one gift pack: the template "gift-pack" shows the pack
// and its recipients, 20 at a time as the list scrolls; the giver edits the
// message and sends the pack's link through the share sheet. Main thread only.
class LXGiftPackViewController : public LXTemplateScreen, public LXGiftMessageComposeViewControllerDelegate {
 public:
  static constexpr const char* kClassName = "LXGiftPackViewController";
  static constexpr const char* kInitializer = "initWithGiftPackIdentifier:";
  static constexpr uint64_t kPageSize = 20;

  // nullptr for an identifier that is no valid one.
  static Ref<LXGiftPackViewController> initWithGiftPackIdentifier(const std::string& identifier);
  static void registerScreen();
  explicit LXGiftPackViewController(std::string identifier);

  const std::string& giftPackIdentifier() const { return identifier_; }
  const Value& giftPackInfo() const { return giftPackInfo_; }
  const LXListPagination& recipientsPagination() const { return pagination_; }
  bool showsInfiniteScrolling() const;
  // The share sheet last opened, nullptr before.
  const Ref<UIViewController>& shareSheet() const { return shareSheet_; }
  const Ref<LXGiftMessageComposeViewController>& composer() const { return composer_; }

  void viewDidLoad() override;
  void viewDidAppear(bool animated) override;
  void giftMessageComposeViewControllerDidFinishWithResult(LXGiftMessageComposeViewController& composer,
                                                           LXGiftMessageComposeResult result) override;
  void loadMoreRecipients();

 protected:
  void loadFirstStep() override;
  bool performAction(const std::string& path, const std::string& url) override;
  std::map<std::string, JSContext::Function> bridgeMembers() override;
  void templateDidLoad() override;

 private:
  // True when the pack is not the signed-in user's own: the screen then gives
  // its place to the received gift page of the pack's code (handOverToRecipient),
  // as soon as it is on top of a navigation at rest.
  bool isRecipientOf(const Value& pack) const;
  void handOverToRecipient();
  void renderGiftPack();
  void reloadRecipients();
  // Applies a page of recipients; false when the reply is no list.
  bool applyRecipients(const Ref<NSHTTPURLResponse>& response, const Value& reply, bool append);
  void setShowsFooter(bool shows);
  void stopFooter();
  bool sendGift(const std::string& url);
  void openComposer();
  // The pack's "id" as the server gave it, when it is a number or digits.
  std::optional<Value> packID() const;

  std::string identifier_;
  Value giftPackInfo_;
  Value recipientPack_;  // the pack fetched for a recipient, until the handover
  LXListPagination pagination_;
  Ref<UIViewController> shareSheet_;
  Ref<LXGiftMessageComposeViewController> composer_;
};
