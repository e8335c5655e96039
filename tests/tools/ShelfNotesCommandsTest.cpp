#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/ParamName.h"
#include "tests/support/TempDir.h"
#include "tests/tools/ServeProcess.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kWorks = "42";

bool listingHas(const std::string& text, const std::string& needle) { return text.find(needle) != std::string::npos; }

// Shelf lines without their state: every signed-in command also runs the
// pending downloads, so the state depends on what the server holds and when.
std::string withoutStates(const std::string& listing) {
  std::string out;
  size_t start = 0;
  while (start < listing.size()) {
    size_t end = listing.find('\n', start);
    if (end == std::string::npos) end = listing.size();
    std::string line = listing.substr(start, end - start);
    size_t first = line.find(' ');
    size_t second = first == std::string::npos ? first : line.find(' ', first + 1);
    out += (second == std::string::npos ? line : line.substr(0, first) + line.substr(second)) + "\n";
    start = end + 1;
  }
  return out;
}

// Each command is a process of its own, restoring "sessionID" and the user's
// runtime as the app does at start.
class ShelfNotesCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override { startServer(); }

  void startServer() {
    serve = std::make_unique<ServeProcess>(std::vector<std::string>{"--port", "0"});
    url = startedServerURL(*serve);
    ASSERT_FALSE(url.empty()) << serve->text();
    target.reset();
    target = std::make_unique<ScopedEnvironmentVariable>("QOR_SERVER", url.c_str());
  }

  std::string userHome() const { return home.path() + "/Documents/users/1001"; }

  void login() {
    writeTextFile(dir.file("password"), "fixture-pass-1\n");
    int status = -1;
    std::string out = runQor("login --user reader --password-stdin < " + dir.file("password"), &status);
    ASSERT_EQ(status, 0) << out;
  }

  // The sample book as works 42 of the signed-in user, copied as a download leaves it.
  void installSample() {
    const std::string works = userHome() + "/publications/works_" + kWorks;
    fs::create_directories(works);
    for (const auto& entry : fs::directory_iterator(sourceDir() + "/resources/sample/book"))
      fs::copy_file(entry.path(), works + "/" + entry.path().filename().string());
  }

  // Signed in, with the sample on the shelf.
  void shelveSample() {
    login();
    installSample();
    qor("shelf add 42");
  }

  // Standard output alone; the status is checked, standard error kept in `errors`.
  std::string qor(const std::string& arguments, int expectedStatus = 0) {
    std::string out;
    int status = runCommand(qorExecutable() + " " + arguments + " 2> " + dir.file("stderr"), &out);
    errors = readTextFile(dir.file("stderr"));
    EXPECT_EQ(status, expectedStatus) << arguments << "\n" << out << errors;
    return out;
  }

  ScopedAppHome home;
  TempDir dir;
  std::unique_ptr<ServeProcess> serve;
  std::string url;
  std::unique_ptr<ScopedEnvironmentVariable> target;
  std::string errors;
};

TEST_F(ShelfNotesCommandsTest, ShelfChangesAreSeenByTheNextProcess) {
  login();
  installSample();
  EXPECT_EQ(qor("shelf"), "");
  EXPECT_EQ(qor("shelf add 42 7 7"), "added 42\nadded 7\n");
  // The installed works brings its title and search text; 7 is not installed.
  std::string listed = withoutStates(qor("shelf list"));
  EXPECT_TRUE(listed == "7 (untitled)\n42 The Harbour and the Garden\n" ||
              listed == "42 The Harbour and the Garden\n7 (untitled)\n")
      << listed;
  EXPECT_EQ(qor("shelf add 7"), "7 is already on the shelf\n");
  EXPECT_EQ(withoutStates(qor("shelf list")), listed) << "re-adding changes nothing";
  EXPECT_EQ(withoutStates(qor("shelf search harb gar")), "42 The Harbour and the Garden\n");
  EXPECT_EQ(withoutStates(qor("shelf search 'A. N. Writer'")), "42 The Harbour and the Garden\n");
  EXPECT_EQ(qor("shelf search gar harb"), "");
  qor("shelf search '   '", 1);
  EXPECT_TRUE(listingHas(errors, "qor shelf: the search text is blank")) << errors;

  EXPECT_EQ(qor("shelf remove 7 8", 1), "removed 7\n");
  EXPECT_TRUE(listingHas(errors, "qor shelf: works 8 is not on the shelf")) << errors;
  EXPECT_EQ(withoutStates(qor("shelf")), "42 The Harbour and the Garden\n");
  EXPECT_EQ(serve->stop(), 0);
}

// The notes are a story told in scenes, each a test from a home its commands
// prepare: written, erased and unbookmarked, unnoted, and a bookmark revived.
TEST_F(ShelfNotesCommandsTest, NotesAreStoredAcrossProcesses) {
  shelveSample();
  EXPECT_EQ(qor("notes 42"), "");
  EXPECT_EQ(qor("notes 42 bookmark 1001 111 5"), "bookmark 1001 111 5\n");
  EXPECT_EQ(qor("notes 42 underline 1001 111 10 111 20"), "underline 1001 111 10 111 20\n");
  // Touching underlines merge into one.
  EXPECT_EQ(qor("notes 42 underline 1001 111 21 111 30"), "underline 1001 111 10 111 30\n");
  EXPECT_EQ(qor("notes 42 note 1001 112 0 112 10 'kept in a ledger'"), "note 1001 112 0 112 10\n");
  EXPECT_EQ(qor("notes 42 list"),
            "bookmark 1001 111 5: The boats came in before dawn, heavy with the night's catch, and the gulls "
            "followed them home. \n"
            "underline 1001 111 10 111 30: came in before dawn, \n"
            "note 1001 112 0 112 10: The harbour\n"
            "  kept in a ledger\n");
  EXPECT_EQ(serve->stop(), 0);
}

TEST_F(ShelfNotesCommandsTest, ErasedUnderliningAndARemovedBookmarkAreStoredAcrossProcesses) {
  shelveSample();
  qor("notes 42 bookmark 1001 111 5");
  qor("notes 42 underline 1001 111 10 111 30");
  qor("notes 42 note 1001 112 0 112 10 'kept in a ledger'");
  EXPECT_EQ(qor("notes 42 erase 1001 111 15 111 20"), "erased the underlining\n");
  EXPECT_EQ(qor("notes 42 erase 1001 111 15 111 20", 1), "");
  EXPECT_TRUE(listingHas(errors, "qor notes: nothing was underlined there")) << errors;
  EXPECT_EQ(qor("notes 42 erase 1001 112 0 112 10", 1), "") << "a note is no underline";
  EXPECT_EQ(qor("notes 42 unbookmark 1001 111 5"), "removed the bookmark\n");
  qor("notes 42 unbookmark 1001 111 5", 1);
  EXPECT_TRUE(listingHas(errors, "qor notes: no bookmark there")) << errors;
  EXPECT_EQ(qor("notes 42"),
            "underline 1001 111 10 111 14: came \n"
            "underline 1001 111 21 111 30: ore dawn, \n"
            "note 1001 112 0 112 10: The harbour\n"
            "  kept in a ledger\n");
  EXPECT_EQ(serve->stop(), 0);
}

TEST_F(ShelfNotesCommandsTest, ARemovedNoteIsStoredAcrossProcesses) {
  shelveSample();
  qor("notes 42 underline 1001 111 10 111 14");
  qor("notes 42 underline 1001 111 21 111 30");
  qor("notes 42 note 1001 112 0 112 10 'kept in a ledger'");
  qor("notes 42 unnote 1001 112 0 112 9", 1);
  EXPECT_TRUE(listingHas(errors, "qor notes: no note of that passage")) << errors;
  EXPECT_EQ(qor("notes 42 unnote 1001 112 0 112 10"), "removed the note\n");
  qor("notes 42 unnote 1001 112 0 112 10", 1);
  EXPECT_EQ(qor("notes 42"),
            "underline 1001 111 10 111 14: came \n"
            "underline 1001 111 21 111 30: ore dawn, \n");
  EXPECT_EQ(serve->stop(), 0);
}

TEST_F(ShelfNotesCommandsTest, ABookmarkAgainAtTheSamePlaceIsTheRemovedOneRevived) {
  shelveSample();
  qor("notes 42 bookmark 1001 111 5");
  qor("notes 42 unbookmark 1001 111 5");
  EXPECT_EQ(qor("notes 42 bookmark 1001 111 5"), "bookmark 1001 111 5\n");
  std::string tables = qor("db " + userHome() + "/db.sqlite");
  EXPECT_TRUE(listingHas(tables, "LXBookmark: 1\n")) << tables;
  EXPECT_EQ(serve->stop(), 0);
}

// A mistaken command, what its error says, and its status: 2 for a misuse, 1
// for what the command found wrong.
struct Mistake {
  const char* arguments;
  const char* message;
  int status = 2;
};

// Mistakes made in one state, a test each slice: every one is a process of its own.
struct Mistakes {
  const char* what;
  bool signedIn;  // signed in with the sample installed, or nobody signed in
  std::vector<Mistake> made;
};
void PrintTo(const Mistakes& mistakes, std::ostream* out) { *out << mistakes.what; }

class ShelfNotesMistakesTest : public ShelfNotesCommandsTest, public ::testing::WithParamInterface<Mistakes> {};

// Each mistake fails with an error saying what is wrong; signed in, it prints
// nothing and nothing of it reaches the database.
TEST_P(ShelfNotesMistakesTest, FailWithAClearError) {
  const Mistakes& mistakes = GetParam();
  if (mistakes.signedIn) {
    login();
    installSample();
  }
  for (const Mistake& m : mistakes.made) {
    std::string out = qor(m.arguments, m.status);
    if (mistakes.signedIn) {
      EXPECT_EQ(out, "") << m.arguments;
    }
    EXPECT_TRUE(listingHas(errors, m.message)) << m.arguments << ": " << errors;
  }
  if (!mistakes.signedIn) return;
  std::string counts = qor("db " + userHome() + "/db.sqlite");
  for (const char* table : {"LXLocalShelfItem: 0\n", "LXBookmark: 0\n", "LXAnnotation: 0\n"})
    EXPECT_TRUE(listingHas(counts, table)) << counts;
}

const Mistakes kMistakes[] = {
    {"signed out",
     false,
     {
         {"shelf", "qor shelf: not signed in: sign in with `qor login`", 1},
         {"shelf add 42", "qor shelf: not signed in", 1},
         {"notes 42", "qor notes: not signed in", 1},
     }},
    {"shelf actions",
     true,
     {
         {"shelf frob", "qor shelf: 'frob' is not list, add, remove or search"},
         {"shelf add", "qor shelf: missing WORKS_ID"},
         {"shelf add 0", "qor shelf: '0' is not a works id"},
         {"shelf add 4x", "qor shelf: '4x' is not a works id"},
         {"shelf remove 99999999999999999999", "qor shelf: '99999999999999999999' is not a works id"},
         {"shelf list 3", "qor shelf: extra operand '3'"},
         {"shelf search", "qor shelf: missing TEXT"},
     }},
    {"notes arguments",
     true,
     {
         {"notes", "qor notes: missing WORKS_ID"},
         {"notes 43", "works 43 is not installed", 1},
         {"notes 42 frob", "qor notes: 'frob' is not list, bookmark, unbookmark, underline, erase, unnote or note"},
         {"notes 42 bookmark 1001 111", "qor notes: missing OFF"},
         {"notes 42 underline 1001 111 1 111", "qor notes: missing O2"},
         {"notes 42 note 1001 111 1 111 2", "qor notes: missing TEXT"},
         {"notes 42 unnote 1001 111 1", "qor notes: missing P2"},
         {"notes 42 note 1001 111 1 111 2 ''", "qor notes: the note's text is empty"},
     }},
    {"notes numbers",
     true,
     {
         {"notes 42 bookmark 1001 111 x", "qor notes: 'x' is not an offset"},
         {"notes 42 bookmark 1001 0 1", "qor notes: '0' is not a paragraph id"},
         {"notes 42 bookmark 1001 111 9223372036854775808", "qor notes: '9223372036854775808' is not an offset"},
     }},
    {"notes places",
     true,
     {
         {"notes 42 bookmark 999 111 5", "package 999 is not in works 42", 1},
         {"notes 42 bookmark 1001 5555 0", "paragraph 5555 is not in package 1001", 1},
         {"notes 42 bookmark 1001 111 100000", "offset 100000 is past the end of paragraph 111", 1},
         {"notes 42 underline 1001 112 0 111 3", "the passage ends before it starts", 1},
         {"notes 42 underline 1001 111 9 111 3", "the passage ends before it starts", 1},
     }},
};
INSTANTIATE_TEST_SUITE_P(ClearErrors, ShelfNotesMistakesTest, ::testing::ValuesIn(kMistakes),
                         [](const auto& info) { return testNameOf(info.param.what); });

// Signing out takes the user's home, database and works with it.
TEST_F(ShelfNotesCommandsTest, SignOutLeavesNoDatabase) {
  shelveSample();
  qor("logout");
  EXPECT_FALSE(fs::exists(userHome()));
  qor("shelf", 1);
  EXPECT_FALSE(fs::exists(userHome())) << "nobody signed in makes no database";

  login();
  qor("notes 42 bookmark 1001 111 5", 1);  // the works went with the home
  installSample();
  qor("shelf add 42");
  qor("notes 42 bookmark 1001 111 5");
  EXPECT_EQ(serve->stop(), 0);
}

// A server that never issued the tokens answers 103: the sign-in is
// withdrawn, but the shelf and notes stay for the next sign-in.
TEST_F(ShelfNotesCommandsTest, AWithdrawnSignInKeepsTheDatabase) {
  shelveSample();
  qor("notes 42 bookmark 1001 111 5");
  EXPECT_EQ(serve->stop(), 0);
  startServer();
  qor("shelf", 1);
  EXPECT_TRUE(listingHas(errors, "not signed in")) << errors;
  EXPECT_TRUE(fs::exists(userHome() + "/db.sqlite"));
  login();
  EXPECT_EQ(withoutStates(qor("shelf")), "42 The Harbour and the Garden\n");
  EXPECT_TRUE(listingHas(qor("notes 42"), "bookmark 1001 111 5: The boats")) << errors;
  EXPECT_EQ(serve->stop(), 0);
}

}  // namespace
