// `qor app`: the whole app from its program entry against a `qor serve` of the
// test's own, driven by scripts of user actions, photographed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/LXLevelDB.h"
#include "platform/dispatch/Clock.h"
#include "platform/sqlite/SQLiteConnection.h"
#include "tests/support/ParamName.h"
#include "tests/support/PictureGolden.h"
#include "tests/support/SmallFileSystem.h"
#include "tests/support/TempDir.h"
#include "tests/tools/ServeProcess.h"
#include "tests/tools/TourScene.h"
#include "tests/tools/WarningLines.h"

namespace fs = std::filesystem;

namespace {

struct AppRun {
  int status = -1;
  std::string out;
};

std::set<std::string> picturesIn(const std::string& dir) {
  std::set<std::string> names;
  if (!fs::exists(dir)) return names;
  for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename().string());
  return names;
}

class AppCommandTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(served.started()) << served.serve().text(); }

  void signIn() {
    int status = -1;
    const std::string out = runQor("login --user reader --password-stdin < " + served.password(), &status);
    ASSERT_EQ(status, 0) << out;
  }

  AppRun app(const std::string& options, const std::string& environment = "") {
    AppRun run;
    run.status = runCommand(environment + " " + qorExecutable() + " app --shots " + shots.path() + " " + options + " 2>&1",
                            &run.out, true);
    return run;
  }

  AppRun script(const std::string& lines, const std::string& environment = "") {
    std::ofstream(dir.file("script")) << lines;
    return app("--script " + dir.file("script"), environment);
  }

  // A reader of long standing with `count` more books on the shelf than the
  // sample: titled, their downloads paused, and in step with the server.
  void fillShelf(int count) {
    std::string ids;
    for (int id = 2; id < count + 2; ++id) ids.append(" ").append(std::to_string(id));
    int status = -1;
    const std::string added = runQor("shelf add" + ids, &status);
    ASSERT_EQ(status, 0) << added.substr(0, 2000);
    auto db = SQLiteConnection::open(served.home().path() + "/Documents/users/1001/db.sqlite");
    ASSERT_TRUE(db);
    ASSERT_TRUE(db->execute("update LXLocalShelfItem set state = 3, title = 'Book ' || publicationID"));
    const Value now(Clock::currentTime());
    for (const char* table : {"LXProgressSyncStats", "LXAnnotationSyncStats", "LXBookmarkSyncStats"})
      ASSERT_TRUE(db->execute(std::string("insert or replace into ") + table +
                                  " (worksID, syncTime) select publicationID, ? from LXLocalShelfItem",
                              {now}));
  }

  // A script of resources/sample/ played on the profile over the sample book,
  // downloaded in a home of its own so that it comes anew and unread; its shots
  // go to `pictures`. A failed sign-in or download is the run's failure.
  static AppRun playOnTheDownloadedBook(const char* profile, const char* script, const TempDir& pictures,
                                        const char* folder = "resources/sample/", bool display = false,
                                        const std::string& options = "") {
    AppRun run;
    ServedHome home;
    if (!home.started()) return run;
    run.out = runQor("login --user reader --password-stdin < " + home.password(), &run.status);
    if (run.status != 0) return run;
    run.out = runQor("download 1", &run.status);
    if (run.status != 0) return run;
    // Web pages need an X server of their own.
    const std::string prefix = display ? sourceDir() + "/scripts/with-display " : std::string();
    run.status = runCommand(prefix + qorExecutable() + " app --device " + profile + " --shots " + pictures.path() +
                                " --script " + sourceDir() + "/" + folder + script + " " + options + " 2>&1",
                            &run.out, true);
    return run;
  }

  // The paths the server was asked for, in order (its request log).
  std::vector<std::string> requestedPaths() const {
    std::vector<std::string> paths;
    std::ifstream log(logDir.file("requests.log"));
    for (std::string method, target, rest; log >> method >> target && std::getline(log, rest);)
      paths.push_back(target.substr(0, target.find('?')));
    return paths;
  }
  static bool contains(const std::vector<std::string>& paths, const std::string& path) {
    return std::find(paths.begin(), paths.end(), path) != paths.end();
  }

  TempDir logDir;
  ServedHome served{{"--request-log", logDir.file("requests.log")}};
  TempDir dir, shots;
};

std::string phoneOrTablet(const ::testing::TestParamInfo<const char*>& info) {
  return deviceTestName(info.param);
}

// A tour on a phone and a tablet: a test for each, as each plays a long tour.
class AppCommandOnDevice : public AppCommandTest, public ::testing::WithParamInterface<const char*> {};

using TourOnDevice = AppCommandOnDevice;
using ShareSheetOnDevice = AppCommandOnDevice;
using ReadersNotesOnDevice = AppCommandOnDevice;

// The tour of scripts/run: the shelf, the sample book opened by its title under
// the first reading's introduction, a page turned, and back to the shelf.
TEST_P(TourOnDevice, ReadsTheDownloadedBookAndComesBackToTheShelf) {
  const char* profile = GetParam();
  TempDir pictures;
  const AppRun run = playOnTheDownloadedBook(profile, "app-tour.txt", pictures);
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(picturesIn(pictures.path()),
            (std::set<std::string>{"shelf.png", "introduction.png", "reader.png", "page.png", "back.png"}));
  // The tab by its title, the book by its title, the chrome's close button by its label.
  EXPECT_NE(run.out.find("tap \"Local\": "), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("tap \"The Harbour and the Garden\": LXShelfItemCell "), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("tap \"Close\": "), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("wait 3: quiet"), std::string::npos) << run.out;
  // A tour of scripts/run says nothing at warning level or worse.
  EXPECT_EQ(warningLines(run.out), std::vector<std::string>{});
  for (const char* shot : {"shelf", "introduction", "reader", "page", "back"})
    expectPictureMatchesGolden(pictures.file(std::string(shot) + ".png"),
                               std::string("app/") + shot + "-" + profile + ".png");
}

INSTANTIATE_TEST_SUITE_P(AppCommandTest, TourOnDevice, ::testing::Values("iphone-4.7", "ipad"), phoneOrTablet);

// The help desk from the settings screen, on a phone and a tablet, a scene of
// tests/fixtures/app/feedback.txt a test, each against a server and in a home
// of its own, so that the thread comes unread.
class HelpDeskOnDevice : public AppCommandTest, public ::testing::WithParamInterface<const char*> {
 protected:
  // Plays the scene signed in, then reads the server's request log.
  void play(const std::string& scene) {
    ASSERT_TRUE(home.started()) << home.serve().text();
    run.out = runQor("login --user reader --password-stdin < " + home.password(), &run.status);
    ASSERT_EQ(run.status, 0) << run.out;
    const std::string script = tourScene("/tests/fixtures/app/feedback.txt", scene, scripts);
    ASSERT_FALSE(script.empty()) << "no scene " << scene;
    // From the source folder, where the script's pictures are.
    run.status = runCommand("cd " + sourceDir() + " && " + qorExecutable() + " app --device " + GetParam() +
                                " --shots " + pictures.path() + " --launch-url qor://p/settings/ --script " + script +
                                " 2>&1",
                            &run.out, true);
    ASSERT_EQ(run.status, 0) << run.out;
    ASSERT_NO_FATAL_FAILURE(readRequests());
  }

  // The paths asked for, the uploads (at most three at a time) with their
  // ids and shapes, and the posts. Each upload's line: "… upload N in flight
  // M peak P id ID WxH …".
  void readRequests() {
    std::ifstream requests(log.file("requests.log"));
    for (std::string line; std::getline(requests, line);) {
      std::istringstream words(line);
      std::string method, target;
      words >> method >> target;
      const std::string path = target.substr(0, target.find('?'));
      paths.push_back(path);
      if (method == "POST" && path == "/api/v2/attachments") {
        std::string word, number, id, size;
        uint64_t peak = 0;
        while (words >> word && word != "peak") {}
        words >> peak >> word >> id >> size;
        EXPECT_GE(peak, 1u) << line;
        EXPECT_LE(peak, 3u) << line;
        EXPECT_EQ(word, "id") << line;
        uploadIDs.push_back(id);
        const size_t x = size.find('x');
        ASSERT_NE(x, std::string::npos) << line;
        const long width = std::stol(size.substr(0, x)), height = std::stol(size.substr(x + 1));
        uploadShapes.push_back(width < height ? "tall" : width > height ? "wide" : "square");
      } else if (method == "POST" && path.rfind("/api/v2/feedback_ng", 0) == 0) {
        posts.push_back(line);
      }
    }
  }

  // The id of the first upload of `shape`.
  std::string idOf(const std::string& shape) const {
    for (size_t i = 0; i < uploadShapes.size(); ++i)
      if (uploadShapes[i] == shape) return uploadIDs[i];
    return "none";
  }

  void expectGoldens(std::initializer_list<const char*> shots) const {
    for (const char* shot : shots)
      expectPictureMatchesGolden(pictures.file(std::string(shot) + ".png"),
                                 std::string("app/") + shot + "-" + GetParam() + ".png");
  }

  TempDir pictures, log, scripts;
  ServedHome home{{"--request-log", log.file("requests.log")}};
  AppRun run;
  std::vector<std::string> paths, uploadIDs, uploadShapes, posts;
};

// The thread list, the unread thread (marked read once), its third image and
// a swipe back to the second.
TEST_P(HelpDeskOnDevice, ListsThreadsOpensOneAndItsImages) {
  ASSERT_NO_FATAL_FAILURE(play("thread"));
  EXPECT_NE(run.out.find("tap 254 367: UIImageView"), std::string::npos) << run.out;
  expectGoldens({"feedback-list", "feedback-thread", "feedback-viewer", "feedback-swipe"});
  EXPECT_TRUE(contains(paths, "/api/v2/feedback_ng"));
  EXPECT_EQ(std::count(paths.begin(), paths.end(), "/api/v2/feedback_ng/93/read"), 1);
  EXPECT_TRUE(contains(paths, "/static/feedback-3.png"));
}

// A reply with one picture, posted once with its id, which reloads the thread
// without marking it read again.
TEST_P(HelpDeskOnDevice, RepliesWithAPictureAndReloadsTheThread) {
  ASSERT_NO_FATAL_FAILURE(play("reply"));
  // What was posted shows today's time: the shot is only looked for.
  EXPECT_TRUE(fs::exists(pictures.file("feedback-replied.png")));
  EXPECT_TRUE(contains(paths, "/api/v2/feedback_ng/93/followups"));
  EXPECT_EQ(std::count(paths.begin(), paths.end(), "/api/v2/feedback_ng/93/read"), 1);
  ASSERT_EQ(uploadIDs.size(), 1u);
  ASSERT_EQ(posts.size(), 1u);
  EXPECT_NE(posts[0].find("/api/v2/feedback_ng/93/followups"), std::string::npos) << posts[0];
  EXPECT_NE(posts[0].find("[" + uploadIDs[0] + "]"), std::string::npos) << posts[0];
  EXPECT_EQ(uploadShapes[0], "square");
}

// A new feedback with a phone number and three pictures over Wi-Fi: at most
// three uploads at a time, then one post naming them in the order picked, and
// the list with the new thread.
TEST_P(HelpDeskOnDevice, PostsANewFeedbackWithThreePictures) {
  ASSERT_NO_FATAL_FAILURE(play("new"));
  expectGoldens({"feedback-compose"});
  // What was posted shows today's time: the shot is only looked for.
  EXPECT_TRUE(fs::exists(pictures.file("feedback-posted.png")));
  EXPECT_TRUE(contains(paths, "/api/v2/feedback_ng"));
  ASSERT_EQ(uploadIDs.size(), 3u);
  ASSERT_EQ(posts.size(), 1u);
  EXPECT_NE(posts[0].find("[" + idOf("tall") + "," + idOf("wide") + "," + idOf("square") + "]"), std::string::npos)
      << posts[0];
  EXPECT_NE(posts[0].find("13800138000"), std::string::npos) << posts[0];
}

INSTANTIATE_TEST_SUITE_P(AppCommandTest, HelpDeskOnDevice, ::testing::Values("iphone-4.7", "ipad"), phoneOrTablet);

// The reader's share sheet: a heading selected, the menu's "Share" opens the
// sheet over the reader with the passage's activities, and its cancel button
// (a phone) or a tap outside its popover (a tablet) closes it.
TEST_P(ShareSheetOnDevice, TheSelectionMenusShareOpensItAndCancelClosesIt) {
  const char* profile = GetParam();
  TempDir pictures;
  const AppRun run = playOnTheDownloadedBook(profile, "share-tour.txt", pictures);
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_NE(run.out.find("tap \"Share\": _LXReaderSelectionMenuItemRecommendButton "), std::string::npos) << run.out;
  for (const char* shot : {"share", "share-cancelled"})
    expectPictureMatchesGolden(pictures.file(std::string(shot) + ".png"),
                               std::string("app/") + shot + "-" + profile + ".png");
}

INSTANTIATE_TEST_SUITE_P(AppCommandTest, ShareSheetOnDevice, ::testing::Values("iphone-4.7", "ipad"), phoneOrTablet);

// The notes screen from the reader's control center: a pulled bookmark and an
// underline listed on their tabs, no annotations, and the underline's row
// taking the reader back to its page.
TEST_P(ReadersNotesOnDevice, ListWhatWasMarkedAndTakeTheReaderBack) {
  const char* profile = GetParam();
  TempDir pictures;
  // The lists show the day the notes were made: a day of the app's own.
  const AppRun run = playOnTheDownloadedBook(profile, "notes.txt", pictures, "tests/fixtures/app/", false,
                                             "--date 2016-05-01T12:00:00+0000");
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_NE(run.out.find("pull: bookmarked"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("tap \"Notes\": "), std::string::npos) << run.out;
  for (const char* shot : {"notes-bookmarks", "notes-underlines", "notes-annotations", "notes-picked"})
    expectPictureMatchesGolden(pictures.file(std::string(shot) + ".png"),
                               std::string("app/") + shot + "-" + profile + ".png");
}

INSTANTIATE_TEST_SUITE_P(AppCommandTest, ReadersNotesOnDevice, ::testing::Values("iphone-4.7", "ipad"), phoneOrTablet);

// A note written on a passage, read on its card, made private, edited through
// the sheet and deleted, all from the card's own page, on a phone and a tablet:
// a test for each, as each plays a long tour.
class AnnotationOnDevice : public AppCommandTest,
                           public ::testing::WithParamInterface<std::pair<const char*, const char*>> {};

TEST_P(AnnotationOnDevice, AnAnnotationIsWrittenReadEditedAndDeletedFromItsCard) {
  const auto& [profile, script] = GetParam();
  TempDir pictures;
  // The card shows when the note was made: a time of the app's own.
  const AppRun run = playOnTheDownloadedBook(profile, script, pictures, "tests/fixtures/app/", true,
                                             "--date 2016-05-01T12:00:00+0000");
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_NE(run.out.find("tap \"Note\": _LXReaderSelectionMenuItemAnnotateButton"), std::string::npos) << run.out;
  for (const char* shot : {"annotation-sheet", "annotation-marked", "card", "annotation-edit", "card-edited",
                           "annotation-deleted"})
    expectPictureMatchesGolden(pictures.file(std::string(shot) + ".png"),
                               std::string("app/") + shot + "-" + profile + ".png");
}

// The tablet's page puts the mark elsewhere.
INSTANTIATE_TEST_SUITE_P(AppCommandTest, AnnotationOnDevice,
                         ::testing::Values(std::pair{"iphone-4.7", "annotation.txt"},
                                           std::pair{"ipad", "annotation-tablet.txt"}),
                         [](const ::testing::TestParamInfo<std::pair<const char*, const char*>>& info) {
                           return deviceTestName(info.param.first);
                         });

// A new home: the welcome screen's prompt, the tabs for an anonymous user, and
// the prompt again after the sign-out.
TEST_F(AppCommandTest, WelcomeScriptSignsInAnonymouslyAndOut) {
  // The seed fixes the store's first tab, drawn by chance.
  const AppRun run = app("--seed 1 --script " + sourceDir() + "/tests/fixtures/app/welcome.txt");
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_NE(run.out.find("welcome.png: welcome, user 0"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("tabs.png: tabs, user "), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("tabs.png: tabs, user 0\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("welcome-again.png: welcome, user 0"), std::string::npos) << run.out;
  expectPictureMatchesGolden(shots.file("welcome.png"), "app/welcome.png");
  expectPictureMatchesGolden(shots.file("tabs.png"), "app/tabs.png");
}

// A new home: the native sign-in from the welcome prompt, a refusal, the
// password manager's login, a sign-out and a registration on the account page.
class SignInScriptOnDevice : public AppCommandTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(SignInScriptOnDevice, ReachesTheRealAccountScreens) {
  // A device in a home of its own, whose registration makes the first new user.
  const std::string profile = GetParam();
  ServedHome home{{"--request-log", logDir.file("requests-" + profile + ".log")}};
  ASSERT_TRUE(home.started());
  TempDir pictures;
  // The registration page is a real web page: under an X server of its own.
  AppRun run;
  run.status = runCommand(sourceDir() + "/scripts/with-display " + qorExecutable() + " app --device " + profile +
                              " --shots " + pictures.path() + " --script " + sourceDir() +
                              "/tests/fixtures/app/sign-in.txt 2>&1",
                          &run.out, true);
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_NE(run.out.find("tap \"Sign In\": _LXSignInViewController_SignInButton"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("tap \"Password manager\": UIButton"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("sign-in-refused.png: welcome, user 0"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("tabs.png: tabs, user 1001"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("welcome-again.png: welcome, user 0"), std::string::npos) << run.out;
  // The registration made a new account and signed it in.
  EXPECT_NE(run.out.find("signed-up.png: tabs, user 800001"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("fixture-pass-1"), std::string::npos);
  const std::string suffix = profile == "ipad" ? "-ipad" : "";
  for (const char* shot : {"sign-in", "sign-in-refused", "sign-up"})
    expectPictureMatchesGolden(pictures.file(std::string(shot) + ".png"), std::string("app/") + shot + suffix + ".png");
  // Passwords never reach the server's request log.
  std::ifstream log(logDir.file("requests-" + profile + ".log"));
  const std::string logged((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
  EXPECT_FALSE(logged.empty());
  EXPECT_EQ(logged.find("fixture-pass-1"), std::string::npos);
  EXPECT_EQ(logged.find("wrong-pass"), std::string::npos);
  EXPECT_EQ(logged.find("fresh-pass-9"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(AppCommandTest, SignInScriptOnDevice, ::testing::Values("iphone-4.7", "ipad"), phoneOrTablet);

TEST_F(AppCommandTest, WithoutAScriptShootsTheLaunch) {
  signIn();
  const AppRun run = app("");
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_NE(run.out.find("launch.png: tabs, user "), std::string::npos) << run.out;
  EXPECT_EQ(picturesIn(shots.path()), std::set<std::string>{"launch.png"});
  // A plain signed-in launch asks for the coupon give-away.
  EXPECT_TRUE(contains(requestedPaths(), "/api/v2/popup_coupon"));
}

// A full disk: the app opens on what is there, says once that changes cannot
// be saved, and all is saved again once space is freed.
TEST_F(AppCommandTest, AFullDiskOpensTheAppAndSaysOnceThatChangesCannotBeSaved) {
  SmallFileSystem disk("64m");
  if (!disk.mounted()) GTEST_SKIP() << "mounting a small tmpfs needs root";
  ScopedEnvironmentVariable home("APP_HOME", disk.path().c_str());
  signIn();
  const AppRun first = app("");
  ASSERT_EQ(first.status, 0) << first.out;
  fs::remove(shots.file("launch.png"));
  disk.fill();
  const AppRun run = app("");
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_NE(run.out.find("launch.png: tabs, user 1001"), std::string::npos) << run.out;
  const std::string told = "the disk is full: changes cannot be saved until space is freed";
  const size_t at = run.out.find(told);
  EXPECT_NE(at, std::string::npos) << run.out;
  EXPECT_EQ(run.out.find(told, at + 1), std::string::npos) << "told once: " << run.out;
  EXPECT_EQ(run.out.find("the session is kept"), std::string::npos) << run.out;
  EXPECT_EQ(picturesIn(shots.path()), std::set<std::string>{"launch.png"});
  disk.drain();
  int status = -1;
  const std::string session = runQor("session", &status);
  EXPECT_EQ(status, 0) << session;
  EXPECT_NE(session.find("status: authorized"), std::string::npos) << session;
  EXPECT_EQ(session.find(told), std::string::npos) << session;
}

// Another process holds the session store (a download under way): the app
// does not start as nobody, it says why, and the session outlives it.
TEST_F(AppCommandTest, ASessionStoreHeldElsewhereIsReportedAndTheSessionKept) {
  signIn();
  std::string store;
  for (const auto& entry : fs::directory_iterator(served.home().path() + "/Documents/sessions")) store = entry.path();
  ASSERT_FALSE(store.empty());
  {
    Ref<LXLevelDB> held = LXLevelDB::initWithPath(store);
    ASSERT_TRUE(held);
    const AppRun run = app("");
    EXPECT_EQ(run.status, 1) << run.out;
    EXPECT_NE(run.out.find("qor app: another process holds the session store; the session is kept"), std::string::npos)
        << run.out;
    EXPECT_EQ(picturesIn(shots.path()), std::set<std::string>{});
    int status = -1;
    const std::string session = runQor("session", &status);
    EXPECT_EQ(status, 1) << session;
    EXPECT_NE(session.find("another process holds the session store"), std::string::npos) << session;
    EXPECT_EQ(session.find("expired"), std::string::npos) << session;
  }
  int status = -1;
  const std::string session = runQor("session", &status);
  EXPECT_EQ(status, 0) << session;
  EXPECT_NE(session.find("status: authorized"), std::string::npos) << session;
}

// A download the server holds at about a third: the shelf cell shows the
// percentage on its track over the faded cover, and no unread dot.
TEST_F(AppCommandTest, ADownloadHeldByTheServerShowsItsPercentageOnTheShelfCell) {
  ServedHome home{{"--hold-package-after", "30000"}};
  ASSERT_TRUE(home.started()) << home.serve().text();
  int status = -1;
  std::string out = runQor("login --user reader --password-stdin < " + home.password(), &status);
  ASSERT_EQ(status, 0) << out;
  out = runQor("shelf add 1", &status);
  ASSERT_EQ(status, 0) << out;
  // The lowered cap says the server holds a transfer: the waits do not wait
  // on it once it stalled, and give up after two seconds at most.
  const AppRun run = script("tap 50% 10%\ntap \"Menu\"\ntap \"Local\"\nexpect \"35%\"\nshot held\n",
                            "QOR_APP_WAIT_CAP_SECONDS=2");
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_NE(run.out.find("expect \"35%\": _LXShelfItemPercentageLabel"), std::string::npos) << run.out;
  home.serve().stop();
  EXPECT_NE(home.serve().text().find("package: GET /cdn/packages/1/composite -> 200, held after 30000 bytes"),
            std::string::npos)
      << home.serve().text();
  expectPictureMatchesGolden(shots.file("held.png"), "app/shelf-held-iphone-4.7.png");
}

// The settings screen's What's New and about screen on a phone and a tablet, a
// scene of tests/fixtures/app/about.txt a test, each signed in against a server
// of its own.
class AboutOnDevice : public ::testing::TestWithParam<const char*> {
 protected:
  // Plays the scene under an X server of its own, as web pages need.
  // `environment` stands before the app's command ("LANGUAGE=zh_CN ").
  void play(const std::string& scene, const std::string& environment = "") {
    ASSERT_TRUE(home.started()) << home.serve().text();
    run.out = runQor("login --user reader --password-stdin < " + home.password(), &run.status);
    ASSERT_EQ(run.status, 0) << run.out;
    const std::string script = tourScene("/tests/fixtures/app/about.txt", scene, scripts);
    ASSERT_FALSE(script.empty()) << "no scene " << scene;
    run.status = runCommand(environment + sourceDir() + "/scripts/with-display " + qorExecutable() + " app --device " +
                                GetParam() + " --shots " + pictures.path() +
                                " --launch-url qor://p/settings/ --script " + script +
                                " 2>&1",
                            &run.out, true);
    ASSERT_EQ(run.status, 0) << run.out;
  }

  void expectAnswers(std::initializer_list<const char*> answers) const {
    for (const char* answer : answers) EXPECT_NE(run.out.find(answer), std::string::npos) << answer << "\n" << run.out;
  }

  ServedHome home;
  TempDir pictures, scripts;
  AppRun run;
};

// What's New opens its page in the in-app browser, and its Back button leaves it.
TEST_P(AboutOnDevice, WhatsNewShowsItsPage) {
  ASSERT_NO_FATAL_FAILURE(play("whats-new"));
  expectAnswers({"page: \"What's New\"", "tap \"Back\": LXScreenImageButton"});
  expectPictureMatchesGolden(pictures.file("whats-new.png"), std::string("app/whats-new-") + GetParam() + ".png");
}

// The about screen shows the template package's version and the acknowledgements.
TEST_P(AboutOnDevice, AboutShowsTheTemplatesVersionAndAcknowledgements) {
  ASSERT_NO_FATAL_FAILURE(play("about"));
  expectAnswers({"expect \"Templates 1\"", "page: \"Acknowledgements\""});
  expectPictureMatchesGolden(pictures.file("about.png"), std::string("app/about-") + GetParam() + ".png");
}

// The acknowledgements page reads in the app's language, as the screen around it.
TEST_P(AboutOnDevice, TheAcknowledgementsReadInTheAppsLanguage) {
  ASSERT_NO_FATAL_FAILURE(play("about-chinese", "LANGUAGE=zh_CN LANG=C.UTF-8 "));
  expectAnswers({"expect \"模板 1\"", "page: \"致谢\""});
}

INSTANTIATE_TEST_SUITE_P(AppAboutCommandTest, AboutOnDevice, ::testing::Values("iphone-4.7", "ipad"), phoneOrTablet);

// A shelf of ten thousand books opens, scrolls to its last row and back, and
// only the cells in view (and a few waiting for reuse) exist.
TEST_F(AppCommandTest, ATenThousandBookShelfKeepsOnlyTheVisibleCells) {
  signIn();
  fillShelf(10'000);
  const AppRun run = script("tap 50% 10%\ntap \"Menu\"\ntap \"Local\"\nshot shelf\nexpect \"Book 10001\"\n"
                            "scroll end\nexpect \"Book 2\"\nshot end\nscroll top\nexpect \"Book 10001\"\n");
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_NE(run.out.find("shelf.png: tabs"), std::string::npos) << run.out;
  for (const char* verb : {"scroll end: UICollectionView at ", "scroll top: UICollectionView at "}) {
    const size_t line = run.out.find(verb);
    ASSERT_NE(line, std::string::npos) << run.out;
    const size_t cells = run.out.find("cells: ", line);
    ASSERT_NE(cells, std::string::npos) << run.out;
    size_t onScreen = 0, pooled = 0;
    ASSERT_EQ(std::sscanf(run.out.c_str() + cells, "cells: %zu on screen, %zu pooled", &onScreen, &pooled), 2);
    EXPECT_GT(onScreen, 0u) << verb;
    EXPECT_LT(onScreen + pooled, 40u) << verb;
  }
}

// Image-only buttons answer to the names a user gives them.
TEST_F(AppCommandTest, ImageOnlyButtonsAnswerToTheirLabels) {
  signIn();
  const AppRun run = script("tap 50% 10%\ntap \"Menu\"\ntap \"Local\"\nexpect \"Edit\"\ntap \"Edit\"\n");
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_NE(run.out.find("expect \"Edit\": "), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("tap \"Edit\": "), std::string::npos) << run.out;
}

// Controls drawn by layers answer to the texts a user reads on them, once each:
// the shelf's search field by its prompt, the reader's toolbar, its selection
// menu and the settings panel's rows.
TEST_F(AppCommandTest, LayerDrawnControlsAnswerToTheirTexts) {
  signIn();
  int status = -1;
  const std::string downloaded = runQor("download 1", &status);
  ASSERT_EQ(status, 0) << downloaded;
  const AppRun run = script(
      "tap 50% 10%\ntap \"Menu\"\ntap \"Local\"\nexpect \"Search books in shelf\"\n"
      "tap \"The Harbour and the Garden\"\nwait 3\ntap 50% 50%\nwait 1\n"
      "tap 50% 50%\nwait 1\ntap \"Contents\"\nwait 1\ntap \"Close\"\nwait 1\n"
      "tap 50% 50%\nwait 1\nexpect \"Notes\"\ntap \"Settings\"\nwait 1\ntap \"Small\"\nwait 3\n"
      "tap 50% 50%\nwait 1\ntap \"Settings\"\nwait 1\ntap \"Dark\"\nwait 3\n"
      "tap 50% 50%\nwait 1\ntap 97% 50%\nwait 1\npress 30% 60% 1\nwait 1\nexpect \"Note\"\ntap \"Underline\"\nwait 1\n");
  ASSERT_EQ(run.status, 0) << run.out;
  for (const char* line : {"tap \"Contents\": LXReaderToolbarButton ", "tap \"Settings\": LXReaderToolbarButton ",
                           "tap \"Small\": LXReaderFontSizeSelectorButton ", "tap \"Dark\": LXReaderStyleSelectorButton ",
                           "tap \"Underline\": _LXReaderSelectionMenuItemUnderlineButton "}) {
    const size_t at = run.out.find(line);
    ASSERT_NE(at, std::string::npos) << line << "\n" << run.out;
    EXPECT_NE(run.out.substr(at, run.out.find('\n', at) - at).find("(1 matched)"), std::string::npos)
        << run.out.substr(at, run.out.find('\n', at) - at);
  }
}

// Scripts as a hostile user writes them end without a crash, with the line
// named, and leave no picture behind, in the shots' directory or out of it.
struct BadScript {
  const char* what;
  std::string script;
  const char* message;
};
void PrintTo(const BadScript& bad, std::ostream* out) { *out << bad.what; }

class BadAppScript : public AppCommandTest, public ::testing::WithParamInterface<BadScript> {};

TEST_P(BadAppScript, IsRefusedWithItsLine) {
  const AppRun run = script(GetParam().script);
  EXPECT_EQ(run.status, 1) << run.out;
  EXPECT_NE(run.out.find(GetParam().message), std::string::npos) << run.out;
  EXPECT_TRUE(picturesIn(shots.path()).empty());
  EXPECT_FALSE(fs::exists(fs::path(shots.path()).parent_path() / "x.png"));
}

INSTANTIATE_TEST_SUITE_P(
    AppCommandTest, BadAppScript,
    ::testing::Values(
        BadScript{"an unknown verb", "# first\nfly 1 2\n", "line 2: unknown verb 'fly'"},
        BadScript{"a shot out of the directory", "shot ../x\n", "line 1: shot NAME"},
        BadScript{"a shot in a subdirectory", "shot a/b\n", "line 1: shot NAME"},
        BadScript{"a shot with a NUL", std::string("shot \"a") + '\0' + "b\"\n", "line 1: shot NAME"},
        BadScript{"a hidden shot", "shot .x\n", "line 1: shot NAME"},
        BadScript{"a quote left open", "tap \"Local\n", "line 1: a quote is not closed"},
        BadScript{"a tap on nothing", "tap \"No such button\"\n", "line 1: nothing to tap reads \"No such button\""},
        BadScript{"a tap with one number", "tap 10\n", "line 1: tap X Y"},
        BadScript{"a negative wait", "wait -1\n", "line 1: wait S"},
        BadScript{"an expectation not met", "expect \"Nowhere\"\n", "line 1: nothing on screen reads \"Nowhere\""},
        BadScript{"a sign-out with nobody in", "sign-out\n", "line 1: nobody is signed in"},
        BadScript{"typing with no keyboard", "type \"abc\"\n", "line 1: no text input has the keyboard"},
        BadScript{"a pick with no picker", "photos granted\ncamera ask\npick cancel\n",
                  "line 3: no image picker on screen"},
        BadScript{"a permission of another kind", "photos maybe\n", "line 1: photos granted|denied|ask"}),
    [](const ::testing::TestParamInfo<BadScript>& info) { return testNameOf(info.param.what); });

// A device nobody makes and a script that is not there are refused as well.
TEST_F(AppCommandTest, RefusesBadOptions) {
  EXPECT_EQ(app("--device toaster").status, 1);
  EXPECT_EQ(app("--script " + dir.file("missing")).status, 1);
}

TEST_F(AppCommandTest, HostileInputsEndTheScriptCleanly) {
  // A URL of 100,000 characters goes through the delegate's URL callback like any other.
  const AppRun open = script("open \"qor://show_toast?message=" + std::string(100000, 'x') + "\"\nshot after\n");
  ASSERT_EQ(open.status, 0) << open.out.substr(0, 2000);
  EXPECT_NE(open.out.find("open: "), std::string::npos);
  EXPECT_NE(open.out.find("after.png: welcome"), std::string::npos);
  // A wait far longer than the real-time cap ends at the cap and says so.
  const AppRun wait = script("wait 100000\nshot after-wait\n", "QOR_APP_WAIT_CAP_SECONDS=1");
  ASSERT_EQ(wait.status, 0) << wait.out;
  EXPECT_NE(wait.out.find("wait 100000: capped after 1.0 s of real time"), std::string::npos) << wait.out;
  EXPECT_NE(wait.out.find("after-wait.png: welcome"), std::string::npos) << wait.out;
  // An await that gives up says on which screen, for what and after how long.
  const AppRun await = script("await \"Nowhere\"\n", "QOR_APP_WAIT_CAP_SECONDS=1");
  EXPECT_EQ(await.status, 1) << await.out;
  EXPECT_NE(await.out.find("line 1: nothing on LX"), std::string::npos) << await.out;
  EXPECT_NE(await.out.find(" read \"Nowhere\" after 1 s of real time"), std::string::npos) << await.out;
}

// Outside URLs, at launch and later, reach the app through the delegate as the
// platform hands them over; the lifecycle verbs answer with the app's state.
TEST_F(AppCommandTest, DeliversOutsideURLsAndLifecycleEvents) {
  signIn();
  // The launch URL's settings screen, with no coupon over it; the toast's
  // success bar; an outside link to the web behind the prompt sheet, not opened.
  std::ofstream(dir.file("script")) << "expect \"Settings\"\n"
                                       "open \"qor://show_toast?message=Hi&level=info\"\nexpect \"Hi\"\nshot toast\n"
                                       "wait 3\nopen \"qor://open_url?url=https://example.org\"\n"
                                       "expect \"Open in Safari\"\nexpect \"Copy the link\"\ntap \"Cancel\"\n"
                                       "resign\nactive\ntap 50% 50%\nterminate\n";
  const AppRun run = app("--device iphone-4.7 --launch-url qor://p/settings/ --script " + dir.file("script"));
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_NE(run.out.find("open: handled"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("expect \"Hi\": UILabel"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("toast.png: tabs"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("expect \"Open in Safari\": UIButton"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("resign: the app is inactive"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("active: the app is active"), std::string::npos) << run.out;
  // Places in "%" are of the window: the middle of a 375 by 667 screen.
  EXPECT_NE(run.out.find("tap 187.5 333.5: "), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("terminate: the app is terminated"), std::string::npos) << run.out;
  // A launch for a URL is the URL's: no coupon give-away is asked for.
  const std::vector<std::string> paths = requestedPaths();
  EXPECT_TRUE(contains(paths, "/api/v2/people")) << "the log is read";
  EXPECT_FALSE(contains(paths, "/api/v2/popup_coupon"));
}

// A notification the user opened while the app launched arrives during the
// intro; its route opens once the welcome screen has left.
TEST_F(AppCommandTest, APushOpenedDuringTheIntroOpensItsRouteAfterTheWelcomeScreen) {
  signIn();
  std::ofstream(dir.file("script")) << "expect \"Settings\"\nshot pushed\n";
  const AppRun run = app("--device iphone-4.7 --script " + dir.file("script") +
                         " --launch-push '{\"aps\": {\"alert\": \"Hi\", \"badge\": 1}, \"v\": \"0,12,3,qor://p/settings/\"}'");
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_NE(run.out.find("launch push: delivered during the intro"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("pushed.png: tabs"), std::string::npos) << run.out;
  for (const char* bad : {"[1]", "{", "\"text\""})
    EXPECT_EQ(app(std::string("--launch-push '") + bad + "'").status, 1) << bad;
}


// A script of the checkout (`script`, from its root) played on the profile under
// an X server of its own, signed in as the current home is; its shots go to
// `pictures`; `options` go to `qor app` too.
AppRun playWithDisplay(const std::string& profile, const std::string& script, const TempDir& pictures,
                       const std::string& options = "") {
  AppRun run;
  run.status = runCommand(sourceDir() + "/scripts/with-display " + qorExecutable() + " app " + options + " --device " +
                              profile + " --shots " + pictures.path() + " --script " + sourceDir() + script + " 2>&1",
                          &run.out, true);
  return run;
}

// The works pages of scripts/run on one device, in a home and a server of its
// own: the column's profile, its chapter list, a chapter in the web reader
// and the column's topic in the in-app browser.
class WorksTourOnDevice : public ::testing::TestWithParam<const char*> {};

TEST_P(WorksTourOnDevice, ShowsTheProfileTheChaptersAChapterAndAPublisherPage) {
  const std::string profile = GetParam();
  ServedHome home;
  ASSERT_TRUE(home.started()) << home.serve().text();
  int status = -1;
  runQor("login --user reader --password-stdin < " + home.password(), &status);
  ASSERT_EQ(status, 0);
  TempDir pictures;
  const AppRun run = playWithDisplay(profile, "/resources/sample/works-tour.txt", pictures);
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(picturesIn(pictures.path()),
            (std::set<std::string>{"profile.png", "chapter-list.png", "chapter.png", "browser.png"}));
  // What the pages said: the works' title, the chapters' rows, the chapter's
  // page and the topic page signed in as the reader.
  for (const char* answer : {"page: \"A Serial Column\"", "page: 2\n", "page: \"First Light\"\n",
                             "page: \"Signed in as user 1001.\""})
    EXPECT_NE(run.out.find(answer), std::string::npos) << answer << "\n" << run.out;
  // A tour of scripts/run says nothing at warning level or worse.
  EXPECT_EQ(warningLines(run.out), std::vector<std::string>{});
  for (const char* shot : {"profile", "chapter-list", "chapter", "browser"})
    expectPictureMatchesGolden(pictures.file(std::string(shot) + ".png"),
                               std::string("app/works-") + shot + "-" + profile + ".png");
}

INSTANTIATE_TEST_SUITE_P(AppCommandTest, WorksTourOnDevice, ::testing::Values("iphone-4.7", "ipad"), phoneOrTablet);

// The store tour on one device, in a home and a server of its own: the store
// home on the tab the seed draws, the store search's suggestions and results,
// a named store page, the Column section and an author's page.
class StoreTourOnDevice : public ::testing::TestWithParam<const char*> {};

TEST_P(StoreTourOnDevice, ShowsTheStoreHomeItsSearchANamedPageTheColumnAndAnAuthor) {
  const std::string profile = GetParam();
  ServedHome home;
  ASSERT_TRUE(home.started()) << home.serve().text();
  int status = -1;
  runQor("login --user reader --password-stdin < " + home.password(), &status);
  ASSERT_EQ(status, 0);
  TempDir pictures;
  const AppRun run = playWithDisplay(profile, "/resources/sample/store-tour.txt", pictures, "--seed 1");
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(picturesIn(pictures.path()),
            (std::set<std::string>{"store-home.png", "strip-hidden.png", "search-suggestions.png", "search-results.png",
                                   "store-index.png", "column.png", "author.png"}));
  // The first slice, the page put 200 points down after the drag, the one
  // works the hot word "serial" finds, the first page of twenty tales, the
  // Book page's twelve sections, the Column's three tags and author 7's twenty works.
  const std::string firstSlice = profile == "ipad" ? "page: 10\n" : "page: 5\n";
  for (const std::string& answer : {firstSlice, std::string("page: 200\n"), std::string("page: 1\n"),
                                    std::string("page: 12\n"), std::string("page: 3\n"), std::string("page: 20\n")})
    EXPECT_NE(run.out.find(answer), std::string::npos) << answer << "\n" << run.out;
  // A tour of scripts/run says nothing at warning level or worse.
  EXPECT_EQ(warningLines(run.out), std::vector<std::string>{});
  for (const char* shot :
       {"store-home", "strip-hidden", "search-suggestions", "search-results", "store-index", "column", "author"})
    expectPictureMatchesGolden(pictures.file(std::string(shot) + ".png"),
                               std::string("app/store-") + shot + "-" + profile + ".png");
}

INSTANTIATE_TEST_SUITE_P(AppCommandTest, StoreTourOnDevice, ::testing::Values("iphone-4.7", "ipad"), phoneOrTablet);

// The category tour on one device, in a home and a server of its own: the
// picker from the store's toolbar, another category opened, and the landing
// page of a category that has one, in light and, from a dark link, dark; the
// dark page's search and category buttons.
class CategoryTourOnDevice : public ::testing::TestWithParam<const char*> {};

TEST_P(CategoryTourOnDevice, ShowsThePickerAnOpenCategoryAndALandingPage) {
  const std::string profile = GetParam();
  ServedHome home;
  ASSERT_TRUE(home.started()) << home.serve().text();
  int status = -1;
  runQor("login --user reader --password-stdin < " + home.password(), &status);
  ASSERT_EQ(status, 0);
  TempDir pictures;
  const AppRun run = playWithDisplay(profile, "/resources/sample/category-tour.txt", pictures, "--seed 1");
  ASSERT_EQ(run.status, 0) << run.out;
  const char* shots[] = {"categories", "category-open", "landing", "landing-dark", "landing-categories"};
  std::set<std::string> expected;
  for (const char* shot : shots) expected.insert(std::string(shot) + ".png");
  EXPECT_EQ(picturesIn(pictures.path()), expected);
  // The landing page's first slice: five sections, ten on a tablet.
  const std::string firstSlice = profile == "ipad" ? "page: 10\n" : "page: 5\n";
  EXPECT_NE(run.out.rfind(firstSlice), std::string::npos) << run.out;
  // The page's own bar took the taps: the store search's Cancel showed over it.
  for (const char* answer : {"tap \"Search\": LXScreenImageButton", "await \"Cancel\": ",
                             "tap \"Categories\": LXScreenImageButton"})
    EXPECT_NE(run.out.find(answer), std::string::npos) << answer << "\n" << run.out;
  // A tour of scripts/run says nothing at warning level or worse.
  EXPECT_EQ(warningLines(run.out), std::vector<std::string>{});
  for (const char* shot : shots)
    expectPictureMatchesGolden(pictures.file(std::string(shot) + ".png"),
                               std::string("app/store-") + shot + "-" + profile + ".png");
}

INSTANTIATE_TEST_SUITE_P(AppCommandTest, CategoryTourOnDevice, ::testing::Values("iphone-4.7", "ipad"), phoneOrTablet);

// The works-list tour on one device, in a home and a server of its own: a
// subcategory's list with its strip, the sort and filter panels, the filtered
// list and the category panel; a topic's list with its share sheet.
class WorksListTourOnDevice : public ::testing::TestWithParam<const char*> {};

TEST_P(WorksListTourOnDevice, ShowsTheListItsPanelsAndAFilteredList) {
  const std::string profile = GetParam();
  ServedHome home;
  ASSERT_TRUE(home.started()) << home.serve().text();
  int status = -1;
  runQor("login --user reader --password-stdin < " + home.password(), &status);
  ASSERT_EQ(status, 0);
  TempDir pictures;
  const AppRun run = playWithDisplay(profile, "/resources/sample/works-list-tour.txt", pictures);
  ASSERT_EQ(run.status, 0) << run.out;
  const char* shots[] = {"works-list", "sort-panel", "filter-panel", "filtered", "category-panel", "topic-share"};
  std::set<std::string> expected;
  for (const char* shot : shots) expected.insert(std::string(shot) + ".png");
  EXPECT_EQ(picturesIn(pictures.path()), expected);
  // The server's answers: a first page of twenty (of 25), the eight free tales
  // on sale once filtered, newest first, and the topic's twelve.
  for (const char* answer : {"page: 20\n", "page: 8\n", "page: 12\n", "tap \"Share\": "})
    EXPECT_NE(run.out.find(answer), std::string::npos) << answer << "\n" << run.out;
  // A tour of scripts/run says nothing at warning level or worse.
  EXPECT_EQ(warningLines(run.out), std::vector<std::string>{});
  for (const char* shot : shots)
    expectPictureMatchesGolden(pictures.file(std::string(shot) + ".png"),
                               std::string("app/store-") + shot + "-" + profile + ".png");
}

INSTANTIATE_TEST_SUITE_P(AppCommandTest, WorksListTourOnDevice, ::testing::Values("iphone-4.7", "ipad"), phoneOrTablet);

// The purchased library on one device, a scene of tests/fixtures/app/purchased.txt
// a test, each in a home and a server of its own: the reader's 45 works in
// covers and in rows, the sample book's download paused; the search for "ab"
// and batch download with two works chosen.
class PurchasedOnDevice : public ::testing::TestWithParam<const char*> {
 protected:
  void play(const std::string& scene) {
    ASSERT_TRUE(home.started()) << home.serve().text();
    int status = -1;
    runQor("login --user reader --password-stdin < " + home.password(), &status);
    ASSERT_EQ(status, 0);
    const std::string added = runQor("shelf add 1", &status);
    ASSERT_EQ(status, 0) << added;
    {
      auto db = SQLiteConnection::open(home.home().path() + "/Documents/users/1001/db.sqlite");
      ASSERT_TRUE(db);
      ASSERT_TRUE(db->execute("update LXLocalShelfItem set state = 3"));
    }
    const std::string script = tourScene("/tests/fixtures/app/purchased.txt", scene, scripts);
    ASSERT_FALSE(script.empty()) << "no scene " << scene;
    run.status = runCommand(sourceDir() + "/scripts/with-display " + qorExecutable() + " app --device " + GetParam() +
                                " --shots " + pictures.path() + " --script " + script + " 2>&1",
                            &run.out, true);
    ASSERT_EQ(run.status, 0) << run.out;
  }

  // The scene's pictures, no more, each as its golden.
  void expectShots(std::initializer_list<const char*> shots) const {
    std::set<std::string> expected;
    for (const char* shot : shots) expected.insert(std::string(shot) + ".png");
    EXPECT_EQ(picturesIn(pictures.path()), expected);
    for (const char* shot : shots)
      expectPictureMatchesGolden(pictures.file(std::string(shot) + ".png"),
                                 std::string("app/") + shot + "-" + GetParam() + ".png");
  }

  void expectAnswers(std::initializer_list<const char*> answers) const {
    for (const char* answer : answers) EXPECT_NE(run.out.find(answer), std::string::npos) << answer << "\n" << run.out;
  }

  // The sample book's download, resumed last, stalls at 30000 bytes.
  ServedHome home{{"--library-size", "45", "--hold-package-after", "30000"}};
  TempDir scripts, pictures;
  AppRun run;
};

// A first page of twenty, and the paused download.
TEST_P(PurchasedOnDevice, ShowsTheOwnedWorksInCovers) {
  ASSERT_NO_FATAL_FAILURE(play("covers"));
  expectAnswers({"page: 20\n", "page: \"Paused\""});
  expectShots({"purchased"});
}

// The rows remembered.
TEST_P(PurchasedOnDevice, ShowsTheOwnedWorksInRows) {
  ASSERT_NO_FATAL_FAILURE(play("rows"));
  expectAnswers({"page: \"list-view\""});
  expectShots({"purchased-list"});
}

// The search over the rows, for "ab".
TEST_P(PurchasedOnDevice, SearchesTheOwnedWorksAsTheTextIsTyped) {
  ASSERT_NO_FATAL_FAILURE(play("search"));
  expectShots({"purchased-search"});
}

// Two works chosen for download.
TEST_P(PurchasedOnDevice, ChoosesTwoWorksForBatchDownload) {
  ASSERT_NO_FATAL_FAILURE(play("batch"));
  expectAnswers({"page: \"Download (2)\""});
  expectShots({"purchased-batch"});
}

// The download resumed and held at 35%.
TEST_P(PurchasedOnDevice, ResumesThePausedDownloadAndShowsHowFarItGot) {
  ASSERT_NO_FATAL_FAILURE(play("downloading"));
  expectAnswers({"page: \"35%\""});
  expectShots({"purchased-downloading"});
}

INSTANTIATE_TEST_SUITE_P(AppCommandTest, PurchasedOnDevice, ::testing::Values("iphone-4.7", "ipad"), phoneOrTablet);

// Subscription management on one device, in a home and a server of its own:
// the current subscriptions, the history with its marks, a row swiped and the
// question its cancellation asks.
class SubscriptionsOnDevice : public ::testing::TestWithParam<const char*> {};

TEST_P(SubscriptionsOnDevice, ShowsBothTabsAndTheUnsubscribeQuestion) {
  const std::string profile = GetParam();
  ServedHome home;
  ASSERT_TRUE(home.started()) << home.serve().text();
  int status = -1;
  runQor("login --user reader --password-stdin < " + home.password(), &status);
  ASSERT_EQ(status, 0);
  TempDir pictures;
  const AppRun run = playWithDisplay(profile, "/tests/fixtures/app/subscriptions.txt", pictures);
  ASSERT_EQ(run.status, 0) << run.out;
  const char* shots[] = {"subscriptions", "subscriptions-history", "subscriptions-swipe", "subscriptions-unsubscribe"};
  std::set<std::string> expected;
  for (const char* shot : shots) expected.insert(std::string(shot) + ".png");
  EXPECT_EQ(picturesIn(pictures.path()), expected);
  for (const char* shot : shots)
    expectPictureMatchesGolden(pictures.file(std::string(shot) + ".png"),
                               std::string("app/") + shot + "-" + profile + ".png");
}

INSTANTIATE_TEST_SUITE_P(AppCommandTest, SubscriptionsOnDevice, ::testing::Values("iphone-4.7", "ipad"), phoneOrTablet);

// The subscription update feed on one device, in a home and a server of its
// own: the newest chapters and the manage button's sheet or popover.
class SubscriptionUpdatesOnDevice : public ::testing::TestWithParam<const char*> {};

TEST_P(SubscriptionUpdatesOnDevice, ShowsTheFeedAndItsManageChoices) {
  const std::string profile = GetParam();
  ServedHome home;
  ASSERT_TRUE(home.started()) << home.serve().text();
  int status = -1;
  runQor("login --user reader --password-stdin < " + home.password(), &status);
  ASSERT_EQ(status, 0);
  TempDir pictures;
  const AppRun run = playWithDisplay(profile, "/tests/fixtures/app/subscription-updates.txt", pictures);
  ASSERT_EQ(run.status, 0) << run.out;
  const char* shots[] = {"subscription-updates", "subscription-updates-manage"};
  std::set<std::string> expected;
  for (const char* shot : shots) expected.insert(std::string(shot) + ".png");
  EXPECT_EQ(picturesIn(pictures.path()), expected);
  for (const char* shot : shots)
    expectPictureMatchesGolden(pictures.file(std::string(shot) + ".png"),
                               std::string("app/") + shot + "-" + profile + ".png");
}

INSTANTIATE_TEST_SUITE_P(AppCommandTest, SubscriptionUpdatesOnDevice, ::testing::Values("iphone-4.7", "ipad"),
                         phoneOrTablet);

// The purchase sheet tour on one device, in a home and a server of its own:
// works 4 billed and paid (the success message said), a chapter billed under its own id, a purchase
// the server refuses shown with the failure message over the kept sheet, and a bill the balance
// does not cover topped up from the sheet, which then bills anew.
class PurchaseTourOnDevice : public ::testing::TestWithParam<const char*> {};

TEST_P(PurchaseTourOnDevice, BillsPaysAChapterAndAFailure) {
  const std::string profile = GetParam();
  ServedHome home;
  ASSERT_TRUE(home.started()) << home.serve().text();
  int status = -1;
  runQor("login --user reader --password-stdin < " + home.password(), &status);
  ASSERT_EQ(status, 0);
  TempDir pictures;
  const AppRun run = playWithDisplay(profile, "/resources/sample/purchase-tour.txt", pictures);
  ASSERT_EQ(run.status, 0) << run.out;
  const char* shots[] = {"purchase-sheet", "purchase-chapter", "purchase-failed", "purchase-topup",
                         "purchase-refetched"};
  std::set<std::string> expected;
  for (const char* shot : shots) expected.insert(std::string(shot) + ".png");
  EXPECT_EQ(picturesIn(pictures.path()), expected);
  for (const char* answer : {"page: \"A Priced Novel\"", "page: \"Chapter\"", "page: \"A Costly Works\""})
    EXPECT_NE(run.out.find(answer), std::string::npos) << answer << "\n" << run.out;
  // After the voucher the sheet billed anew: the real bill of the free works, with its green button.
  EXPECT_NE(run.out.find("expect \"Get\""), std::string::npos) << run.out;
  for (const char* shot : shots)
    expectPictureMatchesGolden(pictures.file(std::string(shot) + ".png"),
                               std::string("app/") + shot + "-" + profile + ".png");
}

INSTANTIATE_TEST_SUITE_P(AppCommandTest, PurchaseTourOnDevice, ::testing::Values("iphone-4.7", "ipad"), phoneOrTablet);

// The credits tour on one device, in a home and a server of its own: the
// balance page reached by its route, a voucher paid on the top-up screen (the
// store's answer held back a moment) and deposited, the two histories pushed
// from the page and the credit questions presented over it; then by night, a
// history's error view and the feedback sheet the page opens.
class CreditsTourOnDevice : public ::testing::TestWithParam<const char*> {};

TEST_P(CreditsTourOnDevice, ShowsTheBalanceTopsUpAndOpensTheHistoriesAndTheQuestions) {
  const std::string profile = GetParam();
  // The deposit history shows the day the server stamped on the new deposit: a day of its own.
  ServedHome home({"--date", "2026-12-16T12:00:00+0000"});
  ASSERT_TRUE(home.started()) << home.serve().text();
  int status = -1;
  runQor("login --user reader --password-stdin < " + home.password(), &status);
  ASSERT_EQ(status, 0);
  TempDir pictures;
  const AppRun run = playWithDisplay(profile, "/resources/sample/credits-tour.txt", pictures);
  ASSERT_EQ(run.status, 0) << run.out;
  const char* shots[] = {"balance", "topup", "topup-paying", "topup-done", "deposit-history", "purchase-history",
                         "faq", "balance-night", "deposit-history-night", "purchase-history-error-night",
                         "purchase-history-night", "feedback-night"};
  std::set<std::string> expected;
  for (const char* shot : shots) expected.insert(std::string(shot) + ".png");
  EXPECT_EQ(picturesIn(pictures.path()), expected);
  // The page, not a stand-in; the balance before and after the ¥6 voucher's 6.00;
  // the histories hold what the reader did: the fixture's two top-ups (and by
  // night the new one above them), and its one purchase.
  EXPECT_EQ(run.out.find("registered the class \"LXAccountBalanceViewController\""), std::string::npos) << run.out;
  for (const std::string& answer : {std::string("page: \"50.00\""), std::string("page: \"56.00\""),
                                    std::string("page: 2\n"), std::string("page: 3\n"), std::string("page: 1\n"),
                                    std::string("page: \"dark 56.00\"")})
    EXPECT_NE(run.out.find(answer), std::string::npos) << answer << "\n" << run.out;
  for (const char* shot : shots)
    expectPictureMatchesGolden(pictures.file(std::string(shot) + ".png"),
                               std::string("app/") + shot + "-" + profile + ".png");
}

INSTANTIATE_TEST_SUITE_P(AppCommandTest, CreditsTourOnDevice, ::testing::Values("iphone-4.7", "ipad"), phoneOrTablet);

// The money tour, a scene at a time on one device, each in a home and a server
// of its own, reading the server's balances before and after each case.
struct MoneyScene {
  const char* name;
  const char* profile;
};
void PrintTo(const MoneyScene& scene, std::ostream* out) { *out << scene.name << " on " << scene.profile; }

class MoneyTourOnDevice : public ::testing::TestWithParam<MoneyScene> {
 protected:
  // Plays the scene; its balances (user, cents) in the order read.
  std::vector<std::pair<uint64_t, uint64_t>> play() {
    std::vector<std::pair<uint64_t, uint64_t>> balances;
    if (!home.started()) {
      ADD_FAILURE() << home.serve().text();
      return balances;
    }
    const std::string script = tourScene("/resources/sample/money-tour.txt", GetParam().name, scripts);
    if (script.empty()) {
      ADD_FAILURE() << "no scene " << GetParam().name;
      return balances;
    }
    run.status = runCommand(sourceDir() + "/scripts/with-display " + qorExecutable() + " app --device " +
                                GetParam().profile + " --shots " + pictures.path() + " --script " + script + " 2>&1",
                            &run.out, true);
    EXPECT_EQ(run.status, 0) << run.out;
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);) {
      unsigned long long cents = 0, user = 0;
      if (std::sscanf(line.c_str(), "server: {\"balance\":%llu,\"user\":%llu}", &cents, &user) == 2)
        balances.emplace_back(user, cents);
    }
    return balances;
  }
  void expectAnswers(std::initializer_list<const char*> answers) const {
    for (const char* answer : answers) EXPECT_NE(run.out.find(answer), std::string::npos) << answer << "\n" << run.out;
  }

  ServedHome home;
  TempDir scripts, pictures;
  AppRun run;
};

using MoneyTopUpsOnDevice = MoneyTourOnDevice;
using MoneyCartOnDevice = MoneyTourOnDevice;
using MoneyAnonymousTopUpsOnDevice = MoneyTourOnDevice;

// A deferred top-up ends its wait with a word and credits nothing; a top-up
// whose deposit failed waits while another account is signed in and goes to
// its payer.
TEST_P(MoneyTopUpsOnDevice, CreditThePayerOnly) {
  const auto balances = play();
  const std::vector<std::pair<uint64_t, uint64_t>> expected = {
      {1005, 1000},                // before
      {1005, 1000},                // after the deferred ¥6: nothing credited
      {1002, 100},  {1005, 1000},  // another account signed in: neither credited
      {1005, 4000}, {1002, 100},   // the payer back: ¥30 credited to it alone, as 30.00
  };
  EXPECT_EQ(balances, expected) << run.out;
  expectAnswers({"await \"The payment waits for approval: the credits arrive once it is approved\"",
                 "await \"The payment was received: its credits are added as soon as the server can be reached\""});
  EXPECT_EQ(picturesIn(pictures.path()), std::set<std::string>{"deferred.png"});
}

// A cart of two works, one bought meanwhile from its page, which took it out
// of the cart, buys the other only.
TEST_P(MoneyCartOnDevice, BuysOnlyWhatIsNotOwned) {
  const auto balances = play();
  ASSERT_EQ(balances.size(), 3u) << run.out;
  EXPECT_EQ(balances[0], std::make_pair(uint64_t{1005}, uint64_t{4000}));
  EXPECT_LT(balances[1].second, 4000u);
  // Only the other (the sample book, 12.99) is charged.
  EXPECT_EQ(balances[1].second - balances[2].second, 1299u);
  expectAnswers({"expect \"1 selected\"", "page: [1,0]"});
  EXPECT_EQ(picturesIn(pictures.path()), (std::set<std::string>{"cart.png", "cart-bill.png", "cart-bought.png"}));
}

// Top-ups paid while anonymous whose deposits failed go to the account signed
// in next: the ¥12 one with the migrated data, the ¥6 one although the data
// stayed behind, which the app then says.
TEST_P(MoneyAnonymousTopUpsOnDevice, GoToTheAccountSignedInNext) {
  const auto balances = play();
  const std::vector<std::pair<uint64_t, uint64_t>> expected = {{1005, 1000}, {1005, 2200}, {1005, 2800}};
  EXPECT_EQ(balances, expected) << run.out;
  expectAnswers({"await \"Anonymous data found\"", "await \"A top-up paid before signing in is credited to this account\""});
  EXPECT_EQ(picturesIn(pictures.path()), (std::set<std::string>{"migrate-prompt.png", "declined.png"}));
}

std::string moneySceneName(const ::testing::TestParamInfo<MoneyScene>& info) {
  return deviceTestName(info.param.profile);
}
INSTANTIATE_TEST_SUITE_P(AppCommandTest, MoneyTopUpsOnDevice,
                         ::testing::Values(MoneyScene{"top-ups", "iphone-4.7"}, MoneyScene{"top-ups", "ipad"}),
                         moneySceneName);
INSTANTIATE_TEST_SUITE_P(AppCommandTest, MoneyCartOnDevice,
                         ::testing::Values(MoneyScene{"cart", "iphone-4.7"}, MoneyScene{"cart", "ipad"}), moneySceneName);
INSTANTIATE_TEST_SUITE_P(AppCommandTest, MoneyAnonymousTopUpsOnDevice,
                         ::testing::Values(MoneyScene{"anonymous", "iphone-4.7"}, MoneyScene{"anonymous", "ipad"}),
                         moneySceneName);

// The money faults on one device, in a home and a server of its own, with the
// server's balances before and after, in two scenes: a priced book read
// before it is bought shows the not-purchased page and a bill shown free
// charges nothing; a double tap on "Check out" buys nothing unseen, whether
// the bill is on its way or has just come.
struct MoneyFaultsScene {
  const char* profile;
  const char* script;
  size_t balances;                   // newreader's, all 10.00
  std::vector<const char*> shots;
};

void PrintTo(const MoneyFaultsScene& scene, std::ostream* out) { *out << scene.script << " on " << scene.profile; }

class MoneyFaultsTourOnDevice : public ::testing::TestWithParam<MoneyFaultsScene> {};

TEST_P(MoneyFaultsTourOnDevice, GivesNoBookAwayAndChargesNothingUnseen) {
  const MoneyFaultsScene& scene = GetParam();
  ServedHome home;
  ASSERT_TRUE(home.started()) << home.serve().text();
  TempDir pictures;
  const AppRun run = playWithDisplay(scene.profile, std::string("/resources/sample/") + scene.script, pictures);
  ASSERT_EQ(run.status, 0) << run.out;
  std::vector<uint64_t> balances;  // newreader's cents, in the order read
  std::istringstream lines(run.out);
  for (std::string line; std::getline(lines, line);) {
    unsigned long long cents = 0, user = 0;
    if (std::sscanf(line.c_str(), "server: {\"balance\":%llu,\"user\":%llu}", &cents, &user) == 2 && user == 1005)
      balances.push_back(cents);
  }
  EXPECT_EQ(balances, std::vector<uint64_t>(scene.balances, 1000)) << run.out;
  std::set<std::string> expected;
  for (const char* shot : scene.shots) expected.insert(std::string(shot) + ".png");
  EXPECT_EQ(picturesIn(pictures.path()), expected);
  for (const char* shot : scene.shots)
    expectPictureMatchesGolden(pictures.file(std::string(shot) + ".png"),
                               std::string("app/money-") + shot + "-" + scene.profile + ".png");
}

INSTANTIATE_TEST_SUITE_P(
    AppCommandTest, MoneyFaultsTourOnDevice,
    ::testing::Values(
        MoneyFaultsScene{"iphone-4.7", "money-faults-tour.txt", 3, {"not-purchased", "free-bill", "billed-again"}},
        MoneyFaultsScene{"ipad", "money-faults-tour.txt", 3, {"not-purchased", "free-bill", "billed-again"}},
        MoneyFaultsScene{"iphone-4.7", "money-faults-checkout.txt", 4, {"checkout-twice"}},
        MoneyFaultsScene{"ipad", "money-faults-checkout.txt", 4, {"checkout-twice"}}),
    [](const ::testing::TestParamInfo<MoneyFaultsScene>& info) {
      return std::string(info.param.script).find("checkout") != std::string::npos
                 ? (std::string(info.param.profile) == "ipad" ? "checkout_tablet" : "checkout_phone")
                 : deviceTestName(info.param.profile);
    });

// The cart tour on one device, in a home and a server of its own: the sample
// cart with its selection and total, a row swiped open and deleted, the
// selection cleared, checkout in the purchase sheet, a failed load and the
// empty cart after the last row goes.
class CartTourOnDevice : public ::testing::TestWithParam<const char*> {};

TEST_P(CartTourOnDevice, SelectsDeletesChecksOutFailsAndEmpties) {
  const std::string profile = GetParam();
  ServedHome home;
  ASSERT_TRUE(home.started()) << home.serve().text();
  int status = -1;
  runQor("login --user reader --password-stdin < " + home.password(), &status);
  ASSERT_EQ(status, 0);
  TempDir pictures;
  const AppRun run = playWithDisplay(profile, "/resources/sample/cart-tour.txt", pictures);
  ASSERT_EQ(run.status, 0) << run.out;
  const char* shots[] = {"cart", "cart-swipe", "cart-deleted", "cart-none-selected", "cart-checkout", "cart-error", "cart-empty"};
  std::set<std::string> expected;
  for (const char* shot : shots) expected.insert(std::string(shot) + ".png");
  EXPECT_EQ(picturesIn(pictures.path()), expected);
  // The cart, not a stand-in for it: its toolbar counted the selection.
  EXPECT_EQ(run.out.find("registered the class \"LXStoreCartViewController\""), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("expect \"2 selected\": UILabel"), std::string::npos) << run.out;
  // A tour of scripts/run says nothing at warning level or worse but the
  // failure it asks the server for: the cart's list answered with a 500.
  EXPECT_EQ(warningLines(run.out, {"ZKNonFatal: URLSessionTaskFailure"}), std::vector<std::string>{});
  for (const char* shot : shots)
    expectPictureMatchesGolden(pictures.file(std::string(shot) + ".png"),
                               std::string("app/") + shot + "-" + profile + ".png");
}

INSTANTIATE_TEST_SUITE_P(AppCommandTest, CartTourOnDevice, ::testing::Values("iphone-4.7", "ipad"), phoneOrTablet);

// The page verb answers in JSON from the page on top, and fails, naming the
// line, without a page on screen or when the page's script throws.
struct PageVerbCase {
  const char* what;
  std::string script;
  int status;
  const char* output;
};
void PrintTo(const PageVerbCase& c, std::ostream* out) { *out << c.what; }

class PageVerbScript : public AppCommandTest, public ::testing::WithParamInterface<PageVerbCase> {};

TEST_P(PageVerbScript, AnswersFromThePageOnTopOrSaysWhyNot) {
  signIn();
  std::ofstream(dir.file("script")) << GetParam().script;
  AppRun run;
  run.status = runCommand(sourceDir() + "/scripts/with-display " + qorExecutable() + " app --shots " + shots.path() +
                              " --script " + dir.file("script") + " 2>&1",
                          &run.out, true);
  EXPECT_EQ(run.status, GetParam().status) << run.out;
  EXPECT_NE(run.out.find(GetParam().output), std::string::npos) << run.out;
}

INSTANTIATE_TEST_SUITE_P(
    AppCommandTest, PageVerbScript,
    ::testing::Values(
        // The store home has pages: the shelf has none.
        PageVerbCase{"no web page", "tap 50% 10%\ntap \"Menu\"\ntap \"Local\"\npage \"1 + 1\"\n", 1,
                     "line 4: no web page on screen"},
        PageVerbCase{"no script", "page\n", 1, "line 1: page \"JS\""},
        PageVerbCase{"an answer", "tap 50% 10%\nopen \"qor://p/profile?worksID=2\"\npage \"[1 + 1, 'a\\\"b', null]\"\n",
                     0, "page: [2,\"a\\\"b\",null]"},
        PageVerbCase{"a thrown error",
                     "tap 50% 10%\nopen \"qor://p/profile?worksID=2\"\npage \"throw new Error('no luck')\"\n", 1,
                     "line 3: the page's script failed: no luck"}),
    [](const ::testing::TestParamInfo<PageVerbCase>& info) { return testNameOf(info.param.what); });

// A script that never ends gives up at the wait's cap and ends the app cleanly.
// The page loads and answers under the whole allowance first; the cap is
// lowered for the hung script only, whose waits (the app's teardown among
// them) all run to it.
TEST_F(AppCommandTest, APageScriptThatNeverAnswersEndsAtTheCap) {
  signIn();
  std::ofstream(dir.file("script")) << "tap 50% 10%\nopen \"qor://p/profile?worksID=2\"\npage \"document.readyState\"\n"
                                       "wait-cap 1\npage \"while (true) {}\"\n";
  AppRun run;
  run.status = runCommand(sourceDir() + "/scripts/with-display " + qorExecutable() + " app --shots " + shots.path() +
                              " --script " + dir.file("script") + " 2>&1",
                          &run.out, true);
  EXPECT_EQ(run.status, 1) << run.out;
  EXPECT_NE(run.out.find("page: \"complete\""), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("line 5: no answer from the page of LXWorksProfileViewController after 1 s of real time"),
            std::string::npos)
      << run.out;
}

}  // namespace

namespace {

// The app's own registration, as its program entry makes it, asked for every
// class it answers by name.
TEST(AppNeighboursCommandTest, EveryNameAnswersWithARealClass) {
  TempDir home;
  std::string out;
  const int status =
      runCommand("APP_HOME='" + home.path() + "' " + qorExecutable() + " app --check-neighbours 2>&1", &out, true);
  EXPECT_EQ(status, 0) << out;
  std::map<std::string, std::string> answers;
  std::istringstream lines(out);
  std::string line;
  ASSERT_TRUE(std::getline(lines, line));
  EXPECT_EQ(line.rfind("REGISTRY", 0), 0u) << line;
  size_t rows = 0;
  while (std::getline(lines, line)) {
    if (line.find(" names, ") != std::string::npos) break;
    ++rows;
    // "REGISTRY  CLASS [INITIALIZER]  ANSWER": the answer follows the last run of spaces.
    const std::string answer = line.substr(line.find_first_not_of(' ', line.rfind("  ") + 1));
    const std::string name = line.substr(15, line.find(' ', 15) - 15);
    answers[name] = answer;
    EXPECT_NE(answer, "placeholder") << "a stand-in answers: " << line;
    EXPECT_NE(answer, "nothing") << line;
  }
  EXPECT_GT(rows, 50u) << out;
  // Those that were quietly wrong before: the about screen's, the welcome route's, the reader's chrome.
  EXPECT_EQ(answers["LXWebTemplatesManager"], "LXWebTemplatesManagerAnswer");
  EXPECT_EQ(answers["LXFileWebView"], "LXFileWebPageView");
  EXPECT_EQ(answers["LXWelcomeViewController"], "LXWelcomeViewController");
  EXPECT_EQ(answers["LXRouter"], "LXAppRouter");
  EXPECT_EQ(answers["LXCrashReporter"], "LXCrashReportFile");
  EXPECT_EQ(answers["LXReaderControlCenter"], "LXReaderControlCenter");
  EXPECT_EQ(answers["LXReaderTableOfContentsViewController"], "LXReaderTableOfContentsViewController");
  EXPECT_EQ(answers["LXNotesViewController"], "LXNotesViewController");
  EXPECT_EQ(answers["LXReviewListViewController"], "LXReviewListViewController");
  EXPECT_EQ(answers["LXWeiboShareManager"], "LXWeiboBridge");
  EXPECT_EQ(answers["LXWeixinShareManager"], "LXWeixinBridge");
  EXPECT_NE(out.find(" names, 0 answered by a stand-in\n"), std::string::npos) << out;
}

// Sharing a passage to Weibo on one device: an unsolicited token binds
// nothing, so the binding question comes first; the compose sheet follows
// Weibo's answer, and the settings screen then names the bound account.
using WeiboShareOnDevice = AppCommandOnDevice;

TEST_P(WeiboShareOnDevice, AsksToBindThenComposesOnceWeiboAnswers) {
  const std::string profile = GetParam();
  TempDir pictures;
  const AppRun run = playOnTheDownloadedBook(profile.c_str(), "social-share.txt", pictures, "tests/fixtures/app/");
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_NE(run.out.find("tap \"Sign in\""), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("weibo-authorize: wb6087315924://response?access_token=tok-1&uid=42&state="),
            std::string::npos)
      << run.out;
  // The settings screen names the account bound on the way.
  EXPECT_NE(run.out.find("expect \"Logout Weibo account: weibo_42\""), std::string::npos) << run.out;
  for (const char* shot : {"weibo-alert", "weibo-compose", "weibo-settings"})
    expectPictureMatchesGolden(pictures.file(std::string(shot) + ".png"),
                               std::string("app/") + shot + "-" + profile + ".png");
}

INSTANTIATE_TEST_SUITE_P(AppCommandTest, WeiboShareOnDevice, ::testing::Values("iphone-4.7", "ipad"), phoneOrTablet);

// The reader's compose sheets (a passage, an erratum, an illustration) on one
// device, against a server the script fails once per sheet: each sheet empty,
// typed and after the failed post, which keeps the text; the second try is
// what the server records.
class ComposeReaderOnDevice : public ::testing::TestWithParam<const char*> {};

TEST_P(ComposeReaderOnDevice, ThePassageAndErratumSheetsKeepTheirTextThroughAFailedPost) {
  const std::string profile = GetParam();
  TempDir logs;
  ServedHome home({"--request-log", logs.file("requests.log")});
  ASSERT_TRUE(home.started()) << home.serve().text();
  int status = -1;
  std::string out = runQor("login --user reader --password-stdin < " + home.password(), &status);
  ASSERT_EQ(status, 0) << out;
  out = runQor("download 1", &status);
  ASSERT_EQ(status, 0) << out;
  TempDir pictures;
  AppRun run;
  run.status = runCommand(qorExecutable() + " app --device " + profile + " --shots " + pictures.path() +
                              " --script " + sourceDir() + "/tests/fixtures/app/compose-reader.txt 2>&1",
                          &run.out, true);
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_NE(run.out.find("server: {\"fault\":\"POST /api/v2/works/1/share_piece fails with 500, 1 times\"}"),
            std::string::npos) << run.out;
  std::vector<std::string> posts;
  std::ifstream log(logs.file("requests.log"));
  for (std::string line; std::getline(log, line);)
    if (line.rfind("POST /api/v2/works/1/share_piece", 0) == 0 || line.rfind("POST /api/v2/works/1/erratum", 0) == 0)
      posts.push_back(line);
  const std::string passage = R"( body {"end_offset":10,"end_paragraph_id":101,"start_offset":0,"start_paragraph_id":101,)"
                              R"("text":"The harbour at dawn, exactly as I remember it.","tweet_to_broadcast":1,"tweet_to_weibo":0})";
  const std::string erratum = R"( body {"end_offset":10,"end_paragraph_id":100,"note":"\"boats\" should read \"boat\".",)"
                              R"("start_offset":0,"start_paragraph_id":100})";
  // The illustration is its own paragraph, from its start to its start.
  const std::string illus = R"( body {"end_offset":0,"end_paragraph_id":212,"start_offset":0,"start_paragraph_id":212,)"
                            R"("text":"Moonlight over the bamboo.","tweet_to_broadcast":1,"tweet_to_weibo":0})";
  // A plain book's passage names no chapter; each post failed once, then went through whole.
  EXPECT_EQ(posts, (std::vector<std::string>{"POST /api/v2/works/1/share_piece 500" + passage,
                                             "POST /api/v2/works/1/share_piece 200 user 1001 token #1" + passage,
                                             "POST /api/v2/works/1/erratum 500" + erratum,
                                             "POST /api/v2/works/1/erratum 200 user 1001 token #1" + erratum,
                                             "POST /api/v2/works/1/share_piece 500" + illus,
                                             "POST /api/v2/works/1/share_piece 200 user 1001 token #1" + illus}));
  for (const char* sheet : {"underline", "erratum", "illus"})
    for (const char* state : {"-empty", "-typed", "-failed"})
      expectPictureMatchesGolden(pictures.file(std::string(sheet) + state + ".png"),
                                 std::string("app/compose-") + sheet + state + "-" + profile + ".png");
}

INSTANTIATE_TEST_SUITE_P(AppCommandTest, ComposeReaderOnDevice, ::testing::Values("iphone-4.7", "ipad"), phoneOrTablet);

// The web pages' compose sheets on one device, under an X server of their own:
// the works profile's, posted once the works' profile came, a column chapter's
// in the web reader and a page's in the in-app browser, each kept through a
// failed post.
class ComposePagesOnDevice : public ::testing::TestWithParam<const char*> {};

TEST_P(ComposePagesOnDevice, TheWorksSheetPostsAfterTheProfileAndKeepsItsTextThroughAFailure) {
  const std::string profile = GetParam();
  TempDir logs;
  ServedHome home({"--request-log", logs.file("requests.log")});
  ASSERT_TRUE(home.started()) << home.serve().text();
  int status = -1;
  const std::string out = runQor("login --user reader --password-stdin < " + home.password(), &status);
  ASSERT_EQ(status, 0) << out;
  TempDir pictures;
  const AppRun run = playWithDisplay(profile, "/tests/fixtures/app/compose-pages.txt", pictures);
  ASSERT_EQ(run.status, 0) << run.out;
  std::vector<std::string> lines;
  std::ifstream log(logs.file("requests.log"));
  for (std::string line; std::getline(log, line);)
    if (line.rfind("GET /api/v2/works/1?", 0) == 0 || line.rfind("GET /api/v2/works/1 ", 0) == 0 ||
        line.rfind("POST /api/v2/works/1/rec ", 0) == 0)
      lines.push_back(line.substr(0, line.find(' ', line.find(' ') + 1) + 4));
  ASSERT_GE(lines.size(), 3u);
  // The sheet asks for the profile before anything can be posted; the failed post, then the one that went.
  EXPECT_EQ(lines[lines.size() - 2], "POST /api/v2/works/1/rec 500");
  EXPECT_EQ(lines.back(), "POST /api/v2/works/1/rec 200");
  EXPECT_EQ(lines[lines.size() - 3].rfind("GET /api/v2/works/1", 0), 0u);
  // The column chapter's comment goes to the chapter, the page's with its address; each failed once.
  std::vector<std::string> posts;
  std::ifstream again(logs.file("requests.log"));
  for (std::string line; std::getline(again, line);)
    if (line.rfind("POST /api/v2/works/201/rec ", 0) == 0 || line.rfind("POST /api/v2/url/rec ", 0) == 0)
      posts.push_back(line);
  ASSERT_EQ(posts.size(), 4u) << run.out;
  EXPECT_EQ(posts[0].rfind("POST /api/v2/works/201/rec 500 ", 0), 0u) << posts[0];
  EXPECT_EQ(posts[1].rfind("POST /api/v2/works/201/rec 200 ", 0), 0u) << posts[1];
  EXPECT_NE(posts[1].find(R"("text":"The harbour chapter, read twice.")"), std::string::npos) << posts[1];
  EXPECT_EQ(posts[2].rfind("POST /api/v2/url/rec 500 ", 0), 0u) << posts[2];
  EXPECT_EQ(posts[3].rfind("POST /api/v2/url/rec 200 ", 0), 0u) << posts[3];
  EXPECT_NE(posts[3].find(R"("text":"Worth a look.")"), std::string::npos) << posts[3];
  EXPECT_NE(posts[3].find(R"("url":"http)"), std::string::npos) << posts[3];
  for (const char* sheet : {"works", "chapter", "link"})
    for (const char* state : {"empty", "typed", "failed"})
      expectPictureMatchesGolden(pictures.file(std::string(sheet) + "-" + state + ".png"),
                                 std::string("app/compose-") + sheet + "-" + state + "-" + profile + ".png");
}

INSTANTIATE_TEST_SUITE_P(AppCommandTest, ComposePagesOnDevice, ::testing::Values("iphone-4.7", "ipad"), phoneOrTablet);

// An anonymous reader's share of a works profile on one device, its page under
// an X server of its own: copying the link needs no account; Halvik asks to
// sign in first, and the compose sheet follows the sign-in.
class ShareSignInOnDevice : public ::testing::TestWithParam<const char*> {};

TEST_P(ShareSignInOnDevice, CopyingNeedsNoAccountAndHalvikComposesAfterTheSignIn) {
  const std::string profile = GetParam();
  ServedHome home;
  ASSERT_TRUE(home.started()) << home.serve().text();
  TempDir pictures;
  const AppRun run = playWithDisplay(profile, "/tests/fixtures/app/share-sign-in.txt", pictures);
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_NE(run.out.find("pasteboard: http://127.0.0.1:"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("/ebook/1/\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("share-sign-in.png: tabs, user 9"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("share-compose.png: tabs, user 1001"), std::string::npos) << run.out;
  for (const char* shot : {"share-copied", "share-sign-in", "share-compose"})
    expectPictureMatchesGolden(pictures.file(std::string(shot) + ".png"),
                               std::string("app/") + shot + "-" + profile + ".png");
}

INSTANTIATE_TEST_SUITE_P(AppCommandTest, ShareSignInOnDevice, ::testing::Values("iphone-4.7", "ipad"), phoneOrTablet);

// Moments on one device: the passage goes to WeChat as a card of the book's
// page, and WeChat's answer shows the status.
using MomentsShareOnDevice = AppCommandOnDevice;

TEST_P(MomentsShareOnDevice, SendsThePassageAndWeChatsAnswerShowsTheStatus) {
  const std::string profile = GetParam();
  TempDir pictures;
  const AppRun run = playOnTheDownloadedBook(profile.c_str(), "wechat-share.txt", pictures, "tests/fixtures/app/");
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_NE(run.out.find("wechat-reply: answers moments \"Taken from “The Harbour and the Garden”:"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("/ebook/1/\nwechat-reply: wx3c9e05d7a2f41b86://sendmsg?errCode=0 handled"),
            std::string::npos)
      << run.out;
  expectPictureMatchesGolden(pictures.file("wechat-shared.png"), "app/wechat-shared-" + profile + ".png");
}

INSTANTIATE_TEST_SUITE_P(AppCommandTest, MomentsShareOnDevice, ::testing::Values("iphone-4.7", "ipad"), phoneOrTablet);

}  // namespace

namespace {

// The program entry registers the compose sheets that share items and the reader make by name.
TEST(ComposeSheetsCommandTest, TheProgramAnswersEveryComposeSheetWithItsOwnClass) {
  TempDir home;
  std::string out;
  const int status =
      runCommand("APP_HOME='" + home.path() + "' " + qorExecutable() + " app --check-neighbours 2>&1", &out, true);
  EXPECT_EQ(status, 0) << out;
  for (const char* row :
       {"LXErratumViewController  ", "LXUnderlineShareViewController  ", "LXIllusPageShareViewController  ",
        "LXWorksShareViewController initWithActivity:worksID:  ", "LXShareURLViewController initWithActivity:URL:URLTitle:  ",
        "LXShareCompositeChapterViewController initWithActivity:chapterID:chapterTitle:chapterAuthor:chapterAbstract:  "}) {
    const size_t at = out.find(row);
    ASSERT_NE(at, std::string::npos) << row << "\n" << out;
    const std::string line = out.substr(at, out.find('\n', at) - at);
    const std::string className = std::string(row).substr(0, std::string(row).find_first_of(" "));
    EXPECT_EQ(line.substr(line.find_last_of(' ') + 1), className) << line;
  }
}

// `server balance` names its user by id or by the name it signs in with; a
// name nobody has stops the script, saying so.
TEST(AppServerLinesTest, TheBalanceLineTakesAUserByIdOrByName) {
  ServedHome home;
  ASSERT_TRUE(home.started()) << home.serve().text();
  int status = -1;
  std::string out = runQor("login --user reader --password-stdin < " + home.password(), &status);
  ASSERT_EQ(status, 0) << out;
  TempDir script, pictures;
  writeTextFile(script.file("balances.txt"),
                "server balance 1005\nserver balance newreader\nserver balance second\nserver balance nobody\n");
  AppRun run;
  run.status = runCommand(qorExecutable() + " app --shots " + pictures.path() + " --script " +
                              script.file("balances.txt") + " 2>&1",
                          &run.out, true);
  EXPECT_EQ(run.status, 1) << run.out;
  for (const char* answer : {"server: {\"balance\":1000,\"user\":1005}\nserver: {\"balance\":1000,\"user\":1005}\n",
                             "server: {\"balance\":100,\"user\":1002}\n", "line 4: ", "no user is named nobody"})
    EXPECT_NE(run.out.find(answer), std::string::npos) << answer << "\n" << run.out;
}

// A script's `server` lines last as long as its app: the next run against the
// same server meets none of them, while a fault the server was started with stays.
TEST(AppServerLinesTest, TheFaultsAScriptSetGoWhenItsAppExits) {
  ServedHome home({"--fail", "GET /api/v2/works/4=502"});
  ASSERT_TRUE(home.started()) << home.serve().text();
  int status = -1;
  std::string out = runQor("login --user reader --password-stdin < " + home.password(), &status);
  ASSERT_EQ(status, 0) << out;
  TempDir script, pictures;
  writeTextFile(script.file("faults.txt"), "server fail \"GET works/3\" 503\nserver hold \"GET works/2\" 30\nshot faults\n");
  AppRun run;
  run.status = runCommand(qorExecutable() + " app --shots " + pictures.path() + " --script " + script.file("faults.txt") +
                              " 2>&1",
                          &run.out, true);
  ASSERT_EQ(run.status, 0) << run.out;
  struct Request {
    const char* path;
    const char* answer;  // what `qor api` prints of it
  } requests[] = {
      {"works/3", "\"id\":3"},   // the script's failure went with its app
      {"works/2", "\"id\":2"},   // and so did its hold
      {"works/4", "HTTP 502"},  // the server's own stays
  };
  for (const Request& r : requests) {
    SCOPED_TRACE(r.path);
    out = runQor(std::string("api GET ") + r.path + " 2>&1", &status);
    EXPECT_NE(out.find(r.answer), std::string::npos) << out;
  }
}

}  // namespace
