#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "commerce/cart/LXStoreCartItem.h"
#include "platform/foundation/NSObject.h"
#include "reader/core/context/LXReaderQorPublication.h"

// Stand-ins for what the purchase sheet buys when the caller has only ids or a
// selection. Immutable: every value is fixed by the constructor. Each stands
// for something still to be bought, so the status is all ones.
class LXPurchasablePlaceholderPublication : public NSObject, public LXReaderQorPurchasable {
 public:
  explicit LXPurchasablePlaceholderPublication(uint64_t publicationID) : publicationID_(publicationID) {}
  uint64_t publicationID() const { return publicationID_; }
  std::optional<uint64_t> purchasableStatus() const override { return LXReaderQorNotFound; }

 private:
  const uint64_t publicationID_;
};

// A gift of copies; also a publication placeholder for whoever asks the kind.
class LXPurchasablePlaceholderPublicationGift : public LXPurchasablePlaceholderPublication {
 public:
  LXPurchasablePlaceholderPublicationGift(uint64_t publicationID, uint64_t numberOfPublications, std::string message)
      : LXPurchasablePlaceholderPublication(publicationID),
        numberOfPublications_(numberOfPublications),
        message_(std::move(message)) {}
  uint64_t numberOfPublications() const { return numberOfPublications_; }
  const std::string& message() const { return message_; }

 private:
  const uint64_t numberOfPublications_;
  const std::string message_;
};

class LXPurchasablePlaceholderChapter : public NSObject, public LXReaderQorPurchasable {
 public:
  LXPurchasablePlaceholderChapter(uint64_t publicationID, uint64_t chapterID)
      : publicationID_(publicationID), chapterID_(chapterID) {}
  uint64_t publicationID() const { return publicationID_; }
  uint64_t chapterID() const { return chapterID_; }
  std::optional<uint64_t> purchasableStatus() const override { return LXReaderQorNotFound; }

 private:
  const uint64_t publicationID_;
  const uint64_t chapterID_;
};

// The selected cart lines, in the order the cart hands them over.
class LXPurchasablePlaceholderCartItems : public NSObject, public LXReaderQorPurchasable {
 public:
  explicit LXPurchasablePlaceholderCartItems(std::vector<Ref<LXStoreCartItem>> cartItems)
      : cartItems_(std::move(cartItems)) {}
  const std::vector<Ref<LXStoreCartItem>>& cartItems() const { return cartItems_; }
  std::optional<uint64_t> purchasableStatus() const override { return LXReaderQorNotFound; }

 private:
  const std::vector<Ref<LXStoreCartItem>> cartItems_;
};
