/*
 * Puts a buffer of strings through appending, copying, moving, clearing and resizing. The tests
 * that loop over kCases build fresh buffers for each case, so the empty list takes the same steps
 * as the longer ones. Capacity and the address of the data are checked beside the contents,
 * because they show when the block is allocated, handed over, regrown or released.
 */
#include "engine/base/CompactBuffer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using veltrix::utility::CompactBuffer;

namespace {

using Names = CompactBuffer<std::string>;

struct Case {
  const char* what;
  std::vector<std::string> names;
};

const Case kCases[] = {
    {"an empty list", {}},
    {"one name", {"p"}},
    {"two names", {"p", "intro"}},
    {"several names, one too long for a string's own room",
     {"a", "b", "c", "d", "e", "a class name far longer than any string keeps inline"}},
};

// Appends without reserving, so the buffer goes through its own growth and may end with spare
// capacity.
Names build(const std::vector<std::string>& names) {
  Names buffer;
  for (const std::string& name : names) buffer.push_back(name);
  return buffer;
}

std::vector<std::string> contents(const Names& buffer) {
  return std::vector<std::string>(buffer.begin(), buffer.end());
}

}  // namespace

TEST(CompactBufferTest, AnEmptyBufferIsOnePointerAndHoldsNoBlock) {
  EXPECT_EQ(sizeof(Names), sizeof(void*));
  Names buffer;
  EXPECT_TRUE(buffer.empty());
  EXPECT_EQ(buffer.capacity(), 0u);
  EXPECT_EQ(buffer.begin(), buffer.end());
}

TEST(CompactBufferTest, KeepsWhatWasAppendedInOrder) {
  for (const Case& c : kCases) {
    const Names buffer = build(c.names);
    EXPECT_EQ(contents(buffer), c.names) << c.what;
    EXPECT_EQ(buffer.size(), c.names.size()) << c.what;
    EXPECT_EQ(buffer.empty(), c.names.empty()) << c.what;
    for (size_t i = 0; i < c.names.size(); ++i) EXPECT_EQ(buffer[i], c.names[i]) << c.what;
  }
}

TEST(CompactBufferTest, CopiesAreExactlySizedAndIndependent) {
  for (const Case& c : kCases) {
    Names original = build(c.names);
    Names copy(original);
    EXPECT_EQ(contents(copy), c.names) << c.what;
    EXPECT_EQ(copy.capacity(), c.names.size()) << c.what;

    // The target starts with three names, so the cases assign both shorter and longer lists to it.
    // Its capacity must then match the source's size, down to 0 for the empty list.
    Names assigned = build({"x", "y", "z"});
    assigned = original;
    EXPECT_EQ(contents(assigned), c.names) << c.what;
    EXPECT_EQ(assigned.capacity(), c.names.size()) << c.what;

    copy.push_back("added");
    if (!c.names.empty()) assigned[0] = "changed";
    EXPECT_EQ(contents(original), c.names) << c.what;
  }
}

TEST(CompactBufferTest, MovingHandsTheBlockOverAndLeavesTheSourceEmpty) {
  for (const Case& c : kCases) {
    Names source = build(c.names);
    // Taken before the move: finding the same address in target shows that the block itself
    // changed hands.
    const std::string* block = source.data();
    Names target(std::move(source));
    EXPECT_EQ(target.data(), block) << c.what;
    EXPECT_EQ(contents(target), c.names) << c.what;
    EXPECT_TRUE(source.empty()) << c.what;
    EXPECT_EQ(source.capacity(), 0u) << c.what;

    Names assigned = build({"x"});
    assigned = std::move(target);
    EXPECT_EQ(contents(assigned), c.names) << c.what;
    EXPECT_TRUE(target.empty()) << c.what;

    // A moved-from buffer is usable again.
    source.push_back("again");
    EXPECT_EQ(contents(source), std::vector<std::string>{"again"}) << c.what;
  }
}

TEST(CompactBufferTest, ClearLetsGoOfEveryElementAndTheBlock) {
  for (const Case& c : kCases) {
    Names buffer = build(c.names);
    buffer.clear();
    EXPECT_TRUE(buffer.empty()) << c.what;
    EXPECT_EQ(buffer.capacity(), 0u) << c.what;
    // The arguments go to the string constructor taking a count and a character, which makes
    // "qqq".
    buffer.emplace_back(3, 'q');
    EXPECT_EQ(contents(buffer), std::vector<std::string>{"qqq"}) << c.what;
  }
}

TEST(CompactBufferTest, ReserveAndShrinkSizeTheBlockExactly) {
  Names buffer;
  buffer.reserve(3);
  EXPECT_EQ(buffer.capacity(), 3u);
  const std::string* block = buffer.data();
  for (const char* name : {"a", "b", "c"}) buffer.push_back(name);
  EXPECT_EQ(buffer.data(), block);
  buffer.push_back("d");
  buffer.push_back("e");
  // The fourth append outgrew the 3 reserved places. Growth must leave room beyond 5, or
  // shrink_to_fit would have nothing to release.
  EXPECT_GT(buffer.capacity(), 5u);
  buffer.shrink_to_fit();
  EXPECT_EQ(buffer.capacity(), 5u);
  EXPECT_EQ(contents(buffer), (std::vector<std::string>{"a", "b", "c", "d", "e"}));
  buffer.reserve(2);
  EXPECT_EQ(buffer.capacity(), 5u);
  Names empty;
  empty.reserve(2);
  empty.shrink_to_fit();
  EXPECT_EQ(empty.capacity(), 0u);
}

// A hostile chapter may give a node any number of names: appending must not
// move the whole list each time.
TEST(CompactBufferTest, ManyAppendsMoveTheListOnlyAFewTimes) {
  Names buffer;
  size_t moves = 0;
  const std::string* block = nullptr;
  for (int i = 0; i < 100000; ++i) {
    buffer.emplace_back(std::to_string(i));
    if (buffer.data() != block) ++moves;
    block = buffer.data();
  }
  ASSERT_EQ(buffer.size(), 100000u);
  EXPECT_EQ(buffer[0], "0");
  EXPECT_EQ(buffer.back(), "99999");
  // The first allocation counts too, as block starts null. Doubling from 1 would pass 100000 after
  // 17 steps, while adding one place at a time could move the list on each append.
  EXPECT_LT(moves, 40u);
}

TEST(CompactBufferTest, AppendingOneOfItsOwnElementsWhileGrowingCopiesIt) {
  Names buffer;
  buffer.push_back("a class name far longer than any string keeps inline");
  // A full buffer makes the next append replace the block while its argument still refers into the
  // old one. The new element must be copied before that string is moved from or destroyed, or the
  // names compared below would differ.
  ASSERT_EQ(buffer.size(), buffer.capacity());
  buffer.push_back(buffer[0]);
  buffer.emplace_back(buffer.back());
  ASSERT_EQ(buffer.size(), 3u);
  for (const std::string& name : buffer) EXPECT_EQ(name, "a class name far longer than any string keeps inline");
}
