#pragma once

#include <cstdint>

#include "data/LXLocalAnnotationManager.h"
#include "data/LXLocalBookmarkManager.h"
#include "data/LXSyncOperation.h"
#include "data/LXWorksContextProvider.h"

// Sends the unsynced bookmarks or annotations of one works, one request at a
// time, and tells the store at the end which rows the server accepted (marked
// synced) and which are gone (removed). A row stays unsynced when its request
// failed for any other reason, was cancelled, or was refused because the
// session ended (400 with code 103 or 123: nothing about the row was judged).
class LXNoteUploadOperation : public LXSyncOperation {
 public:
  void main() override;
  // Whether the server refused the row for good: 400, unless its code says the session ended.
  static bool isRejection(const Reply& reply);

 protected:
  // `kind` names the notes in the log lines ("bookmark", "annotation").
  LXNoteUploadOperation(uint64_t worksID, Ref<LXLocalWorksContext> context, const char* kind)
      : LXSyncOperation(worksID), context_(std::move(context)), kind_(kind) {}

  // One unsynced row as the loop sees it.
  struct Row {
    std::string UUID;
    bool isDeleted = false;
    Date updateTime;
  };
  // Each row as read, so that edits made during the upload are kept.
  struct Outcome {
    std::vector<LXNoteVersion> gone;
    std::vector<LXNoteVersion> accepted;
  };
  // The store of the works with the context registered, and its unsynced rows in the store's order.
  virtual std::vector<Row> prepareRows() = 0;
  // Sends the create or update request of row `index`; nullopt when cancelled.
  // On success a new annotation takes its server id.
  virtual std::optional<Reply> sendChange(size_t index) = 0;
  // The DELETE path of a row ("bookmarks/<uuid>").
  virtual std::string deletePath(const std::string& UUID) const = 0;
  virtual void apply(const Outcome& outcome) = 0;

  Ref<LXLocalWorksContext> context_;

 private:
  const char* kind_;
};

class LXBookmarkUploadOperation : public LXNoteUploadOperation {
 public:
  explicit LXBookmarkUploadOperation(uint64_t worksID, Ref<LXLocalWorksContext> context = nullptr)
      : LXNoteUploadOperation(worksID, std::move(context), "bookmark") {}

 protected:
  std::vector<Row> prepareRows() override;
  std::optional<Reply> sendChange(size_t index) override;
  std::string deletePath(const std::string& UUID) const override;
  void apply(const Outcome& outcome) override;

 private:
  Ref<LXLocalBookmarkManager> store_;
  LXLocalBookmarkManager::Bookmarks rows_;
};

class LXAnnotationUploadOperation : public LXNoteUploadOperation {
 public:
  explicit LXAnnotationUploadOperation(uint64_t worksID, Ref<LXLocalWorksContext> context = nullptr)
      : LXNoteUploadOperation(worksID, std::move(context), "annotation") {}

  // The POST body of a new annotation: its sync JSON with the pending sharing
  // wishes (bits 1 the publisher's network, 2 WeChat, 4 Weibo) when there are any.
  static Value creationBody(const LXAnnotation& annotation, const std::string& weiboToken);

 protected:
  std::vector<Row> prepareRows() override;
  std::optional<Reply> sendChange(size_t index) override;
  std::string deletePath(const std::string& UUID) const override;
  void apply(const Outcome& outcome) override;

 private:
  Ref<LXLocalAnnotationManager> store_;
  LXLocalAnnotationManager::Annotations rows_;
};
