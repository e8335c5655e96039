/*
 * Takes the catalogue commands through purchases, gifts, searches and reviews, and checks their
 * printed text, notifications and exit statuses. The fixture starts a server on a free port,
 * points QOR_SERVER at it and signs in before each test body; the lost-answer test needs other
 * server options and so sets up its own. Balances carry over from one command to the next within a
 * test, so the order of the purchases decides the numbers expected. Amounts in notifications are
 * in hundredths: a price of 6.00 takes 600 from the balance.
 */
#include <gtest/gtest.h>

#include <string>

#include "tests/support/TempDir.h"
#include "tests/tools/ServeProcess.h"

namespace {

// The catalogue commands as separate processes against `qor serve`, signed in as "reader".
class CatalogueCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Port 0 lets the system choose, so the address is known only from what the server prints.
    // Reading it also holds the test back until the server has announced itself.
    std::string urlLine = serve.readThrough("Serving the publisher API at ");
    ASSERT_FALSE(urlLine.empty()) << serve.text();
    std::string url = urlLine.substr(urlLine.find("http://"));
    // The address runs to the end of the text read, whose last character is dropped to leave the
    // URL alone.
    url.pop_back();
    target = std::make_unique<ScopedEnvironmentVariable>("QOR_SERVER", url.c_str());
    writeTextFile(dir.file("password"), "fixture-pass-1\n");
    // Starting from -1 keeps a status that was never set from passing as success.
    int status = -1;
    std::string id = runQor("login --user reader --password-stdin < " + dir.file("password"), &status);
    ASSERT_EQ(status, 0) << id;
  }

  // Runs one command in a new process and returns its output even when the status is not the
  // expected one, so the caller's own checks still run and show more of what went wrong.
  std::string qor(const std::string& arguments, int expectedStatus = 0) {
    int status = -1;
    std::string output = runQor(arguments, &status);
    EXPECT_EQ(status, expectedStatus) << arguments << "\n" << output;
    return output;
  }

  // Members are destroyed in reverse order: the environment variable goes first, then the server,
  // then the directory and the home that the commands used.
  ScopedAppHome home;
  TempDir dir;
  ServeProcess serve{{"--port", "0"}};
  // A pointer, because the variable's value is not known until SetUp has read the server's
  // address.
  std::unique_ptr<ScopedEnvironmentVariable> target;
};

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST_F(CatalogueCommandsTest, BuyThenTheLibraryOfAnotherProcessListsIt) {
  // Looked at before buying, so that finding the novel later shows the effect of the purchase.
  std::string before = qor("library");
  EXPECT_TRUE(contains(before, "\"The Harbour and the Garden\"")) << before;
  EXPECT_FALSE(contains(before, "A Priced Novel")) << before;

  std::string profile = qor("profile 4");
  EXPECT_TRUE(contains(profile, "works: 4 \"A Priced Novel\", general, not owned, price 6.00")) << profile;

  std::string bought = qor("buy 4 --secretly");
  EXPECT_TRUE(contains(bought, "\"credit_left\":4400")) << bought;
  EXPECT_TRUE(contains(bought, "notification LXTeleportDidFlushWorksProfile {\"worksID\":4}")) << bought;
  EXPECT_TRUE(contains(bought, "notification LXTeleportDidPurchase {\"worksID\":4}")) << bought;
  EXPECT_TRUE(contains(bought, "notification LXCreditManagerBalanceDidUpdate {\"balance\":4400}")) << bought;

  std::string after = qor("library");
  EXPECT_TRUE(contains(after, "A Priced Novel")) << after;
  EXPECT_TRUE(contains(qor("profile 4"), "owned, price 6.00"));
  // Bought twice: the server refuses, the command fails saying why in one line.
  std::string again = qor("buy 4", 1);
  EXPECT_EQ(again, "qor buy: the server refused it (HTTP 400): already owned\n");
}

// The server charged, and the connection closed before its answer was whole:
// the command asks what became of the purchase and exits 0 for one that went
// through, charged once.
TEST(LostAnswerCommandsTest, APurchaseWhoseAnswerWasLostAfterTheChargeSucceeds) {
  ServedHome served({"--lose-answer", "POST credit/purchase_gift", "--lose-answer", "POST credit/purchase/4"});
  ASSERT_TRUE(served.started()) << served.serve().text();
  // This arrives before any purchase is sent, so it is the server's notice of the option, not of a
  // lost answer. Waiting for it comes before the first request.
  ASSERT_FALSE(served.serve().readThrough("Lost answer: POST /api/v2/credit/purchase/4").empty()) << served.serve().text();
  int status = -1;
  std::string output = runQor("login --user reader --password-stdin < " + served.password(), &status);
  ASSERT_EQ(status, 0) << output;
  output = runQor("gift 1 --quantity 2", &status);
  EXPECT_EQ(status, 0) << output;
  EXPECT_TRUE(contains(output, "notification LXTeleportDidPurchaseGiftNotification")) << output;
  // Two copies at 12.99 cost 2598, and 5000 - 2598 = 2402. The purchase below takes 600 more and
  // leaves 1802; a second charge for either would show in these numbers.
  EXPECT_TRUE(contains(output, "notification LXCreditManagerBalanceDidUpdate {\"balance\":2402}")) << output;
  output = runQor("buy 4", &status);
  EXPECT_EQ(status, 0) << output;
  EXPECT_TRUE(contains(output, "notification LXTeleportDidPurchase {\"worksID\":4}")) << output;
  EXPECT_TRUE(contains(output, "notification LXCreditManagerBalanceDidUpdate {\"balance\":1802}")) << output;
}

TEST_F(CatalogueCommandsTest, ProfilesSearchGiftsAndReviews) {
  std::string serial = qor("profile 2");
  EXPECT_TRUE(contains(serial, "works: 2 \"A Serial Column\", serial, not owned, price 0.00, 35 of 120 chapters written"))
      << serial;
  std::string fields = qor("profile 1 --fields title,price");
  // With --fields the price is the raw 1299, where the usual summary line prints 12.99; that line
  // is left out altogether.
  EXPECT_TRUE(contains(fields, "{\"price\":1299,\"title\":\"The Harbour and the Garden\"}")) << fields;
  EXPECT_FALSE(contains(fields, "works:")) << fields;

  std::string found = qor("search novel");
  EXPECT_TRUE(contains(found, "A Priced Novel")) << found;
  EXPECT_FALSE(contains(found, "Serial")) << found;
  std::string mine = qor("search --mine sample");
  EXPECT_TRUE(contains(mine, "The Harbour and the Garden")) << mine;
  EXPECT_FALSE(contains(mine, "Gallery")) << mine;

  std::string gift = qor("gift 1 --quantity 2 --message \"for you\"");
  EXPECT_TRUE(contains(gift, "notification LXTeleportDidPurchaseGiftNotification")) << gift;
  // The event id is 2^64 - 1, the largest unsigned 64-bit value, so it must not pass through a
  // signed or floating-point type on its way to the output.
  EXPECT_TRUE(contains(gift, "\"LXTeleportEventIDUserInfoKey\":18446744073709551615")) << gift;
  EXPECT_TRUE(contains(gift, "notification LXCreditManagerBalanceDidUpdate {\"balance\":2402}")) << gift;
  // Nine copies would cost 11691 against the 2402 left; the server answers with an error and the
  // command exits 1, not the 2 of a misuse.
  EXPECT_TRUE(contains(qor("gift 1 --quantity 9", 1), "HTTP 400"));

  std::string review = qor("review 1 --rating 5 \"Worth it\"");
  EXPECT_TRUE(contains(review, "\"content\":\"Worth it\"")) << review;
  EXPECT_TRUE(contains(review, "notification LXTeleportDidAddReview")) << review;
  EXPECT_TRUE(contains(qor("profile 1"), "works: 1 \"The Harbour and the Garden\", general, owned, price 12.99"));

  // An id past the 64-bit range is refused, not read as another id; each
  // misuse names the word refused.
  const std::pair<const char*, const char*> misuses[] = {
      {"review 1 --rating 6 x", "'6' is not a rating"},
      {"review 1 --rating 3 ''", "the review's text is empty"},
      {"gift 1 --quantity 0", "'0' is not a number of copies"},
      {"profile x", "'x' is not a works id"},
      {"buy", "missing WORKS_ID"},
      {"buy 18446744073709551616", "'18446744073709551616' is not a works id"},
      {"gift 1 --quantity 99999999999999999999", "'99999999999999999999' is not a whole number (--quantity)"},
      {"gift x --quantity 1", "'x' is not a works id"},
      {"credits extra", "extra operand 'extra'"},
      {"credits --code 3", "--code goes with --pay"},
      {"credits --pay p --code 3", "--code goes with --outcome"}};
  // Each line is checked twice: qor() expects status 2, and the output must hold the message
  // paired with it.
  for (const auto& [misuse, message] : misuses) EXPECT_TRUE(contains(qor(misuse, 2), message)) << misuse;
}

}  // namespace
