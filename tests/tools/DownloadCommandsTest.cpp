#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/AppHome.h"
#include "tests/support/ParamName.h"
#include "tests/support/SmallFileSystem.h"
#include "tests/support/TempDir.h"
#include "tests/tools/ServeProcess.h"

namespace fs = std::filesystem;

namespace {

// `qor serve` with the fixture (the sample book is works 1) and its reader signed in.
class DownloadCommandsTest : public ::testing::Test {
 protected:
  static constexpr uint64_t kUserID = 1001;

  virtual std::vector<std::string> serveArguments() const { return {"--port", "0"}; }

  void SetUp() override {
    serve_ = std::make_unique<ServeProcess>(serveArguments());
    url_ = startedServerURL(*serve_);
    ASSERT_FALSE(url_.empty()) << serve_->text();
    target_ = std::make_unique<ScopedEnvironmentVariable>("QOR_SERVER", url_.c_str());
  }
  void login(const std::string& user = "reader", const std::string& password = "fixture-pass-1") {
    writeTextFile(dir_.file("password"), password + "\n");
    int status = -1;
    std::string id = runQor("login --user " + user + " --password-stdin < " + dir_.file("password"), &status);
    ASSERT_EQ(status, 0) << id;
  }
  std::string worksDirectory(uint64_t worksID, uint64_t userID = kUserID) const {
    return home_.path() + "/Documents/users/" + std::to_string(userID) + "/publications/works_" +
           std::to_string(worksID);
  }

  ScopedAppHome home_;
  TempDir dir_;
  std::unique_ptr<ServeProcess> serve_;
  std::string url_;
  std::unique_ptr<ScopedEnvironmentVariable> target_;
};

TEST_F(DownloadCommandsTest, WorksPrintsWhatTheUserHasInstalled) {
  int status = -1;
  std::string output = runQor("works 1", &status);
  EXPECT_EQ(status, 1);
  EXPECT_NE(output.find("not signed in"), std::string::npos) << output;

  login();
  output = runQor("works 1", &status);
  EXPECT_EQ(status, 0) << output;
  EXPECT_NE(output.find("status: 4 (absent)"), std::string::npos) << output;
  EXPECT_NE(output.find("packages: 0"), std::string::npos) << output;

  // The sample book as a download leaves it: manifest, packages and their versions.
  fs::create_directories(worksDirectory(1));
  for (const auto& entry : fs::directory_iterator(sourceDir() + "/resources/sample/book"))
    fs::copy(entry.path(), worksDirectory(1) + "/" + entry.path().filename().string());
  writeTextFile(worksDirectory(1) + "/manifest.new", "{\"title\": \"Pending\"}");
  output = runQor("works 1", &status);
  EXPECT_EQ(status, 0) << output;
  EXPECT_NE(output.find("status: 9 (installed, pending manifest)"), std::string::npos) << output;
  EXPECT_NE(output.find("title: The Harbour and the Garden"), std::string::npos) << output;
  EXPECT_NE(output.find("packages: 3\n  1001 sample-1001-1\n  1002 sample-1002-1\n  1003 sample-1003-1\n"),
            std::string::npos)
      << output;

  for (const char* arguments : {"works", "works 0", "works x7", "works 1 2", "works -- -1"}) {
    output = runQor(arguments, &status);
    EXPECT_NE(status, 0) << arguments;
    EXPECT_NE(output.find("WORKS_ID"), std::string::npos) << arguments << ": " << output;
  }
}

// A home that turned read-only or ran full is no sign-out: every command reads
// what is there and says the same of one cause, and all is saved again once
// the storage takes writes.
TEST_F(DownloadCommandsTest, AReadOnlyOrFullHomeIsToldAlikeByEveryCommand) {
  SmallFileSystem disk("8m");
  if (!disk.mounted()) GTEST_SKIP() << "mounting a small tmpfs needs root";
  ScopedEnvironmentVariable home("APP_HOME", disk.path().c_str());
  login();
  int status = -1;
  std::string output = runQor("session", &status);
  ASSERT_NE(output.find("status: authorized"), std::string::npos) << output;

  struct Fault {
    const char* told;
    std::function<bool()> make;
    std::function<bool()> mend;
  } faults[] = {
      {"the storage cannot be written", [&] { return disk.setReadOnly(true); }, [&] { return disk.setReadOnly(false); }},
      {"the disk is full", [&] { disk.fill(); return true; }, [&] { disk.drain(); return true; }},
  };
  for (const Fault& fault : faults) {
    SCOPED_TRACE(fault.told);
    ASSERT_TRUE(fault.make());
    // Everything reads; each command says once that nothing it changes is kept.
    for (const char* command : {"session", "shelf", "works 1", "notes 1"}) {
      output = runQor(command, &status);
      const std::string line = std::string("qor: ") + fault.told;
      const size_t told = output.find(line);
      EXPECT_NE(told, std::string::npos) << command << ": " << output;
      EXPECT_EQ(output.find(line, told + 1), std::string::npos) << command << ": " << output;
      EXPECT_EQ(output.find("signed in"), std::string::npos) << command << ": " << output;
      EXPECT_EQ(output.find("expired"), std::string::npos) << command << ": " << output;
    }
    EXPECT_NE(runQor("session", &status).find("status: authorized\n"), std::string::npos);
    EXPECT_EQ(status, 0);
    EXPECT_NE(runQor("works 1", &status).find("status: 4 (absent)"), std::string::npos);
    EXPECT_EQ(status, 0);
    ASSERT_TRUE(fault.mend());
    output = runQor("session", &status);
    EXPECT_NE(output.find("status: authorized"), std::string::npos) << output;
  }
}

TEST_F(DownloadCommandsTest, DownloadFetchesInstallsAndTheReaderRendersIt) {
  int status = -1;
  std::string output = runQor("download 1", &status);
  EXPECT_EQ(status, 1);
  EXPECT_NE(output.find("not signed in"), std::string::npos) << output;

  login();
  // The sample book is small: over cellular it downloads without a question. A
  // cancel beyond its size never comes.
  output = runQor("download 1 --cellular --cancel-after 1000000", &status);
  ASSERT_EQ(status, 0) << output;
  EXPECT_NE(output.find("manifest: The Harbour and the Garden, 3 packages"), std::string::npos) << output;
  EXPECT_NE(output.find("progress: "), std::string::npos) << output;
  EXPECT_EQ(output.find("question:"), std::string::npos) << output;
  EXPECT_EQ(output.find("cancel:"), std::string::npos) << output;
  EXPECT_NE(output.find("outcome: finished\nstate: 0 (downloaded)\nstatus: 1\n"), std::string::npos) << output;

  output = runQor("works 1", &status);
  EXPECT_NE(output.find("status: 1 (installed)"), std::string::npos) << output;
  EXPECT_NE(output.find("  1001 sample-1001-1\n  1002 sample-1002-1\n  1003 sample-1003-1\n"), std::string::npos)
      << output;
  for (const char* id : {"1001", "1002", "1003"}) {
    EXPECT_EQ(readTextFile(worksDirectory(1) + "/." + id + ".ver"), std::string("sample-") + id + "-1");
    EXPECT_EQ(readTextFile(worksDirectory(1) + "/" + id), readTextFile(sourceDir() + "/resources/sample/book/" + id));
  }

  // Up to date: nothing is fetched again.
  output = runQor("download 1", &status);
  EXPECT_EQ(status, 0) << output;
  EXPECT_NE(output.find("progress: 1 of 1 bytes"), std::string::npos) << output;
  EXPECT_NE(output.find("outcome: finished"), std::string::npos) << output;

  // The reader reads what the download installed.
  output = runQor("render " + worksDirectory(1) + " " + dir_.file("pages"), &status);
  EXPECT_EQ(status, 0) << output;
  EXPECT_TRUE(fs::exists(dir_.file("pages/c01-p001.png"))) << output;

  for (const char* arguments : {"download", "download 0", "download 1 --decline", "download 1 --cancel-after x"}) {
    output = runQor(arguments, &status);
    EXPECT_EQ(status, 2) << arguments;
  }
}

// A works the server does not have is refused in one sentence and leaves the
// shelf as it was, without an item in error.
TEST_F(DownloadCommandsTest, AWorksTheServerLacksLeavesTheShelfAsItWas) {
  login();
  std::string output;
  int status = runCommand(qorExecutable() + " download 999999 2> " + dir_.file("stderr"), &output);
  EXPECT_EQ(status, 1) << output;
  EXPECT_NE(output.find("state: none (not on the shelf)\n"), std::string::npos) << output;
  EXPECT_EQ(readTextFile(dir_.file("stderr")),
            "qor download: works 999999 cannot be downloaded: the server refused it (HTTP 404): no such works\n");
  EXPECT_EQ(runQor("shelf", &status), "");
  EXPECT_EQ(status, 0);
}

// Bytes that all came before the count was seen are installed, not left
// half-stopped: the shelf and the works agree.
TEST_F(DownloadCommandsTest, ACancelAfterEveryByteIsInFinishes) {
  login();
  int status = -1;
  std::string output = runQor("download 1 --cancel-after 1", &status);
  EXPECT_EQ(status, 0) << output;
  const bool paused = output.find("cancel: after ") != std::string::npos;
  // A slow machine may see the first bytes before the last; then the run pauses.
  EXPECT_NE(output.find(paused ? "outcome: paused\nstate: 3 (paused)\n" : "outcome: finished\nstate: 0 (downloaded)\nstatus: 1\n"),
            std::string::npos)
      << output;
  EXPECT_EQ(runQor("shelf", &status),
            std::string("1 ") + (paused ? "paused" : "downloaded") + " The Harbour and the Garden\n");
}

// Every works a reader owns downloads to the shelf and opens under its own
// title, however it came to be owned: a line of the cart, a works bought on
// its own, a copy taken from another reader's gift pack. A test for each way,
// each against a server and in a home of its own.
class OwnedWorksDownloadTest;
struct OwningWay {
  const char* how;
  void (OwnedWorksDownloadTest::*own)();
  uint64_t userID;
  uint64_t worksID;
  const char* title;
  // The chapter of the text: a gifted copy has its message page before it.
  const char* textChapter = "01";
};

class OwnedWorksDownloadTest : public DownloadCommandsTest, public ::testing::WithParamInterface<OwningWay> {
 public:
  using DownloadCommandsTest::kUserID;

  void buyAsALineOfTheCart() {
    login();
    const std::string sold = qor("api POST credit/batch_purchase '{\"works_ids\":[9701]}'");
    EXPECT_NE(sold.find(R"({"purchased":true,"works_id":9701})"), std::string::npos) << sold;
  }
  void buyOnItsOwn() {
    login();
    qor("buy 3002");
  }
  // The giver owns a works of the cart too, downloaded, so that the taker's
  // shelf is seen to leave it out.
  void takeACopyOfAGiftPack() {
    buyAsALineOfTheCart();
    qor("download 9701");
    const std::string pack = qor("api POST credit/purchase_gift '{\"works_id\":4,\"quantity\":1}'");
    const std::string hashKey = "\"hash_code\":\"";
    const size_t hashAt = pack.find(hashKey);
    ASSERT_NE(hashAt, std::string::npos) << pack;
    const std::string hash =
        pack.substr(hashAt + hashKey.size(), pack.find('"', hashAt + hashKey.size()) - hashAt - hashKey.size());
    qor("logout");
    login("second", "fixture-pass-2");
    qor("api POST gifts/" + hash + "/take");
  }

 protected:
  std::string qor(const std::string& arguments) {
    int status = -1;
    std::string output = runQor(arguments, &status);
    EXPECT_EQ(status, 0) << arguments << "\n" << output;
    return output;
  }
};

TEST_P(OwnedWorksDownloadTest, DownloadsToTheShelfAndOpensUnderItsOwnTitle) {
  const OwningWay& owned = GetParam();
  (this->*owned.own)();
  if (HasFatalFailure()) return;
  const std::string id = std::to_string(owned.worksID);
  std::string output = qor("download " + id);
  EXPECT_NE(output.find(std::string("manifest: ") + owned.title + ", 1 packages"), std::string::npos) << output;
  EXPECT_NE(output.find("outcome: finished\nstate: 0 (downloaded)\n"), std::string::npos) << output;
  output = qor("shelf list");
  EXPECT_NE(output.find(id + " downloaded " + owned.title + "\n"), std::string::npos) << output;
  output = qor("works " + id);
  EXPECT_NE(output.find(std::string("title: ") + owned.title + "\n"), std::string::npos) << output;
  // The reader opens what was installed: its one chapter, between the
  // book's beginning and end, typeset into pages.
  const std::string pages = dir_.file("pages-" + id);
  output = qor("render " + worksDirectory(owned.worksID, owned.userID) + " " + pages);
  EXPECT_NE(output.find(std::string("chapter ") + owned.textChapter + ": "), std::string::npos) << output;
  EXPECT_EQ(output.find("malformed"), std::string::npos) << output;
  EXPECT_TRUE(fs::exists(pages + "/c" + owned.textChapter + "-p001.png")) << output;
  // What another reader owns is not on this shelf.
  if (owned.userID != kUserID) {
    EXPECT_EQ(qor("shelf list").find("9701"), std::string::npos);
  }
}

const OwningWay kOwningWays[] = {
    {"a line of the cart", &OwnedWorksDownloadTest::buyAsALineOfTheCart, OwnedWorksDownloadTest::kUserID, 9701,
     "The Lighthouse Keeper's Almanac"},
    {"a works bought on its own", &OwnedWorksDownloadTest::buyOnItsOwn, OwnedWorksDownloadTest::kUserID, 3002,
     "Tale of the Harbour 2"},
    {"a copy of a gift pack", &OwnedWorksDownloadTest::takeACopyOfAGiftPack, 1002, 4, "A Priced Novel", "02"},
};
INSTANTIATE_TEST_SUITE_P(EveryOwnedWorks, OwnedWorksDownloadTest, ::testing::ValuesIn(kOwningWays),
                         [](const auto& info) { return testNameOf(info.param.how); });

// The same server with each package's first GET stalled after 4096 bytes.
class HeldDownloadCommandsTest : public DownloadCommandsTest {
 protected:
  static constexpr uint64_t kHeldBytes = 4096;
  std::vector<std::string> serveArguments() const override {
    return {"--port", "0", "--hold-package-after", std::to_string(kHeldBytes)};
  }
  std::string downloading(const std::string& name) const {
    return home_.path() + "/Library/Caches/com.halvik.Qor/users/" + std::to_string(kUserID) + "/downloading/" + name;
  }
};

TEST_F(HeldDownloadCommandsTest, ACancelledDownloadKeepsItsBytesAndTheNextRunResumesThem) {
  login();
  int status = -1;
  std::string output = runQor("download 1 --cancel-after " + std::to_string(kHeldBytes), &status);
  EXPECT_EQ(status, 0) << output;
  EXPECT_NE(output.find("cancel: after 4096 bytes\n"), std::string::npos) << output;
  // A run stopped as the user stops it is paused, and the shelf says so in the
  // next process too; the fetched manifest waits as the pending one.
  EXPECT_NE(output.find("outcome: paused\nstate: 3 (paused)\nstatus: 10\n"), std::string::npos) << output;
  EXPECT_EQ(runQor("shelf", &status), "1 paused The Harbour and the Garden\n");
  // The composite's resume record holds the bytes so far; its version names what they belong to.
  ASSERT_TRUE(fs::exists(downloading("1.dat"))) << output;
  EXPECT_NE(readTextFile(downloading("1.dat")).find("\"bytes\":4096"), std::string::npos)
      << readTextFile(downloading("1.dat"));
  EXPECT_EQ(readTextFile(downloading("1.ver")).rfind("composite-", 0), 0u) << readTextFile(downloading("1.ver"));
  EXPECT_FALSE(fs::exists(worksDirectory(1) + "/1001"));

  // The hold is spent: the next run asks for the rest only.
  output = runQor("download 1", &status);
  EXPECT_EQ(status, 0) << output;
  EXPECT_NE(output.find("outcome: finished\nstate: 0 (downloaded)\nstatus: 1\n"), std::string::npos) << output;
  for (const char* id : {"1001", "1002", "1003"})
    EXPECT_EQ(readTextFile(worksDirectory(1) + "/" + id), readTextFile(sourceDir() + "/resources/sample/book/" + id))
        << id;
  EXPECT_FALSE(fs::exists(downloading("1.dat")));

  EXPECT_EQ(serve_->stop(), 0);
  EXPECT_NE(serve_->text().find("package: GET /cdn/packages/1/composite -> 200, held after 4096 bytes\n"
                                "package: GET /cdn/packages/1/composite Range: bytes=4096- -> 206\n"),
            std::string::npos)
      << serve_->text();
}

}  // namespace
