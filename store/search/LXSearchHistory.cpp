#include "store/search/LXSearchHistory.h"

#include "platform/foundation/NSLog.h"

const DBTable& LXSearchHistory::table() {
  using S = LXSearchHistory;
  static const DBTable* table = makeDBTable<S>(
      "LXSearchHistory", {dbColumn("searchWord", &S::searchWord_), dbColumn("updateTime", &S::updateTime_)});
  return *table;
}

std::string LXSearchHistory::lx_storedWord(const std::string& word) {
  uint64_t units = 0;
  size_t at = 0;
  while (at < word.size()) {
    auto lead = static_cast<unsigned char>(word[at]);
    size_t bytes = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    // Four-byte characters take a surrogate pair, which is cut whole or not at all.
    uint64_t width = bytes == 4 ? 2 : 1;
    if (units + width > kMaximumWordLength) return word.substr(0, at);
    units += width;
    at += bytes;
  }
  return word;
}

void LXSearchHistory::addSearchHistory(const std::string& word, DBDatabase& database) {
  if (!database.isOpen()) {
    NSLog("Search history: no user database, \"search\" not recorded");
    return;
  }
  auto row = database.findOrCreate<LXSearchHistory>(Value(lx_storedWord(word)));
  if (!row) return;
  row->setUpdateTime(Date::now());
  database.save(row);
}

std::vector<std::string> LXSearchHistory::searchHistories(DBDatabase& database) {
  std::vector<std::string> words;
  if (!database.isOpen()) return words;
  // Oldest first, then reversed; equal times keep the order they were written in.
  auto rows = database.all<LXSearchHistory>("updateTime ASC, rowid ASC");
  for (auto it = rows.rbegin(); it != rows.rend(); ++it) words.push_back((*it)->searchWord());
  return words;
}

void LXSearchHistory::clearSearchHistory(DBDatabase& database) {
  if (!database.isOpen()) return;
  if (database.executeUpdate("DELETE FROM LXSearchHistory")) database.tableChangedOutside(table());
}
