#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/dispatch/Ref.h"
#include "platform/foundation/NSDecimalNumber.h"
#include "platform/foundation/NSObject.h"
#include "platform/foundation/Value.h"
#include "platform/net/NSURL.h"

// One line of the server cart, immutable. Answers "publicationID" by key, so
// that a list of items yields its ids through that key path.
class LXStoreCartItem : public NSObject {
 public:
  // The item, or nullptr when the dictionary is no complete cart line.
  static Ref<LXStoreCartItem> initWithDictionaryRepresentation(const Value& dictionary);

  uint64_t publicationID() const { return publicationID_; }
  const std::string& publicationTitle() const { return publicationTitle_; }
  const std::string& publicationAuthor() const { return publicationAuthor_; }
  const NSDecimalNumber& publicationPrice() const { return publicationPrice_; }
  const std::optional<NSDecimalNumber>& publicationPromotionPrice() const { return publicationPromotionPrice_; }
  const Ref<NSURL>& publicationCoverURL() const { return publicationCoverURL_; }
  bool isPublicationSalable() const { return publicationSalable_; }

  Value valueForKey(const std::string& key) const override;

 private:
  LXStoreCartItem() = default;

  uint64_t publicationID_ = 0;
  std::string publicationTitle_;
  std::string publicationAuthor_;
  NSDecimalNumber publicationPrice_;
  std::optional<NSDecimalNumber> publicationPromotionPrice_;
  Ref<NSURL> publicationCoverURL_;
  bool publicationSalable_ = false;
};
