// Keep-alive GETs over loopback, 1 KB and 1 MiB: a bare curl handle against data
// tasks, over plain HTTP and over TLS, and through the resolving URL protocol.
// Large bodies: 300 MiB gathered into memory against curl discarding them, and a
// 50 MiB JSON reply fetched and decoded into a Value (the decoding alone is in
// json_value.cpp).
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <sys/resource.h>

#include <future>
#include <memory>
#include <string>

#include "bench/BenchJSON.h"
#include "net/kit/ZKCustomDNSResolverURLProtocol.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/net/NSJSONSerialization.h"
#include "platform/net/NSURLSession.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/TempDir.h"

namespace {

class FixedResolver : public ZKDNSResolver {
 public:
  void resolveAddressesForHost(const std::string&, CompletionHandler completionHandler) override {
    completionHandler(Addresses{"127.0.0.1"});
  }
};

// The servers and the authority, made once for the whole run.
struct Fixture {
  Fixture() {
    SecTrustAddProcessAnchorCertificatesFromPEMFile(authority.certificatePath());
    for (LoopbackServer* server : {&plain, &secure}) {
      server->respond("/1k", 200, std::string(1024, 'x'));
      server->respond("/1m", 200, std::string(1 << 20, 'x'));
    }
    plain.respond("/300m", 200, std::string(size_t{300} << 20, 'x'));
    plain.respond("/50m.json", 200, json);
    ZKCustomDNSResolverURLProtocol::registerDNSResolver(std::make_shared<FixedResolver>(), "static.test");
    auto configuration = NSURLSessionConfiguration::ephemeralSessionConfiguration();
    configuration->setURLCache(nullptr);
    session = NSURLSession::sessionWithConfiguration(configuration);
    zk_registerProtocolClass(*configuration, ZKCustomDNSResolverURLProtocol::protocolClass());
    resolvingSession = NSURLSession::sessionWithConfiguration(configuration);
  }
  static Fixture& shared() {
    static Fixture* fixture = new Fixture();
    return *fixture;
  }
  TempDir dir;
  TestCertificateAuthority authority{dir.path()};
  LoopbackServer plain;
  LoopbackServer secure{authority.leafFor("static.test")};
  const std::string json = bench_json::worksListJSON(size_t{50} << 20);
  Ref<NSURLSession> session;
  Ref<NSURLSession> resolvingSession;
};

// Context switches of the whole process (the servers' threads included) per
// iteration: the hops a GET costs, which the wall time hides on a busy machine.
class SwitchCounter {
 public:
  explicit SwitchCounter(benchmark::State& state) : state_(state), start_(now()) {}
  ~SwitchCounter() {
    state_.counters["switches"] =
        benchmark::Counter(static_cast<double>(now() - start_), benchmark::Counter::kAvgIterations);
  }

 private:
  static long now() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_nvcsw + usage.ru_nivcsw;
  }
  benchmark::State& state_;
  long start_;
};

const char* pathFor(const benchmark::State& state) {
  switch (state.range(0)) {
    case 0: return "/1k";
    case 1: return "/1m";
    default: return "/300m";
  }
}

size_t discard(char*, size_t size, size_t count, void* received) {
  *static_cast<size_t*>(received) += size * count;
  return size * count;
}

void bareCurl(benchmark::State& state, bool tls) {
  auto& fixture = Fixture::shared();
  CURL* easy = curl_easy_init();
  std::string url, connectTo;
  curl_slist* connect = nullptr;
  if (tls) {
    url = "https://static.test:" + std::to_string(fixture.secure.port()) + pathFor(state);
    connectTo = "static.test:" + std::to_string(fixture.secure.port()) + ":127.0.0.1:" + std::to_string(fixture.secure.port());
    connect = curl_slist_append(nullptr, connectTo.c_str());
    curl_easy_setopt(easy, CURLOPT_CONNECT_TO, connect);
    curl_easy_setopt(easy, CURLOPT_CAINFO, fixture.authority.certificatePath().c_str());
  } else {
    url = fixture.plain.baseURL() + pathFor(state);
  }
  size_t received = 0;
  curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, discard);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &received);
  SwitchCounter switches(state);
  for (auto _ : state) {
    if (curl_easy_perform(easy) != CURLE_OK) state.SkipWithError("curl failed");
  }
  state.SetBytesProcessed(static_cast<int64_t>(received));
  curl_easy_cleanup(easy);
  curl_slist_free_all(connect);
}

void dataTasks(benchmark::State& state, const Ref<NSURLSession>& session, const std::string& url, const std::string& peer) {
  int64_t bytes = 0;
  SwitchCounter switches(state);
  for (auto _ : state) {
    std::promise<std::pair<size_t, bool>> done;
    auto task = session->dataTaskWithRequest(
        NSURLRequest(NSURL::URLWithString(url)),
        [&done](const Data& data, const Ref<NSURLResponse>&, const Ref<NSError>& error) { done.set_value({data.size(), !error}); });
    if (!peer.empty()) task->setSSLPeerName(peer);
    task->resume();
    auto [size, ok] = done.get_future().get();
    if (!ok) state.SkipWithError("task failed");
    bytes += static_cast<int64_t>(size);
  }
  state.SetBytesProcessed(bytes);
}

void BM_BareCurlHTTP(benchmark::State& state) { bareCurl(state, false); }
void BM_BareCurlTLS(benchmark::State& state) { bareCurl(state, true); }

void BM_DataTaskHTTP(benchmark::State& state) {
  auto& fixture = Fixture::shared();
  dataTasks(state, fixture.session, fixture.plain.baseURL() + pathFor(state), "");
}

void BM_DataTaskTLS(benchmark::State& state) {
  auto& fixture = Fixture::shared();
  dataTasks(state, fixture.session, fixture.secure.baseURL() + pathFor(state), "static.test");
}

void BM_ResolvingProtocolTLS(benchmark::State& state) {
  auto& fixture = Fixture::shared();
  dataTasks(state, fixture.resolvingSession,
            "https://static.test:" + std::to_string(fixture.secure.port()) + pathFor(state), "");
}

// The floor under a small data task beyond curl's own time: the caller sends the
// request itself, but the answer wakes the engine's thread, which wakes a
// delegate-queue worker, which wakes the caller; bare curl's caller is woken
// once. One round trip through a global queue is two of those wake-ups.
void BM_QueueRoundTrip(benchmark::State& state) {
  SwitchCounter switches(state);
  for (auto _ : state) {
    std::promise<void> done;
    DispatchQueue::global()->async([&done] { done.set_value(); });
    done.get_future().get();
  }
}

// A 50 MiB reply decoded as the API client does: fetched by a data task, then
// turned into a Value.
void BM_JSONReplyDataTask(benchmark::State& state) {
  auto& fixture = Fixture::shared();
  for (auto _ : state) {
    std::promise<Data> done;
    auto task = fixture.session->dataTaskWithRequest(
        NSURLRequest(NSURL::URLWithString(fixture.plain.baseURL() + "/50m.json")),
        [&done](const Data& data, const Ref<NSURLResponse>&, const Ref<NSError>&) { done.set_value(data); });
    task->resume();
    Data body = done.get_future().get();
    if (!NSJSONSerialization::JSONObjectWithData(body)) state.SkipWithError("not decoded");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * fixture.json.size()));
}

// 0: 1 KB, 1: 1 MiB, 2: 300 MiB.
BENCHMARK(BM_BareCurlHTTP)->Arg(0)->Arg(1)->Arg(2)->UseRealTime();
BENCHMARK(BM_DataTaskHTTP)->Arg(0)->Arg(1)->Arg(2)->UseRealTime();
BENCHMARK(BM_JSONReplyDataTask)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareCurlTLS)->Arg(0)->Arg(1)->UseRealTime();
BENCHMARK(BM_DataTaskTLS)->Arg(0)->Arg(1)->UseRealTime();
BENCHMARK(BM_ResolvingProtocolTLS)->Arg(0)->Arg(1)->UseRealTime();
BENCHMARK(BM_QueueRoundTrip)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
