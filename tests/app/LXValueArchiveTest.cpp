/*
 * Checks that archiveValue and unarchiveValue are exact inverses for values they accept, and that
 * they answer with nothing, instead of failing hard, for values or bytes they cannot handle. Most
 * cases go through roundTrip, which does both steps and reports which one failed. The limits on
 * depth and size are probed from both inside and outside, with DeepArray supplying nesting far
 * beyond what recursion could bear. The last test covers describeValueForLog, which has to stay
 * short for the same oversized values.
 */
#include "app/LXValueArchive.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "platform/foundation/Date.h"

namespace {

// A failure in either step is reported here and then gives a null Value. Without those checks the
// null case would pass even if nothing had been archived, since null is also its expected result.
Value roundTrip(const Value& value) {
  auto archive = archiveValue(value);
  EXPECT_TRUE(archive) << value.description();
  if (!archive) return Value();
  auto back = unarchiveValue(*archive);
  EXPECT_TRUE(back);
  return back ? *back : Value();
}

// Builds nesting without recursion and takes it apart the same way, so the test
// itself never runs out of stack.
struct DeepArray {
  Value root;
  explicit DeepArray(size_t depth) {
    // Each pass wraps what has been built so far in a one-item array: depth 0 leaves null, depth 2
    // gives [[null]].
    for (size_t i = 0; i < depth; ++i) {
      Value::Array wrapper;
      wrapper.push_back(std::move(root));
      root = Value(std::move(wrapper));
    }
  }
  ~DeepArray() {
    while (root.isArray() && !root.arrayItems().empty()) {
      // The inner value is moved out to a local first, because it lives inside the array that the
      // assignment to root replaces. Peeling one level at a time keeps destruction from recursing
      // once per level.
      Value inner = std::move(root.arrayItems()[0]);
      root = std::move(inner);
    }
  }
};

TEST(LXValueArchiveTest, ScalarsComeBackEqualAndOfTheirKind) {
  struct Case {
    const char* what;
    Value value;
    Value::Type type;
  } cases[] = {
      {"a small unsigned number stays unsigned", Value(uint64_t{42}), Value::Type::UInt},
      {"the largest unsigned number", Value(std::numeric_limits<uint64_t>::max()), Value::Type::UInt},
      {"a small signed number stays signed", Value(int64_t{42}), Value::Type::Int},
      {"a negative number", Value(int64_t{-7}), Value::Type::Int},
      {"a double", Value(2.5), Value::Type::Double},
      {"a boolean", Value(true), Value::Type::Bool},
      {"a string with non-ASCII text", Value("书 ünïcode"), Value::Type::String},
      {"a date with fractions of a second", Value(Date::fromReferenceDate(123456.25)), Value::Type::Date},
      {"bytes", Value(Data(std::string_view("\x00\x01\xff", 3))), Value::Type::Data},
      {"null", Value(), Value::Type::Null},
  };
  // The type is checked beside the equality, so an unsigned 42 that came back signed fails even if
  // the two compare equal.
  for (const Case& c : cases) {
    Value back = roundTrip(c.value);
    EXPECT_EQ(back.type(), c.type) << c.what;
    EXPECT_EQ(back, c.value) << c.what;
  }
}

// Caller keys that begin with "$" must come back as ordinary keys with their values and number
// kinds, and must not be taken for the archive's own markers, also inside nested arrays and
// dictionaries.
TEST(LXValueArchiveTest, AppObjectsKeepTheirClassMarkerAndCallerKeysThatLookLikeMarkers) {
  Value user = Value::dictionary({{"$class", "LXUser"},
                                  {"id", uint64_t{7}},
                                  {"$null", "not a marker"},
                                  {"$uint", int64_t{-1}},
                                  {"$$twice", 1},
                                  {"nested", Value::array({Value(), uint64_t{1}, Value::dictionary({{"$class", "X"}})})}});
  Value back = roundTrip(user);
  EXPECT_EQ(back, user);
  EXPECT_EQ(back["$class"], Value("LXUser"));
  EXPECT_TRUE(back["id"].isUInt());
  EXPECT_TRUE(back["$uint"].isInt());
  EXPECT_TRUE(back["nested"].at(0).isNull());
  EXPECT_TRUE(back["nested"].at(1).isUInt());
}

TEST(LXValueArchiveTest, RefusesWhatItCannotKeep) {
  DeepArray deep(100'000);
  EXPECT_FALSE(archiveValue(deep.root)) << "100,000 levels";
  // One level beyond the limit is refused and the limit itself is accepted, which pins the
  // boundary from both sides.
  DeepArray justTooDeep(kValueArchiveMaximumDepth + 1);
  EXPECT_FALSE(archiveValue(justTooDeep.root));
  DeepArray deepEnough(kValueArchiveMaximumDepth);
  EXPECT_TRUE(archiveValue(deepEnough.root));

  Value big(Data(std::string(64u << 20, 'x')));
  EXPECT_FALSE(archiveValue(big)) << "64 MiB";
  Value manySmall;
  // 100,000 strings of 200 bytes make 20,000,000 bytes: no single piece is large, so the refusal
  // has to come from the total.
  for (int i = 0; i < 100'000; ++i) manySmall.append(Value(std::string(200, 'y')));
  EXPECT_FALSE(archiveValue(manySmall)) << "20 MB in small pieces";
}

TEST(LXValueArchiveTest, BytesThatAreNoArchiveGiveNothing) {
  EXPECT_FALSE(unarchiveValue(Data()));
  EXPECT_FALSE(unarchiveValue(Data(std::string_view("garbage"))));
  // A property list of someone else's.
  EXPECT_FALSE(unarchiveValue(Data(std::string_view("<plist><dict/></plist>"))));
  auto archive = archiveValue(Value(1));
  ASSERT_TRUE(archive);
  // The last 3 bytes are cut off a good archive, so the start looks right and only the end is
  // missing.
  EXPECT_FALSE(unarchiveValue(archive->subdata(0, archive->size() - 3)));
}

TEST(LXValueArchiveTest, LogDescriptionsStayShort) {
  EXPECT_EQ(describeValueForLog(Value("short")), Value("short").description());
  EXPECT_EQ(describeValueForLog(Value(Data(std::string(1u << 20, 'z')))), "<data of 1048576 bytes>");
  DeepArray deep(100'000);
  // The line names just the outermost array and its one item; walking down 100,000 levels to
  // describe it would exhaust the stack.
  EXPECT_EQ(describeValueForLog(deep.root), "<array of 1 items>");
}

}  // namespace
