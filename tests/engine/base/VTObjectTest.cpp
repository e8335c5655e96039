/*
 * Tests the reference count and type identifiers that engine objects share. An object starts with
 * a count of 1, is destroyed by the release that brings it to 0, and reports an identifier that
 * functions can check before they use it. Small local subclasses record destruction or keep their
 * memory, so that the tests can watch both.
 */
#include "engine/base/VTObject.h"

#include <gtest/gtest.h>

#include <new>
#include <thread>
#include <vector>

namespace {

// A plain int is enough: in the threaded test the last release happens after the joins.
int destroyed = 0;

class TestShape : public VTObject {
 public:
  ~TestShape() override { ++destroyed; }
  VTTypeID type_id() const override { return TypeID(); }
  static VTTypeID TypeID() {
    VELTRIX_DEFINE_TYPE_ID(id);
    return id;
  }
};

class TestColour : public VTObject {
 public:
  VTTypeID type_id() const override { return TypeID(); }
  static VTTypeID TypeID() {
    VELTRIX_DEFINE_TYPE_ID(id);
    return id;
  }
};

// An object whose storage outlives its destruction, so that a release after the
// last one meets a count of 0 rather than freed memory.
class KeptStorage : public VTObject {
 public:
  // Ignores the requested size and hands out the same 64 bytes each time, so only one instance may
  // exist at once and it has to fit.
  static void* operator new(size_t) { return storage; }
  static void operator delete(void*) {}
  VTTypeID type_id() const override { return 1; }
  alignas(16) static inline unsigned char storage[64];
};

void shape_function(VTObject* object) { veltrix::utility::check_object_type(object, TestShape::TypeID()); }

}  // namespace

TEST(VTObjectTest, CountsFromOneAndDestroysAtTheLastRelease) {
  destroyed = 0;
  VTObject* shape = new TestShape;
  EXPECT_EQ(shape->reference_count(), 1u);
  EXPECT_EQ(VTRetain(shape), shape);
  EXPECT_EQ(shape->reference_count(), 2u);
  VTRelease(shape);
  EXPECT_EQ(destroyed, 0);
  VTRelease(shape);
  EXPECT_EQ(destroyed, 1);
}

TEST(VTObjectTest, ConcurrentRetainsAndReleasesDestroyOnce) {
  destroyed = 0;
  VTObject* shape = new TestShape;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([shape] {
      // Each retain precedes its release and the creator keeps a reference, so the count never
      // drops below 1 inside the loop.
      for (int i = 0; i < 10000; ++i) {
        VTRetain(shape);
        VTRelease(shape);
      }
    });
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(destroyed, 0);
  VTRelease(shape);
  EXPECT_EQ(destroyed, 1);
}

TEST(VTObjectTest, TypeIdentifiersAreDistinctPerType) {
  VTObject* shape = new TestShape;
  VTObject* colour = new TestColour;
  EXPECT_EQ(VTGetTypeID(shape), TestShape::TypeID());
  EXPECT_EQ(VTGetTypeID(colour), TestColour::TypeID());
  EXPECT_NE(TestShape::TypeID(), TestColour::TypeID());
  // A matching type has to return normally; the death test below passes the wrong one.
  shape_function(shape);
  VTRelease(shape);
  VTRelease(colour);
}

TEST(VTObjectDeathTest, MisuseStopsTheProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(VTRetain(nullptr), ">>> stack backtrace");
  EXPECT_DEATH(VTRelease(nullptr), ">>> stack backtrace");
  EXPECT_DEATH(VTGetTypeID(nullptr), ">>> stack backtrace");
  EXPECT_DEATH(
      {
        VTObject* colour = new TestColour;
        shape_function(colour);
      },
      ">>> stack backtrace");
  // The first release takes the count from 1 to 0. The second finds 0 and must stop with the
  // message instead of destroying again.
  EXPECT_DEATH(
      {
        VTObject* kept = new KeptStorage;
        VTRelease(kept);
        VTRelease(kept);
      },
      "<Critical>: Bogus object 0x[0-9a-f]+\\.");
}
