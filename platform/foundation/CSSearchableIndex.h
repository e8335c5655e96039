#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Data.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/NSError.h"
#include "platform/foundation/NSObject.h"

// The type of the activity the app is handed when the user picks one of its
// entries among the system's search results; the entry's identifier is in
// its user information under CSSearchableItemActivityIdentifier.
inline constexpr const char* CSSearchableItemActionType = "CSSearchableItemActionType";
inline constexpr const char* CSSearchableItemActivityIdentifier = "kCSSearchableItemActivityIdentifier";
// The content type of a generic document entry.
inline constexpr const char* kUTTypeContent = "content";

// What an entry shows among the search results.
class CSSearchableItemAttributeSet : public NSObject {
 public:
  explicit CSSearchableItemAttributeSet(std::string contentType) : contentType_(std::move(contentType)) {}
  static Ref<CSSearchableItemAttributeSet> create(std::string contentType) {
    return std::make_shared<CSSearchableItemAttributeSet>(std::move(contentType));
  }

  const std::string& contentType() const { return contentType_; }
  std::optional<std::string> title;
  std::vector<std::string> keywords;
  std::optional<std::string> contentDescription;
  std::optional<Data> thumbnailData;

 private:
  std::string contentType_;
};

// One entry of the index, found again by its unique identifier.
class CSSearchableItem : public NSObject {
 public:
  CSSearchableItem(std::string uniqueIdentifier, std::string domainIdentifier,
                   Ref<CSSearchableItemAttributeSet> attributeSet)
      : uniqueIdentifier_(std::move(uniqueIdentifier)),
        domainIdentifier_(std::move(domainIdentifier)),
        attributeSet_(std::move(attributeSet)) {}
  static Ref<CSSearchableItem> create(std::string uniqueIdentifier, std::string domainIdentifier,
                                      Ref<CSSearchableItemAttributeSet> attributeSet) {
    return std::make_shared<CSSearchableItem>(std::move(uniqueIdentifier), std::move(domainIdentifier),
                                              std::move(attributeSet));
  }

  const std::string& uniqueIdentifier() const { return uniqueIdentifier_; }
  const std::string& domainIdentifier() const { return domainIdentifier_; }
  const Ref<CSSearchableItemAttributeSet>& attributeSet() const { return attributeSet_; }
  std::optional<Date> expirationDate;

 private:
  std::string uniqueIdentifier_;
  std::string domainIdentifier_;
  Ref<CSSearchableItemAttributeSet> attributeSet_;
};

// The device's search index, as a stand-in: entries live in memory, keyed by
// their unique identifier (indexing one again replaces it), and every call is
// recorded in order. Tests switch its availability. Thread-safe.
class CSSearchableIndex : public NSObject {
 public:
  using Completion = std::function<void(const Ref<NSError>&)>;
  struct Call {
    std::string kind;  // "index" or "delete"
    std::vector<std::string> identifiers;
  };

  static Ref<CSSearchableIndex> defaultSearchableIndex();
  // Whether the device can index at all (yes until a test says otherwise).
  static bool isIndexingAvailable();
  static void setIndexingAvailable(bool available);

  // The completion, when given, runs on the calling thread once the change is made.
  void indexSearchableItems(const std::vector<Ref<CSSearchableItem>>& items, const Completion& completion);
  void deleteSearchableItemsWithIdentifiers(const std::vector<std::string>& identifiers, const Completion& completion);

  // --- For tests.
  std::map<std::string, Ref<CSSearchableItem>> entries() const;
  Ref<CSSearchableItem> entryWithIdentifier(const std::string& identifier) const;
  std::vector<Call> calls() const;
  // Forgets entries and calls and makes indexing available again.
  void reset();

 private:
  mutable std::mutex mutex_;
  std::map<std::string, Ref<CSSearchableItem>> entries_;
  std::vector<Call> calls_;
};
