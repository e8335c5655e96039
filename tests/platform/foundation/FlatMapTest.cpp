/*
 * Drives FlatMap beside std::map and through its own bulk builders, expecting sorted, unique keys
 * from each path. A seeded random run applies the same operation to both maps and compares answers
 * as it goes, and the other tests fix the rules for repeated keys, erasing during iteration and
 * the cost of building large maps. The entries helpers copy either map into a plain vector of
 * pairs, so contents compare in key order.
 */
#include "platform/foundation/FlatMap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace {

using Map = FlatMap<std::string, int>;
using Reference = std::map<std::string, int, std::less<>>;

// A map's own pairs may have const keys, as std::map's do; copying into pairs with plain keys
// gives both maps one comparable type.
std::vector<std::pair<std::string, int>> entries(const Map& map) { return {map.begin(), map.end()}; }
std::vector<std::pair<std::string, int>> entries(const Reference& map) { return {map.begin(), map.end()}; }

// Every operation a caller of std::map uses, applied at random to both maps:
// their contents and answers must never differ.
TEST(FlatMap, BehavesAsStdMapUnderRandomOperations) {
  // The fixed seed makes a failing step come back on each run.
  std::mt19937 random(7);
  Map flat;
  Reference reference;
  for (int step = 0; step < 20000; ++step) {
    // Only 300 keys over 20,000 steps, so inserts often meet a key already there and erases often
    // find one.
    std::string key = "k" + std::to_string(random() % 300);
    int number = static_cast<int>(random() % 1000);
    switch (random() % 10) {
      case 0: {
        auto [place, inserted] = flat.insert({key, number});
        auto [expectedPlace, expectedInserted] = reference.insert({key, number});
        ASSERT_EQ(inserted, expectedInserted);
        ASSERT_EQ(place->second, expectedPlace->second);
        break;
      }
      case 1: ASSERT_EQ(flat.emplace(key, number).second, reference.emplace(key, number).second); break;
      case 2: ASSERT_EQ(flat.try_emplace(key, number).second, reference.try_emplace(key, number).second); break;
      case 3: ASSERT_EQ(flat.insert_or_assign(key, number).second, reference.insert_or_assign(key, number).second); break;
      // A missing key starts at 0 through operator[], so the sum is stored either way.
      case 4: flat[key] += number, reference[key] += number; break;
      case 5: ASSERT_EQ(flat.erase(key), reference.erase(key)); break;
      case 6: {
        // Looking up by string_view compiles for the reference because its comparator is
        // std::less<>, which compares mixed types.
        auto found = flat.find(std::string_view(key));
        auto expected = reference.find(std::string_view(key));
        ASSERT_EQ(found == flat.end(), expected == reference.end());
        if (found != flat.end()) {
          flat.erase(found);
          reference.erase(expected);
        }
        break;
      }
      case 7: {
        auto lower = flat.lower_bound(key);
        auto upper = flat.upper_bound(key);
        // Positions are compared as offsets, which also covers a bound that falls at the end and
        // must not be dereferenced.
        ASSERT_EQ(lower - flat.begin(), std::distance(reference.begin(), reference.lower_bound(key)));
        ASSERT_EQ(upper - flat.begin(), std::distance(reference.begin(), reference.upper_bound(key)));
        break;
      }
      case 8: {
        // A hint, right or wrong, changes nothing but the speed.
        auto hint = flat.begin() + static_cast<std::ptrdiff_t>(flat.empty() ? 0 : random() % flat.size());
        auto place = flat.emplace_hint(hint, key, number);
        // An existing key keeps its old value in std::map, hint or not, so comparing the values
        // shows that FlatMap does not overwrite either.
        auto expected = reference.emplace_hint(reference.end(), key, number);
        ASSERT_EQ(place->first, expected->first);
        ASSERT_EQ(place->second, expected->second);
        break;
      }
      default:
        ASSERT_EQ(flat.count(key), reference.count(key));
        ASSERT_EQ(flat.contains(key), reference.contains(key));
        if (flat.contains(key)) {
          ASSERT_EQ(flat.at(key), reference.at(key));
        }
    }
    ASSERT_EQ(flat.size(), reference.size());
  }
  EXPECT_EQ(entries(flat), entries(reference));
}

TEST(FlatMap, RepeatedKeysKeepTheFirstWhenConstructedAndTheLastFromUnsorted) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, int>> given;
    std::vector<std::pair<std::string, int>> constructed;  // as std::map's constructor keeps them
    std::vector<std::pair<std::string, int>> unsorted;     // as a run of assignments leaves them
  } cases[] = {
      {"nothing", {}, {}, {}},
      {"keys in order", {{"a", 1}, {"b", 2}}, {{"a", 1}, {"b", 2}}, {{"a", 1}, {"b", 2}}},
      {"keys in falling order", {{"c", 3}, {"b", 2}, {"a", 1}}, {{"a", 1}, {"b", 2}, {"c", 3}}, {{"a", 1}, {"b", 2}, {"c", 3}}},
      {"a key twice in a row", {{"a", 1}, {"a", 2}}, {{"a", 1}}, {{"a", 2}}},
      {"a key thrice apart", {{"b", 1}, {"a", 0}, {"b", 2}, {"c", 0}, {"b", 3}}, {{"a", 0}, {"b", 1}, {"c", 0}},
       {{"a", 0}, {"b", 3}, {"c", 0}}},
      {"more keys than fit the inline order", {}, {}, {}},
  };
  // Forty keys falling, each given twice: past the inline index buffer.
  for (int i = 40; i-- > 0;) {
    // Adding 100 keeps the number three digits long, key100 to key139, so text order is number
    // order.
    std::string key = "key" + std::to_string(100 + i);
    // For i = 39 the pairs are key139 with 39, then with -39: the constructor must keep 39 and
    // fromUnsorted -39.
    cases[5].given.push_back({key, i});
    cases[5].given.push_back({key, -i});
  }
  for (int i = 0; i < 40; ++i) {
    std::string key = "key" + std::to_string(100 + i);
    cases[5].constructed.push_back({key, i});
    cases[5].unsorted.push_back({key, -i});
  }
  for (const auto& c : cases) {
    EXPECT_EQ(entries(Map(c.given.begin(), c.given.end())), c.constructed) << c.what;
    EXPECT_EQ(entries(Map::fromUnsorted(Map::Storage(c.given.begin(), c.given.end()))), c.unsorted) << c.what;
    auto copy = c.given;
    EXPECT_EQ(entries(Map::fromUnsorted(copy.begin(), copy.end())), c.unsorted) << c.what;
  }
  EXPECT_EQ(entries(Map{{"b", 1}, {"a", 2}, {"b", 3}}), (std::vector<std::pair<std::string, int>>{{"a", 2}, {"b", 1}}));
}

TEST(FlatMap, ErasingWhileIteratingVisitsEveryEntryOnce) {
  Map map;
  for (int i = 0; i < 100; ++i) map[std::to_string(1000 + i)] = i;
  std::vector<int> seen;
  for (auto it = map.begin(); it != map.end();) {
    seen.push_back(it->second);
    // erase returns the entry after the erased one, so the loop steps forward once either way.
    // Only multiples of 3 stay: 0, 3 and so on up to 99, which is 34 entries.
    it = it->second % 3 ? map.erase(it) : std::next(it);
  }
  EXPECT_EQ(seen.size(), 100u);
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
  EXPECT_EQ(map.size(), 34u);
  // Of those, 51 to 99 in steps of 3 are removed: (99 - 51) / 3 + 1 = 17.
  EXPECT_EQ(erase_if(map, [](const auto& entry) { return entry.second > 50; }), 17u);
  for (const auto& [key, value] : map) EXPECT_EQ(value % 3, 0) << key;
}

// Large maps are built in linear-logarithmic time: keys arriving in order are
// appended, and keys in any order go through fromUnsorted. A quadratic build
// of either would stall this test for minutes under the sanitizers.
TEST(FlatMap, AHundredThousandKeysBuildWithoutQuadraticCost) {
  constexpr int kCount = 100000;
  std::vector<std::string> keys;
  for (int i = 0; i < kCount; ++i) keys.push_back("key" + std::to_string(1000000 + i));

  Map ascending;
  for (int i = 0; i < kCount; ++i) ascending.emplace(keys[static_cast<size_t>(i)], i);
  EXPECT_EQ(ascending.size(), static_cast<size_t>(kCount));

  std::mt19937 random(11);
  Map::Storage shuffled;
  for (int i = 0; i < kCount; ++i) shuffled.push_back({keys[static_cast<size_t>(i)], i});
  std::shuffle(shuffled.begin(), shuffled.end(), random);
  // Pushed after the shuffle, since its place at the very end is what makes -5 the last value
  // given for this key.
  shuffled.push_back({keys[5], -5});  // a repeated key keeps its last value
  Map built = Map::fromUnsorted(std::move(shuffled));
  ASSERT_EQ(built.size(), static_cast<size_t>(kCount));
  EXPECT_EQ(built.at(keys[5]), -5);
  // Puts back the value the ascending map holds, so the two can compare equal.
  built[keys[5]] = 5;
  EXPECT_TRUE(built == ascending);
  EXPECT_TRUE(std::is_sorted(built.begin(), built.end()));
}

}  // namespace
