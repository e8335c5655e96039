/*
 * Pins down how the purchase placeholder types may be built and what they report. The static
 * assertions settle the constructors when this is compiled, so breaking one stops the build; the
 * two tests then check inheritance, status and ownership of the data passed in.
 */
#include "commerce/purchase/LXPurchasablePlaceholders.h"

#include <gtest/gtest.h>

#include <type_traits>

namespace {

// Only the initialisers that say what is bought exist.
static_assert(!std::is_default_constructible_v<LXPurchasablePlaceholderPublication>);
static_assert(!std::is_default_constructible_v<LXPurchasablePlaceholderPublicationGift>);
// A publication can be built from its number alone, but a gift must not take over that
// constructor.
static_assert(!std::is_constructible_v<LXPurchasablePlaceholderPublicationGift, uint64_t>);
static_assert(!std::is_default_constructible_v<LXPurchasablePlaceholderChapter>);
static_assert(!std::is_default_constructible_v<LXPurchasablePlaceholderCartItems>);

TEST(LXPurchasablePlaceholdersTest, AGiftIsAPublicationAndEveryPlaceholderIsStillToBuy) {
  Ref<NSObject> gift = std::make_shared<LXPurchasablePlaceholderPublicationGift>(4, 3, "for you");
  Ref<NSObject> publication = std::make_shared<LXPurchasablePlaceholderPublication>(4);
  EXPECT_TRUE(std::dynamic_pointer_cast<LXPurchasablePlaceholderPublication>(gift));
  EXPECT_FALSE(std::dynamic_pointer_cast<LXPurchasablePlaceholderPublicationGift>(publication));
  auto chapter = std::make_shared<LXPurchasablePlaceholderChapter>(2, 201);
  auto cart = std::make_shared<LXPurchasablePlaceholderCartItems>(std::vector<Ref<LXStoreCartItem>>{});
  // The first two are held as NSObject, so reaching the purchasable interface takes a run-time
  // cast that gives null on failure; the loop asserts each pointer before using it.
  const LXReaderQorPurchasable* all[] = {dynamic_cast<LXReaderQorPurchasable*>(gift.get()),
                                         dynamic_cast<LXReaderQorPurchasable*>(publication.get()), chapter.get(),
                                         cart.get()};
  for (const LXReaderQorPurchasable* purchasable : all) {
    ASSERT_TRUE(purchasable);
    // All 64 bits set, 18446744073709551615, is the status expected here, and the optional must
    // hold it rather than be empty.
    EXPECT_EQ(purchasable->purchasableStatus(), std::optional<uint64_t>(~uint64_t{0}));
  }
}

TEST(LXPurchasablePlaceholdersTest, TheMessageAndTheItemsAreCopies) {
  std::string message = "for you";
  LXPurchasablePlaceholderPublicationGift gift(4, 3, message);
  message = "changed";
  EXPECT_EQ(gift.message(), "for you");
  std::vector<Ref<LXStoreCartItem>> items{LXStoreCartItem::initWithDictionaryRepresentation(
      Value::dictionary({{"id", 7}, {"title", "t"}, {"author", "a"}, {"price", 1},
                         {"cover_url", "https://img.example.invalid/7.jpg"}, {"is_salable", true}}))};
  LXPurchasablePlaceholderCartItems cart(items);
  // Emptying the caller's vector must leave the cart's one line in place.
  items.clear();
  ASSERT_EQ(cart.cartItems().size(), 1u);
  EXPECT_EQ(cart.cartItems()[0]->publicationID(), 7u);
}

}  // namespace
