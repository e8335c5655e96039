/*
 * Runs the credits command several times against one served home, so whatever a payment leaves
 * behind has to outlive the process that made it. The fixture signs the reader in, and its helper
 * checks the exit status and hands back the output, which the tests search for notification names,
 * balances and payments still held. Between them the tests follow payments that are deposited,
 * deferred, refused, or paid while the server cannot be reached.
 */
#include <gtest/gtest.h>

#include <string>

#include "tests/support/TempDir.h"
#include "tests/tools/ServeProcess.h"

namespace {

// `qor credits` as separate processes (so separate starts of the payment queue)
// against `qor serve`, signed in as "reader" with 50.00 credits.
class CreditsCommandTest : public ::testing::Test {
 protected:
  // A fatal failure here keeps gtest from running the test body, so no payment is tried without a
  // sign-in.
  void SetUp() override {
    ASSERT_TRUE(served.started()) << served.serve().text();
    int status = -1;
    std::string id = runQor("login --user reader --password-stdin < " + served.password(), &status);
    ASSERT_EQ(status, 0) << id;
  }

  // The status starts at -1, so a run that never sets it cannot pass for a success. The check is
  // an EXPECT because gtest's fatal assertions cannot be used in a function that returns a value.
  std::string qor(const std::string& arguments, int expectedStatus = 0) {
    int status = -1;
    std::string output = runQor(arguments, &status);
    EXPECT_EQ(status, expectedStatus) << arguments << "\n" << output;
    return output;
  }

  // gtest builds a new fixture for each test, so balances start at 50.00 again, while the commands
  // within one test add to each other.
  ServedHome served;
};

bool creditsOutputHas(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST_F(CreditsCommandTest, VouchersArePaidDepositedAndListed) {
  std::string first = qor("credits");
  EXPECT_TRUE(creditsOutputHas(first, "balance: 50.00")) << first;
  EXPECT_TRUE(creditsOutputHas(first, "product credit.6 6 zh_CN")) << first;
  // Ordered by amount: sorted as text, credit.12 and credit.30 would both come before credit.6.
  EXPECT_LT(first.find("product credit.6 "), first.find("product credit.12 ")) << first;
  EXPECT_LT(first.find("product credit.12 "), first.find("product credit.30 ")) << first;
  EXPECT_FALSE(creditsOutputHas(first, "pending")) << first;
  EXPECT_TRUE(creditsOutputHas(first, "(none)")) << first;

  std::string paid = qor("credits --pay credit.12");
  EXPECT_TRUE(creditsOutputHas(paid, "paid credit.12: CreditManagerPurchaseDidCompleteNotification")) << paid;
  EXPECT_TRUE(creditsOutputHas(paid, "balance: 62.00")) << paid;
  EXPECT_TRUE(creditsOutputHas(paid, "bytes)")) << paid;

  std::string deferred = qor("credits --pay credit.6 --outcome deferred");
  EXPECT_TRUE(creditsOutputHas(deferred, "paid credit.6: CreditManagerPurchaseDidDeferNotification")) << deferred;
  // The next start still holds it.
  std::string later = qor("credits");
  EXPECT_TRUE(creditsOutputHas(later, "credit.6 deferred")) << later;
  // A new payment of the voucher waits for its own verdict, not the deferred one's.
  std::string again = qor("credits --pay credit.6");
  EXPECT_TRUE(creditsOutputHas(again, "paid credit.6: CreditManagerPurchaseDidCompleteNotification")) << again;
  // 62.00 + 6; had the deferred payment been credited along with the new one, this would read
  // 74.00.
  EXPECT_TRUE(creditsOutputHas(again, "balance: 68.00")) << again;
  EXPECT_TRUE(creditsOutputHas(again, "credit.6 deferred")) << again;

  // A bad option value exits with 2, a payment that brings no credits with 1.
  EXPECT_TRUE(creditsOutputHas(qor("credits --pay credit.6 --outcome sideways", 2), "--outcome is"));
}

// A payment that ends in no credits fails the command, which says how; the
// state is printed all the same.
TEST_F(CreditsCommandTest, APaymentWithoutCreditsFailsTheCommandAndSaysWhy) {
  struct Row {
    const char* what;
    const char* arguments;
    const char* verdict;
    const char* message;
  };
  const Row rows[] = {
      {"cancelled", "--outcome cancelled", "CreditManagerPurchaseDidFailNotification \"SKErrorDomain\" 2",
       "the payment of credit.6 was cancelled"},
      {"failed", "--outcome failed --code 5", "CreditManagerPurchaseDidFailNotification \"SKErrorDomain\" 5",
       "the payment of credit.6 failed"},
      {"restored", "--outcome restored", "CreditManagerPurchaseDidFailNotification", "the payment of credit.6 failed"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // The rows share one home, so a row that was credited by mistake would also upset the balance
    // of those after it.
    std::string out = qor(std::string("credits --pay credit.6 ") + row.arguments, 1);
    EXPECT_TRUE(creditsOutputHas(out, row.verdict)) << out;
    EXPECT_TRUE(creditsOutputHas(out, row.message)) << out;
    EXPECT_TRUE(creditsOutputHas(out, "balance: 50.00")) << out;
  }
  {
    // Comes after the rows because this payment stays held: a later start that reaches the server
    // deposits it and moves the balance off 50.00.
    ScopedEnvironmentVariable down("QOR_SERVER", "http://127.0.0.1:9");
    std::string out = qor("credits --pay credit.6", 1);
    EXPECT_TRUE(creditsOutputHas(out, "the payment of credit.6 was not deposited")) << out;
  }
  EXPECT_TRUE(creditsOutputHas(qor("credits --pay credit.98", 1), "no voucher product credit.98"));
}

TEST_F(CreditsCommandTest, AVoucherPaidWhileTheServerIsDownIsDepositedAtTheNextStart) {
  {
    ScopedEnvironmentVariable down("QOR_SERVER", "http://127.0.0.1:9");
    std::string offline = qor("credits --pay credit.30", 1);
    EXPECT_TRUE(creditsOutputHas(offline, "CreditManagerPurchaseDidCompleteButFailedToDepositNotification")) << offline;
    EXPECT_TRUE(creditsOutputHas(offline, "credit.30 purchased")) << offline;
  }
  // The override ended with the block above, so this start reaches the server again and deposits
  // without any --pay.
  std::string online = qor("credits");
  // 50.00 + 30; a second deposit would make it 110.00.
  EXPECT_TRUE(creditsOutputHas(online, "balance: 80.00")) << online;
  EXPECT_FALSE(creditsOutputHas(online, "pending")) << online;
  // Once only, however often it starts.
  EXPECT_TRUE(creditsOutputHas(qor("credits"), "balance: 80.00"));
}

}  // namespace
