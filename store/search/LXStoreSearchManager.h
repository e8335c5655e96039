#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/LXAPITask.h"
#include "platform/foundation/NSObject.h"
#include "platform/foundation/Value.h"

// The store search's data: hot words, the user's previous queries and the
// result pages of the current query, one request at a time. Main thread only;
// completions arrive on the main queue and never after the manager is gone.
class LXStoreSearchManager : public NSObject {
 public:
  using WordsCompletion = std::function<void(const std::vector<std::string>& words)>;
  // (the query the page was asked for, the works array, whether more follow).
  using PageCompletion = std::function<void(const std::string& query, const Value& works, bool hasMore)>;

  static Ref<LXStoreSearchManager> init() { return std::make_shared<LXStoreSearchManager>(); }
  ~LXStoreSearchManager() override;

  const std::optional<std::string>& searchText() const { return searchText_; }
  // A new query (even the same one again): paging starts over at 0.
  void setSearchText(const std::string& text);
  uint64_t start() const { return start_; }

  const std::optional<std::vector<std::string>>& histories() const { return histories_; }
  const std::optional<std::vector<std::string>>& hotWords() const { return hotWords_; }

  // A failure changes nothing and calls nothing.
  void loadHotWordsWithCompletion(WordsCompletion completion);
  // Read off the main thread, stored and delivered on it.
  void loadHistoriesWithCompletion(WordsCompletion completion = nullptr);
  void recordHistoryWithSearchText(const std::string& text);
  void clearHistory();

  void cancelOngoingSearch();
  // The page of the current query at `start`; a failed or cancelled request
  // reports an empty page without more.
  void nextResultPageWithCompletion(PageCompletion completion);

 private:
  std::optional<std::string> searchText_;
  uint64_t start_ = 0;
  Ref<LXAPITask> task_;
  std::optional<std::vector<std::string>> histories_;
  std::optional<std::vector<std::string>> hotWords_;
};
