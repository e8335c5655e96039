/*
 * Checks that ZKArrayDiff finds the steps that turn one array into another, and that running those
 * steps hands out indexes valid for an array edited on the spot. One helper records a run as text
 * and another applies it to a copy, so each table case is checked both for its exact steps and for
 * its result. Further tests cover custom comparison, shared pointers, early stopping, equality and
 * hashing of actions, and large inputs.
 */
#include "foundation/ZKArrayDiff.h"

#include <gtest/gtest.h>

#include <string>
#include <unordered_set>

namespace {

using Strings = std::vector<std::string>;

// The run of a diff written as text: "+0 d" inserts d at 0, "-1 b" deletes b at 1,
// "=1 c>c" updates the element at 1.
std::vector<std::string> runLog(const Strings& source, const Strings& destination) {
  // The walk calls exactly one handler for each action, in order, so the log shows the order as
  // well as the indexes.
  std::vector<std::string> log;
  ZKArrayDiffHandlers<std::string> handlers;
  handlers.insertion = [&](uint64_t i, const std::string& d, bool*) { log.push_back("+" + std::to_string(i) + " " + d); };
  handlers.deletion = [&](uint64_t i, const std::string& s, bool*) { log.push_back("-" + std::to_string(i) + " " + s); };
  handlers.modification = [&](uint64_t i, const std::string& s, const std::string& d, bool*) {
    log.push_back("=" + std::to_string(i) + " " + s + ">" + d);
  };
  zk_runDiffActionsToDestinationArray(source, destination, handlers);
  return log;
}

// Applying the run to a copy of the source must give the destination.
Strings applyRun(Strings array, const Strings& destination) {
  ZKArrayDiffHandlers<std::string> handlers;
  // The index is used just as it is handed over, without correcting for earlier edits; that is the
  // property under test.
  handlers.insertion = [&](uint64_t i, const std::string& d, bool*) { array.insert(array.begin() + i, d); };
  handlers.deletion = [&](uint64_t i, const std::string&, bool*) { array.erase(array.begin() + i); };
  handlers.modification = [&](uint64_t i, const std::string&, const std::string& d, bool*) { array[i] = d; };
  // The handlers change array while the walk is running, so the walk is given its own copy of the
  // source to read from.
  zk_runDiffActionsToDestinationArray(Strings(array), destination, handlers);
  return array;
}

}  // namespace

TEST(ArrayDiff, RunsGiveTheIndexOfAnArrayEditedInPlace) {
  struct Case {
    const char* what;
    Strings source, destination;
    // In the changed-run case, b is deleted at 1, which moves c to 1, so c is deleted at 1 as
    // well. Then x goes in at 1 and y at 2, and d is found at 3. In the move case, inserting c at
    // 0 pushes the old c from 2 to 3, where it is deleted.
    std::vector<std::string> run;
  } cases[] = {
      {"a different element is deleted, then the new one inserted", {"a"}, {"b"}, {"-0 a", "+0 b"}},
      {"a dropped middle element is deleted between two kept ones",
       {"a", "b", "c"}, {"a", "c"}, {"=0 a>a", "-1 b", "=1 c>c"}},
      {"an empty source inserts everything in order", {}, {"x", "y", "z"}, {"+0 x", "+1 y", "+2 z"}},
      {"an empty destination deletes everything at 0", {"x", "y", "z"}, {}, {"-0 x", "-0 y", "-0 z"}},
      {"equal arrays modify every element", {"p", "q"}, {"p", "q"}, {"=0 p>p", "=1 q>q"}},
      {"deletions come before insertions within a changed run",
       {"a", "b", "c", "d"}, {"a", "x", "y", "d"}, {"=0 a>a", "-1 b", "-1 c", "+1 x", "+2 y", "=3 d>d"}},
      {"a move is a deletion and an insertion", {"a", "b", "c"}, {"c", "a", "b"}, {"+0 c", "=1 a>a", "=2 b>b", "-3 c"}},
      {"both empty gives nothing", {}, {}, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(runLog(c.source, c.destination), c.run) << c.what;
    EXPECT_EQ(applyRun(c.source, c.destination), c.destination) << c.what;
  }
}

// Kept elements are reported as modifications even when they are equal, so a caller is given the
// old and the new object for each of them.
TEST(ArrayDiff, ActionsCarryTheElementsOfBothArrays) {
  auto actions = ZKArrayDiff::actionsFromSourceArray<std::string>({"a", "b", "c"}, {"a", "c"});
  using A = ZKArrayDiffAction<std::string>;
  std::vector<A> expected{A::modificationActionWithSource("a", "a"), A::deletionActionWithSource("b"),
                          A::modificationActionWithSource("c", "c")};
  EXPECT_EQ(actions, expected);
  // A deletion has no destination element, which is reported as a null pointer and not as an empty
  // string.
  EXPECT_EQ(actions[1].destination(), nullptr);
  EXPECT_EQ(*actions[1].source(), "b");
  // This variant takes the destination first and the source second, the reverse of the one below,
  // so the swapped arguments must give the same actions.
  EXPECT_EQ(zk_diffActionsFromSourceArray<std::string>({"a", "c"}, {"a", "b", "c"}), expected);
  EXPECT_EQ(zk_diffActionsToDestinationArray<std::string>({"a", "b", "c"}, {"a", "c"}), expected);
}

TEST(ArrayDiff, ComparatorByIdentifierMakesNewContentAModification) {
  struct Item {
    int id;
    std::string content;
    bool operator==(const Item&) const = default;
    std::string description() const { return std::to_string(id) + ":" + content; }
  };
  std::vector<Item> before{{1, "old"}, {2, "same"}};
  std::vector<Item> after{{1, "new"}, {2, "same"}};
  // Decides only whether two items are the same one. The changed content then travels in the
  // action's source and destination.
  auto byId = [](const Item& a, const Item& b) { return a.id == b.id; };
  auto actions = ZKArrayDiff::actionsFromSourceArray(before, after, byId);
  ASSERT_EQ(actions.size(), 2u);
  EXPECT_EQ(actions[0].type(), ZKArrayDiffActionType::Modification);
  EXPECT_EQ(actions[0].source()->content, "old");
  EXPECT_EQ(actions[0].destination()->content, "new");
  EXPECT_EQ(actions[0].description(), "ZKArrayDiffAction: Modification(1:old, 1:new)");
  // Without the comparator the changed item is not the same one.
  EXPECT_EQ(ZKArrayDiff::actionsFromSourceArray(before, after).size(), 3u);
}

TEST(ArrayDiff, SharedObjectsMatchByIdentityOrEquality) {
  auto a = std::make_shared<std::string>("a");
  // Equal in content to a but a separate object, so a match here must come from comparing the
  // strings and not the pointers.
  auto otherA = std::make_shared<std::string>("a");
  auto b = std::make_shared<std::string>("b");
  std::vector<std::shared_ptr<std::string>> source{a, nullptr}, destination{otherA, nullptr, b};
  auto actions = ZKArrayDiff::actionsFromSourceArray(source, destination);
  ASSERT_EQ(actions.size(), 3u);
  EXPECT_EQ(actions[0].type(), ZKArrayDiffActionType::Modification);
  EXPECT_EQ(actions[1].type(), ZKArrayDiffActionType::Modification);  // nil matches nil
  // The description prints the string behind the pointer, not its address.
  EXPECT_EQ(actions[2].description(), "ZKArrayDiffAction: Insertion(b)");
}

TEST(ArrayDiff, StopFlagEndsTheWalkAfterItsAction) {
  std::vector<std::string> seen;
  ZKArrayDiffHandlers<std::string> handlers;
  // Stopping at y still records y, because the flag is looked at only after the handler returns.
  // The deletion of z and the insertion of q, which would have come next, are never reported.
  handlers.deletion = [&](uint64_t, const std::string& s, bool* stop) {
    seen.push_back(s);
    *stop = s == "y";
  };
  handlers.insertion = [&](uint64_t, const std::string& d, bool*) { seen.push_back(d); };
  zk_runDiffActionsToDestinationArray<std::string>({"x", "y", "z"}, {"q"}, handlers);
  EXPECT_EQ(seen, (std::vector<std::string>{"x", "y"}));
}

TEST(ArrayDiff, EqualityHashAndDescription) {
  using A = ZKArrayDiffAction<std::string>;
  EXPECT_EQ(A::modificationActionWithSource("s", "d"), A::modificationActionWithSource("s", "d"));
  EXPECT_EQ(A::modificationActionWithSource("s", "d").hash(), A::modificationActionWithSource("s", "d").hash());
  // The same element in a different kind of action must not compare equal; inserting e and
  // deleting e are opposite steps.
  EXPECT_FALSE(A::insertionActionWithDestination("e") == A::deletionActionWithSource("e"));
  EXPECT_FALSE(A::modificationActionWithSource("s", "d") == A::modificationActionWithSource("s", "e"));
  // The set holds one entry only if equal actions also have equal hashes, so this checks that the
  // two agree.
  std::unordered_set<A> set{A::insertionActionWithDestination("e"), A::insertionActionWithDestination("e")};
  EXPECT_EQ(set.size(), 1u);
  EXPECT_EQ(A::insertionActionWithDestination("e").description(), "ZKArrayDiffAction: Insertion(e)");
  EXPECT_EQ(A::deletionActionWithSource("e").description(), "ZKArrayDiffAction: Deletion(e)");
  EXPECT_EQ(ZKArrayDiffAction<int>::modificationActionWithSource(1, 2).description(),
            "ZKArrayDiffAction: Modification(1, 2)");
}

TEST(ArrayDiff, LongDiffNeedsNoDeepRecursion) {
  // 400,000 actions: a recursive walk back would need that many frames.
  std::vector<int> source(200000);
  for (size_t i = 0; i < source.size(); ++i) source[i] = static_cast<int>(i);
  auto deletions = ZKArrayDiff::actionsFromSourceArray<int>(source, {});
  ASSERT_EQ(deletions.size(), source.size());
  // Deletions come in source order, so the last one carries the last element.
  EXPECT_EQ(*deletions.back().source(), 199999);

  // Works from two lengths and a comparison of positions, with no arrays needed. Only equal even
  // positions match, which gives 1000 pairs out of 2000.
  auto steps = ZKArrayDiff::stepsForCounts(2000, 2000, [](size_t i, size_t j) { return i % 2 == 0 && i == j; });
  size_t modifications = 0;
  for (const auto& step : steps) modifications += step.type == ZKArrayDiffActionType::Modification;
  EXPECT_EQ(modifications, 1000u);
  // A modification uses up one element on each side, so 2000 + 2000 elements with 1000 pairs take
  // 3000 steps: 1000 modifications, 1000 deletions and 1000 insertions.
  EXPECT_EQ(steps.size(), 4000u - 1000u);
}
