/*
 * Fills a user's purchase and deposit histories by sending real requests to a running test server
 * over loopback. The helper signs in for a bearer, notes the balance, raises the credit, buys the
 * works one by one, signs one receipt that lists all the deposits, posts each deposit against it
 * and then puts the noted balance back. The records come from the HTTP calls, while the direct
 * catalogue calls touch the credit alone. A failed request ends the helper through a fatal
 * assertion, so each step relies on the ones before it.
 */
#pragma once

#include <gtest/gtest.h>
#include <httplib.h>

#include <cstdint>
#include <string>

#include "platform/foundation/Base64.h"
#include "platform/foundation/NSPropertyListSerialization.h"
#include "platform/uikit/StoreKit.h"
#include "platform/net/NSJSONSerialization.h"
#include "tests/tools/publisher/PublisherClient.h"
#include "tools/publisher/CatalogueRoutes.h"
#include "tools/publisher/PublisherServer.h"

// Makes records in a user's histories the way the app does, over loopback:
// `purchases` store works (3001 on) bought with credits, topped up for them
// first so the balance ends as it was, and `deposits` ¥6 vouchers deposited
// with a receipt the store signed. Call under ASSERT_NO_FATAL_FAILURE.
inline void makeHistoryRecords(PublisherServer& server, uint64_t userID, const std::string& name,
                               const std::string& password, size_t purchases, size_t deposits) {
  httplib::Client client("127.0.0.1", server.port());
  client.set_read_timeout(10, 0);
  auto signedIn = client.Post("/service/auth2/token", httplib::Params{{"grant_type", "password"},
                                                                       {"username", name},
                                                                       {"password", password},
                                                                       {"client_id", kClientID},
                                                                       {"client_secret", kClientSecret}});
  ASSERT_TRUE(signedIn && signedIn->status == 200);
  const Value token = NSJSONSerialization::JSONObjectWithData(Data(signedIn->body)).value_or(Value());
  const std::string* access = token["access_token"].stringIf();
  ASSERT_TRUE(access) << signedIn->body;
  const httplib::Headers headers{{"Authorization", "Bearer " + *access}};
  // Must be read before the top-up, since the last step writes this very number back.
  const uint64_t balance = server.withCatalogue([userID](CatalogueRoutes& catalogue) { return catalogue.credit(userID); });
  server.withCatalogue([userID](CatalogueRoutes& catalogue) {
    catalogue.setCredit(userID, 1000000);
    return 0;
  });
  // With `purchases` 3 this buys 3001, 3002 and 3003; with 0 nothing is sent.
  for (size_t n = 0; n < purchases; ++n) {
    auto bought = client.Post(("/api/v2/credit/purchase/" + std::to_string(3001 + n)).c_str(), headers, "{}",
                              "application/json");
    ASSERT_TRUE(bought && bought->status == 200) << (bought ? bought->body : "no answer");
  }
  // All deposits share one receipt: for `deposits` 2 it lists history-0 and history-1, the ids the
  // second loop sends one request at a time.
  Value listed = Value::Array{};
  for (size_t n = 0; n < deposits; ++n)
    listed.append(Value::dictionary({{"transaction_id", "history-" + std::to_string(n)},
                                     {"product_id", "credit.6"},
                                     {"application_username", "user:" + std::to_string(userID)}}));
  Value receipt = Value::dictionary({{"bundle_id", "qor"}, {"in_app", listed}});
  // Signing follows the finished list and comes before the encoding, so the bytes sent are those
  // of the signed receipt.
  SKSignReceipt(receipt, SKStoreReceiptKey());
  const std::string encoded =
      base64EncodedString(NSPropertyListSerialization::dataWithPropertyList(receipt, NSPropertyListXMLFormat_v1_0));
  for (size_t n = 0; n < deposits; ++n) {
    Value body = Value::dictionary({{"currency_code", "CNY"},
                                    {"price", "6"},
                                    {"receipt", encoded},
                                    {"transaction_id", "history-" + std::to_string(n)}});
    auto deposited = client.Post("/api/v2/credit/deposit", headers, body.description(), "application/json");
    ASSERT_TRUE(deposited && deposited->status == 200) << (deposited ? deposited->body : "no answer");
  }
  // Overwrites whatever the top-up, the purchases and the deposits left.
  server.withCatalogue([userID, balance](CatalogueRoutes& catalogue) {
    catalogue.setCredit(userID, balance);
    return 0;
  });
}
