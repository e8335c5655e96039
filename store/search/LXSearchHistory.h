#pragma once

#include <string>
#include <vector>

#include "platform/sqlite/DBDatabase.h"

// One searched word of the store search, one row per distinct word of the
// current user's database; searching a word again moves it to the front.
class LXSearchHistory : public DBModel {
 public:
  // Words longer than this many UTF-16 units are kept cut to it.
  static constexpr uint64_t kMaximumWordLength = 256;

  static const DBTable& table();
  const DBTable& dbTable() const override { return table(); }

  const std::string& searchWord() const { return searchWord_; }
  Date updateTime() const { return updateTime_; }
  void setUpdateTime(Date value) { updateTime_ = value; }

  // Records the word as searched now (words compare byte for byte).
  static void addSearchHistory(const std::string& word, DBDatabase& database = DBDatabase::shared());
  // Every word, most recently searched first.
  static std::vector<std::string> searchHistories(DBDatabase& database = DBDatabase::shared());
  static void clearSearchHistory(DBDatabase& database = DBDatabase::shared());

  // The word cut to kMaximumWordLength UTF-16 units, never inside a character.
  static std::string lx_storedWord(const std::string& word);

 private:
  std::string searchWord_;
  Date updateTime_;
};
