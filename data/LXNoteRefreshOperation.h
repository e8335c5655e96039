#pragma once

#include <cstdint>
#include <optional>

#include "data/LXSyncOperation.h"
#include "data/LXSyncStats.h"
#include "data/LXWorksContextProvider.h"
#include "platform/foundation/Value.h"

// Fetches the server's complete list of the user's bookmarks or annotations of
// one works page by page ("start" growing by each page's length up to
// "X-Count", at most as many pages as the count needs at the first page's size,
// ending at the first shorter page) and hands it to the store to merge, then
// records in the works' stats row that it is in step now. A works refreshed
// less than 60 seconds ago (or, with the clock set back, in the future) is
// skipped. Any doubt about the list gives the refresh up without merging: a
// failed page, a cancellation, a reply without "X-Count", a page that is not a
// JSON array, a count past kMaximumRows, rows that do not add up to the
// count (merging a short list would delete synced rows the server still has),
// or any row that cannot be read whole: skipping it would delete its local
// row for good. A refresh given up records nothing, so the next sync asks again.
class LXNoteRefreshOperation : public LXSyncOperation {
 public:
  static constexpr double kRefreshGuard = 60;
  static constexpr uint64_t kMaximumRows = 100000;

  void main() override;

 protected:
  // `kind` names the notes in the log lines ("bookmarks", "annotations") and is the request path.
  LXNoteRefreshOperation(uint64_t worksID, Ref<LXLocalWorksContext> context, const char* kind)
      : LXSyncOperation(worksID), context_(std::move(context)), kind_(kind) {
    // Until main() says otherwise: a refresh cancelled before it ran fetched nothing.
    setOutcome(Outcome::failed);
  }

  // Every page's objects in order, or nullopt when the refresh is given up.
  std::optional<Value::Array> fetchAllPages();
  virtual Ref<LXNoteSyncStats> stats() = 0;
  // Whether the store can take `object` as one of its notes, every field of it.
  virtual bool isReadableRow(const Value& object) const = 0;
  virtual void merge(const Value::Array& objects) = 0;

  Ref<LXLocalWorksContext> context_;

 private:
  // False, logging the first row it cannot read, when the list must not be merged.
  bool allRowsReadable(const Value::Array& objects) const;

  const char* kind_;
};

class LXBookmarkRefreshOperation : public LXNoteRefreshOperation {
 public:
  explicit LXBookmarkRefreshOperation(uint64_t worksID, Ref<LXLocalWorksContext> context = nullptr)
      : LXNoteRefreshOperation(worksID, std::move(context), "bookmarks") {}

 protected:
  Ref<LXNoteSyncStats> stats() override;
  bool isReadableRow(const Value& object) const override;
  void merge(const Value::Array& objects) override;
};

class LXAnnotationRefreshOperation : public LXNoteRefreshOperation {
 public:
  explicit LXAnnotationRefreshOperation(uint64_t worksID, Ref<LXLocalWorksContext> context = nullptr)
      : LXNoteRefreshOperation(worksID, std::move(context), "annotations") {}

 protected:
  Ref<LXNoteSyncStats> stats() override;
  bool isReadableRow(const Value& object) const override;
  void merge(const Value::Array& objects) override;
};
