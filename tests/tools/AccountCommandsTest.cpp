/*
 * Follows account commands through sign-in, session, whoami, logout and a change of user, each run
 * as a process of its own against a qor serve child process. State passes between the commands
 * only through the temporary APP_HOME and the server, and QOR_SERVER tells them where that server
 * listens. The other tests check the refusal of bad arguments and that a failed sign-in leaves the
 * earlier session in place.
 */
#include <gtest/gtest.h>

#include <string>

#include "tests/support/TempDir.h"
#include "tests/tools/ServeProcess.h"

namespace {

bool has(const std::string& text, const std::string& needle) { return text.find(needle) != std::string::npos; }

// Without a newline find gives npos, and substr then returns the whole text.
std::string firstLine(std::string text) { return text.substr(0, text.find('\n')); }

// Each command is its own process, as each restores "sessionID" like the app at start.
TEST(AccountCommandsTest, SignInWhoAmISessionAndSignOutAcrossProcesses) {
  ScopedAppHome home;
  TempDir dir;
  ServeProcess serve({"--port", "0"});
  std::string url = startedServerURL(serve);
  ASSERT_FALSE(url.empty()) << serve.text();
  ScopedEnvironmentVariable target("QOR_SERVER", url.c_str());
  writeTextFile(dir.file("password"), "fixture-pass-1\n");
  writeTextFile(dir.file("wechat"), "outside-token-1003\n");
  std::string everything;
  // Checks the exit status without stopping the test, and adds the output to everything, which is
  // searched for secrets at the end.
  auto qor = [&](const std::string& arguments, int expectedStatus) {
    int status = -1;
    std::string output = runQor(arguments, &status);
    EXPECT_EQ(status, expectedStatus) << arguments << "\n" << output;
    everything += output;
    return output;
  };

  std::string none = qor("session", 0);
  EXPECT_EQ(none, "status: none\n");
  EXPECT_TRUE(has(qor("whoami", 1), "not signed in"));

  // runQor mixes stderr into the output, so only the first line is taken as the session id.
  std::string id = firstLine(qor("login --user reader --password-stdin < " + dir.file("password"), 0));
  std::string session = qor("session", 0);
  // An exact comparison: the session command must name the same id that login printed and add no
  // further line.
  EXPECT_EQ(session, "status: authorized\nidentifier: " + id + "\nuser id: 1001\n");
  std::string me = qor("whoami", 0);
  EXPECT_TRUE(has(me, "id: 1001\ntype: 1 (account)\nname: reader\n")) << me;
  EXPECT_TRUE(has(me, "unread notifications: 0\n")) << me;
  // The fixture reader's help desk has a thread with an unread reply.
  EXPECT_TRUE(has(me, "badges: notifications off, subscriptions off, feedback on, store cart off")) << me;
  std::string people = qor("api GET people", 0);
  EXPECT_TRUE(has(people, "\"id\":1001")) << people;
  // The path is worked out while the user is signed in, for the check after logout that the folder
  // is gone.
  std::string home1001 = home.path() + "/Documents/users/1001";
  EXPECT_TRUE(has(qor("api GET people/unread", 0), "\"notifications\":0"));

  std::string out = qor("logout", 0);
  EXPECT_TRUE(has(out, "Signed out user 1001")) << out;
  // test -d exits with 0 for an existing directory, so any other status means that it is not
  // there.
  EXPECT_NE(runCommand("test -d " + home1001), 0) << "the home is deleted";
  std::string after = qor("session", 0);
  EXPECT_TRUE(has(after, "status: expired\n")) << after;
  EXPECT_TRUE(has(after, "user id: 0\n")) << after;
  // Logout must leave a new identifier behind, not the old one marked as expired.
  EXPECT_FALSE(has(after, id)) << "a fresh session is named";
  EXPECT_TRUE(has(qor("whoami", 1), "not signed in"));
  EXPECT_TRUE(has(qor("logout", 1), "not signed in"));

  qor("login --openid openid-110-1003 --openid-type 110 < " + dir.file("wechat"), 0);
  EXPECT_TRUE(has(qor("whoami", 0), "id: 1003\ntype: 1 (account)\nname: outside-110\n"));
  // Signs in over user 1003 with no logout between, which is what the check of that user's folder
  // below depends on.
  qor("login --anonymous", 0);
  std::string anonymous = qor("whoami", 0);
  EXPECT_TRUE(has(anonymous, "type: 0 (anonymous)")) << anonymous;
  // Switching users without signing out keeps the first user's home.
  EXPECT_EQ(runCommand("test -d " + home.path() + "/Documents/users/1003"), 0);

  // The server is stopped before its text is added, so the search for secrets also covers what it
  // printed while shutting down.
  EXPECT_EQ(serve.stop(), 0);
  everything += serve.text();
  for (const char* secret : {"fixture-pass-1", "outside-token-1003", "c34d69cd9fd109a2", "access_token\":\"", "Bearer "})
    EXPECT_FALSE(has(everything, secret)) << secret;
}

// This test starts no server, as the expected messages are about the arguments or the absence of a
// session.
TEST(AccountCommandsTest, LoginRefusesMixedOrUnknownWays) {
  // The fresh home holds no session, so "api GET people" is well formed and still fails, with
  // status 1 where the malformed lines give 2.
  ScopedAppHome home;
  struct Case {
    const char* arguments;
    const char* message;
    int status = 2;
  } cases[] = {
      {"login", "missing --user NAME"},
      {"login --anonymous --user reader --password-stdin", "--anonymous does not go with --password-stdin"},
      {"login --user reader", "missing --password-stdin"},
      {"login --openid x", "missing --openid-type"},
      {"login --openid x --openid-type 7", "'7' is not 110 (WeChat) or 104 (Weibo)"},
      {"api --session ../x GET people", "'../x' is not a session identifier"},
      {"api GET people", "qor api: not signed in", 1},
      {"whoami extra", "extra operand 'extra'"},
  };
  for (const Case& c : cases) {
    int status = 0;
    std::string output = runQor(c.arguments, &status);
    EXPECT_EQ(status, c.status) << c.arguments;
    EXPECT_TRUE(has(output, c.message)) << c.arguments << ": " << output;
  }
}

// Signs in once, then fails in two ways, with a wrong password and with the server gone. After
// each failure the session command must still name the first identifier.
TEST(AccountCommandsTest, AFailedSignInKeepsTheSession) {
  ScopedAppHome home;
  TempDir dir;
  ServeProcess serve({"--port", "0"});
  std::string url = startedServerURL(serve);
  ScopedEnvironmentVariable target("QOR_SERVER", url.c_str());
  writeTextFile(dir.file("password"), "fixture-pass-1\n");
  writeTextFile(dir.file("wrong"), "nope\n");
  int status = -1;
  std::string id = firstLine(runQor("login --user reader --password-stdin < " + dir.file("password"), &status));
  ASSERT_EQ(status, 0);
  // The same user with the wrong password: the server answers, so the message has to speak of a
  // refusal and give its reason.
  std::string failed = runQor("login --user reader --password-stdin < " + dir.file("wrong"), &status);
  EXPECT_NE(status, 0);
  EXPECT_TRUE(has(failed, "qor login: the sign-in was refused: wrong user name or password\n")) << failed;
  EXPECT_TRUE(has(runQor("session", &status), "identifier: " + id));
  // A server that is not there refused nothing: the one line says so.
  serve.stop();
  // The password is right this time and QOR_SERVER still holds the old address, so the only cause
  // of failure is that nothing listens there.
  failed = runQor("login --user reader --password-stdin < " + dir.file("password"), &status);
  EXPECT_EQ(status, 1);
  EXPECT_TRUE(has(failed, "qor login: the server could not be reached: ")) << failed;
  // The wording must keep the two failures apart: "refused" belongs to a server that answered.
  EXPECT_FALSE(has(failed, "refused")) << failed;
  EXPECT_FALSE(has(failed, "Sign-in failed")) << "told once, by the command: " << failed;
  EXPECT_TRUE(has(runQor("session", &status), "identifier: " + id));
}

}  // namespace
