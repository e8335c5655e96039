#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/foundation/Value.h"
#include "platform/uikit/StoreKit.h"

namespace httplib {
struct Request;
struct Response;
}  // namespace httplib

// The publisher's catalogue: reviews and comments, search, the works library
// and profiles ("x_includes" honoured), subscriptions and reminders, credits
// and purchases, gifts, shares, push devices, store lists and help-desk
// feedback, with state where the calls change it. Called by PublisherServer
// under its lock, after the bearer was checked.
class CatalogueRoutes {
 public:
  // What the server lends for one request.
  struct Context {
    uint64_t userID = 0;
    std::map<uint64_t, Value>& works;
    std::map<uint64_t, std::map<uint64_t, Value>>& purchases;  // user -> works -> purchase
    std::function<Value(uint64_t userID)> userSummary;          // {"id", "name", "avatar"}
    std::string baseURL;  // where the server answers; relative attachment addresses are made absolute with it
  };

  // A request the catalogue keeps for the tests to read (shares, errata, pushes).
  struct Recorded {
    std::string method;
    std::string path;
    Value parameters;
  };

  void loadFixture(const Value& fixture);
  // Answers the request and returns true, or returns false for a path it does not serve.
  bool serve(const std::vector<std::string>& segments, const httplib::Request& request, httplib::Response& response,
             Context& context);

  // --- Test controls (under the server's lock).
  std::vector<Recorded> recorded() const { return recorded_; }
  uint64_t credit(uint64_t userID) const;
  void setCredit(uint64_t userID, uint64_t cents) { credits_[userID] = cents; }
  // "account/migrate" and "account/migrate_credits": what an anonymous user
  // paid goes to the account they signed in to: the balance, the deposits (and
  // the transactions they credited, so that depositing one again stays a
  // repeat), with `purchases` the purchase records; and the payments still to
  // deposit are that account's from now on. Returns the cents moved.
  uint64_t moveMoney(uint64_t fromUserID, uint64_t toUserID, bool purchases = true);
  // Whether the anonymous user's money may go to `toUserID`: it goes to the
  // first account it was handed to, and to no other after.
  bool mayMoveMoney(uint64_t fromUserID, uint64_t toUserID) const;
  std::set<std::string> pushDevices(uint64_t userID) const;
  // The user's help-desk threads with a reply not yet marked read; nullopt for a user without threads.
  std::optional<uint64_t> unreadFeedbackCount(uint64_t userID) const;
  // The bytes of an uploaded attachment served at "/uploads/NAME.png", nullptr for none.
  const std::string* uploadedFile(const std::string& path) const;
  // "works/kinds" answers the second category tree from now on (or the first again).
  void setStoreCategoriesSwapped(bool swapped) { storeCategoriesSwapped_ = swapped; }
  // The user's cart becomes the sample lines (CartRoutes.cpp), works of the
  // fixture's "unlisted_works": 19.90 on promotion at 9.90, 5.00, one not
  // salable and one without "is_salable".
  void fillSampleCart(uint64_t userID);
  // Sets the user's cart to these works, in order.
  void setCart(uint64_t userID, std::vector<uint64_t> works) { carts_[userID] = std::move(works); }
  std::vector<uint64_t> cart(uint64_t userID) const;
  // The user follows the works, as PUT works/ID/subscription does.
  void subscribe(uint64_t userID, uint64_t worksID) { subscriptions_[userID].insert(worksID); }
  // The user's gift counts as the lists give them: packs sent (the older
  // made-up ones included) and gifts received.
  uint64_t sentGiftPackCount(uint64_t userID) const;
  uint64_t receivedGiftCount(uint64_t userID) const;
  // The user's purchase history as "purchases" pages it, newest first: what
  // was bought, taken or granted while the server ran, then the fixture's past purchases.
  std::vector<Value> purchaseHistory(uint64_t userID) const;
  // Makes the works owned by the user, out of their cart, and records it in
  // the history at `price` (a coupon's grant costs 0); false for a works the
  // catalogue does not know. "gift" names the pack a taken copy came from.
  bool grantWorks(uint64_t worksID, uint64_t price, Context& context, const Value& gift = Value());
  void dropFromCart(uint64_t userID, uint64_t worksID);
  // A works the catalogue sells as it is stored (the fixture's, the store's
  // shelf, the unlisted ones; no chapters); nullptr for none.
  const Value* storedWorks(uint64_t worksID, const Context& context) const { return catalogueWorks(worksID, context); }
  // What GET works/ID answers the context's user; null for a works the catalogue does not know.
  Value worksProfile(uint64_t worksID, const Context& context) const { return profile(worksID, context); }

 private:
  struct Review {
    Value json;  // as replied, without "voted"
    uint64_t userID = 0;
    std::map<uint64_t, Value> comments;
    std::map<uint64_t, uint64_t> commenters;  // comment id -> its author
    std::set<uint64_t> voters;
  };
  struct Feedback {
    uint64_t userID = 0;
    Value json;
    std::vector<Value> followups;
  };

  // The fixture's reviews of works 1 and the comments of review 7.
  void seedReviews();
  // A works the catalogue knows as it is stored: the fixture's, the store's
  // shelf, the unlisted ones; chapters too when `chapters`. nullptr for none.
  const Value* catalogueWorks(uint64_t id, const Context& context, bool chapters = false) const;
  // The profile GET works/ID answers: the works with the user's state, the
  // promotion only while it applies; null for a works the catalogue does not know.
  Value profile(uint64_t worksID, const Context& context) const;
  Value reviewJSON(const Review& review, uint64_t userID) const;
  Value worksList(const std::vector<uint64_t>& ids, const Value& parameters, const Context& context) const;
  // The works of one store section, three of them.
  Value storeSectionWorks(size_t section, const Context& context) const;
  std::vector<uint64_t> filteredStoreList(std::vector<uint64_t> ids, const Value& parameters) const;
  // "store/index": the tabs' pages of 7, 12 and 3 sections, any other name one
  // section, a category's landing page ("id" in place of "name") 12; "start"
  // and "limit" slice it, "total" counts the whole page.
  bool serveStoreIndex(const Value& parameters, httplib::Response& response, Context& context);
  bool serveReviews(const std::vector<std::string>& s, const std::string& method, const Value& parameters,
                    httplib::Response& response, Context& context);
  bool serveWorks(const std::vector<std::string>& s, const std::string& method, const Value& parameters,
                  httplib::Response& response, Context& context);
  bool serveCredit(const std::vector<std::string>& s, const std::string& method, const Value& parameters,
                   httplib::Response& response, Context& context);
  // CreditDepositRoutes.cpp: "credit/deposit" credits a paid voucher once per
  // transaction a receipt the store signed lists (SKStoreReceiptKey), to the account the
  // receipt names for it; "credit/deposits" and "purchases" page the
  // user's histories (what happened while the server ran, below what the
  // fixture says its accounts did before) with "X-Count".
  bool serveDeposit(const Value& parameters, httplib::Response& response, Context& context);
  // How the app names an account in a payment ("user:ID").
  static std::string accountName(uint64_t userID);
  // Whether a payment named for `account` is the user's: that account's own,
  // or one of an anonymous account whose session handed its money to the user.
  bool accountHolds(uint64_t userID, const std::string& account) const;
  bool serveHistory(const std::string& kind, const Value& parameters, httplib::Response& response, Context& context);
  // MineRoutes.cpp: "mine" (the user's update feed, library and authors' works,
  // each list cut to its "…_limit") and "feeds/ID/read".
  bool serveMine(const std::vector<std::string>& s, const std::string& method, const Value& parameters,
                 httplib::Response& response, Context& context);
  // CartRoutes.cpp: "wishlist" (a duplicate add is a "qor_biz_error"),
  // "purchases/bill" (current prices, WorksPrice.h, times the quantity, the
  // balance) and "credit/batch_purchase" (one result a works id; each works
  // sold is owned and recorded).
  const Value* saleable(uint64_t id, const Context& context) const;
  // The one check a bill and its purchase share, so that no bill prices what
  // the purchase refuses: the works a purchase would sell, looked up as that
  // purchase looks it up (a gift pack holds a fixture works only, any other
  // purchase what saleable() finds). forSale() then tells whether it sells.
  const Value* purchasable(uint64_t id, const Context& context, bool gift) const;
  static bool forSale(const Value& works);
  // One record of the purchase history: `price` is what the whole purchase cost;
  // a gift's record says so under "gift" ({"quantity", "message"}): its copies
  // go to whoever takes them by the pack's link.
  void recordPurchase(uint64_t userID, const Value& works, uint64_t price, uint64_t quantity = 1, Value gift = Value());
  bool serveCart(const std::string& method, const Value& parameters, httplib::Response& response, Context& context);
  bool serveBill(const Value& parameters, httplib::Response& response, Context& context);
  bool serveBatchPurchase(const Value& parameters, httplib::Response& response, Context& context);
  bool serveGifts(const std::vector<std::string>& s, const std::string& method, const Value& parameters,
                  httplib::Response& response, Context& context);
  // GiftRoutes.cpp. A new gift pack of the works bought by the user, for the event when one is named.
  Value makeGiftPack(uint64_t worksID, uint64_t quantity, const Value& parameters, Context& context);
  // A gift event (1 to 99) with the copies it still offers.
  Value giftEvent(uint64_t id) const;
  // The user's sent packs, newest first: the real ones, then five made-up older ones.
  std::vector<Value> sentGiftPacks(const Context& context) const;
  // A pack by id or hash code, real or made up; nullopt for none.
  std::optional<Value> findGiftPack(const std::string& idOrHash, const Context& context) const;
  // A real pack by id or hash code; nullptr for none.
  Value* realGiftPack(const std::string& idOrHash);
  // A pack as one reader sees it at its web address "/gift/HASH": the gift
  // (uuid the hash code) with "can_take", and "receive_time" once taken.
  Value giftOfPack(uint64_t packID, const Context& context) const;
  // POST gifts/HASH/take: one copy for the signed-in reader.
  bool takeGift(uint64_t packID, httplib::Response& response, Context& context);
  bool serveFeedback(const std::vector<std::string>& s, const std::string& method, const Value& parameters,
                     httplib::Response& response, Context& context);
  // SubscriptionRoutes.cpp: "subscriptions" pages a tab ("is_in_history") with
  // "X-Count": the user's subscriptions to fixture works, then made-up serials
  // 71-77 and an element with a null "works_id"; the history holds 81
  // (finished), 82 and 83 (cancelled) and what was cancelled since. Also
  // DELETE "works/ID/subscription" of a made-up serial, and the update feed
  // (serveFeed). False for other paths.
  bool serveSubscriptions(const std::vector<std::string>& s, const std::string& method, const Value& parameters,
                          httplib::Response& response, Context& context);
  // The update feed: GET "feeds" pages 45 made-up chapters of serial 71 by 20
  // with "X-Count", the newest 10 unread; PUT "feeds/ID/read" of one of them
  // and "feeds/read_all" mark them read.
  bool serveFeed(const std::vector<std::string>& s, const std::string& method, const Value& parameters,
                 httplib::Response& response, Context& context);
  void record(const std::string& method, const std::vector<std::string>& segments, const Value& parameters);

  std::map<uint64_t, Value> agents_;
  // The store's shelf beyond the fixture's works, for its lists (search, authors, store sections).
  std::map<uint64_t, Value> storeWorks_;
  // Chapters of columns: their profiles only, never listed.
  std::map<uint64_t, Value> chapters_;
  std::map<uint64_t, uint64_t> credits_;
  std::map<uint64_t, std::set<uint64_t>> readFeeds_;  // user -> update-feed entries read
  std::map<uint64_t, std::vector<uint64_t>> carts_;  // user -> works, in the order added
  // Works with profiles that no list shows (the sample cart's), their
  // "is_salable" given (or left out) as is.
  std::map<uint64_t, Value> unlistedWorks_;
  std::map<uint64_t, std::vector<Value>> purchaseHistory_;  // user -> records, oldest first
  // Numbered apart from nextID_, so that a purchase leaves the ids of packs and reviews as they were.
  uint64_t nextPurchaseRecordID_ = 20001;
  std::map<std::string, uint64_t> depositedTransactions_;  // transaction id -> user
  std::map<uint64_t, uint64_t> moneyHandedTo_;              // anonymous user -> the account that took their money
  // Read once, as the server starts: the request threads never read the environment.
  const std::string receiptKey_ = SKStoreReceiptKey();
  std::map<uint64_t, std::vector<Value>> deposits_;        // user -> deposit records, oldest first
  std::map<uint64_t, Review> reviews_;
  std::map<uint64_t, std::set<uint64_t>> subscriptions_;  // user -> works
  std::map<uint64_t, std::set<uint64_t>> reminders_;      // user -> works
  std::map<uint64_t, std::vector<Value>> madeUpSubscriptions_;  // user -> made-up records, once seeded
  std::map<uint64_t, std::set<std::string>> pushDevices_;
  std::map<uint64_t, Feedback> feedback_;
  std::map<uint64_t, Value> attachments_;
  std::map<uint64_t, uint64_t> attachmentUploaders_;    // attachment id -> user
  std::map<std::string, std::string> attachmentFiles_;  // served path -> PNG bytes
  std::map<uint64_t, Value> giftPacks_;  // by id
  std::map<uint64_t, uint64_t> giftEventCopiesGiven_;  // copies bought under each gift event
  std::map<uint64_t, uint64_t> giftPackGivers_;  // pack id -> user
  std::map<std::pair<uint64_t, std::string>, uint64_t> giftPurchaseKeys_;  // (giver, request key) -> pack id
  // Keys asked after before any purchase came with them: the asker was told
  // nothing was bought, so a purchase that turns up later under one buys nothing.
  std::set<std::pair<uint64_t, std::string>> closedGiftPurchaseKeys_;
  // The fixture's users: they follow the made-up serials; an account made later follows nothing.
  std::set<uint64_t> fixtureUsers_;
  // The fixture's users with made-up older gifts and packs; a new account has none.
  std::set<uint64_t> withGiftHistory_;
  struct GiftTaker {
    uint64_t userID = 0;
    std::string time;
  };
  std::map<uint64_t, std::vector<GiftTaker>> giftTakers_;  // pack id -> who took a copy, in order
  std::vector<Recorded> recorded_;
  bool storeCategoriesSwapped_ = false;
  uint64_t nextID_ = 5001;
};
