/*
 * Runs real LXDownloadOperation objects against a PublisherServer and checks three things: the
 * files left on disk, the requests the server saw and the calls the delegate received. SetUp signs
 * in, makes a separate session for downloads and prepares the user's directories; run() then
 * queues an operation and pumps the main loop until it has ended, because the delegate is called
 * there. Tests steer a run through the packages they offer, through held, dropped or scripted
 * replies, through the manual clock and through files written beforehand. Several tests run the
 * same works twice to see what the first run left for the second.
 */
#include "data/LXDownloadOperation.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <limits>

#include "app/LXAPISession.h"
#include "app/LXEnvProduction.h"
#include "app/LXFileManager.h"
#include "app/LXMemoryAPISessionStorage.h"
#include "data/LXDownloadManager.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/dispatch/ManualClock.h"
#include "platform/dispatch/PumpMain.h"
#include "platform/foundation/AppHome.h"
#include "platform/foundation/NSOperationQueue.h"
#include "platform/net/HTTPSessionManager.h"
#include "platform/net/NSJSONSerialization.h"
#include "platform/net/NSURLSessionDownloadTask.h"
#include "tests/support/PeakMemory.h"
#include "tests/support/ScopedLogCapture.h"
#include "tests/support/SmallFileSystem.h"
#include "tests/support/StreamedZip.h"
#include "tests/support/TempDir.h"
#include "tools/publisher/DownloadRoutes.h"
#include "tools/publisher/PublisherServer.h"
#include "tools/publisher/StoredZip.h"

namespace {

// Real time a run may take before the test gives up on it: only a run that
// hangs comes near it, the largest manifests on a machine loaded at ten times
// its cores (four minutes) included.
constexpr double kRunCapSeconds = 600;

// Hands out its collaborators from plain fields, so a test can replace one before a run, as the
// time-out test does with the session and the storage test with the file manager. The fixture has
// to keep it alive, since an operation gets only a weak reference.
class TestManager : public LXDownloadOperationManager {
 public:
  Ref<LXAPISession> api;
  Ref<HTTPSessionManager> downloads;
  Ref<LXFileManager> files;
  bool cdn = true;
  Ref<LXAPISession> APISession() const override { return api; }
  Ref<HTTPSessionManager> downloadSession() const override { return downloads; }
  Ref<LXFileManager> fileManager() const override { return files; }
  bool allowsCDN() const override { return cdn; }
};

// Records what a run tells its delegate (on the main thread) and answers the size question.
class RecordingDelegate : public LXDownloadOperationDelegate {
 public:
  bool allow = true;
  std::vector<std::string> events;
  std::vector<uint64_t> askedSizes;
  void downloadOperationDidRetrieveManifest(LXDownloadOperation&, const Value& manifest) override {
    events.push_back("manifest");
    cleanedManifest = manifest;
  }
  void downloadOperationShouldDownloadDataWithSize(LXDownloadOperation&, uint64_t size,
                                                  std::function<void(bool)> handler) override {
    // Answers inside the call itself, so a run in these tests does not have to wait for a later
    // tap.
    events.push_back("size");
    askedSizes.push_back(size);
    handler(allow);
  }
  void downloadOperationDidFinish(LXDownloadOperation&) override { events.push_back("finish"); }
  void downloadOperationDidFail(LXDownloadOperation&) override { events.push_back("fail"); }
  bool ended() const {
    for (const auto& event : events)
      if (event == "finish" || event == "fail") return true;
    return false;
  }
  // The manifest as the delegate received it, which the first test compares with the one installed
  // on disk.
  Value cleanedManifest;
};

std::string sample(const std::string& name) { return readTextFile(sourceDir() + "/resources/sample/" + name); }

// True for directories as well as files, which the check for a left-over staging directory needs.
bool exists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

// A zip of the entries (name, contents), deflated.
void writeZip(const std::string& path, const std::vector<std::pair<std::string, std::string>>& entries) {
  std::vector<StreamedZipEntry> streamed;
  for (const auto& [name, contents] : entries) streamed.push_back({name, wholeContent(contents)});
  writeStreamedZip(path, streamed);
}

// A chapter package as the reader opens it: a zip with a "content" entry.
std::string chapterPackage(const std::string& text) {
  // The text goes into the JSON without escaping, so callers must not pass quotes, backslashes or
  // line breaks.
  return storedZip({{"content", R"([{"type": "paragraph", "data": {"text": ")" + text + R"("}}])"}});
}

class LXDownloadOperationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    server = PublisherServer::start(PublisherServerOptions{}, &error);
    // A fatal failure here ends SetUp early, and the test body is then not run.
    ASSERT_TRUE(server) << error;
    manager = std::make_shared<TestManager>();
    manager->api = LXAPISession::initWithUDID(
        "udid", std::make_shared<LXEnvProduction>(Value::Dictionary{}, server->baseURL()), LXMemoryAPISessionStorage::init());
    bool signedIn = false;
    manager->api->authenticateWithUsername("reader", "fixture-pass-1", [&](const Value&) { signedIn = true; }, nullptr);
    ASSERT_TRUE(pumpMainUntil([&] { return signedIn; }));
    manager->files = LXFileManager::init();
    manager->files->router()->setUserID(1001);
    manager->files->setupUserDirectories();
    manager->downloads =
        HTTPSessionManager::managerWithBaseURL(nullptr, NSURLSessionConfiguration::ephemeralSessionConfiguration());
    manager->downloads->setResponseSerializer(HTTPResponseSerializer::serializer());
    // Completions run one at a time on a queue of their own instead of the main one that the tests
    // pump.
    manager->downloads->setCompletionQueue(DispatchQueue::createSerial("download-completion"));
    delegate = std::make_shared<RecordingDelegate>();
    // Drops the requests made for signing in, so that the log starts with those of the test.
    server->clearRequests();
  }

  void TearDown() override {
    // TearDown also runs after a SetUp that stopped early, so there may be no server. Letting go
    // of held transfers matters when a test stopped at an assertion before it did so itself.
    if (server) server->downloads().releaseTransfers();
  }

  Ref<LXDownloadOperation> start(uint64_t worksID) {
    auto operation = LXDownloadOperation::initWithWorksID(worksID, manager);
    // Set before the operation is queued: the queue may start it at once, and the first events
    // would otherwise go unrecorded.
    operation->setDelegate(delegate);
    queue->addOperation(operation);
    return operation;
  }

  // The operation run to its end; nullptr, with the failure noted, when it
  // does not end in time.
  Ref<LXDownloadOperation> run(uint64_t worksID = 1) {
    // Cleared for each run, so the events describe this run alone. askedSizes is not cleared and
    // grows over the runs of one test.
    delegate->events.clear();
    auto operation = start(worksID);
    return finished(operation);
  }
  Ref<LXDownloadOperation> finished(const Ref<LXDownloadOperation>& operation) {
    if (pumpMainUntil([&] { return operation->isFinished(); }, kRunCapSeconds)) return operation;
    ADD_FAILURE() << "the operation did not end within " << kRunCapSeconds << " s";
    return nullptr;
  }

  // Cancels a run of the works once the server has sent `heldAfter` bytes and the
  // progress has passed `fraction`; the server then lets go.
  Ref<LXDownloadOperation> cancelMidTransfer(uint64_t worksID, uint64_t heldAfter, double fraction) {
    // The hold has to be in place before the start, or the transfer could run through. The
    // fraction must lie below what the held bytes can reach: 1 MiB of 3 stops at about 0.33, so
    // callers ask for 0.3, and 1 MiB of 2 stops at 0.5, so they ask for 0.45.
    server->downloads().holdTransfers(heldAfter);
    delegate->events.clear();
    auto operation = start(worksID);
    const bool passed = pumpMainUntil([&] { return operation->progress()->fractionCompleted() > fraction; },
                                      kRunCapSeconds);
    EXPECT_TRUE(passed) << "the progress did not pass " << fraction;
    // The cancel comes before the server lets go; the other way round, the rest could arrive and
    // the run could finish. The release is done even when the progress fell short, so that nothing
    // stays held.
    operation->cancel();
    server->downloads().releaseTransfers();
    if (!passed) return nullptr;
    return finished(operation);
  }

  const LXFileRouter& router() const { return *manager->files->router(); }
  std::string works(uint64_t id = 1) const { return *router().pathForWorksID(id); }
  std::string package(uint64_t chapter, uint64_t id = 1) const { return *router().contentPathForWorksID(id, chapter); }
  std::string version(uint64_t chapter, uint64_t id = 1) const {
    return readTextFile(*router().contentVersionPathForWorksID(id, chapter));
  }
  // The base path for a package in transit. With ".dat" added it names the resume record, and with
  // ".ver" the file holding the etag that the record belongs to.
  std::string downloading(uint64_t chapter, uint64_t id = 1) const {
    return *router().contentDownloadPathForWorksID(id, chapter);
  }

  // Package requests by method, as "HEAD 1001", "GET composite" or "GET 1002 bytes=10-".
  std::vector<std::string> transfers() const {
    std::vector<std::string> lines;
    for (const auto& request : server->requests()) {
      // Searching backwards from position 0 is a test for a prefix. Requests for anything other
      // than packages are left out of the list.
      if (request.path.rfind(DownloadRoutes::kPathPrefix, 0) != 0) continue;
      std::string line = request.method + " " + request.path.substr(request.path.rfind('/') + 1);
      if (!request.header("Range").empty()) line += " " + request.header("Range");
      lines.push_back(line);
    }
    return lines;
  }

  // Puts one works with the given packages (id -> bytes) on the server, each with etag "e<id>-<version>".
  void offer(uint64_t worksID, const std::map<uint64_t, std::string>& packages, int version = 1,
             std::optional<std::string> composite = std::nullopt) {
    Value manifest = Value::dictionary({{"title", "Works " + std::to_string(worksID)}, {"identities", 0}});
    // The etag carries the version: package 70 is offered as e70-1, and offering it again with
    // version 2 makes it e70-2. That is how a test makes installed or half-fetched bytes out of
    // date.
    Value list = Value::Array();
    for (const auto& [id, bytes] : packages)
      list.append(Value::dictionary({{"id", id}, {"etag", "e" + std::to_string(id) + "-" + std::to_string(version)}}));
    manifest.set("packages", list);
    // Without a composite, the packages are probed and fetched one by one.
    server->downloads().setWorksContent(worksID, {manifest, packages, std::move(composite)});
  }

  // Members are built in this order and destroyed in reverse, so the clock and the home are there
  // before the server, the manager and the queue, and outlast them.
  ScopedManualClock clock;
  ScopedAppHome home;
  std::unique_ptr<PublisherServer> server;
  Ref<TestManager> manager;
  Ref<RecordingDelegate> delegate;
  Ref<NSOperationQueue> queue = NSOperationQueue::create();
};

TEST_F(LXDownloadOperationTest, AFirstDownloadFetchesOnlyTheCompositeAndInstallsEveryPackage) {
  auto operation = run();
  ASSERT_TRUE(operation);
  EXPECT_FALSE(operation->isFailed());
  EXPECT_EQ(delegate->events, (std::vector<std::string>{"manifest", "size", "finish"}));
  EXPECT_EQ(transfers(), (std::vector<std::string>{"HEAD composite", "GET composite"}));
  // The question names the size of the composite, which the run learned from its HEAD probe before
  // any package bytes were fetched.
  EXPECT_EQ(delegate->askedSizes, std::vector<uint64_t>{sample("composite.zip").size()});
  for (uint64_t chapter : {1001, 1002, 1003}) {
    // Compared inside EXPECT_TRUE, so that a mismatch does not print whole packages.
    EXPECT_TRUE(readTextFile(package(chapter)) == sample("book/" + std::to_string(chapter))) << chapter;
    EXPECT_EQ(version(chapter), "sample-" + std::to_string(chapter) + "-1");
  }
  // The installed manifest is the server's without its transfer fields.
  Value installed = *NSJSONSerialization::JSONObjectWithData(Data(readTextFile(works() + "manifest")));
  // Both sides are parsed first, so the order of keys and the spacing of the text do not matter.
  EXPECT_EQ(installed, *NSJSONSerialization::JSONObjectWithData(Data(sample("book/manifest"))));
  EXPECT_EQ(installed, delegate->cleanedManifest);
  EXPECT_FALSE(exists(works() + "manifest.new"));
  EXPECT_EQ(operation->progress()->fractionCompleted(), 1.0);
  // Nothing is left in the download area, and the staging directory is gone.
  EXPECT_TRUE(NSFileManager::defaultManager()->contentsOfDirectoryAtPath(*router().cachePath() + "/downloading").empty());
  // Staging directories are made next to the works directories, so their common parent is searched
  // for the name.
  for (const auto& name : NSFileManager::defaultManager()->contentsOfDirectoryAtPath(*router().rootPathForWorks()))
    EXPECT_EQ(name.find("staging"), std::string::npos) << name;
}

TEST_F(LXDownloadOperationTest, AnUpToDateWorksCompletesWithoutProbeQuestionOrTransfer) {
  ASSERT_TRUE(run());
  server->clearRequests();
  auto operation = run();
  ASSERT_TRUE(operation);
  // There is no size event, because a run with nothing to fetch has nothing to ask about.
  EXPECT_EQ(delegate->events, (std::vector<std::string>{"manifest", "finish"}));
  EXPECT_TRUE(transfers().empty());
  // With nothing to transfer, the progress still has to read as complete: one unit done out of
  // one.
  EXPECT_EQ(operation->progress()->totalUnitCount(), 1);
  EXPECT_EQ(operation->progress()->completedUnitCount(), 1);
  EXPECT_TRUE(exists(works() + "manifest"));
  EXPECT_FALSE(exists(works() + "manifest.new"));
}

TEST_F(LXDownloadOperationTest, WithOneChapterInstalledTheCompositeIsIgnored) {
  manager->files->ensurePathAccessible(package(1001), false);
  // Lays down what an installed chapter consists of: the package, and a version file holding the
  // etag that the server offers for it.
  writeTextFile(package(1001), sample("book/1001"));
  writeTextFile(*router().contentVersionPathForWorksID(1, 1001), "sample-1001-1");
  ASSERT_TRUE(run());
  EXPECT_EQ(delegate->events.back(), "finish");
  auto seen = transfers();
  // Sorted, so the check does not depend on the order in which the two packages are probed and
  // fetched.
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(seen, (std::vector<std::string>{"GET 1002", "GET 1003", "HEAD 1002", "HEAD 1003"}));
  EXPECT_TRUE(readTextFile(package(1003)) == sample("book/1003"));
}

TEST_F(LXDownloadOperationTest, AStaleVersionFileFetchesItsPackageAgain) {
  ASSERT_TRUE(run());
  writeTextFile(*router().contentVersionPathForWorksID(1, 1002), "sample-1002-0");
  // The outdated version file is what triggers the fetch. The package is damaged as well, so that
  // its bytes show afterwards whether it was really replaced.
  writeTextFile(package(1002), "damaged");
  server->clearRequests();
  ASSERT_TRUE(run());
  // Two chapters are still current, so the composite is passed over and just the one package is
  // asked for.
  EXPECT_EQ(transfers(), (std::vector<std::string>{"HEAD 1002", "GET 1002"}));
  EXPECT_TRUE(readTextFile(package(1002)) == sample("book/1002"));
  EXPECT_EQ(version(1002), "sample-1002-1");
}

// A transfer the server stalls part-way never hangs its run: once nothing has
// come for the request time-out (a second here) the run fails, which the
// manager shows on the shelf as a failed item, and it keeps what came, so the
// next run asks only for the rest.
TEST_F(LXDownloadOperationTest, AStalledTransferFailsAtTheTimeOutAndTheNextRunResumes) {
  std::string bytes(400000, '\0');
  // On its own, i * 131 repeats every 256 bytes. Adding i >> 12 raises the pattern by one every
  // 4096 bytes, so a resumed piece that lands one such block too early or too late spoils the
  // comparison at the end.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 131 + (i >> 12));
  offer(7, {{70, bytes}});
  Ref<NSURLSessionConfiguration> configuration =
      NSURLSessionConfiguration::ephemeralSessionConfiguration()->copy();
  configuration->setTimeoutIntervalForRequest(1);
  // A session takes over its configuration when it is made, so the shorter time-out needs a new
  // session, with the serializer and completion queue set as in SetUp.
  manager->downloads = HTTPSessionManager::managerWithBaseURL(nullptr, configuration);
  manager->downloads->setResponseSerializer(HTTPResponseSerializer::serializer());
  manager->downloads->setCompletionQueue(DispatchQueue::createSerial("download-completion"));
  // The server stops after a quarter of the 400000 bytes and stays silent, without closing the
  // connection.
  server->downloads().holdTransfers(100000);
  auto stalled = run(7);
  ASSERT_TRUE(stalled);
  ASSERT_TRUE(stalled->isFinished());
  EXPECT_TRUE(stalled->isFailed());
  EXPECT_EQ(delegate->events.back(), "fail");
  EXPECT_FALSE(exists(package(70, 7)));
  // The resume record and the etag beside it are what the next run needs to ask for the rest.
  EXPECT_TRUE(exists(downloading(70, 7) + ".dat"));
  EXPECT_EQ(readTextFile(downloading(70, 7) + ".ver"), "e70-1");

  server->downloads().releaseTransfers();
  server->clearRequests();
  ASSERT_TRUE(run(7));
  EXPECT_EQ(delegate->events.back(), "finish");
  ASSERT_EQ(transfers().size(), 2u);
  const std::string resumedFrom = transfers()[1];
  ASSERT_EQ(resumedFrom.rfind("GET 70 bytes=", 0), 0u) << resumedFrom;
  // "GET 70 bytes=" is 13 characters long, and stoll stops at the dash: "GET 70 bytes=100000-"
  // gives 100000. Anything less would mean that bytes the server had already sent were thrown
  // away.
  EXPECT_GE(std::stoll(resumedFrom.substr(13)), 100000);
  EXPECT_TRUE(readTextFile(package(70, 7)) == bytes);
}

TEST_F(LXDownloadOperationTest, ACancelledTransferResumesFromItsResumeData) {
  std::string bytes(3 << 20, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 131 + (i >> 12));
  offer(7, {{70, bytes}});
  auto operation = cancelMidTransfer(7, 1 << 20, 0.3);
  ASSERT_TRUE(operation);
  // A cancel in the middle of a transfer counts as a failure and is announced, unlike a cancel
  // during the wait between probes or a declined question.
  EXPECT_TRUE(operation->isFailed());
  EXPECT_EQ(delegate->events.back(), "fail");
  EXPECT_TRUE(exists(downloading(70, 7) + ".dat"));
  EXPECT_EQ(readTextFile(downloading(70, 7) + ".ver"), "e70-1");
  EXPECT_FALSE(exists(package(70, 7)));
  // The manifest is installed only once the packages are there, so its absence marks the works as
  // incomplete.
  EXPECT_FALSE(exists(works(7) + "manifest"));

  server->clearRequests();
  auto resumed = run(7);
  ASSERT_TRUE(resumed);
  EXPECT_EQ(delegate->events.back(), "finish");
  ASSERT_EQ(transfers().size(), 2u);
  std::string resumedFrom = transfers()[1];
  ASSERT_EQ(resumedFrom.rfind("GET 70 bytes=", 0), 0u) << resumedFrom;
  // A progress past 0.3 of 3145728 bytes means that about 943,700 have come in; 900000 leaves some
  // room below that.
  EXPECT_GT(std::stoll(resumedFrom.substr(13)), 900000);
  EXPECT_TRUE(readTextFile(package(70, 7)) == bytes);
  EXPECT_FALSE(exists(downloading(70, 7) + ".dat"));
}

// A process killed mid-transfer leaves the partial file longer than the last
// record, taken at 4 MiB. The next start removes what no record keeps; the next
// run asks for the rest from the record's byte.
TEST_F(LXDownloadOperationTest, ATransferKilledPast4MiBResumesFromItsLastRecordAndLeavesNoOrphan) {
  std::string bytes(6 << 20, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 131 + (i >> 12));
  offer(7, {{70, bytes}});
  const std::string record = downloading(70, 7) + ".dat";
  // The hold at 5 MiB lies past the 4 MiB checkpoint but short of the 6 MiB in all. The test can
  // therefore catch the record while the transfer is still open.
  server->downloads().holdTransfers(5 << 20);
  delegate->events.clear();
  auto operation = start(7);
  // The checkpoint writes the record, then the version beside it.
  const std::string version = downloading(70, 7) + ".ver";
  ASSERT_TRUE(pumpMainUntil([&] { return exists(record) && exists(version); }, 60));
  // The record as the killed process left it.
  const std::string atFourMiB = readTextFile(record);
  auto parsed = NSURLSessionDownloadTask::resumeRecordWithData(Data(atFourMiB));
  ASSERT_TRUE(parsed);
  // Taken with the first piece past 4 MiB, before the server held back at 5.
  EXPECT_GE(parsed->bytes, 4 << 20);
  EXPECT_LT(parsed->bytes, 5 << 20);
  EXPECT_EQ(readTextFile(version), "e70-1");
  // 5 of 6 MiB is about 0.83, so passing 0.8 shows that the partial file has grown well beyond
  // what the saved record covers.
  ASSERT_TRUE(pumpMainUntil([&] { return operation->progress()->fractionCompleted() > 0.8; }, 60));
  operation->cancel();
  server->downloads().releaseTransfers();
  ASSERT_TRUE(pumpMainUntil([&] { return operation->isFinished(); }));
  // Replaces whatever record the cancel left with the one saved earlier, so that the partial file
  // is again longer than its record says.
  writeTextFile(record, atFourMiB);
  // Leftovers of other killed runs: a part no record names and a half-filled staging directory.
  const std::string downloads = NSURLSessionDownloadTask::downloadDirectory();
  writeTextFile(downloads + "/download-orphan.part", std::string(1000, 'o'));
  const std::string staging = router().rootPathForWorks().value() + "/.works_7.staging-DEAD";
  std::filesystem::create_directories(staging + "/inner");
  writeTextFile(staging + "/inner/70", "half");

  // The clean-up has to tell leftovers from a download that can still be resumed: the orphan part
  // and the staging directory go, while the partial file named by the record has to stay.
  LXDownloadManager::removeLeftovers(router());
  EXPECT_FALSE(exists(downloads + "/download-orphan.part"));
  EXPECT_FALSE(exists(staging));
  EXPECT_TRUE(exists(parsed->path)) << "the record keeps its partial file";

  server->clearRequests();
  ASSERT_TRUE(run(7));
  EXPECT_EQ(delegate->events.back(), "finish");
  ASSERT_FALSE(transfers().empty());
  // The range starts at the byte count in the record, not at the length of the partial file. What
  // was written after the checkpoint is fetched again.
  EXPECT_EQ(transfers().back(), "GET 70 bytes=" + std::to_string(parsed->bytes) + "-");
  EXPECT_TRUE(readTextFile(package(70, 7)) == bytes);
  EXPECT_FALSE(exists(record));
  EXPECT_TRUE(NSFileManager::defaultManager()->contentsOfDirectoryAtPath(downloads).empty());
}

TEST_F(LXDownloadOperationTest, AChangedEtagThrowsTheResumeDataAwayAndStartsOver) {
  std::string first(2 << 20, 'a');
  offer(7, {{70, first}});
  ASSERT_TRUE(cancelMidTransfer(7, 1 << 20, 0.45));
  ASSERT_TRUE(exists(downloading(70, 7) + ".dat"));

  // Shorter than the first package and filled with another letter, so old bytes left at the front
  // or at the end would both show.
  std::string second(1500000, 'b');
  offer(7, {{70, second}}, 2);
  server->clearRequests();
  ASSERT_TRUE(run(7));
  EXPECT_EQ(delegate->events.back(), "finish");
  // The GET carries no range, so the transfer starts from the first byte.
  EXPECT_EQ(transfers(), (std::vector<std::string>{"HEAD 70", "GET 70"}));
  EXPECT_TRUE(readTextFile(package(70, 7)) == second);
  EXPECT_EQ(version(70, 7), "e70-2");
  // The old partial file went with its resume data.
  EXPECT_TRUE(NSFileManager::defaultManager()->contentsOfDirectoryAtPath(NSTemporaryDirectory() + "/downloads").empty());
}

TEST_F(LXDownloadOperationTest, FourFailingProbesWaitThreeTimesTenSecondsAndFail) {
  ScopedLogCapture log;
  PublisherServer::ScriptedReply failing;
  // Only the probe is refused. It is sent first, so the run does not get as far as a transfer.
  failing.method = "HEAD";
  failing.path = DownloadRoutes::packagePath(1, "composite");
  failing.status = 503;
  // One refusal for the first probe and one for each of the three retries.
  failing.count = 4;
  server->scriptReply(failing);
  delegate->events.clear();
  auto operation = start(1);
  for (size_t failures = 1; failures <= 3; ++failures) {
    ASSERT_TRUE(pumpMainUntil([&] { return operation->taskRecords().size() == failures; }));
    // Nothing more happens until the clock says ten seconds have passed.
    pumpMainUntilIdle();
    // The main loop is idle and the count has not moved: the next probe waits for the manual
    // clock, which stands still until it is advanced below.
    EXPECT_EQ(transfers().size(), failures);
    clock.advance(10);
  }
  // The clock is not advanced after the fourth failure, so the run has to end without a further
  // wait.
  ASSERT_TRUE(pumpMainUntil([&] { return operation->isFinished(); }));
  EXPECT_TRUE(operation->isFailed());
  EXPECT_EQ(transfers(), (std::vector<std::string>(4, "HEAD composite")));
  // No size event: without a successful probe there is no size to ask about.
  EXPECT_EQ(delegate->events, (std::vector<std::string>{"manifest", "fail"}));
  EXPECT_TRUE(log.contains("Cannot retreive the download info"));
  // The fetched manifest stays behind as the pending one and is not installed by a failed run.
  EXPECT_TRUE(exists(works() + "manifest.new"));
  EXPECT_FALSE(exists(works() + "manifest"));
}

TEST_F(LXDownloadOperationTest, ACancelDuringARetryWaitEndsAtOnceWithoutADelegateCall) {
  PublisherServer::ScriptedReply failing;
  failing.method = "HEAD";
  failing.path = DownloadRoutes::packagePath(1, "composite");
  failing.status = 503;
  failing.count = 4;
  server->scriptReply(failing);
  delegate->events.clear();
  auto operation = start(1);
  // One record means that the first probe has failed and the run is in its wait of ten seconds.
  ASSERT_TRUE(pumpMainUntil([&] { return operation->taskRecords().size() == 1; }));
  operation->cancel();
  // The clock has not moved, so the run can end here only because the cancel breaks off the wait.
  ASSERT_TRUE(pumpMainUntil([&] { return operation->isFinished(); }));
  EXPECT_FALSE(operation->isFailed());
  EXPECT_EQ(delegate->events, std::vector<std::string>{"manifest"});
  // Goes past the moment at which the retry was due; a timer left behind would now send a second
  // probe.
  clock.advance(10);
  pumpMainUntilIdle();
  EXPECT_EQ(transfers().size(), 1u);
}

TEST_F(LXDownloadOperationTest, DecliningTheQuestionCancelsQuietlyAndKeepsThePendingManifest) {
  delegate->allow = false;
  auto operation = run();
  ASSERT_TRUE(operation);
  EXPECT_FALSE(operation->isFailed());
  EXPECT_TRUE(operation->isCancelled());
  EXPECT_EQ(delegate->events, (std::vector<std::string>{"manifest", "size"}));
  // The probe has to come before the question because it supplies the size. The transfer is sent
  // only after a yes.
  EXPECT_EQ(transfers(), std::vector<std::string>{"HEAD composite"});
  EXPECT_TRUE(exists(works() + "manifest.new"));
  EXPECT_FALSE(exists(works() + "manifest"));
}

TEST_F(LXDownloadOperationTest, A404RemovesTheBodyAndFails) {
  ScopedLogCapture log;
  PublisherServer::ScriptedReply missing;
  // The reply is scripted for GET alone, so the probe succeeds and the run gets as far as the
  // transfer.
  missing.method = "GET";
  missing.path = DownloadRoutes::packagePath(1, "composite");
  missing.status = 404;
  missing.body = "{\"message\":\"gone\"}";
  server->scriptReply(missing);
  auto operation = run();
  ASSERT_TRUE(operation);
  EXPECT_TRUE(operation->isFailed());
  EXPECT_EQ(delegate->events.back(), "fail");
  // A download task stores the body of an answer whatever its status, so the error text would lie
  // at the composite's download path if the run did not remove it.
  EXPECT_FALSE(exists(*router().contentDownloadPathForWorksID(1)));
  EXPECT_FALSE(exists(*router().contentDownloadPathForWorksID(1) + ".ver"));
  EXPECT_TRUE(log.contains("[Download error]"));
  EXPECT_FALSE(exists(works() + "manifest"));
}

// A run the storage fails keeps the storage's refusal as its cause: a package
// larger than the room left, a home that takes no writes. One that fails
// otherwise names none.
TEST_F(LXDownloadOperationTest, ARunTheStorageFailsKeepsTheRefusal) {
  struct Case {
    const char* what;
    size_t packageBytes;
    bool readOnly;
    bool missing;  // the server has no such package
    StorageFault cause;
  };
  // The sizes go with the disk of 1 MiB made below: 2 MiB cannot fit, while 1000 bytes can, so the
  // second and third cases do not fail for lack of room.
  const Case cases[] = {
      {"a package larger than the room left", 2 << 20, false, false, StorageFault::diskFull},
      {"a home that takes no writes", 1000, true, false, StorageFault::notWritable},
      {"a package the server does not have", 1000, false, true, StorageFault::none},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SmallFileSystem disk("1m");
    // The skip leaves the whole test, so the remaining cases are not tried either.
    if (!disk.mounted()) GTEST_SKIP() << "mounting a small tmpfs needs root";
    // Declared after the disk, so the variable gets its old value back before the disk is taken
    // away.
    ScopedEnvironmentVariable onTheDisk("APP_HOME", disk.path().c_str());
    // SetUp's file manager was made for the other home. A new one is made now that APP_HOME points
    // at the small disk.
    manager->files = LXFileManager::init();
    manager->files->router()->setUserID(1001);
    manager->files->setupUserDirectories();
    offer(7, {{1001, std::string(c.packageBytes, 'x')}});
    if (c.missing) {
      PublisherServer::ScriptedReply gone;
      gone.method = "GET";
      gone.path = DownloadRoutes::packagePath(7, "1001");
      gone.status = 404;
      gone.body = "{}";
      server->scriptReply(gone);
    }
    // Made read-only after the user directories exist, so it is the run itself that meets the
    // refusal.
    if (c.readOnly) { ASSERT_TRUE(disk.setReadOnly(true)); }
    auto operation = run(7);
    // Made writable again before the checks, since a failed assertion would leave the test at
    // once.
    if (c.readOnly) { ASSERT_TRUE(disk.setReadOnly(false)); }
    ASSERT_TRUE(operation);
    EXPECT_TRUE(operation->isFailed());
    EXPECT_EQ(operation->storageFault(), c.cause);
  }
}

TEST_F(LXDownloadOperationTest, ARunKeepsATaskRecordOfEveryProbeAndTransfer) {
  auto operation = run();
  ASSERT_TRUE(operation);
  auto records = operation->taskRecords();
  // One record for the probe and one for the transfer, in that order. The request for the manifest
  // is not among them.
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0]->originalRequest().HTTPMethod(), "HEAD");
  EXPECT_EQ(records[1]->originalRequest().HTTPMethod(), "GET");
  ASSERT_TRUE(records[1]->response());
  EXPECT_EQ(records[1]->response()->statusCode(), 200);
  EXPECT_FALSE(records[1]->error());
}

TEST_F(LXDownloadOperationTest, AHugeAnnouncedLengthNeitherCrashesNorSpoilsTheInstall) {
  offer(7, {{70, "small"}, {71, "packages"}, {72, "three"}});
  // Each of the three packages now claims 2^63-1 bytes. Two of them add up to 2^64-2, which still
  // fits in 64 unsigned bits; the third goes past the end.
  server->downloads().setAnnouncedLength(std::numeric_limits<int64_t>::max());
  auto operation = run(7);
  ASSERT_TRUE(operation);
  EXPECT_EQ(delegate->events.back(), "finish");
  // Three times 2^63-1 saturates rather than wrapping round to a small number.
  EXPECT_EQ(delegate->askedSizes, std::vector<uint64_t>{std::numeric_limits<uint64_t>::max()});
  EXPECT_EQ(readTextFile(package(71, 7)), "packages");
  // The progress counts in signed 64-bit units, so its total stops at 2^63-1, lower than the
  // unsigned size in the question.
  EXPECT_EQ(operation->progress()->totalUnitCount(), std::numeric_limits<int64_t>::max());
}

TEST_F(LXDownloadOperationTest, DropsEvery64KiBEndInTheServersBytesAndNeverInAHalfInstall) {
  std::string bytes(300 * 1024, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 + (i >> 10));
  offer(7, {{70, bytes}, {71, "short"}});
  server->downloads().dropTransfers(64 * 1024, 1000);
  // Counts the runs until one finishes. The limit of 20 in the loop condition ends the test if the
  // runs stop getting any further.
  int runs = 0;
  do {
    ASSERT_TRUE(run(7));
    ++runs;
    if (delegate->events.back() == "fail") {
      // A failed run never leaves a package without its whole bytes in place.
      EXPECT_FALSE(exists(works(7) + "manifest"));
      // The package may be there after a failed run, but only with all its bytes. Finding a
      // shortened one is the error.
      EXPECT_FALSE(exists(package(70, 7)) && readTextFile(package(70, 7)) != bytes);
    }
  } while (delegate->events.back() == "fail" && runs < 20);
  EXPECT_EQ(delegate->events.back(), "finish");
  // Each run resumes where the last was dropped, so the 300 KiB grow to 64, 128, 192 and 256 KiB
  // in four failed runs, and the fifth fetches the remaining 44 KiB.
  EXPECT_EQ(runs, 5);
  EXPECT_TRUE(readTextFile(package(70, 7)) == bytes);
  EXPECT_EQ(readTextFile(package(71, 7)), "short");
}

TEST_F(LXDownloadOperationTest, ACompositeOfTenThousandEntriesInstallsOnlyWhatTheManifestNames) {
  ScopedLogCapture log;
  TempDir scratch;
  std::map<uint64_t, std::string> packages;
  std::vector<std::pair<std::string, std::string>> entries;
  for (uint64_t id = 1; id <= 10000; ++id) {
    packages[id] = chapterPackage("chapter " + std::to_string(id));
    // An entry is named by the decimal package ID, which is how the run matches it with the
    // manifest.
    entries.emplace_back(std::to_string(id), packages[id]);
  }
  // Names no package has: they must not reach the works directory.
  entries.emplace_back("manifest", "{\"title\":\"forged\"}");
  entries.emplace_back(".1.ver", "forged");
  writeZip(scratch.file("composite.zip"), entries);
  offer(8, packages, 1, readTextFile(scratch.file("composite.zip")));
  auto operation = run(8);
  ASSERT_TRUE(operation);
  ASSERT_EQ(delegate->events.back(), "finish");
  EXPECT_EQ(transfers(), (std::vector<std::string>{"HEAD composite", "GET composite"}));
  EXPECT_TRUE(readTextFile(package(1, 8)) == packages[1]);
  EXPECT_TRUE(readTextFile(package(10000, 8)) == packages[10000]);
  // The etag from the manifest, not the forged text that the archive carries.
  EXPECT_EQ(version(1, 8), "e1-1");
  EXPECT_EQ(version(10000, 8), "e10000-1");
  // Likewise the title comes from the server's manifest and not from the archive entry of that
  // name.
  EXPECT_EQ((*NSJSONSerialization::JSONObjectWithData(Data(readTextFile(works(8) + "manifest"))))["title"],
            Value("Works 8"));
  EXPECT_TRUE(log.contains("Skipped composite entry \"manifest\""));
}

// Adds up the lengths of regular files at any depth; directories themselves count for nothing.
uint64_t bytesBelow(const std::string& path) {
  uint64_t total = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(path))
    if (entry.is_regular_file()) total += entry.file_size();
  return total;
}

// Composites that deflate to a few megabytes and declare gigabytes, made by
// streaming: the run fails before unpacking a byte.
TEST_F(LXDownloadOperationTest, ACompositePastWhatItMayUnpackFailsBeforeWritingAnything) {
  constexpr uint64_t kGiB = uint64_t{1} << 30;
  // The bound is 268435456 bytes, as the refusal for one byte more shows. An entry of exactly this
  // size is allowed, so nine of them, 2415919104 bytes in all, can be refused only for their sum.
  constexpr uint64_t kEntry = LXDownloadOperation::kMaximumCompositeEntrySize;
  struct Case {
    const char* what;
    std::vector<uint64_t> zeros;  // the bytes of each entry, named 1, 2, …
    std::string refusal;
  } cases[] = {
      {"an entry of a gigabyte of zeros", {kGiB},
       "Refusing to unzip entry \"1\" of 1073741824 bytes into"},
      {"an entry a byte past its bound", {1024, kEntry + 1},
       "Refusing to unzip entry \"2\" of 268435457 bytes into"},
      {"entries within their bound past the bound in all", std::vector<uint64_t>(9, kEntry),
       "Refusing to unzip 2415919104 bytes into"},
  };
  uint64_t worksID = 30;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ++worksID;
    TempDir scratch;
    std::vector<StreamedZipEntry> entries;
    std::map<uint64_t, std::string> packages;
    for (size_t i = 0; i < c.zeros.size(); ++i) {
      // The zeros are produced while the archive is being written, so the test does not hold
      // gigabytes itself.
      entries.push_back({std::to_string(i + 1), repeatedContent("", '\0', c.zeros[i], "")});
      // The manifest offers small, proper packages under the same IDs; the archive alone is
      // oversized.
      packages[i + 1] = chapterPackage("small");
    }
    writeStreamedZip(scratch.file("composite.zip"), entries);
    offer(worksID, packages, 1, readTextFile(scratch.file("composite.zip")));
    ScopedLogCapture log;
    // Taken after the archive has been made and offered. The peak can only rise, so the difference
    // is what the run added and leaves out the cost of preparing it.
    const uint64_t peakBefore = peakResidentBytes();
    auto operation = run(worksID);
    ASSERT_TRUE(operation);
    EXPECT_LT(peakResidentBytes() - peakBefore, uint64_t{256} << 20);
    EXPECT_TRUE(operation->isFailed());
    EXPECT_EQ(delegate->events.back(), "fail");
    EXPECT_TRUE(log.contains(c.refusal));
    EXPECT_TRUE(log.contains("Download fails to extract packages"));
    for (uint64_t id = 1; id <= c.zeros.size(); ++id) EXPECT_FALSE(exists(package(id, worksID))) << id;
    EXPECT_FALSE(exists(works(worksID) + "manifest"));
    // The home holds the downloaded archive and little else.
    EXPECT_LT(bytesBelow(home.path()), uint64_t{64} << 20);
    for (const auto& name : NSFileManager::defaultManager()->contentsOfDirectoryAtPath(*router().rootPathForWorks()))
      EXPECT_EQ(name.find("staging"), std::string::npos) << name;
  }
}

TEST_F(LXDownloadOperationTest, ACompositeEntryThatIsNoChapterPackageFailsTheRun) {
  // The first two cases are no zip at all. The third is a zip that lacks the content entry, and
  // the fourth has the right name but as a directory, so checking for a valid archive or for the
  // name alone would not be enough.
  struct Case {
    const char* what;
    std::string entry;
  } cases[] = {
      {"text", "chapter two"},
      {"a megabyte of zeros", std::string(1 << 20, '\0')},
      {"a zip without content", storedZip({{"image/1", "not a chapter"}})},
      {"a zip whose content is a directory", storedZip({{"content/", ""}})},
  };
  uint64_t worksID = 40;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ++worksID;
    TempDir scratch;
    // The good package comes first in the archive, so a run that installed entries as it went
    // would have put package 1 in place before it met the bad one.
    const std::map<uint64_t, std::string> packages = {{1, chapterPackage("one")}, {2, c.entry}};
    writeZip(scratch.file("composite.zip"), {{"1", packages.at(1)}, {"2", c.entry}});
    offer(worksID, packages, 1, readTextFile(scratch.file("composite.zip")));
    ScopedLogCapture log;
    auto operation = run(worksID);
    ASSERT_TRUE(operation);
    EXPECT_TRUE(operation->isFailed());
    EXPECT_EQ(delegate->events.back(), "fail");
    EXPECT_TRUE(log.contains("composite entry \"2\" is not a readable chapter package"));
    // Not even the good package reaches the works.
    EXPECT_FALSE(exists(package(1, worksID)));
    EXPECT_FALSE(exists(package(2, worksID)));
    EXPECT_FALSE(exists(works(worksID) + "manifest"));
  }
}

TEST_F(LXDownloadOperationTest, AManifestOfAHundredThousandPackagesInstallsWhatItOffers) {
  TempDir scratch;
  Value manifest = Value::dictionary({{"title", "Long"}, {"identities", 0x80}});
  Value list = Value::Array();
  for (uint64_t id = 1; id <= 100000; ++id) {
    Value entry = Value::dictionary({{"id", id}, {"payload", Value::dictionary({{"title", "Part " + std::to_string(id)}})}});
    // Three entries out of 100000 get an etag. Those three are the ones the run has to install,
    // and the others must not make it fail.
    if (id == 1 || id == 50000 || id == 100000) entry.set("etag", "v" + std::to_string(id));
    list.append(entry);
  }
  manifest.set("packages", list);
  const std::map<uint64_t, std::string> packages = {
      {1, chapterPackage("one")}, {50000, chapterPackage("middle")}, {100000, chapterPackage("last")}};
  writeZip(scratch.file("composite.zip"),
           {{"1", packages.at(1)}, {"50000", packages.at(50000)}, {"100000", packages.at(100000)}});
  server->downloads().setWorksContent(9, {manifest, packages, readTextFile(scratch.file("composite.zip"))});
  ASSERT_TRUE(run(9));
  ASSERT_EQ(delegate->events.back(), "finish");
  EXPECT_TRUE(readTextFile(package(100000, 9)) == packages.at(100000));
  EXPECT_EQ(version(50000, 9), "v50000");
  Value installed = *NSJSONSerialization::JSONObjectWithData(Data(readTextFile(works(9) + "manifest")));
  // The installed manifest keeps all its entries, including those that had nothing to fetch.
  EXPECT_EQ(installed["packages"].count(), 100000u);
  // Every package with an address is now current.
  server->clearRequests();
  ASSERT_TRUE(run(9));
  EXPECT_EQ(delegate->events.back(), "finish");
  EXPECT_TRUE(transfers().empty());
}

TEST_F(LXDownloadOperationTest, AManifestWithAPackageIdThatIsNoNumberIsRefused) {
  // One of the IDs that a loose conversion could produce: -1 turned into an unsigned number gives
  // all ones.
  const uint64_t kAllOnes = std::numeric_limits<uint64_t>::max();
  struct Case {
    const char* what;
    Value id;
  } cases[] = {
      {"a path", Value("../x")}, {"a number in text", Value("1002")}, {"a negative number", Value(-1)},
      {"a number past the range", Value(1e30)}, {"a fraction", Value(1.5)}, {"no id", Value()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Value manifest = Value::dictionary({{"title", "Odd"}, {"identities", 0}});
    Value bad = Value::dictionary({{"etag", "x"}});
    // The last case leaves the key out altogether instead of storing a null.
    if (!c.id.isNull()) bad.set("id", c.id);
    // The first entry is valid, so the checks below show that one bad ID refuses the whole
    // manifest and is not just skipped.
    manifest.set("packages", Value::array({Value::dictionary({{"id", 1001}, {"etag", "e"}}), bad}));
    // The server has a package for IDs that a loose conversion might yield: 0 for "../x", all ones
    // for -1, and 1002 for its text form. A run that converted instead of refusing would find
    // something to fetch and give itself away.
    server->downloads().setWorksContent(11, {manifest, {{1001, "one"}, {0, "zero"}, {kAllOnes, "all ones"}, {1002, "two"}}});
    server->clearRequests();
    auto operation = run(11);
    ASSERT_TRUE(operation);
    EXPECT_TRUE(operation->isFailed());
    // The manifest event is missing, so the refusal comes before the delegate is told of the
    // manifest, and the pending file is not written either.
    EXPECT_EQ(delegate->events, std::vector<std::string>{"fail"});
    EXPECT_TRUE(transfers().empty());
    for (const char* name : {"0", "18446744073709551615", "1001", "1002", "manifest", "manifest.new"})
      EXPECT_FALSE(exists(works(11) + name)) << name;
  }
}

TEST_F(LXDownloadOperationTest, WithoutAManagerTheRunFailsInsteadOfWaiting) {
  // An empty weak reference, as when the manager has gone before the run starts. The run has
  // nobody to get a session from and must still end and tell its delegate.
  auto operation = LXDownloadOperation::initWithWorksID(1, Weak<LXDownloadOperationManager>());
  operation->setDelegate(delegate);
  queue->addOperation(operation);
  ASSERT_TRUE(pumpMainUntil([&] { return operation->isFinished(); }));
  EXPECT_TRUE(operation->isFailed());
  EXPECT_EQ(delegate->events, std::vector<std::string>{"fail"});
}

}  // namespace

namespace {

TEST_F(LXDownloadOperationTest, DeactivationPutsTheInstalledManifestBackAsThePendingOne) {
  auto operation = run();
  ASSERT_TRUE(operation);
  ASSERT_FALSE(operation->isFailed());
  const std::string installed = readTextFile(works() + "manifest");
  // A pending manifest is already in the way, so the move has to replace an existing file.
  writeTextFile(works() + "manifest.new", "{\"stale\": true}");
  // Called on an operation that has already ended; a successful move leaves its result untouched.
  EXPECT_TRUE(operation->deactivatePendingManifest());
  EXPECT_FALSE(exists(works() + "manifest"));
  EXPECT_EQ(readTextFile(works() + "manifest.new"), installed) << "the old pending manifest is replaced";
  EXPECT_FALSE(operation->isFailed());

  // Nothing to move: logged, and the operation counts as failed.
  ScopedLogCapture log;
  EXPECT_FALSE(operation->deactivatePendingManifest());
  EXPECT_TRUE(log.contains("Failed to deactivate pending manifest: "));
  EXPECT_TRUE(exists(works() + "manifest.new")) << "a failed move leaves the pending manifest";
  // The operation had ended without failing, so the flag can come only from the move that was
  // refused here.
  EXPECT_TRUE(operation->isFailed());
}

}  // namespace
