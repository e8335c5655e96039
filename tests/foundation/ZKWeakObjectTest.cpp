/*
 * Checks weak associations that are found by the holder's address together with a key's address.
 * The first test takes one association through set, clear, set again and the partner's death, so
 * its steps depend on their order. The second lets the holder die and looks both of its entries up
 * again.
 */
#include "foundation/ZKWeakObject.h"

#include <gtest/gtest.h>

namespace {
// Both keys hold the same value and differ only in address, so the address is what identifies an
// association.
const char kPartnerKey = 0;
const char kOtherKey = 0;
}  // namespace

TEST(WeakAssociatedObject, BoxIsMadeOnceAndReadsNullWhenClearedOrGone) {
  auto holder = std::make_shared<NSObject>();
  EXPECT_EQ(ZKWeakAssociatedObjectBox(holder.get(), &kPartnerKey), nullptr);

  auto partner = std::make_shared<NSObject>();
  ZKSetWeakAssociatedObject(holder.get(), &kPartnerKey, partner);
  Ref<ZKWeakObject> box = ZKWeakAssociatedObjectBox(holder.get(), &kPartnerKey);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(ZKWeakAssociatedObject(holder.get(), &kPartnerKey), partner);
  EXPECT_EQ(ZKWeakAssociatedObject(holder.get(), &kOtherKey), nullptr);

  ZKSetWeakAssociatedObject(holder.get(), &kPartnerKey, nullptr);
  EXPECT_EQ(ZKWeakAssociatedObjectBox(holder.get(), &kPartnerKey), box);  // the box stays
  EXPECT_EQ(ZKWeakAssociatedObject(holder.get(), &kPartnerKey), nullptr);

  ZKSetWeakAssociatedObject(holder.get(), &kPartnerKey, partner);
  // The local pointer is the sole owner, so the reset below destroys the partner while the
  // association is still set.
  EXPECT_EQ(partner.use_count(), 1);  // held weakly
  partner.reset();
  EXPECT_EQ(ZKWeakAssociatedObject(holder.get(), &kPartnerKey), nullptr);
}

TEST(WeakAssociatedObject, EntriesEndWithTheHoldingObject) {
  auto partner = std::make_shared<NSObject>();
  const NSObject* address;
  {
    auto holder = std::make_shared<NSObject>();
    address = holder.get();
    ZKSetWeakAssociatedObject(holder.get(), &kPartnerKey, partner);
    ZKSetWeakAssociatedObject(holder.get(), &kOtherKey, partner);
  }
  EXPECT_EQ(ZKWeakAssociatedObjectBox(address, &kPartnerKey), nullptr);
  EXPECT_EQ(ZKWeakAssociatedObjectBox(address, &kOtherKey), nullptr);
}
