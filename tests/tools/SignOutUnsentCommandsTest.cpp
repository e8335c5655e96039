/*
 * Drives `qor` against a test server that can be told to refuse note uploads, and checks what
 * becomes of an unsent note when the user signs out or purges. The fixture signs in and downloads
 * works 1 first; a test then switches the fault on, writes a note, runs the command under test,
 * heals the server and asks it for its notes. State passes between the commands through the served
 * home and the server, not through this process.
 */
#include <gtest/gtest.h>
#include <httplib.h>

#include <string>

#include "tests/support/TempDir.h"
#include "tests/tools/ServeProcess.h"
#include "tools/publisher/ServerFaults.h"

namespace {

bool has(const std::string& text, const std::string& needle) { return text.find(needle) != std::string::npos; }

// `qor logout` and `qor purge` with a note the server refused (every upload
// answered 500): the note stays on the device, the commands say how many
// rows, and the same account's next sign-in sends it, once the server is
// healthy again; another account never gets it.
class SignOutUnsentCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(served.started()) << served.serve().text();
    writeTextFile(dir.file("wechat"), "outside-token-1003\n");
    login();
    qor("download 1");
  }
  void TearDown() override { EXPECT_EQ(served.serve().stop(), 0); }

  // Standard output and error; the status is checked.
  std::string qor(const std::string& arguments, int expected = 0) {
    int status = -1;
    std::string out = runQor(arguments, &status);
    EXPECT_EQ(status, expected) << arguments << "\n" << out;
    return out;
  }
  // A note command whose own upload the server refuses: its status is not what is tested.
  void writeNote(const std::string& arguments) {
    int status = -1;
    runQor("notes 1 note " + arguments, &status);
  }
  void login() { qor("login --user reader --password-stdin < " + served.password()); }
  void loginAsOtherAccount() { qor("login --openid openid-110-1003 --openid-type 110 < " + dir.file("wechat")); }
  // The running server's faults, through its live controls.
  void control(const std::string& command) {
    std::string error;
    const int port = portOf(lineWithServer());
    // The key is looked up by port, so the port has to come from the running server's own output.
    // A failing ASSERT here leaves just this helper; the test is marked failed but goes on.
    const std::optional<std::string> key = readServerControlKey(port, &error);
    ASSERT_TRUE(key) << error;
    httplib::Client client("127.0.0.1", port);
    auto reply = client.Post(kServerControlPath, httplib::Headers{{kServerControlKeyHeader, *key}}, command,
                             "application/json");
    ASSERT_TRUE(reply);
    ASSERT_EQ(reply->status, 200) << reply->body;
  }
  void refuseNoteUploads() {
    control(R"({"fail": {"method": "POST", "path": "/api/v2/annotations", "status": 500}})");
  }
  void healServer() { control(R"({"clear": true})"); }
  std::string lineWithServer() {
    const std::string& text = served.serve().text();
    size_t at = text.find("http://127.0.0.1:");
    // The address runs to the end of its line. Without a line end, find gives npos, and the count
    // npos - at is still large enough for substr to take the rest.
    return at == std::string::npos ? "" : text.substr(at, text.find('\n', at) - at);
  }
  // The notes the server holds for the signed-in user in works 1.
  std::string serverNotes() { return qor("api GET 'annotations?works_id=1'"); }
  // 1001 is the user that `reader` signs in as; the logout message and the users/1001 folder in
  // the first test carry the same number.
  std::string keptFile() const { return served.home().path() + "/Documents/unsent/1001.sqlite"; }
  bool keptFileExists() const { return runCommand("test -f " + keptFile()) == 0; }

  ServedHome served;
  TempDir dir;
};

TEST_F(SignOutUnsentCommandsTest, LogoutKeepsTheRefusedNoteForTheSameAccountOnly) {
  refuseNoteUploads();
  writeNote("1001 111 1 111 5 'written while the server was down'");
  std::string out = qor("logout");
  EXPECT_TRUE(has(out, "Signed out user 1001")) << out;
  EXPECT_TRUE(has(out, "Not yet saved to the account, kept on this device until this account signs in again: "
                       "notes 1, bookmarks 0, reading positions 0.\n"))
      << out;
  EXPECT_TRUE(keptFileExists());
  EXPECT_NE(runCommand("test -d " + served.home().path() + "/Documents/users/1001"), 0) << "the home still goes";

  healServer();
  // The server is healthy again, so the other account's sync is a real chance for the note to go
  // out under the wrong user.
  loginAsOtherAccount();
  qor("sync");
  EXPECT_FALSE(has(serverNotes(), "written while the server was down")) << "another account sends nothing of it";
  EXPECT_TRUE(keptFileExists());
  // This account has written nothing, so its own sign-out must not report the first user's waiting
  // note.
  out = qor("logout");
  EXPECT_FALSE(has(out, "Not yet saved")) << out;

  login();
  qor("sync");
  EXPECT_TRUE(has(serverNotes(), "written while the server was down"));
  EXPECT_FALSE(keptFileExists());
}

TEST_F(SignOutUnsentCommandsTest, DiscardUnsentIsTheOnlyWayToDropThem) {
  refuseNoteUploads();
  writeNote("1001 111 1 111 5 'dropped on purpose'");
  std::string out = qor("logout --discard-unsent");
  EXPECT_TRUE(has(out, "Not yet saved to the account, dropped: notes 1, bookmarks 0, reading positions 0.\n")) << out;
  EXPECT_FALSE(keptFileExists());
  healServer();
  login();
  // With the fault cleared, a note that had survived on the device would reach the server in this
  // sync.
  qor("sync");
  EXPECT_FALSE(has(serverNotes(), "dropped on purpose"));
}

TEST_F(SignOutUnsentCommandsTest, PurgeKeepsTheRefusedNoteAndSendsItLater) {
  refuseNoteUploads();
  writeNote("1001 111 1 111 5 'kept through the purge'");
  std::string out = qor("purge");
  EXPECT_TRUE(has(out, "still signed in, with an empty shelf and database")) << out;
  EXPECT_TRUE(has(out, "Not yet saved to the account, kept and sent with the next sync: notes 1, bookmarks 0, "
                       "reading positions 0.\n"))
      << out;
  healServer();
  // No login comes first: the purge left the session in place, unlike a logout.
  qor("sync");
  EXPECT_TRUE(has(serverNotes(), "kept through the purge"));

  // The purge emptied the shelf, so the works is downloaded again before a second note is written
  // in it.
  qor("download 1");
  refuseNoteUploads();
  writeNote("1001 111 2 111 6 'purged on purpose'");
  out = qor("purge --discard-unsent");
  EXPECT_TRUE(has(out, "Not yet saved to the account, dropped: notes 1,")) << out;
  healServer();
  qor("sync");
  EXPECT_FALSE(has(serverNotes(), "purged on purpose"));
}

}  // namespace
