#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/NSObject.h"

// What the bookmark store asks of a works (the reader core answers; -1 and
// nullopt mean unknown).
class LXLocalBookmarkManagerDataSource {
 public:
  virtual ~LXLocalBookmarkManagerDataSource() = default;
  virtual std::vector<int64_t> arrayOfPackageIDs() { return {}; }
  virtual std::optional<std::string> etagWithPackageID(int64_t) { return std::nullopt; }
  virtual int64_t indexWithPackageID(int64_t) { return -1; }
  virtual int64_t indexWithParagraphID(int64_t /*paragraphID*/, int64_t /*packageID*/) { return -1; }
  // The reading progress (0 to 1), excerpt and image key of a location; false
  // when the works cannot tell.
  virtual bool getBookmarkData(int64_t /*packageID*/, int64_t /*paragraphID*/, int64_t /*offset*/,
                               float* /*progress*/, std::string* /*content*/, std::string* /*imageKey*/) {
    return false;
  }
  virtual uint64_t currentUserID() { return 0; }
};

// What the annotation store asks of a works, besides the bookmark store's questions.
class LXLocalAnnotationManagerDataSource : public virtual LXLocalBookmarkManagerDataSource {
 public:
  // Progress, excerpt and image key of a passage; false when the works cannot tell.
  virtual bool getAnnotationData(int64_t /*packageID*/, int64_t /*startParagraphID*/, int64_t /*startOffset*/,
                                 int64_t /*endParagraphID*/, int64_t /*endOffset*/, float* /*progress*/,
                                 std::string* /*content*/, std::string* /*imageKey*/) {
    return false;
  }
  // The character just before (in the previous paragraph when the offset is 0)
  // or just after a location; false when there is none.
  virtual bool prevLocation(int64_t /*packageIndex*/, int64_t /*paragraphID*/, int64_t /*offset*/,
                            int64_t* /*prevParagraphID*/, int64_t* /*prevOffset*/) {
    return false;
  }
  virtual bool nextLocation(int64_t /*packageIndex*/, int64_t /*paragraphID*/, int64_t /*offset*/,
                            int64_t* /*nextParagraphID*/, int64_t* /*nextOffset*/) {
    return false;
  }
};

// The shelf's handle on one works for the stores: the reader core's works
// context derives from it. An obsolete context answers no reader content and
// never starts answering again.
class LXLocalWorksContext : public NSObject, public virtual LXLocalAnnotationManagerDataSource {
 public:
  explicit LXLocalWorksContext(uint64_t worksID) : worksID_(worksID) {}
  uint64_t worksID() const { return worksID_; }
  bool isObsoleted() const { return obsoleted_.load(std::memory_order_acquire); }
  // Drops reader content; subclasses release theirs in didBecomeObsolete.
  void setObsoleted(bool obsoleted);

 protected:
  virtual void didBecomeObsolete() {}

 private:
  const uint64_t worksID_;
  std::atomic<bool> obsoleted_{false};
};

// How the shelf makes works contexts. The reader core registers its own maker
// at start; until then plain contexts, which answer nothing, are made.
class LXWorksContextProvider {
 public:
  using Maker = std::function<Ref<LXLocalWorksContext>(uint64_t worksID)>;
  // An empty maker restores the plain one.
  static void registerMaker(Maker maker);
  static Ref<LXLocalWorksContext> makeContext(uint64_t worksID);
};
