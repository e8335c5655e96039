#include <gtest/gtest.h>
#include <httplib.h>

#include <functional>
#include <memory>
#include <string>

#include "platform/foundation/Base64.h"
#include "platform/foundation/NSPropertyListSerialization.h"
#include "platform/uikit/StoreKit.h"
#include "tests/support/TempDir.h"
#include "tests/tools/publisher/PublisherClient.h"
#include "tools/publisher/CatalogueRoutes.h"
#include "tools/publisher/PublisherServer.h"

namespace {

// The money routes of the publisher server as "reader" (1001), who owns works
// 1, with 100.00 credits.
class CreditRoutesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PublisherServerOptions options;
    options.dataDirectory = sourceDir() + "/resources/publisher";
    std::string error;
    server = PublisherServer::start(options, &error);
    ASSERT_TRUE(server) << error;
    client = std::make_unique<httplib::Client>("127.0.0.1", server->port());
    client->set_read_timeout(10, 0);
    token = signIn("reader", "fixture-pass-1");
    ASSERT_FALSE(token.empty());
    server->withCatalogue([](CatalogueRoutes& catalogue) {
      catalogue.setCredit(1001, 10000);
      return 0;
    });
  }

  // The access token of a password sign-in, or "" when refused.
  std::string signIn(const char* name, const char* password) {
    auto reply = client->Post("/service/auth2/token", httplib::Params{{"grant_type", "password"},
                                                                       {"username", name},
                                                                       {"password", password},
                                                                       {"client_id", kClientID},
                                                                       {"client_secret", kClientSecret}});
    EXPECT_TRUE(reply && reply->status == 200) << name;
    return reply && reply->status == 200 ? json(reply->body)["access_token"].string() : std::string();
  }

  Value call(const std::string& method, const std::string& path, const Value& body = Value::Dictionary{},
             int expectedStatus = 200) {
    httplib::Headers headers{{"Authorization", "Bearer " + token}};
    auto result = method == "GET" ? client->Get(("/api/v2/" + path).c_str(), headers)
                                  : client->Post(("/api/v2/" + path).c_str(), headers, body.description(), "application/json");
    EXPECT_TRUE(result);
    if (!result) return Value();
    EXPECT_EQ(result->status, expectedStatus) << path << " " << result->body;
    return json(result->body);
  }

  std::unique_ptr<PublisherServer> server;
  std::unique_ptr<httplib::Client> client;
  std::string token;
};

// The balance reply carries the balance in cents under "balance".
TEST_F(CreditRoutesTest, TheBalanceIsAnsweredUnderBalance) {
  EXPECT_EQ(call("GET", "credit"), Value::dictionary({{"balance", 10000}}));
}

// A deposit credits only a receipt the store signed and nobody changed since;
// any other is refused as no receipt at all ("error_code" 1) and credits
// nothing. The key is a setting the store and the server share.
TEST_F(CreditRoutesTest, ADepositCreditsOnlyAReceiptTheStoreSigned) {
  auto purchase = [](const char* transaction, const char* product) {
    return Value::dictionary({{"transaction_id", transaction}, {"product_id", product}});
  };
  auto receiptFor = [&](const char* transaction, const char* product) {
    Value receipt = Value::dictionary({{"bundle_id", "qor"}, {"in_app", Value::array({purchase(transaction, product)})}});
    SKSignReceipt(receipt, SKStoreReceiptKey());
    return receipt;
  };
  struct Case {
    const char* what;
    const char* transaction;
    std::function<Value()> receipt;
    uint64_t credited;
  } cases[] = {
      {"the store's own receipt", "t-1", [&] { return receiptFor("t-1", "credit.6"); }, 600},
      {"a receipt written by hand", "t-2",
       [&] {
         return Value::dictionary({{"bundle_id", "qor"}, {"in_app", Value::array({purchase("t-2", "credit.30")})}});
       },
       0},
      {"a receipt whose voucher was changed", "t-3",
       [&] {
         Value receipt = receiptFor("t-3", "credit.6");
         receipt.set("in_app", Value::array({purchase("t-3", "credit.30")}));
         return receipt;
       },
       0},
      {"a receipt with a purchase added", "t-5",
       [&] {
         Value receipt = receiptFor("t-4", "credit.6");
         receipt.set("in_app", Value::array({purchase("t-4", "credit.6"), purchase("t-5", "credit.30")}));
         return receipt;
       },
       0},
      {"a receipt whose payment was given to another account", "t-9",
       [&] {
         Value named = purchase("t-9", "credit.6");
         named.set("application_username", "user:1002");
         Value receipt = Value::dictionary({{"bundle_id", "qor"}, {"in_app", Value::array({named})}});
         SKSignReceipt(receipt, SKStoreReceiptKey());
         named.set("application_username", "user:1001");
         receipt.set("in_app", Value::array({named}));
         return receipt;
       },
       0},
      {"a receipt whose payment's account was dropped", "t-10",
       [&] {
         Value named = purchase("t-10", "credit.6");
         named.set("application_username", "user:1002");
         Value receipt = Value::dictionary({{"bundle_id", "qor"}, {"in_app", Value::array({named})}});
         SKSignReceipt(receipt, SKStoreReceiptKey());
         receipt.set("in_app", Value::array({purchase("t-10", "credit.6")}));
         return receipt;
       },
       0},
      {"a receipt signed with another key", "t-6",
       [&] {
         Value receipt = receiptFor("t-6", "credit.30");
         SKSignReceipt(receipt, "another key");
         return receipt;
       },
       0},
  };
  uint64_t balance = 10000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Value deposit = Value::dictionary(
        {{"currency_code", "CNY"},
         {"price", "6"},
         {"receipt", base64EncodedString(NSPropertyListSerialization::dataWithPropertyList(c.receipt(), NSPropertyListXMLFormat_v1_0))},
         {"transaction_id", c.transaction}});
    Value reply = call("POST", "credit/deposit", deposit, c.credited ? 200 : 400);
    balance += c.credited;
    if (!c.credited) {
      EXPECT_EQ(reply["error_code"], Value(1)) << reply.description();
    }
    EXPECT_EQ(call("GET", "credit")["balance"].asUInt64(), balance);
  }

  // Both sides read the key from the environment, the server as it starts:
  // the store's receipts signed with the one set credit, those signed with the
  // default no longer do.
  client.reset();
  server.reset();
  ScopedEnvironmentVariable key("QOR_STORE_RECEIPT_KEY", "a key of our own");
  ASSERT_NO_FATAL_FAILURE(SetUp());
  for (const auto& [transaction, credited] : {std::pair{"t-7", false}, std::pair{"t-8", true}}) {
    Value receipt = receiptFor(transaction, "credit.6");
    if (!credited) SKSignReceipt(receipt, "qor-store-receipts");
    Value deposit = Value::dictionary(
        {{"receipt", base64EncodedString(NSPropertyListSerialization::dataWithPropertyList(receipt, NSPropertyListXMLFormat_v1_0))},
         {"transaction_id", transaction}});
    call("POST", "credit/deposit", deposit, credited ? 200 : 400);
  }
  EXPECT_EQ(call("GET", "credit")["balance"].asUInt64(), 10000u + 600);
}

// A payment the receipt names for an account credits that account only: a
// second account posting the payer's receipt and transaction is refused (16)
// and credited nothing, and the payer's own deposit then credits it. A deposit
// says whom it is for, and that must be who sends it; an anonymous account's
// payment goes to no account its session did not hand it to.
TEST_F(CreditRoutesTest, AReceiptCreditsOnlyTheAccountItWasPaidFor) {
  auto registered = client->Post("/api/v2/account/register_device",
                                 "{\"key\":\"" + kClientID + "\",\"secret\":\"" + kClientSecret + "\"}",
                                 "application/json");
  ASSERT_TRUE(registered && registered->status == 200);
  const uint64_t anonymousID = json(registered->body)["halvik_user_id"].asUInt64();
  const std::string readerToken = token, secondToken = signIn("second", "fixture-pass-2");
  Value receipt = Value::dictionary({{"bundle_id", "qor"}, {"in_app", Value::array({
      Value::dictionary({{"transaction_id", "t-paid"}, {"product_id", "credit.6"}, {"application_username", "user:1001"}}),
      Value::dictionary({{"transaction_id", "t-mine"}, {"product_id", "credit.6"}, {"application_username", "user:1001"}}),
      Value::dictionary({{"transaction_id", "t-anon"}, {"product_id", "credit.6"},
                         {"application_username", "user:" + std::to_string(anonymousID)}}),
  })}});
  SKSignReceipt(receipt, SKStoreReceiptKey());
  const std::string encoded =
      base64EncodedString(NSPropertyListSerialization::dataWithPropertyList(receipt, NSPropertyListXMLFormat_v1_0));
  auto balanceOf = [&](uint64_t user) {
    return server->withCatalogue([user](CatalogueRoutes& catalogue) { return catalogue.credit(user); });
  };
  const uint64_t secondBefore = balanceOf(1002);
  struct Case {
    const char* what;
    const std::string* sender;
    const char* transaction;
    const char* depositFor;  // "" for a deposit that names nobody
    int status;
    uint64_t readerCredited, secondCredited;
  } cases[] = {
      {"a second account posting the payer's receipt", &secondToken, "t-paid", "user:1002", 400, 0, 0},
      {"the same, naming the payer", &secondToken, "t-paid", "user:1001", 400, 0, 0},
      {"the same, naming nobody", &secondToken, "t-paid", "", 400, 0, 0},
      {"the payer, after all that", &readerToken, "t-paid", "user:1001", 200, 600, 0},
      {"the payer's deposit naming another account", &readerToken, "t-mine", "user:1002", 400, 0, 0},
      {"the payer's deposit of an old app, naming nobody", &readerToken, "t-mine", "", 200, 600, 0},
      {"an anonymous account's payment its session never handed over", &secondToken, "t-anon", "user:1002", 400, 0, 0},
  };
  uint64_t reader = 10000, second = secondBefore;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Value deposit = Value::dictionary({{"currency_code", "CNY"}, {"price", "6"}, {"receipt", encoded},
                                       {"transaction_id", c.transaction}});
    if (*c.depositFor) deposit.set("application_username", c.depositFor);
    token = *c.sender;
    Value reply = call("POST", "credit/deposit", deposit, c.status);
    if (c.status == 400) {
      EXPECT_EQ(reply["error_code"], Value(16)) << reply.description();
    }
    reader += c.readerCredited;
    second += c.secondCredited;
    EXPECT_EQ(balanceOf(1001), reader);
    EXPECT_EQ(balanceOf(1002), second);
  }
}

// An anonymous account's money goes to the one account its own session hands
// it to, proved by that session's token: its balance at once, its payments as
// they are deposited, once; a second account with the same token, or without
// it, gets nothing.
TEST_F(CreditRoutesTest, AnAnonymousAccountsMoneyGoesOnlyWhereItsSessionHandedIt) {
  auto registered = client->Post("/api/v2/account/register_device",
                                 "{\"key\":\"" + kClientID + "\",\"secret\":\"" + kClientSecret + "\"}",
                                 "application/json");
  ASSERT_TRUE(registered && registered->status == 200);
  const uint64_t anonymousID = json(registered->body)["halvik_user_id"].asUInt64();
  const std::string anonymousToken = json(registered->body)["access_token"].string();
  const std::string readerToken = token, secondToken = signIn("second", "fixture-pass-2");
  server->withCatalogue([anonymousID](CatalogueRoutes& catalogue) {
    catalogue.setCredit(anonymousID, 700);
    return 0;
  });
  auto balanceOf = [&](uint64_t user) {
    return server->withCatalogue([user](CatalogueRoutes& catalogue) { return catalogue.credit(user); });
  };
  const uint64_t secondBefore = balanceOf(1002);
  Value receipt = Value::dictionary({{"bundle_id", "qor"}, {"in_app", Value::array({
      Value::dictionary({{"transaction_id", "t-anon"}, {"product_id", "credit.6"},
                         {"application_username", "user:" + std::to_string(anonymousID)}}),
  })}});
  SKSignReceipt(receipt, SKStoreReceiptKey());
  // As the app sends it once the payment is handed over: for the account.
  Value deposit = Value::dictionary(
      {{"currency_code", "CNY"}, {"price", "6"}, {"transaction_id", "t-anon"},
       {"receipt", base64EncodedString(NSPropertyListSerialization::dataWithPropertyList(receipt, NSPropertyListXMLFormat_v1_0))},
       {"application_username", "user:1002"}});
  const Value handOver = Value::dictionary({{"token", anonymousToken}});

  // Before any hand-over the payment is nobody's but the anonymous account's.
  token = secondToken;
  EXPECT_EQ(call("POST", "credit/deposit", deposit, 400)["error_code"], Value(16));
  call("POST", "account/migrate_credits", Value::dictionary({{"token", "not-a-token"}}), 404);
  // Handed over by its session: the balance moves at once, the payment is credited once.
  Value moved = call("POST", "account/migrate_credits", handOver);
  EXPECT_EQ(moved["moved"].asUInt64(), 700u);
  EXPECT_EQ(moved["balance"].asUInt64(), secondBefore + 700);
  call("POST", "credit/deposit", deposit);
  call("POST", "credit/deposit", deposit);
  EXPECT_EQ(balanceOf(1002), secondBefore + 700 + 600);
  EXPECT_EQ(balanceOf(anonymousID), 0u);
  // Nobody else gets it, with the token or without.
  token = readerToken;
  call("POST", "account/migrate_credits", handOver, 403);
  call("POST", "account/migrate", handOver, 403);
  deposit.set("application_username", "user:1001");
  EXPECT_EQ(call("POST", "credit/deposit", deposit, 400)["error_code"], Value(16));
  EXPECT_EQ(balanceOf(1001), 10000u);
  EXPECT_EQ(balanceOf(1002), secondBefore + 700 + 600);
}

// The histories hold only what happened: the fixture's past records for its
// accounts (as the README lists them), what was bought and deposited since,
// and for a new account nothing at all.
TEST_F(CreditRoutesTest, HistoriesHoldOnlyWhatHappened) {
  auto page = [&](const std::string& path, const std::string& access, std::string* count) {
    auto reply = client->Get(("/api/v2/" + path + "?start=0&limit=100").c_str(),
                             httplib::Headers{{"Authorization", "Bearer " + access}});
    EXPECT_TRUE(reply && reply->status == 200);
    if (!reply) return Value();
    *count = reply->get_header_value("X-Count");
    return json(reply->body);
  };
  std::string count;
  Value deposits = page("credit/deposits", token, &count);
  EXPECT_EQ(count, "2");
  ASSERT_EQ(deposits.count(), 2u) << deposits.description();
  EXPECT_EQ(deposits.at(0)["create_time"], Value("2025-12-28T18:30:00+0800"));
  EXPECT_EQ(deposits.at(1)["amount"].asUInt64(), 3000u);
  Value purchases = page("purchases", token, &count);
  EXPECT_EQ(count, "1");
  ASSERT_EQ(purchases.count(), 1u) << purchases.description();
  EXPECT_EQ(purchases.at(0)["title"], Value("The Harbour and the Garden"));
  EXPECT_EQ(purchases.at(0)["price"].asUInt64(), 1299u);

  // What is bought since leads the list, and nothing else joins it.
  call("POST", "credit/purchase/4", Value::dictionary({{"amount", 600}}));
  purchases = page("purchases", token, &count);
  EXPECT_EQ(count, "2");
  ASSERT_EQ(purchases.count(), 2u) << purchases.description();
  EXPECT_EQ(purchases.at(0)["works_id"].asUInt64(), 4u);

  auto registered = client->Post("/api/v2/account/register_device",
                                 "{\"key\":\"" + kClientID + "\",\"secret\":\"" + kClientSecret + "\"}",
                                 "application/json");
  ASSERT_TRUE(registered && registered->status == 200);
  const std::string newcomer = json(registered->body)["access_token"].string();
  for (const char* path : {"credit/deposits", "purchases"}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(page(path, newcomer, &count), Value(Value::Array{}));
    EXPECT_EQ(count, "0");
  }
}

// A cart bill charges only what the reader does not own, and names the rest
// with the reason.
TEST_F(CreditRoutesTest, ACartBillLeavesOutOwnedWorksWithTheReason) {
  Value bill = call("POST", "purchases/bill", Value::dictionary({{"works_ids", Value::array({"1", "4"})}}));
  ASSERT_EQ(bill["works_list"].count(), 1u) << bill.description();
  EXPECT_EQ(bill["works_list"].at(0)["id"].asUInt64(), 4u);
  EXPECT_EQ(bill["balance_to_use"].asUInt64() + bill["amount_to_pay"].asUInt64(), bill["works_list"].at(0)["price"].asUInt64());
  ASSERT_EQ(bill["excluded_works_list"].count(), 1u) << bill.description();
  EXPECT_EQ(bill["excluded_works_list"].at(0)["id"].asUInt64(), 1u);
  EXPECT_EQ(bill["excluded_works_list"].at(0)["reason"], Value("owned"));
  // A bill of works the reader does not own has nothing to leave out.
  EXPECT_FALSE(call("POST", "purchases/bill", Value::dictionary({{"works_ids", Value::array({"4"})}}))
                   .find("excluded_works_list"));
}

// A single works' bill says the works is owned, as a cart's bill does for its
// lines, and charges nothing for it; a gift of one's own works is billed.
TEST_F(CreditRoutesTest, ASingleBillSaysAnOwnedWorksIsOwned) {
  Value owned = call("POST", "purchases/bill", Value::dictionary({{"works_id", "1"}}));
  EXPECT_EQ(owned["works_list"].count(), 0u) << owned.description();
  EXPECT_EQ(owned["balance_to_use"].asUInt64() + owned["amount_to_pay"].asUInt64(), 0u);
  ASSERT_EQ(owned["excluded_works_list"].count(), 1u) << owned.description();
  EXPECT_EQ(owned["excluded_works_list"].at(0)["id"].asUInt64(), 1u);
  EXPECT_EQ(owned["excluded_works_list"].at(0)["reason"], Value("owned"));

  Value notOwned = call("POST", "purchases/bill", Value::dictionary({{"works_id", "4"}}));
  EXPECT_FALSE(notOwned.find("excluded_works_list")) << notOwned.description();
  EXPECT_EQ(notOwned["works_list"].count(), 1u);

  Value gift = call("POST", "purchases/bill", Value::dictionary({{"works_id", "1"}, {"quantity", 2}}));
  EXPECT_FALSE(gift.find("excluded_works_list")) << gift.description();
  EXPECT_EQ(gift["balance_to_use"].asUInt64() + gift["amount_to_pay"].asUInt64(), 2 * 1299u);
}

// A purchase that says the amount its buyer was shown is charged that amount
// or refused with 132; one that says none is charged the price.
TEST_F(CreditRoutesTest, APurchaseIsRefusedWhenTheAmountShownIsNotThePrice) {
  struct Case {
    const char* what;
    const char* id;
    Value body;
    int status;
    uint64_t code;
    uint64_t charged;
  } cases[] = {
      {"a bill shown free of a priced works", "4", Value::dictionary({{"amount", 0}}), 400, 132, 0},
      {"an amount above the price", "4", Value::dictionary({{"amount", 601}}), 400, 132, 0},
      {"an amount that is text", "4", Value::dictionary({{"amount", "600"}}), 400, 132, 0},
      {"the price shown", "4", Value::dictionary({{"amount", 600}, {"secretly", 0}}), 200, 0, 600},
      {"no amount at all", "3001", Value::Dictionary{}, 200, 0, 301},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const uint64_t before = server->withCatalogue([](CatalogueRoutes& catalogue) { return catalogue.credit(1001); });
    Value reply = call("POST", std::string("credit/purchase/") + c.id, c.body, c.status);
    if (c.code) {
      EXPECT_EQ(reply["code"].asUInt64(), c.code);
    }
    EXPECT_EQ(before - server->withCatalogue([](CatalogueRoutes& catalogue) { return catalogue.credit(1001); }), c.charged);
  }
}

// A batch purchase says why each unsold works was not sold, and never sells
// one withdrawn from sale.
TEST_F(CreditRoutesTest, ABatchPurchaseSaysWhyAWorksWasNotSold) {
  server->withCatalogue([](CatalogueRoutes& catalogue) {
    catalogue.fillSampleCart(1001);
    return 0;
  });
  // 9703 is withdrawn from sale; 9701 costs 19.90, more than is left after 9702.
  server->withCatalogue([](CatalogueRoutes& catalogue) {
    catalogue.setCredit(1001, 600);
    return 0;
  });
  Value reply =
      call("POST", "credit/batch_purchase", Value::dictionary({{"works_ids", Value::array({"1", "9703", "9702", "9701"})}}));
  const Value expected = Value::array({
      Value::dictionary({{"works_id", 1}, {"purchased", false}, {"reason", "owned"}}),
      Value::dictionary({{"works_id", 9703}, {"purchased", false}, {"reason", "not_salable"}}),
      Value::dictionary({{"works_id", 9702}, {"purchased", true}}),
      Value::dictionary({{"works_id", 9701}, {"purchased", false}, {"reason", "not_enough_credit"}}),
  });
  EXPECT_EQ(reply["results"], expected) << reply.description();
  EXPECT_EQ(server->withCatalogue([](CatalogueRoutes& catalogue) { return catalogue.credit(1001); }), 100u);
}

// A bill prices only what its purchase would sell: what the purchase refuses,
// the bill refuses too, and a cart bill charges nothing for a works not for
// sale. Gift packs hold fixture works alone.
TEST_F(CreditRoutesTest, TheBillRefusesWhatThePurchaseWouldRefuse) {
  struct Case {
    const char* what;
    const char* id;
    bool gift;
    int billStatus;
    int purchaseStatus;
  } cases[] = {
      {"a gift of a fixture works", "4", true, 200, 200},
      {"a gift of a store works", "3001", true, 404, 404},
      {"a gift of an unlisted works", "9702", true, 404, 404},
      {"a gift of a column's chapter", "202", true, 404, 404},
      {"a works withdrawn from sale", "9703", false, 404, 400},
      {"a works without its sale flag", "9704", false, 404, 400},
      {"a store works", "3001", false, 200, 200},
      {"a column's chapter", "202", false, 200, 200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Value billed = c.gift ? Value::dictionary({{"works_id", c.id}, {"quantity", 2}}) : Value::dictionary({{"works_id", c.id}});
    call("POST", "purchases/bill", billed, c.billStatus);
    if (c.gift)
      call("POST", "credit/purchase_gift", Value::dictionary({{"works_id", c.id}, {"quantity", 2}, {"message", "m"}}),
           c.purchaseStatus);
    else
      call("POST", std::string("credit/purchase/") + c.id, Value::Dictionary{}, c.purchaseStatus);
  }
  Value bill = call("POST", "purchases/bill", Value::dictionary({{"works_ids", Value::array({"9702", "9703", "9704"})}}));
  ASSERT_EQ(bill["works_list"].count(), 1u) << bill.description();
  EXPECT_EQ(bill["works_list"].at(0)["id"].asUInt64(), 9702u);
  EXPECT_EQ(bill["balance_to_use"].asUInt64() + bill["amount_to_pay"].asUInt64(), 500u);
  ASSERT_EQ(bill["excluded_works_list"].count(), 2u) << bill.description();
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(bill["excluded_works_list"].at(i)["id"].asUInt64(), 9703u + i);
    EXPECT_EQ(bill["excluded_works_list"].at(i)["reason"], Value("not_salable"));
  }
}

// A gift purchase's request key makes one pack: a repeat answers that pack and
// charges nothing more; GET with the key finds it, and a key it never made a
// pack under (or another giver's) finds nothing, and buys nothing afterwards.
TEST_F(CreditRoutesTest, AGiftRequestKeyMakesOnePack) {
  const Value purchase =
      Value::dictionary({{"works_id", "4"}, {"quantity", 2}, {"message", "m"}, {"request_key", "K-1"}});
  Value first = call("POST", "credit/purchase_gift", purchase);
  const uint64_t afterFirst = server->withCatalogue([](CatalogueRoutes& catalogue) { return catalogue.credit(1001); });
  EXPECT_EQ(afterFirst, 10000u - 1200);
  Value again = call("POST", "credit/purchase_gift", purchase);
  EXPECT_EQ(again["id"], first["id"]) << again.description();
  EXPECT_EQ(again["hash_code"], first["hash_code"]);
  EXPECT_EQ(server->withCatalogue([](CatalogueRoutes& catalogue) { return catalogue.credit(1001); }), afterFirst);
  EXPECT_EQ(call("GET", "credit/purchase_gift?request_key=K-1")["id"], first["id"]);
  call("GET", "credit/purchase_gift?request_key=K-2", Value::Dictionary{}, 404);
  // The asker heard that nothing was bought under K-2: a purchase that comes
  // with it later (held on the way) buys nothing.
  Value late = call("POST", "credit/purchase_gift",
                    Value::dictionary({{"works_id", "4"}, {"quantity", 2}, {"message", "m"}, {"request_key", "K-2"}}), 400);
  EXPECT_EQ(late["code"].asUInt64(), 133u);
  EXPECT_EQ(server->withCatalogue([](CatalogueRoutes& catalogue) { return catalogue.credit(1001); }), afterFirst);
  // Another key is another purchase.
  Value other = call("POST", "credit/purchase_gift",
                     Value::dictionary({{"works_id", "4"}, {"quantity", 2}, {"message", "m"}, {"request_key", "K-3"}}));
  EXPECT_NE(other["id"], first["id"]);
  EXPECT_EQ(server->withCatalogue([](CatalogueRoutes& catalogue) { return catalogue.credit(1001); }), afterFirst - 1200);
  // The key is the giver's own.
  auto signedIn = client->Post("/service/auth2/token", httplib::Params{{"grant_type", "password"},
                                                                        {"username", "second"},
                                                                        {"password", "fixture-pass-2"},
                                                                        {"client_id", kClientID},
                                                                        {"client_secret", kClientSecret}});
  ASSERT_TRUE(signedIn && signedIn->status == 200);
  token = json(signedIn->body)["access_token"].string();
  call("GET", "credit/purchase_gift?request_key=K-1", Value::Dictionary{}, 404);
}

// A gift event offers ten copies in all: each purchase under it takes from
// them, its answer tells what is left, and no more than that is sold.
TEST_F(CreditRoutesTest, AGiftEventAnswersTheCopiesLeft) {
  EXPECT_EQ(call("GET", "gifts/events/7")["available_amount"].asUInt64(), 10u);
  Value pack = call("POST", "credit/purchase_gift",
                    Value::dictionary({{"works_id", "4"}, {"quantity", 3}, {"message", "m"}, {"event_id", "7"}}));
  EXPECT_EQ(pack["event"]["available_amount"].asUInt64(), 7u) << pack.description();
  EXPECT_EQ(call("GET", "gifts/events/7")["available_amount"].asUInt64(), 7u);
  // Another event keeps its own copies.
  EXPECT_EQ(call("GET", "gifts/events/8")["available_amount"].asUInt64(), 10u);
  call("POST", "credit/purchase_gift",
       Value::dictionary({{"works_id", "4"}, {"quantity", 8}, {"message", "m"}, {"event_id", "7"}}), 400);
  EXPECT_EQ(call("GET", "gifts/events/7")["available_amount"].asUInt64(), 7u);
}

}  // namespace
