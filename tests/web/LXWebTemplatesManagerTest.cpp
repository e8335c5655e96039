/*
 * Runs the templates manager against real folders, real zip packages and a loopback server, with
 * the time under the test's control. The fixture builds a small bundle, serves a check reply and a
 * package that each test sets, and runs a check to the text of its outcome. Tests then compare
 * that outcome with what is on disk: the version folders, the "default" link naming the one in
 * use, and the metadata file. Since checks are throttled by the hour, a test that wants another
 * one from the same manager moves the clock first. The later tests swap in small disks, a TLS
 * service, oversized downloads and the publisher's own server.
 */
#include "web/base/LXWebTemplatesManager.h"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <future>
#include <thread>

#include "foundation/ZKPropertyListSerialization.h"
#include "net/shared/HVKDigest.h"
#include "platform/dispatch/Clock.h"
#include "platform/dispatch/ManualClock.h"
#include "platform/net/NSJSONSerialization.h"
#include "platform/security/SecTrust.h"
#include "platform/uikit/UIApplication.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/ScopedLogCapture.h"
#include "tests/support/SmallFileSystem.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestCertificateAuthority.h"

namespace fs = std::filesystem;

namespace {

// Gives the link's own text, not the file it leads to, so a relative "0" and an absolute bundle
// path can be told apart. With the error code a missing path or a plain file gives an empty string
// instead of an exception.
std::string readLink(const std::string& path) {
  std::error_code error;
  return fs::read_symlink(path, error).string();
}

// Every path below a directory, links not followed, relative to it.
std::vector<std::string> listing(const std::string& directory) {
  // A directory that cannot be opened yields an empty list, as errors go into the code rather than
  // being thrown. The sort is needed because directory order is unspecified, and the results are
  // compared as whole vectors.
  std::vector<std::string> found;
  std::error_code error;
  for (auto it = fs::recursive_directory_iterator(directory, error); it != fs::recursive_directory_iterator();
       it.increment(error)) {
    found.push_back(fs::path(it->path()).lexically_relative(directory).string());
  }
  std::sort(found.begin(), found.end());
  return found;
}

class LXWebTemplatesManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The manual clock has to be in place before a test creates its manager; the previous one is
    // kept so that TearDown can put it back for the tests that follow.
    previousClock = Clock::install(clock);
    bundle = home.file("app/LXWebTemplates.bundle");
    fs::create_directories(bundle + "/css");
    writeTextFile(bundle + "/store-index.html", "<p>built in</p>");
    writeTextFile(bundle + "/acknowledgements.html", "<p>thanks</p>");
    writeTextFile(bundle + "/css/app.css", "body{}");
    // This becomes the intrinsic version in the metadata. The file itself is not linked into
    // version 0, as the first test's listing shows.
    writeTextFile(bundle + "/.version", "builtin-1");
    root = home.file("support/web-templates");
    server.route("/yelt_bundle", [this](const httplib::Request& request, httplib::Response& response) {
      std::lock_guard<std::mutex> lock(mutex);
      checkBodies.push_back(request.body);
      checked.notify_all();
      response.set_content(reply, "text/plain");  // JSON whatever the declared type
    });
    server.route("/package.zip", [this](const httplib::Request&, httplib::Response& response) {
      std::unique_lock<std::mutex> lock(mutex);
      // Waiting gives up the mutex, so while a download is held the check route can still answer
      // and the test can still read or change the shared fields.
      held.wait(lock, [this] { return !holdDownload; });
      response.set_content(package, "application/zip");
    });
  }
  void TearDown() override { Clock::install(previousClock); }

  // Reads the fixture's fields at the time of the call, so a test changes root, bundle or
  // appVersion first and then creates a manager from a fresh configuration.
  LXWebTemplatesConfiguration configuration() {
    LXWebTemplatesConfiguration made;
    made.rootPath = root;
    made.bundlePath = bundle;
    made.appVersion = appVersion;
    made.checkURL = NSURL::URLWithString(server.baseURL() + "/yelt_bundle");
    made.allowsHTTPPackages = true;
    made.headers = {{"User-Agent", "qor-test"}};
    return made;
  }

  // Runs one check cycle to its end and returns what it did.
  std::string cycle(const Ref<LXWebTemplatesManager>& manager) {
    // The callback shares ownership of the promise: if the wait below gives up, a late answer
    // still finds a live promise and not one from a stack frame that is gone.
    auto done = std::make_shared<std::promise<std::string>>();
    manager->checkForUpdates([done](const std::string& outcome) { done->set_value(outcome); });
    auto future = done->get_future();
    // Only a hang comes near the cap: a package at the size cap, read under the
    // thread sanitizer on a loaded machine, stays well inside it.
    constexpr auto kCycleCap = std::chrono::seconds(120);
    if (future.wait_for(kCycleCap) != std::future_status::ready) return "no answer";
    return future.get();
  }

  // A zip of the entries (see make_package.py).
  std::string makePackage(const Value& entries) {
    // The counter gives each package its own file, package-0.zip, package-1.zip and so on, so a
    // test can build several and offer them later. The entries file is overwritten each time,
    // which is fine because the script has finished before the call returns.
    std::string name = "package-" + std::to_string(packages++) + ".zip";
    writeTextFile(scratch.file("entries.json"), *NSJSONSerialization::dataWithJSONObject(entries));
    std::string output;
    int status = runCommand("/usr/bin/python3 " + fixturePath("web-templates/make_package.py") + " " +
                                scratch.file(name) + " " + scratch.file("entries.json"),
                            &output, true);
    // An EXPECT is used because a fatal assertion cannot stand in a function that returns a value.
    // A failed script therefore shows its output here, and the test goes on with a path that may
    // not exist.
    EXPECT_EQ(status, 0) << output;
    return scratch.file(name);
  }

  // Sets the served package and the reply that announces it under one lock, so that no request
  // sees a new reply with an old package. An empty digest means the true one is worked out from
  // the zip's bytes; a test passes its own to make the two disagree.
  void offer(const std::string& zipPath, const std::string& version, std::string sha256 = "") {
    std::lock_guard<std::mutex> lock(mutex);
    package = readTextFile(zipPath);
    if (sha256.empty()) sha256 = hvk_sha256(package);
    reply = *NSJSONSerialization::dataWithJSONObject(
        Value::dictionary({{"status", Value("outdated")},
                           {"cdn_url", Value(server.baseURL() + "/package.zip")},
                           {"version", Value(version)},
                           {"sha256", Value(sha256)}}));
  }
  // Replaces the reply alone. The package of an earlier offer stays served, but nothing points to
  // it unless the new text does.
  void answer(const std::string& text) {
    std::lock_guard<std::mutex> lock(mutex);
    reply = text;
  }
  // Waits in real time, as the manual clock does not move by itself. It returns false after 20
  // seconds, and true means only that the requests have arrived, not that the manager has dealt
  // with the replies.
  bool waitForChecks(size_t count) {
    std::unique_lock<std::mutex> lock(mutex);
    return checked.wait_for(lock, std::chrono::seconds(20), [&] { return checkBodies.size() >= count; });
  }
  size_t checks() {
    std::lock_guard<std::mutex> lock(mutex);
    return checkBodies.size();
  }
  // Read from disk on each call, so it shows what a restarted manager would find and not what a
  // running one holds in memory.
  Value metadata() { return zk_dictionaryWithPropertyListAtPath(root + "/metadata.plist"); }
  // The app's own files the publisher's package pages name, which a version takes from the bundle.
  void bundleWhatThePublishersPagesName() {
    fs::create_directories(bundle + "/js");
    for (const char* shared : {"css/templates.css", "js/templates.js", "js/texts.js"})
      writeTextFile(bundle + "/" + shared, "/* shared */");
  }

  std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
  std::shared_ptr<Clock> previousClock;
  // The manager's downloads land in this home's tmp folder, which the incremental test searches
  // for leftovers. The root and the bundle live in the separate folder below.
  ScopedAppHome appHome;
  TempDir home;
  TempDir scratch;
  int packages = 0;
  std::string bundle;
  std::string root;
  std::string appVersion = "1.0";
  std::mutex mutex;
  std::condition_variable held;
  std::condition_variable checked;
  // Guarded by the mutex, like the bodies, the reply and the package below. Clearing it does not
  // wake a waiting download, so a notify on held must follow.
  bool holdDownload = false;
  std::vector<std::string> checkBodies;
  std::string reply = R"({"status":"latest"})";
  std::string package;
  // Last, so that its threads stop before what its routes read goes.
  LoopbackServer server;
};

// Version 0 is a folder of links: real directories are made, such as css, and each file in them
// links to the bundle by absolute path. The "default" link holds the bare name "0", relative to
// the root.
TEST_F(LXWebTemplatesManagerTest, FirstStartInstallsTheBuiltInVersionAndChecksAtOnce) {
  auto manager = LXWebTemplatesManager::create(configuration());
  EXPECT_EQ(manager->version(), "0");
  EXPECT_EQ(readLink(root + "/default"), "0");
  EXPECT_EQ(listing(root + "/0"),
            (std::vector<std::string>{"acknowledgements.html", "css", "css/app.css", "store-index.html"}));
  EXPECT_EQ(readLink(root + "/0/store-index.html"), fs::absolute(bundle + "/store-index.html").string());
  EXPECT_TRUE(fs::is_directory(root + "/0/css") && !fs::is_symlink(root + "/0/css"));
  Value stored = metadata();
  EXPECT_EQ(stored["version"].string(), "0");
  EXPECT_EQ(stored["marketingVersion"].string(), "1.0");
  EXPECT_EQ(stored["version0IntrinsicVersion"].string(), "builtin-1");
  // The stored time lies before 1970, so an hour has long passed on any clock and the first check
  // is due at once.
  EXPECT_LT(stored["lastCheckTime"].date().timeIntervalSince1970(), 0);
  EXPECT_EQ(manager->URLForResource("store-index", "html")->absoluteString(),
            "file://" + root + "/default/store-index.html");
  EXPECT_EQ(manager->pathForResource("x", ""), root + "/default/x");
  // Paths are put together without looking at the disk, so a page that does not exist still gets
  // one under "default".
  EXPECT_EQ(manager->pathForResource("missing", "html"), root + "/default/missing.html");

  EXPECT_EQ(cycle(manager), "up to date");
  ASSERT_EQ(checks(), 1u);
  auto body = NSJSONSerialization::JSONObjectWithData(Data(checkBodies[0]));
  ASSERT_TRUE(body);
  EXPECT_EQ((*body)["version"].string(), "0");
  EXPECT_EQ((*body)["app_version"].string(), "1.0");
  EXPECT_EQ(server.requests()[0].header("User-Agent"), "qor-test");
  EXPECT_EQ(server.requests()[0].method, "POST");
}

// Three managers work on the same root in turn. The scopes end each one before the next is
// created, so whatever the next one knows comes from the disk.
TEST_F(LXWebTemplatesManagerTest, AnAppUpdateResetsToTheBuiltInVersionAndChecksAtOnce) {
  {
    auto manager = LXWebTemplatesManager::create(configuration());
    offer(makePackage(Value::array({Value::dictionary({{"name", Value("store-index.html")}, {"text", Value("<p>v1</p>")}})})), "1");
    EXPECT_EQ(cycle(manager), "installed 1");
  }
  clock->advance(60);
  {
    auto manager = LXWebTemplatesManager::create(configuration());
    EXPECT_EQ(manager->version(), "1") << "same app: the installed version stays";
    // 60 of the 3600 seconds have passed, which leaves 3540. This shows that the last check time
    // survives a restart of the same app version.
    EXPECT_TRUE(cycle(manager).starts_with("throttled, 3540 s left"));
  }
  // The marketing version in the metadata is still 1.0, and the difference is what sends the
  // manager back to version 0. The throttle goes with it: no further time passes, yet the cycle
  // below gets an answer.
  appVersion = "1.1";
  auto manager = LXWebTemplatesManager::create(configuration());
  EXPECT_EQ(manager->version(), "0");
  EXPECT_EQ(readLink(root + "/default"), "0");
  // The reply still offers version 1 from the first scope, so it has to be replaced or the cycle
  // would install that again.
  answer(R"({"status":"latest"})");
  EXPECT_EQ(cycle(manager), "up to date");
}

// The app version stays the same here, so the reset can only come from the version in use failing
// to resolve. The stray file shows that the whole root is emptied and not just the version folder
// rebuilt.
TEST_F(LXWebTemplatesManagerTest, ABrokenVersionInUseEmptiesTheRoot) {
  LXWebTemplatesManager::create(configuration());
  writeTextFile(root + "/stray.txt", "x");
  // The bundle the links point into moved (an app reinstall).
  fs::rename(bundle, home.file("app/LXWebTemplates-moved.bundle"));
  bundle = home.file("app/LXWebTemplates-moved.bundle");
  ASSERT_FALSE(fs::exists(root + "/0/acknowledgements.html")) << "the link dangles";
  auto manager = LXWebTemplatesManager::create(configuration());
  EXPECT_FALSE(fs::exists(root + "/stray.txt"));
  EXPECT_EQ(manager->version(), "0");
  EXPECT_EQ(readTextFile(root + "/default/store-index.html"), "<p>built in</p>");
}

// Status words are compared without regard to case, as "Outdated" shows, and an unknown one such
// as "LATEST-ish" counts as up to date. Only the rows that end as up to date record the check
// time; a reply that cannot be used leaves the old time.
TEST_F(LXWebTemplatesManagerTest, RepliesAreReadAsTheServerMeantThem) {
  struct Case {
    const char* reply;
    const char* outcome;
    bool records;
  } cases[] = {
      {R"({"status":"latest"})", "up to date", true},
      {R"({"status":"LATEST-ish"})", "up to date", true},
      {R"({"status":""})", "the reply has no status", false},
      {R"({"other":1})", "the reply has no status", false},
      {R"([1,2])", "the reply is not a dictionary", false},
      {"not json", "the reply is not a dictionary", false},
      {R"({"status":"Outdated","cdn_url":"https://x/p.zip"})", "the reply names no package", false},
      {R"({"status":"outdated","version":"2"})", "the reply names no package", false},
      {R"({"status":"outdated","version":"..","cdn_url":"https://x/p.zip","sha256":"0"})",
       "the reply's version is not a plain name", false},
  };
  for (const auto& row : cases) {
    // A new root per row means no earlier check time, so no row is throttled although the clock
    // stands still. It is declared before the manager, so the folder outlives it.
    TempDir fresh;
    root = fresh.file("root");
    auto manager = LXWebTemplatesManager::create(configuration());
    answer(row.reply);
    EXPECT_EQ(cycle(manager), row.outcome) << row.reply;
    bool recorded = manager->lastCheckTime().timeIntervalSince1970() > 0;
    EXPECT_EQ(recorded, row.records) << row.reply;
    // The time is compared on disk as well as in memory, since a restarted manager knows just the
    // stored one.
    EXPECT_EQ(metadata()["lastCheckTime"].date().timeIntervalSince1970() > 0, row.records) << row.reply;
    EXPECT_EQ(manager->version(), "0");
  }
}

// Version 1 brings two pages of its own, and what it lacks is linked to the bundle: its
// acknowledgements page leads straight to the bundle's file and not through version 0, so it does
// not depend on that older folder.
TEST_F(LXWebTemplatesManagerTest, AnIncrementalPackageBorrowsWhatItLacks) {
  auto manager = LXWebTemplatesManager::create(configuration());
  offer(makePackage(Value::array({Value::dictionary({{"name", Value("store-index.html")}, {"text", Value("<p>one</p>")}}),
                                  Value::dictionary({{"name", Value("new.html")}, {"text", Value("<p>new</p>")}})})),
        "1");
  EXPECT_EQ(cycle(manager), "installed 1");
  EXPECT_EQ(manager->version(), "1");
  EXPECT_EQ(readLink(root + "/default"), "1");
  EXPECT_EQ(readTextFile(manager->pathForResource("store-index", "html")), "<p>one</p>");
  EXPECT_EQ(readTextFile(manager->pathForResource("new", "html")), "<p>new</p>");
  EXPECT_EQ(readLink(root + "/1/acknowledgements.html"), fs::absolute(bundle + "/acknowledgements.html").string());
  EXPECT_EQ(metadata()["version"].string(), "1");
  for (const auto& left : listing(appHome.path() + "/tmp")) {
    EXPECT_FALSE(left.starts_with("LXWebTemplates-")) << "the download is removed: " << left;
  }
  EXPECT_TRUE(fs::exists(root + "/0")) << "older versions stay until an eviction";
}

// Tests the edge of the hour: at 3599 seconds one second is left and nothing is sent, and at
// exactly 3600 the check goes out. The final count of 2 covers the first check and the one with
// the download.
TEST_F(LXWebTemplatesManagerTest, ChecksComeAtMostHourlyAndNeverDuringADownload) {
  auto manager = LXWebTemplatesManager::create(configuration());
  EXPECT_EQ(cycle(manager), "up to date");
  clock->advance(3599);
  EXPECT_EQ(cycle(manager), "throttled, 1 s left");
  EXPECT_EQ(checks(), 1u);
  clock->advance(1);
  offer(makePackage(Value::array({Value::dictionary({{"name", Value("a.html")}, {"text", Value("<p>a</p>")}})})), "2");
  {
    std::lock_guard<std::mutex> lock(mutex);
    // Set before the check is started, so the download cannot slip through before the test has
    // looked at the busy state.
    holdDownload = true;
  }
  auto done = std::make_shared<std::promise<std::string>>();
  manager->checkForUpdates([done](const std::string& outcome) { done->set_value(outcome); });
  // The manager's queue runs in order, so this check finds the first in flight.
  EXPECT_EQ(cycle(manager), "busy");
  // Nothing can be seen at this point; the count of checks at the end shows that this activation
  // sent none.
  manager->applicationDidBecomeActive();
  {
    std::lock_guard<std::mutex> lock(mutex);
    holdDownload = false;
  }
  held.notify_all();
  // The future is taken after the release, which is fine because a promise keeps its value until
  // it is asked for. It belongs to the first check, whose outcome is the installation.
  auto future = done->get_future();
  ASSERT_EQ(future.wait_for(std::chrono::seconds(20)), std::future_status::ready);
  EXPECT_EQ(future.get(), "installed 2");
  EXPECT_EQ(checks(), 2u);
}

// Nobody calls the manager here: the activation alone has to bring the second check, which is why
// the test waits for the server to see it instead of using cycle.
TEST_F(LXWebTemplatesManagerTest, BecomingActiveChecksAgainOnceTheHourIsOver) {
  auto manager = LXWebTemplatesManager::create(configuration());
  EXPECT_EQ(cycle(manager), "up to date");
  const Date first = manager->lastCheckTime();
  clock->advance(3600);
  auto application = UIApplication::sharedApplication();
  // The application resigns first so that becoming active is a real change of state.
  application->resignActive();
  application->becomeActive();
  ASSERT_TRUE(waitForChecks(2)) << "the activation sent a check";
  // The reply is recorded on the manager's queue, in the home the fixture
  // removes: the test ends only once that block has run.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // The deadline uses the real steady clock, because the manual one stands still and would never
  // end the loop. Each empty sync lets the blocks already queued finish before the time is read
  // again.
  while (manager->lastCheckTime().timeIntervalSince1970() <= first.timeIntervalSince1970() &&
         std::chrono::steady_clock::now() < deadline) {
    manager->queue()->sync([] {});
    std::this_thread::yield();
  }
  // The new time may be visible while the block that sets it is still running. One more sync waits
  // for that block's end, after which the home can be removed.
  manager->queue()->sync([] {});
  EXPECT_GT(manager->lastCheckTime().timeIntervalSince1970(), first.timeIntervalSince1970());
  auto body = NSJSONSerialization::JSONObjectWithData(Data(checkBodies[1]));
  ASSERT_TRUE(body);
  EXPECT_EQ((*body)["version"].string(), "0");
}

// Hostile packages change nothing and write nothing outside the root.
TEST_F(LXWebTemplatesManagerTest, HostilePackagesAreRefusedWhole) {
  std::string outside = home.file("outside");
  fs::create_directories(outside);
  auto file = [](const std::string& name, const std::string& text = "x") {
    return Value::dictionary({{"name", Value(name)}, {"text", Value(text)}});
  };
  struct Case {
    const char* what;
    Value entries;
    std::string version;
    bool badDigest;
  } cases[] = {
      {"a parent path", Value::array({file("ok.html"), file("../x")}), "5", false},
      {"an absolute path", Value::array({file("/etc/qor-web-templates-test-x")}), "5", false},
      {"a link to /etc", Value::array({Value::dictionary({{"name", Value("etc")}, {"link", Value("/etc")}}), file("etc/passwd2")}), "5", false},
      {"a link climbing out", Value::array({Value::dictionary({{"name", Value("a/up")}, {"link", Value("../../outside")}})}), "5", false},
      {"a climbing path", Value::array({file("a/../../b")}), "5", false},
      {"a backslash", Value::array({file("a\\..\\..\\b")}), "5", false},
      {"a device", Value::array({Value::dictionary({{"name", Value("dev")}, {"device", Value(true)}})}), "5", false},
      {"5,000 entries", Value::array({Value::dictionary({{"many", Value(5000)}})}), "5", false},
      {"a claimed 1 GB entry", Value::array({Value::dictionary({{"name", Value("big")}, {"text", Value("x")}, {"claim", Value(int64_t{1} << 30)}})}), "5", false},
      {"a bad sha256", Value::array({file("fine.html")}), "5", true},
      {"the version in use, badly", Value::array({file("ok.html"), file("../y")}), "1", false},
      {"a template as a dangling link",
       Value::array({Value::dictionary({{"name", Value("store-index.html")}, {"link", Value("gone.html")}})}), "5", false},
      {"a template as a folder",
       Value::array({Value::dictionary({{"name", Value("store-index.html/")}, {"dir", Value(true)}}),
                     file("store-index.html/inner.html")}),
       "5", false},
      {"a template as a link to a folder",
       Value::array({file("sub/a.html"), Value::dictionary({{"name", Value("acknowledgements.html")}, {"link", Value("sub")}})}),
       "5", false},
      {"a nested template as a dangling link",
       Value::array({Value::dictionary({{"name", Value("css/app.css")}, {"link", Value("../none.css")}})}), "5", false},
  };
  auto manager = LXWebTemplatesManager::create(configuration());
  offer(makePackage(Value::array({file("store-index.html", "<p>v1</p>")})), "1");
  ASSERT_EQ(cycle(manager), "installed 1");
  auto before = listing(root);
  for (auto& row : cases) {
    // Each row needs a due check; without the hour it could end as "throttled" and never reach the
    // package.
    clock->advance(3600);
    // The replaced digest has the right form, 64 hex digits, but belongs to no package here, so
    // the row fails on the comparison and not on the format. An empty one makes offer work out the
    // true digest.
    offer(makePackage(row.entries), row.version, row.badDigest ? std::string(64, 'a') : "");
    std::string outcome = cycle(manager);
    EXPECT_TRUE(outcome.starts_with("the package was refused") || outcome.find("sha256") != std::string::npos)
        << row.what << ": " << outcome;
    EXPECT_EQ(manager->version(), "1") << row.what;
    EXPECT_EQ(readLink(root + "/default"), "1") << row.what;
    EXPECT_EQ(readTextFile(root + "/default/store-index.html"), "<p>v1</p>") << row.what;
    EXPECT_EQ(listing(root), before) << row.what;
    EXPECT_TRUE(listing(outside).empty()) << row.what;
    // The listing would reveal a file that climbed as far as the root. These two look one level
    // higher, where "../x" or "a/../../b" would land if unpacked from the root itself.
    EXPECT_FALSE(fs::exists(home.file("support/x"))) << row.what;
    EXPECT_FALSE(fs::exists(home.file("support/b"))) << row.what;
    EXPECT_FALSE(fs::exists("/etc/qor-web-templates-test-x")) << row.what;
    EXPECT_FALSE(fs::exists("/etc/passwd2")) << row.what;
  }
}

// A package is an update of the pages: each page it brings is HTML with the
// files it names in the version, and its version is above the one in use.
TEST_F(LXWebTemplatesManagerTest, PagesThatAreNoPagesAndVersionsNotAboveTheOneInUseAreRefused) {
  auto page = [](const std::string& name, const std::string& text) {
    return Value::dictionary({{"name", Value(name)}, {"text", Value(text)}});
  };
  // The binary row starts with "<", so a first character is not enough to pass as HTML. Its length
  // of 10 is given because the zero bytes would otherwise cut the string short. The last row shows
  // what a page may name: files of the package or the bundle, with a query or fragment dropped.
  // Links with a scheme, data pictures and text inside a script are not looked up.
  struct Case {
    const char* what;
    Value entries;
    std::string version;
    std::string outcome;
  } cases[] = {
      {"a binary", Value::array({page("store-index.html", std::string("<\x01\0\0\rIHDR\x02", 10))}), "3",
       "the package was refused: the page \"store-index.html\" is not HTML"},
      {"plain words", Value::array({page("store-index.html", "v3")}), "3",
       "the package was refused: the page \"store-index.html\" is not HTML"},
      {"JSON", Value::array({page("sub/list.html", R"({"pages": []})")}), "3",
       "the package was refused: the page \"sub/list.html\" is not HTML"},
      {"nothing at all", Value::array({page("acknowledgements.html", " \n")}), "3",
       "the package was refused: the page \"acknowledgements.html\" is not HTML"},
      {"a script the package lacks", Value::array({page("store-index.html", R"(<!DOCTYPE html><script src="js/gone.js"></script>)")}),
       "3", "the package was refused: the page \"store-index.html\" names \"js/gone.js\", which the package lacks"},
      {"a style sheet outside the version",
       Value::array({page("store-index.html", R"(<html><link rel="stylesheet" href='../../app.css'>)")}), "3",
       "the package was refused: the page \"store-index.html\" names \"../../app.css\", which the package lacks"},
      {"a picture that is a folder", Value::array({page("store-index.html", R"(<img SRC = "css">)")}), "3",
       "the package was refused: the page \"store-index.html\" names \"css\", which the package lacks"},
      {"the built-in version", Value::array({page("store-index.html", "<p>zero</p>")}), "0",
       "the package was refused: the version is not above the one in use"},
      {"the version in use again", Value::array({page("store-index.html", "<p>two</p>")}), "2",
       "the package was refused: the version is not above the one in use"},
      {"an older version", Value::array({page("store-index.html", "<p>one</p>")}), "1",
       "the package was refused: the version is not above the one in use"},
      {"a version ordered as text, not as a number", Value::array({page("store-index.html", "<p>ten</p>")}), "10",
       "installed 10"},
      {"a page naming the package's files and the bundle's, links and scripts aside",
       Value::array({page("sub/page.html",
                          "\xEF\xBB\xBF<!doctype html><link href=\"../css/app.css?v=2\"><script src='own.js#x'></script>"
                          "<a href=\"qor://p/gift\">a</a><a href=\"https://example.invalid/x\">b</a><a href=\"#top\">c</a>"
                          "<img src=\"data:image/png;base64,AA\"><script>x.innerHTML = '<a href=\"' + uri + '\">';</script>"),
                     page("sub/own.js", "1")}),
       "11", "installed 11"},
  };
  auto manager = LXWebTemplatesManager::create(configuration());
  offer(makePackage(Value::array({page("store-index.html", "<p>two</p>")})), "2");
  ASSERT_EQ(cycle(manager), "installed 2");
  for (auto& row : cases) {
    SCOPED_TRACE(row.what);
    // Taken anew for each row, as the last two rows change the version in use.
    const std::string before = manager->version();
    clock->advance(3600);
    offer(makePackage(row.entries), row.version);
    EXPECT_EQ(cycle(manager), row.outcome);
    const bool installed = row.outcome.starts_with("installed");
    EXPECT_EQ(manager->version(), installed ? row.version : before);
    EXPECT_EQ(readLink(root + "/default"), manager->version());
  }
  EXPECT_FALSE(fs::exists(root + "/3")) << "nothing of a refused package stays";
  // Asked directly, the manager refuses alike.
  std::string refusal;
  // Starts as true, so the false below can come only from the call's result.
  bool installed = true;
  const std::string zero = makePackage(Value::array({page("store-index.html", "<p>zero</p>")}));
  // The direct call runs on the manager's own queue, where a check's installation would otherwise
  // work at the same time. The refusal comes back bare; the words "the package was refused: " are
  // added by the check cycle.
  manager->queue()->sync([&] { installed = manager->installPackage(zero, "0", &refusal); });
  EXPECT_FALSE(installed);
  EXPECT_EQ(refusal, "the version is not above the one in use");
  EXPECT_EQ(manager->version(), "11");
}

// An accepted name begins with a letter or digit, goes on with letters, digits, dots, hyphens or
// underscores, and is at most 64 characters long. Dots inside are harmless, so "a..b" passes while
// "..a" does not.
TEST_F(LXWebTemplatesManagerTest, VersionNamesArePlainDirectoryNames) {
  for (const std::string& good : {std::string("1"), std::string("2024.01-a_b"), std::string("a..b"),
                                  std::string("defaults"), std::string("metadata"), std::string(64, 'v')}) {
    EXPECT_TRUE(LXWebTemplatesManager::isAcceptableVersion(good)) << good;
  }
  // The root's own entries are reserved whatever their case, since on a file system that ignores
  // case "Default" and "default" are one name. A suffix after "metadata.plist" is reserved too,
  // while "defaults" and "metadata" stay free.
  for (const std::string& bad :
       {std::string(), std::string("."), std::string(".."), std::string("..a"), std::string("a/b"), std::string("a b"),
        std::string(65, 'v'), std::string("\xc3\xa9"), std::string("default"), std::string("metadata.plist"),
        std::string("metadata.plist.x1"), std::string(".staging-x"), std::string(".version"), std::string("-rf"),
        std::string("_a"), std::string("Default"), std::string("DEFAULT"), std::string("METADATA.PLIST"),
        std::string("Metadata.plist.x1")}) {
    EXPECT_FALSE(LXWebTemplatesManager::isAcceptableVersion(bad)) << bad;
  }
}

// A reply naming one of the root's own entries (or a hidden name) fails the
// check alone: the version in use stays whole, and the app starts again.
TEST_F(LXWebTemplatesManagerTest, VersionsNamingTheRootsOwnEntriesFailOnlyTheCheck) {
  const char* versions[] = {"metadata.plist", "default", ".staging-x", "metadata.plist.Ab12Cd", ".version", "..a", "-x",
                            "Default", "METADATA.PLIST", "Metadata.Plist.Ab12Cd"};
  auto manager = LXWebTemplatesManager::create(configuration());
  offer(makePackage(Value::array({Value::dictionary({{"name", Value("store-index.html")}, {"text", Value("<p>v1</p>")}})})), "1");
  ASSERT_EQ(cycle(manager), "installed 1");
  auto before = listing(root);
  std::string hostile = makePackage(Value::array({Value::dictionary({{"name", Value("store-index.html")}, {"text", Value("<p>evil</p>")}})}));
  for (const char* version : versions) {
    clock->advance(3600);
    offer(hostile, version);
    EXPECT_EQ(cycle(manager), "the reply's version is not a plain name") << version;
    std::string refusal;
    bool installed = true;
    manager->queue()->sync([&] { installed = manager->installPackage(hostile, version, &refusal); });
    EXPECT_FALSE(installed) << version;
    EXPECT_EQ(refusal, "the version is not a plain name") << version;
    EXPECT_EQ(manager->version(), "1") << version;
    EXPECT_EQ(readLink(root + "/default"), "1") << version;
    EXPECT_EQ(readTextFile(root + "/default/store-index.html"), "<p>v1</p>") << version;
    // A version folder called "metadata.plist" would take this file's place, so the type is
    // checked and not mere existence.
    EXPECT_TRUE(fs::is_regular_file(root + "/metadata.plist")) << version;
    EXPECT_EQ(metadata()["version"].string(), "1") << version;
    EXPECT_EQ(listing(root), before) << version;

    // A second manager on the same root stands for the next app start: it reads the link and the
    // metadata afresh and must find version 1 usable.
    auto restarted = LXWebTemplatesManager::create(configuration());
    EXPECT_EQ(restarted->version(), "1") << version;
    EXPECT_EQ(readTextFile(restarted->pathForResource("store-index", "html")), "<p>v1</p>") << version;
  }
}

TEST_F(LXWebTemplatesManagerTest, ARootWhoseMetadataIsAFolderStartsOverInsteadOfStopping) {
  LXWebTemplatesManager::create(configuration());
  // What an older build left when a reply named the version "metadata.plist".
  fs::remove(root + "/metadata.plist");
  // The folder is given content because a plain remove fails on a directory that is not empty.
  // Starting over has to delete the whole tree before the metadata file can be written again.
  fs::create_directories(root + "/metadata.plist/css");
  auto manager = LXWebTemplatesManager::create(configuration());
  EXPECT_EQ(manager->version(), "0");
  EXPECT_EQ(metadata()["version"].string(), "0");
  EXPECT_EQ(readTextFile(manager->pathForResource("store-index", "html")), "<p>built in</p>");
}

// The check itself goes over plain HTTP to the loopback server and is answered; the flag concerns
// the package address in the reply. The package is well formed and its digest is right, so the
// address is the sole reason for the refusal.
TEST_F(LXWebTemplatesManagerTest, PackagesComeOnlyOverHTTPSUnlessTheServerIsPlain) {
  auto made = configuration();
  made.allowsHTTPPackages = false;
  auto manager = LXWebTemplatesManager::create(made);
  offer(makePackage(Value::array({Value::dictionary({{"name", Value("a.html")}, {"text", Value("<p>a</p>")}})})), "1");
  EXPECT_EQ(cycle(manager), "the package address is not https");
  EXPECT_EQ(manager->version(), "0");
}

// A disk that is full or read-only fails the check with its cause; the
// version in use keeps serving, nothing half-installed stays, and once the
// fault is gone the next check does what it could not.
TEST_F(LXWebTemplatesManagerTest, AStorageFaultFailsTheCheckAndKeepsTheVersionInUse) {
  enum class Fault { full, readOnly };
  enum class Situation { noTemplatesYet, upToDate, newPackage, roomForThePackageAlone };
  struct Case {
    const char* what;
    Fault fault;
    Situation situation;
    const char* outcome;
  } cases[] = {
      {"a home without templates on a full disk", Fault::full, Situation::noTemplatesYet,
       "the templates could not be set up: the disk is full"},
      {"a home without templates on a read-only disk", Fault::readOnly, Situation::noTemplatesYet,
       "the templates could not be set up: the storage cannot be written"},
      {"an up-to-date reply on a full disk", Fault::full, Situation::upToDate,
       "the check could not be recorded: the disk is full"},
      {"an up-to-date reply on a read-only disk", Fault::readOnly, Situation::upToDate,
       "the check could not be recorded: the storage cannot be written"},
      {"a new package on a full disk", Fault::full, Situation::newPackage,
       "the package could not be installed: the disk is full"},
      {"a new package on a read-only disk", Fault::readOnly, Situation::newPackage,
       "the package could not be installed: the storage cannot be written"},
      {"a new package with room for its files but not for the metadata", Fault::full,
       Situation::roomForThePackageAlone, "the package could not be installed: the disk is full"},
  };
  std::string packageOne =
      makePackage(Value::array({Value::dictionary({{"name", Value("store-index.html")}, {"text", Value("<p>v1</p>")}})}));
  std::string packageTwo =
      makePackage(Value::array({Value::dictionary({{"name", Value("store-index.html")}, {"text", Value("<p>two</p>")}})}));
  for (const auto& row : cases) {
    // Declared first in the loop, so the managers below are gone before the disk is. The skip
    // leaves the whole test, not just this row, if mounting is not permitted.
    SmallFileSystem disk("1m");
    if (!disk.mounted()) GTEST_SKIP() << "mounting a small tmpfs needs root";
    root = disk.path() + "/web-templates";
    bool installedBefore = row.situation != Situation::noTemplatesYet;
    bool offersPackage = row.situation == Situation::newPackage || row.situation == Situation::roomForThePackageAlone;
    // Version 1 has to go in while the disk still has room. The hour added afterwards makes the
    // next check due, so the fault is met and not the throttle.
    if (installedBefore) {
      auto manager = LXWebTemplatesManager::create(configuration());
      offer(packageOne, "1");
      ASSERT_EQ(cycle(manager), "installed 1") << row.what;
      clock->advance(3600);
    }
    // One page kept aside and given back once the disk is full: the package's
    // file takes it, the metadata finds none.
    if (row.situation == Situation::roomForThePackageAlone) writeTextFile(disk.path() + "/reserve", std::string(4096, 'r'));
    auto before = listing(disk.path());
    std::string metadataBefore = readTextFile(root + "/metadata.plist");
    // The order gives the last row its single free page: the reserve is written first, the rest is
    // filled, and then the reserve is removed. In the other full rows there is no reserve, and
    // removing a missing file does nothing.
    if (row.fault == Fault::full) {
      disk.fill();
      fs::remove(disk.path() + "/reserve");
    } else {
      // The same mount is changed in place to read-only, so its files stay as they are and each
      // write fails for a reason other than lack of space.
      ASSERT_EQ(::mount("tmpfs", disk.path().c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr), 0) << row.what;
    }
    if (offersPackage) {
      // The zip is already in the scratch folder and is served from memory, so offering it needs
      // no room on the faulty disk.
      offer(packageTwo, "2");
    } else {
      answer(R"({"status":"latest"})");
    }
    ScopedLogCapture log;
    size_t sent = checks();
    {
      auto manager = LXWebTemplatesManager::create(configuration());
      // Creating the manager must not fail even if the root cannot be set up; it then reports
      // version 0.
      EXPECT_EQ(manager->version(), installedBefore ? "1" : "0") << row.what;
      EXPECT_EQ(cycle(manager), row.outcome) << row.what;
      EXPECT_EQ(checks(), sent + (installedBefore ? 1 : 0)) << row.what << ": a root not set up asks for nothing";
      EXPECT_EQ(manager->version(), installedBefore ? "1" : "0") << row.what;
      // With no root to serve from, the path still leads to a readable built-in page, so the app
      // has something to show on a full or read-only disk.
      EXPECT_EQ(readTextFile(manager->pathForResource("store-index", "html")), installedBefore ? "<p>v1</p>" : "<p>built in</p>")
          << row.what;
    }
    if (installedBefore) {
      EXPECT_EQ(readLink(root + "/default"), "1") << row.what;
      // The metadata is compared byte for byte, so not even a new check time may have been stored.
      EXPECT_EQ(readTextFile(root + "/metadata.plist"), metadataBefore) << row.what;
      auto after = listing(disk.path());
      // The filler appeared and the reserve vanished by the test's own hand, so both are taken out
      // before the lists are compared. Anything else that differs was left by the failed
      // installation.
      std::erase_if(after, [](const std::string& name) { return name == "filler"; });
      std::erase_if(before, [](const std::string& name) { return name == "reserve"; });
      EXPECT_EQ(after, before) << row.what << ": nothing half-installed is left";
    }
    // The outcome reads the same as for a disk with no room at all. The log line is what proves
    // that this row got past the package's files and failed at the metadata.
    if (row.situation == Situation::roomForThePackageAlone) {
      EXPECT_TRUE(log.contains("Failed to write metadata")) << row.what << ": the package itself was unpacked";
    }

    // The fault is gone.
    if (row.fault == Fault::full) {
      // Everything beside the root was put there by the test, so removing it gives the space back
      // and leaves the templates alone.
      for (const auto& entry : fs::directory_iterator(disk.path())) {
        if (entry.path() != root) fs::remove(entry.path());
      }
    } else {
      // A remount without the read-only flag makes the disk writable again.
      ASSERT_EQ(::mount("tmpfs", disk.path().c_str(), "tmpfs", MS_REMOUNT, "size=1m"), 0) << row.what;
    }
    clock->advance(3600);
    // A new manager takes over, as after an app restart. It has to work from what the fault left
    // on the disk, with nothing remembered from the failed attempt.
    auto manager = LXWebTemplatesManager::create(configuration());
    EXPECT_EQ(cycle(manager), offersPackage ? "installed 2" : "up to date") << row.what;
    // The expected version is 2 where a package was offered, 1 where one was installed before and
    // the reply said latest, and 0 for the home that is only now set up.
    EXPECT_EQ(metadata()["version"].string(), offersPackage ? "2" : installedBefore ? "1" : "0") << row.what;
    EXPECT_GT(metadata()["lastCheckTime"].date().timeIntervalSince1970(), 0) << row.what;
  }
}

// A package too large for the space left, beside room for the metadata: the
// process asks no more this hour, but the next one, once space is freed, does.
TEST_F(LXWebTemplatesManagerTest, APackageTheDiskCouldNotTakeIsAskedForAgainOnceSpaceIsFreed) {
  SmallFileSystem disk("1m");
  if (!disk.mounted()) GTEST_SKIP() << "mounting a small tmpfs needs root";
  root = disk.path() + "/web-templates";
  {
    auto manager = LXWebTemplatesManager::create(configuration());
    offer(makePackage(Value::array({Value::dictionary({{"name", Value("store-index.html")}, {"text", Value("<p>v1</p>")}})})),
          "1");
    ASSERT_EQ(cycle(manager), "installed 1");
  }
  clock->advance(3600);
  const std::string metadataBefore = readTextFile(root + "/metadata.plist");
  // Four pages are freed after the fill, room enough for the metadata but far from enough for the
  // page of 400,003 bytes. The failure therefore lies with the package.
  writeTextFile(disk.path() + "/reserve", std::string(16384, 'r'));
  disk.fill();
  fs::remove(disk.path() + "/reserve");
  offer(makePackage(Value::array(
            {Value::dictionary({{"name", Value("store-index.html")}, {"text", Value("<p>" + std::string(400000, 'x'))}})})),
        "2");
  {
    auto manager = LXWebTemplatesManager::create(configuration());
    EXPECT_EQ(cycle(manager), "the package could not be installed: the disk is full");
    // The clock has not moved since the failed attempt, so the full 3600 seconds are left. They
    // are counted from that attempt, which the disk knows nothing of.
    EXPECT_EQ(cycle(manager), "throttled, 3600 s left") << "a full disk is not asked again by this process";
  }
  EXPECT_EQ(readTextFile(root + "/metadata.plist"), metadataBefore);
  disk.drain();
  // The clock is not advanced here either. The stored time is version 1's, already 3600 seconds
  // old, so the check is due and now finds the room it needs.
  auto manager = LXWebTemplatesManager::create(configuration());
  EXPECT_EQ(cycle(manager), "installed 2");
  EXPECT_EQ(readTextFile(manager->pathForResource("store-index", "html")), "<p>" + std::string(400000, 'x'));
}

// A service that answers the check with "status", "cdn_url" and "version"
// alone, over https, as the published one does.
TEST_F(LXWebTemplatesManagerTest, AnOutdatedReplyWithoutADigestIsInstalledFromTheSecureAddress) {
  TempDir certificates;
  TestCertificateAuthority authority(certificates.path());
  // The test's authority becomes trusted for the whole process, without which the TLS connection
  // to the service would fail. It is removed again at the end, so that later tests do not inherit
  // it.
  ASSERT_TRUE(SecTrustAddProcessAnchorCertificatesFromPEMFile(authority.certificatePath()));
  LoopbackServer service(authority.leafFor("localhost"));
  const std::string packageURL = service.baseURL() + "/cdn/templates-2.zip";
  std::string zip = readTextFile(
      makePackage(Value::array({Value::dictionary({{"name", Value("store-index.html")}, {"text", Value("<p>two</p>")}})})));
  service.respond("/cdn/templates-2.zip", 200, zip, "application/zip");
  // This service reads the fixture's reply under the fixture's mutex, so answer works for it too,
  // while the fixture's own server plays no part. Being local, the service goes before the fields
  // its route reads.
  service.route("/yelt_bundle", [this](const httplib::Request&, httplib::Response& response) {
    std::lock_guard<std::mutex> lock(mutex);
    response.set_content(reply, "application/json");
  });
  auto made = configuration();
  made.checkURL = NSURL::URLWithString(service.baseURL() + "/yelt_bundle");
  made.allowsHTTPPackages = false;
  auto manager = LXWebTemplatesManager::create(made);

  // A digest, where a server sends one, still binds the package.
  struct Case {
    const char* what;
    std::string extra;
    const char* outcome;
    const char* version;
  } cases[] = {
      {"a digest that is not one", R"(,"sha256":"abc")", "the reply's sha256 is not a digest", "0"},
      {"a digest of another package", ",\"sha256\":\"" + std::string(64, 'a') + "\"",
       "the package's sha256 does not match", "0"},
      {"no digest at all", "", "installed 2", "2"},
  };
  for (const auto& row : cases) {
    clock->advance(3600);
    // The reply is put together as text so that the digest field can be left out altogether, which
    // offer cannot do as it always sends one.
    answer(R"({"status":"outdated","cdn_url":")" + packageURL + R"(","version":"2")" + row.extra + "}");
    EXPECT_EQ(cycle(manager), row.outcome) << row.what;
    EXPECT_EQ(manager->version(), row.version) << row.what;
    EXPECT_EQ(metadata()["version"].string(), row.version) << row.what;
  }
  EXPECT_EQ(readTextFile(manager->pathForResource("store-index", "html")), "<p>two</p>");
  EXPECT_EQ(readLink(root + "/default"), "2");
  // The package is fetched after the check, so the last request seen must be the download, made as
  // a GET where the check was a POST.
  auto requests = service.requests();
  ASSERT_FALSE(requests.empty());
  EXPECT_EQ(requests.back().method, "GET");
  EXPECT_EQ(requests.back().path, "/cdn/templates-2.zip");

  // The same reply naming a plain address installs nothing.
  clock->advance(3600);
  // Version 3 is above the 2 in use and no digest is sent, as in the row that worked, so what
  // differs is the plain scheme. The port belongs to the TLS service, but the address is turned
  // down for its scheme.
  answer(R"({"status":"outdated","cdn_url":"http://127.0.0.1:)" + std::to_string(service.port()) +
             R"(/cdn/templates-2.zip","version":"3"})");
  EXPECT_EQ(cycle(manager), "the package address is not https");
  EXPECT_EQ(manager->version(), "2");
  SecTrustRemoveProcessAnchorCertificates();
}

}  // namespace

namespace {

// The same oversized body is sent twice, first with its length declared and then in chunks with
// none. The second round shows that the bytes received are counted, as there is no header to go
// by.
TEST_F(LXWebTemplatesManagerTest, ADownloadStopsAt32MiBWhateverTheServerDeclares) {
  auto manager = LXWebTemplatesManager::create(configuration());
  for (bool declared : {true, false}) {
    server.route("/package.zip", [declared](const httplib::Request&, httplib::Response& response) {
      // One byte over the limit, 33,554,432 + 1, so the test also catches a limit that is off by
      // one on the large side.
      constexpr size_t kSize = (size_t{32} << 20) + 1;
      if (declared) return response.set_content(std::string(kSize, 'z'), "application/zip");
      response.set_chunked_content_provider("application/zip", [](size_t offset, httplib::DataSink& sink) {
        // The provider is called with the number of bytes already sent. It gives 32 chunks of 1
        // MiB and a last one of a single byte, then reports the end at exactly kSize.
        if (offset >= kSize) {
          sink.done();
          return true;
        }
        std::string chunk(std::min<size_t>(1 << 20, kSize - offset), 'z');
        return sink.write(chunk.data(), chunk.size());
      });
    });
    // This supplies the reply, while the route above ignores the small zip. The digest belongs to
    // that zip, so a download read to its end would fail on the digest with another message; the
    // size message shows that it stopped before.
    offer(makePackage(Value::array({Value::dictionary({{"name", Value("a.html")}, {"text", Value("<p>a</p>")}})})), "9");
    clock->advance(3600);
    ASSERT_EQ(cycle(manager), "the package is larger than 32 MiB") << declared;
    EXPECT_EQ(manager->version(), "0");
    EXPECT_FALSE(fs::exists(root + "/9"));
  }
}

}  // namespace

#include "tools/publisher/PublisherServer.h"
#include "tools/publisher/TemplateRoutes.h"

namespace {

// Against the publisher's own server, as `qor serve` runs it.
TEST_F(LXWebTemplatesManagerTest, ThePublisherServerOffersItsNewestPackage) {
  // The publisher's pages name shared style and script files that its package does not carry. The
  // bundle must have them, or the installation would be refused for a page naming a missing file.
  bundleWhatThePublishersPagesName();
  std::string error;
  auto publisher = PublisherServer::start(PublisherServerOptions{}, &error);
  ASSERT_TRUE(publisher) << error;
  auto made = configuration();
  made.checkURL = NSURL::URLWithString(publisher->baseURL() + "/yelt_bundle");
  auto manager = LXWebTemplatesManager::create(made);
  EXPECT_EQ(cycle(manager), "installed 1");
  std::string page = readTextFile(manager->pathForResource("store-index", "html"));
  EXPECT_NE(page.find("Version 1 of the package"), std::string::npos);
  // A page the package brings is a file of its own, and one it lacks is a link to the bundle, just
  // as with the packages built by the fixture.
  EXPECT_FALSE(fs::is_symlink(root + "/1/store-index.html"));
  EXPECT_TRUE(fs::is_symlink(root + "/1/acknowledgements.html"));
  clock->advance(3600);
  EXPECT_EQ(cycle(manager), "up to date");

  // Whatever the server offers is checked like any download.
  publisher->templates().offer("2", readTextFile(makePackage(Value::array(
                                        {Value::dictionary({{"name", Value("../escape")}, {"text", Value("x")}})}))));
  clock->advance(3600);
  EXPECT_TRUE(cycle(manager).starts_with("the package was refused")) << "a package leaving its folder";
  EXPECT_EQ(manager->version(), "1");
  EXPECT_FALSE(fs::exists(home.file("support/escape")));
}

}  // namespace

namespace {

// Holds a download half way on the server and then tries both ways to start another check, an
// activation and a direct call.
TEST_F(LXWebTemplatesManagerTest, NoCheckWhileThePublishersDownloadIsHeld) {
  bundleWhatThePublishersPagesName();
  std::string error;
  auto publisher = PublisherServer::start(PublisherServerOptions{}, &error);
  ASSERT_TRUE(publisher) << error;
  publisher->templates().holdDownloads(64);
  auto made = configuration();
  made.checkURL = NSURL::URLWithString(publisher->baseURL() + "/yelt_bundle");
  auto manager = LXWebTemplatesManager::create(made);
  auto done = std::make_shared<std::promise<std::string>>();
  manager->checkForUpdates([done](const std::string& outcome) { done->set_value(outcome); });
  // From here on the manager is certain to be inside its download, so the steps below do not
  // depend on timing.
  ASSERT_TRUE(publisher->templates().waitForHeldDownloads(1, 20)) << "the download is held mid-way";

  // Two hours pass, so the hourly throttle cannot be what stops a new check; just the running
  // download can.
  clock->advance(7200);
  auto application = UIApplication::sharedApplication();
  application->resignActive();
  application->becomeActive();
  EXPECT_EQ(cycle(manager), "busy");
  // The release must come before the wait below, as the first check cannot finish while its
  // download is held.
  publisher->templates().releaseDownloads();
  auto future = done->get_future();
  ASSERT_EQ(future.wait_for(std::chrono::seconds(20)), std::future_status::ready);
  EXPECT_EQ(future.get(), "installed 1");
  // Counting requests by path leaves the download out. A single check means that neither the
  // activation nor the busy call reached the server.
  size_t checksSent = 0;
  for (const auto& request : publisher->requests()) checksSent += request.path == "/yelt_bundle";
  EXPECT_EQ(checksSent, 1u);
  EXPECT_EQ(publisher->templates().heldDownloads(), 0);
}

}  // namespace
