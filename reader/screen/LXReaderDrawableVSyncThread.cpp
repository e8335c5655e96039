#include "reader/screen/LXReaderDrawableVSyncThread.h"

#include <sched.h>

#include "platform/dispatch/DispatchSemaphore.h"

namespace {

constexpr const char* kThreadName = "com.halvik.LXReaderCore.drawable-vsync";
// A run limit no run reaches.
constexpr double kForever = 1e10;

struct Startup {
  _LXReaderDrawableVSyncThread* thread;
  Ref<DispatchSemaphore> semaphore;
  Ref<RunLoop>* runLoop;
};

}  // namespace

std::string _LXReaderDrawableVSyncThread::threadName() { return kThreadName; }

Ref<_LXReaderDrawableVSyncThread> _LXReaderDrawableVSyncThread::init(CreateThread createThread) {
  auto made = std::make_shared<_LXReaderDrawableVSyncThread>();
  if (!made->start(createThread)) return nullptr;
  return made;
}

bool _LXReaderDrawableVSyncThread::start(CreateThread createThread) {
  _LXReaderDrawableVSyncThread* raw = this;
  // The source and the observer go before the object does (see the destructor).
  source_ = RunLoopSource::create(0, [raw] { raw->followMainRunLoop(); });
  // Kept here too: the thread deletes the start-up record as soon as it ran.
  Ref<DispatchSemaphore> semaphore = DispatchSemaphore::create(0);
  auto startup = new Startup{this, semaphore, &runLoop_};

  pthread_attr_t fifo;
  pthread_attr_init(&fifo);
  pthread_attr_setinheritsched(&fifo, PTHREAD_EXPLICIT_SCHED);
  pthread_attr_setschedpolicy(&fifo, SCHED_FIFO);
  sched_param priority{};
  priority.sched_priority = sched_get_priority_max(SCHED_FIFO);
  pthread_attr_setschedparam(&fifo, &priority);
  pthread_attr_setscope(&fifo, PTHREAD_SCOPE_SYSTEM);
  int failed = createThread(&thread_, &fifo, &threadBody, startup);
  pthread_attr_destroy(&fifo);
  policy_ = SCHED_FIFO;
  if (failed != 0) {
    // Real-time scheduling needs a privilege a reader does not have to hold.
    policy_ = SCHED_OTHER;
    failed = createThread(&thread_, nullptr, &threadBody, startup);
  }
  if (failed != 0) {
    delete startup;
    source_ = nullptr;
    return false;
  }
  started_ = true;
  // The thread signals as soon as its run loop is published: a short wait.
  semaphore->wait();
  if (!runLoop_) return false;

  Weak<_LXReaderDrawableVSyncThread> weak = weakSelfAs<_LXReaderDrawableVSyncThread>();
  observer_ = RunLoopObserver::create(kRunLoopEntry | kRunLoopExit, true, 0,
                                      [weak](RunLoopObserver&, RunLoopActivity activity) {
                                        if (Ref<_LXReaderDrawableVSyncThread> self = weak.lock())
                                          self->mainRunLoopDidChange(activity);
                                      });
  RunLoop::main()->addObserver(observer_, kRunLoopCommonModes);
  return true;
}

void* _LXReaderDrawableVSyncThread::threadBody(void* argument) {
  auto* startup = static_cast<Startup*>(argument);
  _LXReaderDrawableVSyncThread* self = startup->thread;
  // The kernel keeps 15 characters of a name.
  const std::string name = kThreadName;
  pthread_setname_np(pthread_self(), name.substr(name.size() > 15 ? name.size() - 15 : 0).c_str());
  Ref<RunLoop> loop = RunLoop::current();
  *startup->runLoop = loop;
  loop->addSource(self->source_, kRunLoopCommonModes);
  Ref<DispatchSemaphore> semaphore = startup->semaphore;
  delete startup;
  semaphore->signal();

  ++self->runLoopActivationLevels_;
  while (!self->terminating_.load()) loop->runInMode(kRunLoopDefaultMode, kForever, false);
  --self->runLoopActivationLevels_;
  loop->removeSource(self->source_, kRunLoopCommonModes);
  return nullptr;
}

void _LXReaderDrawableVSyncThread::mainRunLoopDidChange(RunLoopActivity activity) {
  if (activity == kRunLoopEntry) {
    source_->signal();
    runLoop_->wakeUp();
  } else {
    runLoop_->stop();
  }
}

void _LXReaderDrawableVSyncThread::followMainRunLoop() {
  // The main loop's mode is read again after each nested run: it may have
  // moved on to a run in another mode, or be between runs.
  while (!terminating_.load()) {
    const RunLoopMode mode = RunLoop::main()->currentMode();
    if (mode.empty()) return;
    // An empty source keeps the mode from having nothing to run.
    Ref<RunLoopSource> keepAlive = RunLoopSource::create(0, [] {});
    runLoop_->addSource(keepAlive, mode);
    ++runLoopActivationLevels_;
    RunLoopRunResult result;
    do {
      result = runLoop_->runInMode(mode, kForever, false);
    } while (result != RunLoopRunResult::kFinished && result != RunLoopRunResult::kStopped);
    --runLoopActivationLevels_;
    runLoop_->removeSource(keepAlive, mode);
  }
}

_LXReaderDrawableVSyncThread::~_LXReaderDrawableVSyncThread() {
  if (source_) source_->invalidate();
  if (observer_) {
    observer_->invalidate();
    RunLoop::main()->removeObserver(observer_, kRunLoopCommonModes);
  }
  if (!started_) return;
  terminating_ = true;
  // A stop ends only the innermost run: stop until every run has ended.
  if (runLoop_) {
    while (runLoopActivationLevels_.load() > 0) {
      runLoop_->stop();
      sched_yield();
    }
  }
  pthread_join(thread_, nullptr);
}

Ref<RunLoop> lx_reader_vsyncRunLoop() {
  // Never destroyed: work may be scheduled on it while the process exits.
  static const auto* thread = new Ref<_LXReaderDrawableVSyncThread>(_LXReaderDrawableVSyncThread::init());
  return *thread ? (*thread)->runLoop() : nullptr;
}
