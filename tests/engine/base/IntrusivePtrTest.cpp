#include "engine/base/IntrusivePtr.h"

#include <gtest/gtest.h>

#include "engine/base/RefCountedObject.h"

using veltrix::utility::IntrusivePtr;
using veltrix::utility::make_intrusive;
using veltrix::utility::RefCountedObject;

namespace {

struct Tracked : RefCountedObject {
  explicit Tracked(int* destroyed) : destroyed(destroyed) {}
  ~Tracked() override { ++*destroyed; }
  int* destroyed;
};

}  // namespace

TEST(IntrusivePtrTest, TheLastReferenceDestroysTheObject) {
  int destroyed = 0;
  {
    IntrusivePtr<Tracked> first = make_intrusive<Tracked>(&destroyed);
    EXPECT_EQ(first->reference_count(), 1u);
    {
      IntrusivePtr<RefCountedObject> second = first;
      EXPECT_EQ(first->reference_count(), 2u);
    }
    EXPECT_EQ(destroyed, 0);
  }
  EXPECT_EQ(destroyed, 1);
}

TEST(IntrusivePtrTest, AdoptTakesOverAnExistingReference) {
  int destroyed = 0;
  auto* raw = new Tracked(&destroyed);
  raw->retain();
  {
    auto adopted = IntrusivePtr<Tracked>::adopt(raw);
    EXPECT_EQ(raw->reference_count(), 1u);
  }
  EXPECT_EQ(destroyed, 1);
}

TEST(IntrusivePtrTest, MovingLeavesTheSourceEmptyWithoutTouchingTheCount) {
  int destroyed = 0;
  IntrusivePtr<Tracked> source = make_intrusive<Tracked>(&destroyed);
  IntrusivePtr<Tracked> target = std::move(source);
  EXPECT_FALSE(source);
  EXPECT_EQ(target->reference_count(), 1u);
  target.reset();
  EXPECT_EQ(destroyed, 1);
}
