// Package downloads over loopback: a 64 MiB package through the whole download
// operation (manifest, size probe, transfer to a file, installation) against a
// bare curl handle writing the same bytes to a file (the operation should stay
// within 1.2x); the first download of a 200-chapter works from its composite
// archive (extraction, moving in, version files); and the first download of a
// works whose composite holds 300 MiB, against the curl and unzip programs
// fetching and unpacking the same archive (again within 1.2x).
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <cstdio>
#include <map>
#include <string>

#include "app/LXAPISession.h"
#include "app/LXEnvProduction.h"
#include "app/LXFileManager.h"
#include "app/LXMemoryAPISessionStorage.h"
#include "data/LXDownloadOperation.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/dispatch/PumpMain.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/NSOperationQueue.h"
#include "platform/net/HTTPSessionManager.h"
#include "platform/net/NSJSONSerialization.h"
#include "tests/support/TempDir.h"
#include "tools/publisher/DownloadRoutes.h"
#include "tools/publisher/PublisherServer.h"
#include "tools/publisher/StoredZip.h"

namespace {

constexpr uint64_t kLargeWorks = 20, kLargePackage = 2001;
constexpr uint64_t kComposedWorks = 21;
constexpr uint64_t kLargeComposedWorks = 22;
constexpr uint64_t kLargeComposedPackages = 300, kLargeComposedPackageSize = 1 << 20;

class Manager : public LXDownloadOperationManager {
 public:
  Ref<LXAPISession> api;
  Ref<HTTPSessionManager> downloads;
  Ref<LXFileManager> files;
  Ref<LXAPISession> APISession() const override { return api; }
  Ref<HTTPSessionManager> downloadSession() const override { return downloads; }
  Ref<LXFileManager> fileManager() const override { return files; }
  bool allowsCDN() const override { return true; }
};

std::string packageBytes(size_t size, unsigned seed) {
  std::string bytes(size, '\0');
  uint32_t state = seed;
  for (auto& byte : bytes) {
    state = state * 1103515245u + 12345u;
    byte = static_cast<char>(state >> 24);
  }
  return bytes;
}

// The server with both works, a signed-in session and the user's directories, made once.
struct Fixture {
  Fixture() {
    server = PublisherServer::start(PublisherServerOptions{});
    Value large = Value::dictionary(
        {{"title", "Large"}, {"packages", Value::array({Value::dictionary({{"id", kLargePackage}, {"etag", "big-1"}})})}});
    server->downloads().setWorksContent(kLargeWorks, {large, {{kLargePackage, packageBytes(64 << 20, 7)}}, std::nullopt});

    writeTextFile(scratch.file("zip.py"),
                  "import json, sys, zipfile\n"
                  "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
                  "    for name, path in json.load(open(sys.argv[2])):\n"
                  "        z.write(path, name)\n");
    compose(kComposedWorks, "Composed", 200, 40 * 1024);
    compose(kLargeComposedWorks, "Large composed", kLargeComposedPackages, kLargeComposedPackageSize);
    manager = std::make_shared<Manager>();
    manager->api = LXAPISession::initWithUDID(
        "udid", std::make_shared<LXEnvProduction>(Value::Dictionary{}, server->baseURL()), LXMemoryAPISessionStorage::init());
    bool signedIn = false;
    manager->api->authenticateWithUsername("reader", "fixture-pass-1", [&](const Value&) { signedIn = true; }, nullptr);
    pumpMainUntil([&] { return signedIn; }, 30);
    manager->files = LXFileManager::init();
    manager->files->router()->setUserID(1001);
    manager->files->setupUserDirectories();
    auto configuration = NSURLSessionConfiguration::ephemeralSessionConfiguration();
    configuration->setURLCache(nullptr);
    manager->downloads = HTTPSessionManager::managerWithBaseURL(nullptr, configuration);
    manager->downloads->setResponseSerializer(HTTPResponseSerializer::serializer());
    manager->downloads->setCompletionQueue(DispatchQueue::createSerial("download-completion"));
  }
  static Fixture& shared() {
    static Fixture* fixture = new Fixture();
    return *fixture;
  }
  // A works of `count` packages of `size` bytes each, offered in one composite archive.
  void compose(uint64_t worksID, const std::string& title, uint64_t count, size_t size) {
    Value composed = Value::dictionary({{"title", title}});
    Value packages = Value::Array();
    Value entries = Value::Array();
    std::map<uint64_t, std::string> bytes;
    std::string directory = scratch.file("works-" + std::to_string(worksID));
    NSFileManager::defaultManager()->createDirectoryAtPath(directory, true);
    for (uint64_t id = 1; id <= count; ++id) {
      std::string name = std::to_string(id);
      packages.append(Value::dictionary({{"id", id}, {"etag", "c" + name}}));
      // A package the download takes as a chapter: its "content" and an image of the size.
      bytes[id] = storedZip({{"content", "[]"}, {"image/1", packageBytes(size, static_cast<unsigned>(id))}});
      std::string path = directory + "/" + name;
      entries.append(Value::array({name, path}));
      writeTextFile(path, bytes[id]);
    }
    composed.set("packages", packages);
    std::string archive = directory + "/composite.zip";
    writeTextFile(directory + "/entries.json", *NSJSONSerialization::dataWithJSONObject(entries));
    runCommand("/usr/bin/python3 " + scratch.file("zip.py") + " " + archive + " " + directory + "/entries.json");
    server->downloads().setWorksContent(worksID, {composed, std::move(bytes), readTextFile(archive)});
    NSFileManager::defaultManager()->removeItemAtPath(directory);
  }
  std::string packageURL() const { return server->downloads().packageURL(kLargeWorks, std::to_string(kLargePackage)); }

  ScopedAppHome home;
  TempDir scratch;
  std::unique_ptr<PublisherServer> server;
  Ref<Manager> manager;
  Ref<NSOperationQueue> queue = NSOperationQueue::create();
};

void runOperation(benchmark::State& state, uint64_t worksID) {
  auto& fixture = Fixture::shared();
  const auto& router = *fixture.manager->files->router();
  for (auto _ : state) {
    state.PauseTiming();
    NSFileManager::defaultManager()->removeItemAtPath(*router.pathForWorksID(worksID));
    state.ResumeTiming();
    auto operation = LXDownloadOperation::initWithWorksID(worksID, fixture.manager);
    fixture.queue->addOperation(operation);
    pumpMainUntil([&] { return operation->isFinished(); }, 600);
    if (operation->isFailed()) state.SkipWithError("the download failed");
  }
}

void BM_OperationPackage64MiB(benchmark::State& state) {
  runOperation(state, kLargeWorks);
  state.SetBytesProcessed(int64_t(state.iterations()) * (64 << 20));
}
BENCHMARK(BM_OperationPackage64MiB)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BareCurlPackage64MiB(benchmark::State& state) {
  auto& fixture = Fixture::shared();
  std::string url = fixture.packageURL();
  std::string path = fixture.scratch.file("bare.part");
  CURL* easy = curl_easy_init();
  for (auto _ : state) {
    // A new file each time, as the operation writes: truncating the last one
    // would make the file system flush it first.
    std::remove(path.c_str());
    FILE* file = std::fopen(path.c_str(), "wb");
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, std::fwrite);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, file);
    CURLcode code = curl_easy_perform(easy);
    std::fclose(file);
    if (code != CURLE_OK) state.SkipWithError(curl_easy_strerror(code));
  }
  curl_easy_cleanup(easy);
  state.SetBytesProcessed(int64_t(state.iterations()) * (64 << 20));
}
BENCHMARK(BM_BareCurlPackage64MiB)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Composite200ChapterInstall(benchmark::State& state) { runOperation(state, kComposedWorks); }
BENCHMARK(BM_Composite200ChapterInstall)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OperationComposite300MiB(benchmark::State& state) {
  runOperation(state, kLargeComposedWorks);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kLargeComposedPackages * kLargeComposedPackageSize));
}
BENCHMARK(BM_OperationComposite300MiB)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same archive fetched by the curl program into a file and unpacked by the
// unzip program: what a person at a shell would do.
void BM_CurlUnzipComposite300MiB(benchmark::State& state) {
  auto& fixture = Fixture::shared();
  std::string url = fixture.server->downloads().packageURL(kLargeComposedWorks, "composite");
  std::string archive = fixture.scratch.file("composite.zip"), directory = fixture.scratch.file("unzipped");
  std::string commandLine = "/usr/bin/curl -sf -o " + archive + " '" + url + "' && /usr/bin/unzip -qo " + archive +
                            " -d " + directory;
  for (auto _ : state) {
    state.PauseTiming();
    NSFileManager::defaultManager()->removeItemAtPath(directory);
    std::remove(archive.c_str());
    state.ResumeTiming();
    if (runCommand(commandLine) != 0) state.SkipWithError("curl or unzip failed");
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kLargeComposedPackages * kLargeComposedPackageSize));
}
BENCHMARK(BM_CurlUnzipComposite300MiB)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
