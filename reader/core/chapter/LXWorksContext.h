#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "data/LXWorksContextProvider.h"
#include "foundation/ZKHandoffLock.h"
#include "reader/core/context/LXExtendedReaderContext.h"

// Where the works context reads the reading progress of a location: the reader
// screen while it shows the works.
class LXReaderProgressProvider {
 public:
  virtual ~LXReaderProgressProvider() = default;
  // From 0 to 1; NaN when the location has no page.
  virtual float progressForExternalLocation(const LXReaderExternalLocation& location) = 0;
};

// The reader's side of one works for the bookmark and annotation stores. The
// stores speak the server's terms: a paragraph inside a container is named by
// the container's block id with an offset counted across the container. The
// reader names single paragraphs. This context converts between the two and
// answers the stores' questions through a reader context it makes on first use
// (or the one the reader screen hands it). Once obsolete it makes none and
// every answer that needs one fails.
class LXWorksContext : public LXLocalWorksContext {
 public:
  static Ref<LXWorksContext> initWithID(uint64_t worksID);
  explicit LXWorksContext(uint64_t worksID) : LXLocalWorksContext(worksID) {}
  // Makes the shelf's works contexts of this class from now on.
  static void registerWithShelf();

  // nullptr when obsolete, or when the works is not installed and complete.
  Ref<LXExtendedReaderContext> readerContext();
  // Stores a context that differs from the current one; a context whose works
  // is not installed and complete (or none) makes this context obsolete.
  void setReaderContext(Ref<LXExtendedReaderContext> context);
  // The reader context's works; nullptr without one.
  Ref<LXWorks> works();
  // Held weakly; nullptr: progress is -1.
  void setReaderViewController(Weak<LXReaderProgressProvider> controller);

  // --- The stores' questions (LXLocalAnnotationManagerDataSource).
  std::vector<int64_t> arrayOfPackageIDs() override;
  std::optional<std::string> etagWithPackageID(int64_t packageID) override;
  // The logical chapter index; -1 for a package the manifest does not list.
  int64_t indexWithPackageID(int64_t packageID) override;
  int64_t indexWithParagraphID(int64_t paragraphID, int64_t packageID) override;
  bool getBookmarkData(int64_t packageID, int64_t paragraphID, int64_t offset, float* progress, std::string* content,
                       std::string* imageKey) override;
  uint64_t currentUserID() override;
  bool getAnnotationData(int64_t packageID, int64_t startParagraphID, int64_t startOffset, int64_t endParagraphID,
                         int64_t endOffset, float* progress, std::string* content, std::string* imageKey) override;
  bool prevLocation(int64_t packageIndex, int64_t paragraphID, int64_t offset, int64_t* prevParagraphID,
                    int64_t* prevOffset) override;
  bool nextLocation(int64_t packageIndex, int64_t paragraphID, int64_t offset, int64_t* nextParagraphID,
                    int64_t* nextOffset) override;

  // --- Conversions.
  // The paragraph index of a paragraph, or of a container's first paragraph; -1 unknown.
  int64_t indexWithParagraphIDAtPackageIndex(int64_t paragraphID, int64_t packageIndex);
  // The location with paragraph indexes in place of block ids.
  LXReaderExternalLocation searchRangeWithExternalLocation(const LXReaderExternalLocation& location);
  Ref<UIImage> imageWithImageKey(const std::string& imageKey, int64_t packageID);
  // A paragraph's characters, or a container's from its first paragraph to its last.
  NSRange locationRangeWithBlockID(uint64_t blockID, uint64_t chapterIndex);
  LXReaderExternalLocation serverCompatibleLocationWithExternalLocation(const LXReaderExternalLocation& location);
  LXReaderExternalLocation readerCompatibleLocationWithExternalLocation(const LXReaderExternalLocation& location);
  // The characters from the start to the end (one more when inclusive and the
  // end lies inside its block); (NSNotFound, 0) for an unknown block or an end
  // before the start.
  NSRange locationRangeWithReaderExternalLocation(const LXReaderExternalLocation& location, bool inclusive);
  // The text of a reader location, one line per paragraph; nullopt when a
  // paragraph of it is unknown.
  std::optional<std::string> displayStringWithExternalLocation(const LXReaderExternalLocation& location,
                                                               bool inclusive);

 protected:
  void didBecomeObsolete() override;

 private:
  // The current reader context without making one.
  Ref<LXExtendedReaderContext> currentReaderContext();
  float progressOf(const LXReaderExternalLocation& location);
  // A block of a server location in reader terms: (paragraph, offset in it).
  std::pair<uint64_t, uint64_t> readerPlace(LXReaderContext& reader, uint64_t chapterIndex, uint64_t blockID,
                                            uint64_t offset);

  ZKHandoffLock handoffLock_{0};  // serializes the making of the reader context
  std::mutex slotMutex_;          // guards readerContext_ and readerViewController_
  Ref<LXExtendedReaderContext> readerContext_;
  Weak<LXReaderProgressProvider> readerViewController_;
};
