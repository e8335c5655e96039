/*
 * Tests the store cart at two levels: how a single cart line is read into an LXStoreCartItem, and
 * how LXCommerceCartManager adds, lists and removes lines against a running publisher server. The
 * item tests build JSON lines from one good base line and change a field at a time. The manager
 * tests sign a session into the shared app context, turn the asynchronous calls into blocking
 * helpers by pumping the main queue, and script server replies where an error is wanted.
 */
#include "commerce/cart/LXCommerceCartManager.h"

#include <gtest/gtest.h>

#include <memory>

#include "app/LXAPISessionTeleport.h"
#include "app/LXAppContext.h"
#include "platform/dispatch/PumpMain.h"
#include "platform/foundation/CompilerWorkarounds.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/net/NSJSONSerialization.h"
#include "tests/commerce/CommerceTestSession.h"
#include "tests/support/TempDir.h"
#include "ui/LXLocalizedString.h"

namespace {

// Text that is not JSON becomes a null Value.
Value json(const std::string& text) { return NSJSONSerialization::JSONObjectWithData(Data(text)).value_or(Value()); }

// Starts from a complete line that would be kept and replaces just the given fields, so a dropped
// line can be blamed on the override. The base price of 1990 cents reads as 19.90.
Value line(const std::string& overrides) {
  Value base = json(R"({"id": 7, "title": "T", "author": "A", "price": 1990,
                        "cover_url": "https://img.example.invalid/7.jpg", "is_salable": true})");
  const Value changes = json(overrides);
  for (const auto& [key, value] : changes.dictionaryItems()) base.set(key, value);
  return base;
}

// Takes the dictionary by value, so the erase works on its own argument; setting a field to null
// would test a different case from the key being absent.
Value without(Value dictionary, const std::string& key) {
  dictionary.dictionaryItems().erase(key);
  return dictionary;
}

// A line is read whole or dropped whole. The id may be a number or a text of digits, while the
// price must be a whole number of cents from 0 up: 5 reads as 0.05. 18446744073709551615 is the
// largest unsigned 64-bit number, above the signed maximum of 9223372036854775807, and is refused.
TEST(LXStoreCartItemTest, ReadsOrDropsALine) {
  struct Case {
    const char* what;
    Value line;
    bool kept;
    const char* price;  // when kept
  };
  const Case cases[] = {
      {"a text id of digits is read", line(R"({"id": "1024"})"), true, "19.90"},
      {"an id with a letter drops the line", line(R"({"id": "10a"})"), false, ""},
      {"a price as text drops the line", line(R"({"price": "1990"})"), false, ""},
      {"a negative price drops the line", line(R"({"price": -1})"), false, ""},
      {"a fractional price drops the line", line(R"({"price": 19.9})"), false, ""},
      {"a price beyond a signed mantissa drops the line", line(R"({"price": 18446744073709551615})"), false, ""},
      {"a missing is_salable drops the line", without(line("{}"), "is_salable"), false, ""},
      {"a cover that is no URL drops the line", line(R"({"cover_url": "not a url"})"), false, ""},
      {"a title that is no text drops the line", line(R"({"title": 5})"), false, ""},
      {"price 0 keeps the line", line(R"({"price": 0})"), true, "0.00"},
      {"is_salable false keeps the line", line(R"({"is_salable": false})"), true, "19.90"},
      {"five cents", line(R"({"price": 5})"), true, "0.05"},
  };
  for (const Case& c : cases) {
    auto item = LXStoreCartItem::initWithDictionaryRepresentation(c.line);
    EXPECT_EQ(item != nullptr, c.kept) << c.what;
    if (item && c.kept) { EXPECT_EQ(item->publicationPrice().stringWithFractionDigits(2), c.price) << c.what; }
  }
  auto item = LXStoreCartItem::initWithDictionaryRepresentation(line(R"({"id": "1024", "is_salable": false})"));
  ASSERT_TRUE(item);
  EXPECT_EQ(item->publicationID(), 1024u);
  EXPECT_FALSE(item->isPublicationSalable());
  // The same ID is also reachable by key, as a number, although the reply gave it as the text
  // "1024".
  EXPECT_EQ(item->valueForKey("publicationID").asUInt64(), 1024u);
}

// Unlike a bad price, a bad promotion does not drop the line: the item is kept at its normal price
// and has no promotion price.
TEST(LXStoreCartItemTest, APromotionWithoutAUsablePriceIsNone) {
  struct Case {
    const char* promotion;
    std::optional<std::string> price;
  };
  const Case cases[] = {
      {"", std::nullopt},
      {R"({"promotion": null})", std::nullopt},
      {R"({"promotion": "half"})", std::nullopt},
      {R"({"promotion": {}})", std::nullopt},
      {R"({"promotion": {"price": -5}})", std::nullopt},
      {R"({"promotion": {"price": 990}})", "9.90"},
  };
  for (const Case& c : cases) {
    // The empty row stands for a line without the key at all; it is turned into "{}" because an
    // empty text is no JSON.
    auto item = LXStoreCartItem::initWithDictionaryRepresentation(line(*c.promotion ? c.promotion : "{}"));
    ASSERT_TRUE(item) << c.promotion;
    auto price = item->publicationPromotionPrice();
    EXPECT_EQ(price ? std::optional(price->stringWithFractionDigits(2)) : std::nullopt, c.price) << c.promotion;
  }
}

// The manager against the publisher server's cart, signed in as "reader".
class LXCommerceCartManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(shop.start(500));
    // Neither the manager nor its static load is handed a session, so the shared context must hold
    // one before the first request. Pumping until idle lets work queued by the change of session
    // finish before the test begins.
    LXAppContext::sharedContext()->setApiSession(shop.session);
    pumpMainUntilIdle();
  }
  void TearDown() override {
    // The shared context outlives the test, so it gives up the session first, and pending work is
    // drained while the server still runs.
    LXAppContext::sharedContext()->setApiSession(nullptr);
    pumpMainUntilIdle();
    shop.stop();
  }

  // The answers live as long as the callbacks that fill them: one that comes
  // after the wait gave up writes into nothing of the finished helper's.
  std::optional<std::string> add(uint64_t id) {
    // The outer optional tells whether the callback has run, the inner one what it said: no value
    // for success, a text for an error. If the wait runs out, "no answer" is returned, so a
    // timeout cannot pass for success.
    auto answer = std::make_shared<std::optional<std::optional<std::string>>>();
    manager.addCartItemWithPublicationID(id, [answer](const std::optional<std::string>& message) { *answer = message; });
    EXPECT_TRUE(pumpMainUntil([&] { return answer->has_value(); }));
    return answer->value_or("no answer");
  }
  std::optional<std::string> remove(uint64_t id) {
    auto answer = std::make_shared<std::optional<std::optional<std::string>>>();
    manager.removeCartItemWithPublicationID(id, [answer](const std::optional<std::string>& message) { *answer = message; });
    EXPECT_TRUE(pumpMainUntil([&] { return answer->has_value(); }));
    return answer->value_or("no answer");
  }
  // A long cart takes a while to decode on a loaded machine under the sanitizers.
  std::vector<uint64_t> load(std::optional<std::string>* error = nullptr, double wallSecondsCap = 10.0) {
    struct Answer {
      bool answered = false;
      std::vector<uint64_t> ids;
      std::optional<std::string> message;
    };
    auto answer = std::make_shared<Answer>();
    LXCommerceCartManager::loadCartItemsWithCompletionHandler(
        [answer](std::optional<std::vector<Ref<LXStoreCartItem>>> items, const std::optional<std::string>& message) {
          answer->answered = true;
          // A failed load has no list and yields no IDs, just like an empty cart; tests that care
          // tell the two apart by the error.
          for (const auto& item : items.value_or(std::vector<Ref<LXStoreCartItem>>{}))
            answer->ids.push_back(item->publicationID());
          answer->message = message;
        });
    EXPECT_TRUE(pumpMainUntil([&] { return answer->answered; }, wallSecondsCap));
    if (error) *error = answer->message;
    return answer->ids;
  }
  // All three cart calls use the same path, so the method decides which one the scripted reply
  // answers: POST for adding, DELETE for removing and GET for listing.
  void script(const std::string& method, int status, const std::string& body) {
    PublisherServer::ScriptedReply reply;
    reply.method = method;
    reply.path = "/api/v2/wishlist";
    reply.status = status;
    reply.body = body;
    shop.server->scriptReply(reply);
  }

  // Declared first and so destroyed last: the temporary home outlives the server, the session and
  // the manager.
  ScopedAppHome home;
  CommerceTestSession shop;
  LXCommerceCartManager manager;
};

TEST_F(LXCommerceCartManagerTest, AddsListsAndRemovesWithTheFieldsAndIdsAsText) {
  shop.server->clearRequests();
  EXPECT_EQ(add(4), std::nullopt);
  EXPECT_EQ(add(1), std::nullopt);
  // Starts with a text so that finding no value afterwards proves that the load wrote it.
  std::optional<std::string> error = "unset";
  EXPECT_EQ(load(&error), (std::vector<uint64_t>{4, 1}));
  EXPECT_EQ(error, std::nullopt);
  EXPECT_EQ(remove(4), std::nullopt);
  EXPECT_EQ(load(), (std::vector<uint64_t>{1}));
  std::vector<PublisherServer::LoggedRequest> requests;
  for (const auto& request : shop.server->requests())
    if (request.path == "/api/v2/wishlist") requests.push_back(request);
  // Two adds, a list, a removal and a second list: requests[2] is the first list and requests[3]
  // the removal.
  ASSERT_EQ(requests.size(), 5u);
  EXPECT_EQ(requests[0].method, "POST");
  // The ID is sent as the text "4" and not as a number. The removal below carries it in the query
  // and has an empty body.
  EXPECT_EQ(json(requests[0].body), json(R"({"works_id": "4"})"));
  EXPECT_NE(requests[2].target.find("x_includes=id%2Ctitle%2Cauthor%2Cprice%2Ccover_url%2Cis_salable%2Cpromotion"),
            std::string::npos)
      << requests[2].target;
  EXPECT_EQ(requests[3].method, "DELETE");
  EXPECT_NE(requests[3].target.find("works_id=4"), std::string::npos) << requests[3].target;
  EXPECT_EQ(requests[3].body, "");
}

TEST_F(LXCommerceCartManagerTest, TheFlushObserverRunsBeforeTheCompletion) {
  std::vector<std::string> order;
  // The observer is registered for all names and picks out the flush itself. It writes into locals
  // of this test, so it is removed before they go out of scope.
  NSNotificationCenter::defaultCenter()->addObserver(this, [&](const Ref<NSNotification>& note) {
    if (note->name() == LXTeleportDidFlushWorksProfile) order.push_back("flush " + std::to_string(note->userInfo()["worksID"].asUInt64()));
  });
  bool done = false;
  manager.addCartItemWithPublicationID(4, [&](const std::optional<std::string>&) {
    order.push_back("completion");
    done = true;
  });
  ASSERT_TRUE(pumpMainUntil([&] { return done; }));
  NSNotificationCenter::defaultCenter()->removeObserver(this);
  EXPECT_EQ(order, (std::vector<std::string>{"flush 4", "completion"}));
}

// The server's text is shown in one case only: an add refused with type "qor_biz_error" and a
// message that is not empty. Another type, an empty message, or a failed removal gives the app's
// own localized text.
TEST_F(LXCommerceCartManagerTest, ErrorTexts) {
  const std::string addText = lx_localizedString("LXStoreCartManager.localizedErrorMessage.didFailToAddCartItem");
  const std::string removeText = lx_localizedString("LXStoreCartManager.localizedErrorMessage.didFailToRemoveCartItem");
  const std::string loadText = lx_localizedString("LXStoreCartManager.localizedErrorMessage.didFailToLoadCartItems");
  EXPECT_EQ(add(4), std::nullopt);
  // The server's own duplicate answer carries its business text.
  EXPECT_EQ(add(4), "This works is in your cart already.");
  script("POST", 400, R"({"type": "qor_biz_error", "message": ""})");
  EXPECT_EQ(add(1), addText);
  script("POST", 400, R"({"type": "other", "message": "do not show"})");
  EXPECT_EQ(add(1), addText);
  script("DELETE", 400, R"({"type": "qor_biz_error", "message": "do not show"})");
  EXPECT_EQ(remove(4), removeText);
  // Status 200 alone is no success for a list: a dictionary in place of the array counts as a
  // failure to load, while the empty array scripted next is an empty cart without an error.
  script("GET", 200, R"({"type": "qor_biz_error", "message": "no list"})");
  std::optional<std::string> error;
  EXPECT_TRUE(load(&error).empty());
  EXPECT_EQ(error, loadText);
  script("GET", 200, R"([])");
  EXPECT_TRUE(load(&error).empty());
  EXPECT_EQ(error, std::nullopt);
}

QOR_BEGIN_IGNORING_GCC_BUG_105651
TEST_F(LXCommerceCartManagerTest, UnreadableLinesAreDroppedFromALongCart) {
  // Even positions hold a readable line and odd ones a line with just the id "x", so of 100,000
  // lines exactly 50,000 remain. One bad line must not cost the reader the rest of the cart.
  std::string body = "[";
  for (int i = 0; i < 100000; ++i) body += (i ? "," : "") + std::string(i % 2 ? R"({"id": "x"})" : R"({"id": 1, "title": "t", "author": "a", "price": 1, "cover_url": "https://a.invalid/c", "is_salable": 1})");
  body += "]";
  script("GET", 200, body);
  // Allows up to 120 seconds of real time in place of the usual 10.
  EXPECT_EQ(load(nullptr, 120).size(), 50000u);
}
QOR_END_IGNORING_GCC_BUG_105651

}  // namespace
