// Costs of queue dispatch and of hops between a background queue and the main queue.
#include <benchmark/benchmark.h>

#include <atomic>

#include "platform/dispatch/DispatchQueue.h"
#include "platform/dispatch/DispatchSemaphore.h"
#include "platform/dispatch/PumpMain.h"

namespace {

// One iteration covers a whole batch, so the cost of the semaphore and the final wake-up is spread
// over 1000 dispatches.
constexpr int kBatch = 1000;

void asyncBatch(benchmark::State& state, const Ref<DispatchQueue>& queue) {
  for (auto _ : state) {
    // Atomic because blocks on the concurrent queue may decrement at the same time. Exactly one
    // block sees the count go from 1 to 0, so each batch signals once, whatever order the blocks
    // finish in.
    std::atomic<int> left{kBatch};
    DispatchSemaphore done;
    for (int i = 0; i < kBatch; ++i) {
      queue->async([&] {
        if (--left == 0) done.signal();
      });
    }
    done.wait();
  }
  // Items are blocks, not batches: 50 iterations report 50,000 items.
  state.SetItemsProcessed(state.iterations() * kBatch);
}

void BM_AsyncSerial(benchmark::State& state) {
  asyncBatch(state, DispatchQueue::createSerial("bench.serial"));
}
BENCHMARK(BM_AsyncSerial);

void BM_AsyncConcurrent(benchmark::State& state) {
  asyncBatch(state, DispatchQueue::createConcurrent("bench.concurrent"));
}
BENCHMARK(BM_AsyncConcurrent);

void BM_SyncRoundTripSerial(benchmark::State& state) {
  auto queue = DispatchQueue::createSerial("bench.sync");
  int value = 0;
  // Nothing needs pumping or waiting here, since sync returns only after its block has run.
  for (auto _ : state) queue->sync([&] { ++value; });
  benchmark::DoNotOptimize(value);
}
BENCHMARK(BM_SyncRoundTripSerial);

void BM_SyncRoundTripConcurrent(benchmark::State& state) {
  auto queue = DispatchQueue::createConcurrent("bench.sync-concurrent");
  std::atomic<int> value{0};
  for (auto _ : state) queue->sync([&] { ++value; });
  benchmark::DoNotOptimize(value.load());
}
BENCHMARK(BM_SyncRoundTripConcurrent);

// Background → main → background, the main run loop pumped by the benchmark thread
// (the process's initial thread, which is the main thread).
void BM_MainQueueHop(benchmark::State& state) {
  auto worker = DispatchQueue::createSerial("bench.hop");
  for (auto _ : state) {
    std::atomic<bool> back{false};
    worker->async([&] {
      DispatchQueue::main()->async([&] { worker->async([&] { back = true; }); });
    });
    // The middle block runs only while this thread pumps the main queue, so a plain blocking wait
    // here would never end. Pumping until the last block sets the flag also keeps `back` alive for
    // the blocks that hold it by reference.
    pumpMainUntil([&] { return back.load(); });
  }
}
BENCHMARK(BM_MainQueueHop);

void BM_BackgroundSyncToMain(benchmark::State& state) {
  for (auto _ : state) {
    std::atomic<bool> done{false};
    DispatchQueue::global()->async([&] {
      // The global queue's thread stays blocked until the pump below runs the empty block, so
      // `done` also covers waking that thread again.
      DispatchQueue::main()->sync([] {});
      done = true;
    });
    pumpMainUntil([&] { return done.load(); });
  }
}
BENCHMARK(BM_BackgroundSyncToMain);

void BM_ApplyHighPriority(benchmark::State& state) {
  std::atomic<long> sum{0};
  for (auto _ : state) {
    // The calls may overlap, hence the atomic sum; each iteration adds 0 + 1 + ... + 63 = 2016.
    DispatchQueue::global(DispatchQueuePriority::High)->apply(64, [&](size_t i) { sum += static_cast<long>(i); });
  }
  benchmark::DoNotOptimize(sum.load());
  state.SetItemsProcessed(state.iterations() * 64);
}
BENCHMARK(BM_ApplyHighPriority);

}  // namespace

BENCHMARK_MAIN();
