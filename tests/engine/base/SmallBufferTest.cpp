/*
 * Exercises a buffer that keeps its first elements inside the object and moves them to a heap
 * block once they outgrow that room. The tests push, reserve, resize, move and copy through the
 * public interface, then read is_inline(), capacity(), data() and the elements to see what
 * happened to the storage. Death tests cover sizes that must stop the process before memory is
 * touched. Each test builds its own buffers, so their order does not matter.
 */
#include "engine/base/SmallBuffer.h"

#include <gtest/gtest.h>

#include <cstdint>

#include <memory>
#include <string>

using veltrix::utility::SmallBuffer;

TEST(SmallBufferTest, StaysInlineUntilItOutgrowsItsRoom) {
  SmallBuffer<int, 4> buffer;
  for (int i = 0; i < 4; ++i) buffer.push_back(i);
  EXPECT_TRUE(buffer.is_inline());
  EXPECT_EQ(buffer.capacity(), 4u);
  buffer.push_back(4);
  EXPECT_FALSE(buffer.is_inline());
  EXPECT_EQ(buffer.capacity() % 16, 0u);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(buffer[i], i);
}

TEST(SmallBufferTest, ReserveTakesTheNeededSizeRoundedToSixteen) {
  SmallBuffer<char, 1024> buffer;
  // One above the inline room forces a block: 1025 rounded up to a multiple of 16 is 1040. Growth
  // by half would have given at least 1536.
  buffer.reserve(1025);
  EXPECT_EQ(buffer.capacity(), 1040u);
}

TEST(SmallBufferTest, ManyAppendsKeepEveryElement) {
  SmallBuffer<std::string, 2> buffer;
  for (int i = 0; i < 1000; ++i) buffer.emplace_back(std::to_string(i));
  ASSERT_EQ(buffer.size(), 1000u);
  EXPECT_EQ(buffer[999], "999");
  EXPECT_EQ(buffer[0], "0");
}

TEST(SmallBufferTest, MovingAHeapBufferHandsItsBlockOver) {
  SmallBuffer<int, 2> source{1, 2, 3};
  // Three ints exceed the room of two, so the elements lie in a block. Its address is noted before
  // the move, since an equal address afterwards shows that no element was copied.
  const int* block = source.data();
  SmallBuffer<int, 2> target(std::move(source));
  EXPECT_EQ(target.data(), block);
  EXPECT_TRUE(source.empty());
  EXPECT_TRUE(source.is_inline());
}

TEST(SmallBufferTest, MovingAnInlineBufferMovesItsElements) {
  // One element lies inline, where there is no block to hand over. As unique_ptr cannot be copied,
  // the element itself has to be moved.
  SmallBuffer<std::unique_ptr<int>, 4> source;
  source.push_back(std::make_unique<int>(7));
  SmallBuffer<std::unique_ptr<int>, 4> target;
  target = std::move(source);
  ASSERT_EQ(target.size(), 1u);
  EXPECT_EQ(*target[0], 7);
  EXPECT_TRUE(source.empty());
}

TEST(SmallBufferTest, CopiesAreIndependent) {
  SmallBuffer<char, 4> text;
  text.append("hello world");
  SmallBuffer<char, 4> copy = text;
  copy[0] = 'H';
  EXPECT_EQ(text.view(), "hello world");
  EXPECT_EQ(copy.view(), "Hello world");
}

TEST(SmallBufferTest, ResizeValueInitialisesNewElementsAndDestroysDroppedOnes) {
  auto counter = std::make_shared<int>(0);
  SmallBuffer<std::shared_ptr<int>, 2> buffer;
  buffer.resize(3);
  EXPECT_EQ(buffer[2], nullptr);
  buffer[0] = counter;
  EXPECT_EQ(counter.use_count(), 2);
  buffer.resize(0);
  EXPECT_EQ(counter.use_count(), 1);
}

using SmallBufferDeathTest = ::testing::Test;

// A size whose bytes do not fit a size_t used to wrap to a small block that
// the elements were then written past.
TEST_F(SmallBufferDeathTest, SizesNoBlockCanHoldStopInsteadOfWrapping) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  using Wide = SmallBuffer<uint64_t, 2>;
  using Chars = SmallBuffer<char, 8>;
  const struct {
    const char* name;
    void (*grow)();
  } cases[] = {
      {"reserve of SIZE_MAX", [] { Wide().reserve(SIZE_MAX); }},
      {"reserve one above the largest", [] { Wide().reserve(Wide::max_size() + 1); }},
      {"reserve whose bytes wrap", [] { Wide().reserve(SIZE_MAX / 4); }},
      {"resize of SIZE_MAX", [] { Chars().resize(SIZE_MAX); }},
      {"append whose count wraps the size", [] {
         Chars chars;
         // With three characters held, adding SIZE_MAX - 1 wraps to 1, which would seem to fit.
         chars.append("abc");
         // Out of the optimiser's sight: a constant count this large makes GCC
         // warn about the copy that the check stops first.
         volatile size_t count = SIZE_MAX - 1;
         chars.append("x", count);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_DEATH(c.grow(), ">>> stack backtrace");
  }
}

TEST(SmallBufferTest, GrowthNearTheLargestSizeStaysWithinIt) {
  EXPECT_EQ((SmallBuffer<char, 8>::max_size() % 16), 0u);
  EXPECT_LE((SmallBuffer<uint64_t, 2>::max_size()), SIZE_MAX / sizeof(uint64_t));
  // Appending one at a time from a large reservation grows by half, not past the limit.
  SmallBuffer<char, 8> chars;
  // Reserving 100 gives 112. Once that is full, one more element grows it by half to 168, rounded
  // up to 176.
  chars.reserve(100);
  chars.resize(chars.capacity());
  chars.push_back('x');
  EXPECT_EQ(chars.capacity(), 176u);
  EXPECT_EQ(chars.back(), 'x');
}
