/*
 * Simulates a works context with three fixed packages, so tests can resolve ids, etags and text
 * locations without real content. Etag and index lookups read a package table, paragraph lookups
 * add a per-package shift, and reinstall() changes both under one mutex. Bookmark data and
 * location steps are computed from their arguments alone.
 */
#pragma once

#include <map>
#include <mutex>

#include "data/LXWorksContextProvider.h"

// A works as its context would describe it: packages with index and etag, and
// paragraph block ids 1000… of each package at indexes 0….
class FakeWorks : public LXLocalWorksContext {
 public:
  struct Package {
    int64_t index;
    std::optional<std::string> etag;
  };
  explicit FakeWorks(uint64_t worksID) : LXLocalWorksContext(worksID) {
    packages_ = {{101, {0, "e1"}}, {102, {1, "e2"}}, {103, {2, std::nullopt}}};
  }

  // Installs another edition of a package: a new etag and paragraph ids shifted.
  void reinstall(int64_t packageID, std::string etag, int64_t paragraphShift) {
    // One lock covers both writes, so no lookup can land between the new etag and its shift. A
    // known package keeps its index.
    std::lock_guard lock(mutex_);
    packages_[packageID].etag = std::move(etag);
    shift_[packageID] = paragraphShift;
  }

  std::vector<int64_t> arrayOfPackageIDs() override { return {101, 102, 103}; }
  std::optional<std::string> etagWithPackageID(int64_t packageID) override {
    std::lock_guard lock(mutex_);
    auto found = packages_.find(packageID);
    return found == packages_.end() ? std::nullopt : found->second.etag;
  }
  int64_t indexWithPackageID(int64_t packageID) override {
    std::lock_guard lock(mutex_);
    auto found = packages_.find(packageID);
    return found == packages_.end() ? -1 : found->second.index;
  }
  int64_t indexWithParagraphID(int64_t paragraphID, int64_t packageID) override {
    std::lock_guard lock(mutex_);
    // Without a reinstall, operator[] inserts a shift of 0, so even this lookup writes and needs
    // the lock. With a shift of 5, id 1000 gives index 5; with -2, id 1001 gives -1, reported as
    // not found.
    int64_t index = paragraphID - 1000 + shift_[packageID];
    return paragraphID >= 1000 && index >= 0 && index < 100000 ? index : -1;
  }
  bool getBookmarkData(int64_t packageID, int64_t paragraphID, int64_t offset, float* progress, std::string* content,
                       std::string* imageKey) override {
    *progress = 0.5f;
    *content = std::to_string(packageID) + "/" + std::to_string(paragraphID) + "/" + std::to_string(offset);
    imageKey->clear();
    return true;
  }
  bool getAnnotationData(int64_t packageID, int64_t startParagraphID, int64_t startOffset, int64_t, int64_t,
                         float* progress, std::string* content, std::string* imageKey) override {
    return getBookmarkData(packageID, startParagraphID, startOffset, progress, content, imageKey);
  }
  // Paragraphs are 1000 characters long here.
  bool prevLocation(int64_t, int64_t paragraphID, int64_t offset, int64_t* prevParagraphID,
                    int64_t* prevOffset) override {
    if (offset > 0) {
      *prevParagraphID = paragraphID;
      *prevOffset = offset - 1;
      return true;
    }
    // Nothing precedes (1000, 0), and the outputs stay untouched there. Otherwise offset 0 steps
    // to the previous paragraph's last character: (1001, 0) gives (1000, 999).
    if (paragraphID <= 1000) return false;
    *prevParagraphID = paragraphID - 1;
    *prevOffset = 999;
    return true;
  }
  // Always succeeds, as there is no last paragraph: (1000, 999) gives (1001, 0).
  bool nextLocation(int64_t, int64_t paragraphID, int64_t offset, int64_t* nextParagraphID,
                    int64_t* nextOffset) override {
    *nextParagraphID = offset >= 999 ? paragraphID + 1 : paragraphID;
    *nextOffset = offset >= 999 ? 0 : offset + 1;
    return true;
  }
  uint64_t currentUserID() override { return 77; }

 private:
  std::mutex mutex_;
  std::map<int64_t, Package> packages_;
  std::map<int64_t, int64_t> shift_;
};
