#include "store/search/LXStoreSearchManager.h"

#include "app/LXAPISessionTeleport.h"
#include "app/LXAppContext.h"
#include "foundation/ZKStringUtilities.h"
#include "platform/dispatch/DispatchQueue.h"
#include "store/search/LXSearchHistory.h"

LXStoreSearchManager::~LXStoreSearchManager() { cancelOngoingSearch(); }

void LXStoreSearchManager::setSearchText(const std::string& text) {
  searchText_ = text;
  start_ = 0;
}

void LXStoreSearchManager::loadHotWordsWithCompletion(WordsCompletion completion) {
  auto session = LXAppContext::sharedContext()->apiSession();
  if (!session) return;
  Weak<LXStoreSearchManager> weakSelf = selfAs<LXStoreSearchManager>();
  Teleport::getHotWordsWithSuccess(
      session,
      [weakSelf, completion](const Ref<LXAPITask>&, const Ref<NSHTTPURLResponse>&, const Value& reply) {
        auto self = weakSelf.lock();
        if (!self || !reply.isArray()) return;
        std::vector<std::string> words;
        for (const Value& word : reply.arrayItems())
          if (const std::string* text = word.stringIf()) words.push_back(*text);
        self->hotWords_ = words;
        if (completion) completion(words);
      },
      nullptr);
}

void LXStoreSearchManager::loadHistoriesWithCompletion(WordsCompletion completion) {
  Weak<LXStoreSearchManager> weakSelf = selfAs<LXStoreSearchManager>();
  DispatchQueue::global()->async([weakSelf, completion] {
    auto words = LXSearchHistory::searchHistories();
    DispatchQueue::main()->async([weakSelf, completion, words = std::move(words)] {
      auto self = weakSelf.lock();
      if (!self) return;
      self->histories_ = words;
      if (completion) completion(words);
    });
  });
}

void LXStoreSearchManager::recordHistoryWithSearchText(const std::string& text) {
  LXSearchHistory::addSearchHistory(text);
}

void LXStoreSearchManager::clearHistory() { LXSearchHistory::clearSearchHistory(); }

void LXStoreSearchManager::cancelOngoingSearch() {
  Ref<LXAPITask> task = std::move(task_);
  task_ = nullptr;
  if (task) task->cancel();
}

void LXStoreSearchManager::nextResultPageWithCompletion(PageCompletion completion) {
  std::string query = searchText_.value_or("");
  auto session = LXAppContext::sharedContext()->apiSession();
  if (query.empty() || !session) {
    DispatchQueue::main()->async([completion, query] {
      if (completion) completion(query, Value(Value::Array()), false);
    });
    return;
  }
  cancelOngoingSearch();
  Weak<LXStoreSearchManager> weakSelf = selfAs<LXStoreSearchManager>();
  // Only the request in flight may move the offset: a superseded reply reports
  // its empty page and leaves the current query's paging alone.
  // Compared only, never followed: the task holds these callbacks.
  auto token = std::make_shared<const LXAPITask*>(nullptr);
  auto isCurrent = [token](const Ref<LXStoreSearchManager>& self) {
    return self && *token && self->task_.get() == *token;
  };
  Ref<LXAPITask> task = Teleport::searchWorksWithWord(
      session, query, start_,
      [weakSelf, isCurrent, completion, query](const Ref<LXAPITask>&, const Ref<NSHTTPURLResponse>& response,
                                               const Value& reply) {
        auto self = weakSelf.lock();
        if (!self) return;
        if (!isCurrent(self)) {
          if (completion) completion(query, Value(Value::Array()), false);
          return;
        }
        self->task_ = nullptr;
        Value works = reply.isArray() ? reply : Value(Value::Array());
        self->start_ += works.count();
        uint64_t total = 0;
        std::string count = response ? response->valueForHTTPHeaderField("X-Count") : std::string();
        bool hasCount = !count.empty() && zk_scanUnsignedIntegerValue(count, &total);
        bool hasMore = hasCount && works.count() > 0 && self->start_ < total;
        if (completion) completion(query, works, hasMore);
      },
      [weakSelf, isCurrent, completion, query](const Ref<LXAPITask>&, const Ref<NSError>&,
                                               const Ref<NSHTTPURLResponse>&, const Value&) {
        auto self = weakSelf.lock();
        if (!self) return;
        if (isCurrent(self)) self->task_ = nullptr;
        if (completion) completion(query, Value(Value::Array()), false);
      });
  *token = task.get();
  task_ = task;
}
