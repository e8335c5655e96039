/*
 * Checks how a flat JSON list of category nodes becomes a two-level tree, how categories compare,
 * copy and archive, and how the list manager loads, keeps and searches that tree. The
 * LXStoreCategoryTreeTest cases hand replies straight to the static parser and need no server. The
 * LXStoreCategoryListManagerTest cases start a publisher, let it answer works/kinds with scripted
 * or its own content, and pump the main queue until the completion handler has run. Trees are
 * compared through a short text such as "3:31,32 7:", which covers ids, order and nesting at once.
 */
#include "store/categories/LXStoreCategoryListManager.h"

#include <gtest/gtest.h>

#include <string>

#include "app/LXValueArchive.h"
#include "platform/dispatch/PumpMain.h"
#include "platform/foundation/CompilerWorkarounds.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/net/NSJSONSerialization.h"
#include "tests/store/StorePublisher.h"
#include "tests/support/TempDir.h"
#include "tools/publisher/CatalogueRoutes.h"

namespace {

// Text that does not parse marks the test failed and prints the text, but still gives a null
// Value, so the caller can run on without a crash here.
Value storeCategoryJSON(const std::string& text) {
  auto value = NSJSONSerialization::JSONObjectWithData(Data(text));
  EXPECT_TRUE(value.has_value()) << text;
  return value.value_or(Value());
}

// "3:31,32 7:" for the tree's ids, each first-level id and its subcategories.
QOR_BEGIN_IGNORING_GCC_BUG_105651
std::string storeCategoryShape(const std::optional<LXStoreCategoryTree>& tree) {
  // A missing tree reads "nil" so that it stays apart from a tree with no categories, which would
  // read as empty text.
  if (!tree) return "nil";
  std::string out;
  for (const auto& root : *tree) {
    // The space goes in only once something has been written: root 3 gives "3:", and root 7 then
    // adds " 7:". A root without subcategories ends at its colon.
    out += (out.empty() ? "" : " ") + std::to_string(root->categoryID()) + ":";
    for (size_t i = 0; i < root->subcategories().size(); ++i)
      out += (i ? "," : "") + std::to_string(root->subcategories()[i]->categoryID());
  }
  return out;
}
QOR_END_IGNORING_GCC_BUG_105651

constexpr const char* kThreeAndSeven = R"([
  {"id": 1, "name": "top", "works_count": 0, "is_root": true, "child_ids": [3, 7]},
  {"id": 3, "name": "Fiction", "works_count": 40, "has_index": true, "description": "Stories", "child_ids": [31, 32]},
  {"id": 7, "name": "History", "works_count": 12, "description": ""},
  {"id": 31, "name": "Mystery", "works_count": 10},
  {"id": "32", "name": "Romance", "works_count": "11"}
])";

// The node marked is_root only lists the first level, so its own id 1 does not appear in the tree.
// Ids and counts may be numbers or numeric strings: the node with id "32" is found by the number
// 32 in child_ids, and its count "11" reads as 11.
TEST(LXStoreCategoryTreeTest, TopNodeChildrenBecomeTwoLevelsWithSuperiorLinks) {
  auto tree = LXStoreCategoryListManager::categoriesWithReply(storeCategoryJSON(kThreeAndSeven));
  // This must stop the test on failure, because the lines below dereference the tree and index
  // both of its roots.
  ASSERT_EQ(storeCategoryShape(tree), "3:31,32 7:");
  const auto& fiction = (*tree)[0];
  EXPECT_EQ(fiction->categoryName(), "Fiction");
  EXPECT_EQ(fiction->categoryDescription(), "Stories");
  EXPECT_TRUE(fiction->hasCategoryIndex());
  EXPECT_EQ(fiction->numberOfPublications(), 40u);
  // A first-level category is its own superior, so superior() leads to the first-level category
  // from either level.
  EXPECT_EQ(fiction->superior(), fiction);
  for (const auto& subcategory : fiction->subcategories()) EXPECT_EQ(subcategory->superior(), fiction);
  EXPECT_EQ(fiction->subcategories()[1]->numberOfPublications(), 11u);
  EXPECT_FALSE((*tree)[1]->hasCategoryIndex());
  // An empty description is none.
  EXPECT_EQ((*tree)[1]->categoryDescription(), std::nullopt);
}

// Each row gives a reply and the shape it must build. In the last row -1 matters most: turned into
// an unsigned 64-bit number it would wrap to 18446744073709551615 and wrongly find the node named
// "ones", and 18446744073709551616 is one more than 64 bits can hold. Of the six child ids only 5
// finds its node, hence "5:".
TEST(LXStoreCategoryTreeTest, RepliesOfEveryShape) {
  struct Case {
    const char* says;
    const char* reply;
    const char* shape;
  } cases[] = {
      {"only the first top node counts",
       R"([{"id": 1, "is_root": true, "child_ids": [3]}, {"id": 2, "is_root": true, "child_ids": [7]},
           {"id": 3, "name": "a", "works_count": 1}, {"id": 7, "name": "b", "works_count": 1}])",
       "3:"},
      {"a child id written as a string names nothing",
       R"([{"is_root": true, "child_ids": [3]}, {"id": 3, "name": "a", "works_count": 1, "child_ids": ["31", 32]},
           {"id": 31, "name": "b", "works_count": 1}, {"id": 32, "name": "c", "works_count": 1}])",
       "3:32"},
      {"the first node with an id is the one every reference finds",
       R"([{"is_root": true, "child_ids": [3]}, {"id": 3, "name": "first", "works_count": 1, "child_ids": [4]},
           {"id": 3, "name": "second", "works_count": 1}, {"id": 4, "name": "x", "works_count": 1}])",
       "3:4"},
      {"a subcategory without a works count is left out",
       R"([{"is_root": true, "child_ids": [3]}, {"id": 3, "name": "a", "works_count": 1, "child_ids": [4, 5]},
           {"id": 4, "name": "x"}, {"id": 5, "name": "y", "works_count": 2}])",
       "3:5"},
      {"a first-level node without a works count takes its branch with it",
       R"([{"is_root": true, "child_ids": [3, 7]}, {"id": 3, "name": "a", "child_ids": [4]},
           {"id": 4, "name": "x", "works_count": 1}, {"id": 7, "name": "b", "works_count": 1}])",
       "7:"},
      {"no top node builds nothing", R"([{"id": 3, "name": "a", "works_count": 1}])", "nil"},
      {"a top node without buildable children builds nothing",
       R"([{"is_root": true, "child_ids": [3, 9]}, {"id": 3, "name": 5, "works_count": 1}])", "nil"},
      {"a reply that is not a list builds nothing", R"({"is_root": true})", "nil"},
      {"elements that are not objects are skipped",
       R"([7, "x", null, {"is_root": true, "child_ids": [3]}, {"id": 3, "name": "a", "works_count": 1}])", "3:"},
      {"a node listing itself stays two levels deep",
       R"([{"id": 1, "is_root": true, "child_ids": [1, 3]}, {"id": 3, "name": "a", "works_count": 1, "child_ids": [3]}])",
       "3:3"},
      {"a child named twice shows once, and a node under two parents in both",
       R"([{"is_root": true, "child_ids": [3, 3, 7]}, {"id": 3, "name": "a", "works_count": 1, "child_ids": [4, 4]},
           {"id": 7, "name": "b", "works_count": 1, "child_ids": [4]}, {"id": 4, "name": "x", "works_count": 1}])",
       "3:4 7:4"},
      {"ids that cannot be read never match",
       R"([{"is_root": true, "child_ids": [18446744073709551615, -1, 1e3, 2.5, 18446744073709551616, 5]},
           {"id": "18446744073709551615", "name": "ones", "works_count": 1},
           {"id": "18446744073709551616", "name": "over", "works_count": 1},
           {"id": "-1", "name": "minus", "works_count": 1}, {"id": "1e3", "name": "exp", "works_count": 1},
           {"id": 2.5, "name": "half", "works_count": 1}, {"id": 5, "name": "five", "works_count": 1}])",
       "5:"},
  };
  // A mismatch does not end the loop, so one run reports every reply that builds the wrong shape.
  for (const Case& c : cases)
    EXPECT_EQ(storeCategoryShape(LXStoreCategoryListManager::categoriesWithReply(storeCategoryJSON(c.reply))), c.shape)
        << c.says;
}

TEST(LXStoreCategoryTreeTest, HugeAndCyclicRepliesParseInOnePass) {
  // 100,000 nodes, each first-level node listing every node and itself: two
  // levels of the whole list would be 10^10 steps, so only the top's children
  // and their own lists are walked, each node's list once.
  constexpr size_t kNodes = 100000;
  Value::Array nodes;
  Value topChildren = Value::Array();
  Value everyone = Value::Array();
  // Ids start at 2 because 1 belongs to the top node, so this list runs from 2 to 100001.
  for (size_t i = 0; i < kNodes; ++i) everyone.append(Value(uint64_t{i + 2}));
  for (size_t i = 0; i < kNodes; ++i) topChildren.append(Value(uint64_t{2}));  // one child, named 100,000 times
  nodes.push_back(Value::dictionary({{"id", 1}, {"is_root", true}, {"child_ids", topChildren}}));
  nodes.push_back(Value::dictionary({{"id", 2}, {"name", "all"}, {"works_count", 1}, {"child_ids", everyone}}));
  // Starts at 1 because id 2 was pushed above. Each of these nodes lists the top node, node 2 and
  // itself, so a parser that followed child lists without a depth limit would go round in circles.
  for (size_t i = 1; i < kNodes; ++i)
    nodes.push_back(Value::dictionary({{"id", Value(uint64_t{i + 2})},
                                       {"name", "n"},
                                       {"works_count", 1},
                                       {"child_ids", Value::array({1, 2, Value(uint64_t{i + 2})})}}));
  auto tree = LXStoreCategoryListManager::categoriesWithReply(Value(std::move(nodes)));
  ASSERT_TRUE(tree);
  // The 100,000 mentions of id 2 fold into a single first-level category.
  ASSERT_EQ(tree->size(), 1u);
  // Node 2 lists ids 2 to 100001, itself included, and each one becomes a subcategory, which makes
  // exactly 100,000.
  EXPECT_EQ((*tree)[0]->subcategories().size(), kNodes);
}

// The plain category shares only id 3 with Fiction; its name and count differ. It must still
// compare equal and give the same hash, since hashed containers rely on equal objects having equal
// hashes.
TEST(LXStoreCategoryTreeTest, CategoriesAreEqualByIDAndCopiesKeepNoSuperior) {
  auto tree = LXStoreCategoryListManager::categoriesWithReply(storeCategoryJSON(kThreeAndSeven));
  ASSERT_TRUE(tree);
  const auto& fiction = (*tree)[0];
  auto mystery = fiction->subcategories()[0];
  auto plain = LXStoreCategory::initWithDictionaryRepresentation(
      Value::dictionary({{"id", 3}, {"name", "Other name"}, {"works_count", 0}}));
  ASSERT_TRUE(plain);
  EXPECT_TRUE(*plain == *fiction);
  EXPECT_EQ(plain->hash(), fiction->hash());
  EXPECT_FALSE(*mystery == *fiction);

  auto mysteryCopy = mystery->copy();
  EXPECT_TRUE(*mysteryCopy == *mystery);
  EXPECT_EQ(mysteryCopy->categoryName(), "Mystery");
  EXPECT_EQ(mysteryCopy->superior(), nullptr);
  // copy() is received through the base type, so the cast checks that a copied first-level
  // category is still a root category, whose subcategories are read below.
  auto fictionCopy = std::dynamic_pointer_cast<LXStoreRootCategory>(fiction->copy());
  ASSERT_TRUE(fictionCopy);
  EXPECT_EQ(fictionCopy->superior(), nullptr);
  ASSERT_EQ(fictionCopy->subcategories().size(), 2u);
  // The same subcategory objects, still under the root they were built under.
  EXPECT_EQ(fictionCopy->subcategories()[0], mystery);
  // Copying a root does not move its subcategories: Mystery is shared by both roots, and its
  // superior leads back to the original Fiction, not to the copy.
  EXPECT_EQ(mystery->superior(), fiction);
}

// The archive is turned into data and read back before it is decoded, so the stored form is tested
// and not just the Value in memory. The table then spoils one key at a time, and one bad key must
// refuse the whole category instead of giving one with parts left out.
TEST(LXStoreCategoryTreeTest, ArchivesRoundTripAndRefuseForeignContent) {
  auto tree = LXStoreCategoryListManager::categoriesWithReply(storeCategoryJSON(kThreeAndSeven));
  ASSERT_TRUE(tree);
  const auto& fiction = (*tree)[0];
  auto data = archiveValue(fiction->archivedValue());
  ASSERT_TRUE(data);
  auto value = unarchiveValue(*data);
  ASSERT_TRUE(value);
  auto decoded = std::dynamic_pointer_cast<LXStoreRootCategory>(LXStoreCategory::categoryWithArchive(*value));
  ASSERT_TRUE(decoded);
  EXPECT_TRUE(*decoded == *fiction);
  EXPECT_EQ(decoded->categoryName(), "Fiction");
  EXPECT_EQ(decoded->categoryDescription(), "Stories");
  EXPECT_TRUE(decoded->hasCategoryIndex());
  EXPECT_EQ(decoded->numberOfPublications(), 40u);
  // Superior links are set up anew by decoding: the decoded root points to itself, and its
  // subcategories point to that root and not to the Fiction object that was archived.
  EXPECT_EQ(decoded->superior(), decoded);
  ASSERT_EQ(decoded->subcategories().size(), 2u);
  EXPECT_EQ(decoded->subcategories()[1]->categoryName(), "Romance");
  for (const auto& subcategory : decoded->subcategories()) EXPECT_EQ(subcategory->superior(), decoded);

  struct Case {
    const char* says;
    const char* key;
    Value replacement;
  } cases[] = {
      {"a subcategory that is not a category", "subcategories", Value::array({"Mystery"})},
      {"a subcategory of a class not allowed", "subcategories",
       Value::array({Value::dictionary({{"$class", "LXUser"}, {"categoryID", 31u}, {"categoryName", "x"},
                                        {"numberOfPublications", 1u}})})},
      {"subcategories that are not a list", "subcategories", Value("none")},
      {"no subcategories", "subcategories", Value()},
      {"a class not allowed", "$class", Value("LXUser")},
      {"a name that is not a string", "categoryName", Value(3u)},
      {"no id", "categoryID", Value()},
      {"a negative id", "categoryID", Value(-3)},
      {"no count", "numberOfPublications", Value()},
      {"a has-index flag that is not a number", "hasCategoryIndex", Value("yes")},
  };
  for (const Case& c : cases) {
    // A fresh archive in each round keeps one row's change from spoiling the next row.
    Value archive = fiction->archivedValue();
    // A null replacement stands for removing the key, so "no id" tests an absent key and not a key
    // that holds null.
    if (c.replacement.isNull()) archive.dictionaryItems().erase(c.key);
    else archive.set(c.key, c.replacement);
    EXPECT_EQ(LXStoreCategory::categoryWithArchive(archive), nullptr) << c.says;
  }
  // An absent has-index flag is no.
  Value archive = fiction->subcategories()[0]->archivedValue();
  archive.dictionaryItems().erase("hasCategoryIndex");
  auto plain = LXStoreCategory::categoryWithArchive(archive);
  ASSERT_TRUE(plain);
  EXPECT_FALSE(plain->hasCategoryIndex());
  // The archive of a subcategory comes back as a category that is not a root, so the difference
  // between the two levels survives storage.
  EXPECT_EQ(std::dynamic_pointer_cast<LXStoreRootCategory>(plain), nullptr);
}

class LXStoreCategoryListManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(publisher.start(), "");
    server = publisher.server.get();
    auto center = NSNotificationCenter::defaultCenter();
    // Naming the manager as the sender limits both observers to its own notifications, so another
    // manager's reloads do not raise the counts.
    center->addObserver(this, [this](const Ref<NSNotification>&) { ++updates; },
                        LXStoreCategoryListManagerDidUpdateCategoriesNotification, manager.get());
    center->addObserver(this, [this](const Ref<NSNotification>&) { ++failures; },
                        LXStoreCategoryListManagerDidFailToUpdateCategoriesNotification, manager.get());
  }
  // The notification center is shared and outlives the fixture, while the observer blocks hold a
  // pointer to the fixture, so they have to go before it is destroyed.
  void TearDown() override { NSNotificationCenter::defaultCenter()->removeObserver(this); }

  // Reloads and waits for the handler; what it was given.
  std::optional<LXStoreCategoryTree> reload() {
    // The answer is tracked apart from the tree because a failed reload also calls the handler,
    // with nullopt. Waiting for a tree to arrive would run into the timeout on each failure.
    bool answered = false;
    std::optional<LXStoreCategoryTree> given;
    manager->updateCategoriesWithCompletionHandler([&](const std::optional<LXStoreCategoryTree>& tree) {
      answered = true;
      given = tree;
    });
    EXPECT_TRUE(pumpMainUntil([&] { return answered; }));
    return given;
  }

  // Members are built in this order and destroyed in reverse, so the home is set up before the
  // publisher and the manager and goes away after both.
  ScopedAppHome home;
  SignedInPublisher publisher;
  PublisherServer* server = nullptr;
  Ref<LXStoreCategoryListManager> manager = LXStoreCategoryListManager::init();
  int updates = 0;
  int failures = 0;
};

TEST_F(LXStoreCategoryListManagerTest, ReloadReplacesTheTreeAndFailuresKeepIt) {
  EXPECT_EQ(manager->categories(), std::nullopt);
  // The reply has to be scripted before the reload that should receive it; the same holds for each
  // failing reply below.
  server->scriptReply(scriptedGET("works/kinds", 200, kThreeAndSeven));
  auto given = reload();
  EXPECT_EQ(storeCategoryShape(given), "3:31,32 7:");
  EXPECT_EQ(storeCategoryShape(manager->categories()), "3:31,32 7:");
  EXPECT_EQ(updates, 1);
  auto asked = storeRequests(*server, "works/kinds");
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].method, "GET");

  // These bodies arrive with status 200 and still build no tree: an object instead of a list, a
  // top node whose child 3 is not in the list, and an empty list. Together with the 500 reply they
  // make the 4 failures counted below.
  const char* failing[] = {R"({"error": true})", R"([{"is_root": true, "child_ids": [3]}])", "[]"};
  for (const char* body : failing) {
    server->scriptReply(scriptedGET("works/kinds", 200, body));
    EXPECT_EQ(reload(), std::nullopt) << body;
  }
  server->scriptReply(scriptedGET("works/kinds", 500, "{}"));
  EXPECT_EQ(reload(), std::nullopt);
  EXPECT_EQ(failures, 4);
  EXPECT_EQ(updates, 1);
  // The tree from the one good reload is still in place after four failed ones.
  EXPECT_EQ(storeCategoryShape(manager->categories()), "3:31,32 7:");
}

TEST_F(LXStoreCategoryListManagerTest, SearchWalksFirstLevelsBeforeTheNextBranch) {
  // Builds "3:31,7 7:71", where 7 stands in two places. The search visits 3, 31, 7, then the
  // second root 7 and 71, and stops at the first match.
  server->scriptReply(scriptedGET("works/kinds", 200, R"([
    {"is_root": true, "child_ids": [3, 7]},
    {"id": 3, "name": "a", "works_count": 1, "child_ids": [31, 7]},
    {"id": 7, "name": "b", "works_count": 1, "child_ids": [71]},
    {"id": 31, "name": "c", "works_count": 1}, {"id": 71, "name": "d", "works_count": 1}])"));
  ASSERT_TRUE(reload());
  const auto& tree = *manager->categories();
  // 7 is a subcategory of 3 before it is a first-level category of its own.
  EXPECT_EQ(manager->categoryWithID(7), tree[0]->subcategories()[1]);
  EXPECT_EQ(manager->superiorCategoryWithID(7), tree[0]);
  EXPECT_EQ(manager->categoryWithID(3), tree[0]);
  EXPECT_EQ(manager->superiorCategoryWithID(3), tree[0]);
  // 71 hangs only under the second root, so its superior is tree[1], even though a search for 7
  // itself ends under the first root.
  EXPECT_EQ(manager->superiorCategoryWithID(71), tree[1]);
  EXPECT_EQ(manager->categoryWithID(99), nullptr);
  EXPECT_EQ(manager->superiorCategoryWithID(99), nullptr);
  // A manager that has loaded nothing answers null, just as for an unknown id.
  EXPECT_EQ(LXStoreCategoryListManager::init()->categoryWithID(3), nullptr);
}

TEST_F(LXStoreCategoryListManagerTest, AnOlderReplyEndingLastLeavesTheNewerTree) {
  // The first request's reply waits; the second's comes at once.
  server->scriptReply(scriptedGET("works/kinds", 200,
                                  R"([{"is_root": true, "child_ids": [1]}, {"id": 1, "name": "old", "works_count": 1}])",
                                  {}, 0.5));
  // Each entry records which handler ran and the tree it was given, so the order of arrival can be
  // read back afterwards.
  std::vector<std::string> order;
  manager->updateCategoriesWithCompletionHandler([&](const auto& tree) { order.push_back("first " + storeCategoryShape(tree)); });
  // Let the first request reach the server before the quick reply is scripted.
  pumpMainUntil([&] { return false; }, 0.2);
  server->scriptReply(scriptedGET("works/kinds", 200,
                                  R"([{"is_root": true, "child_ids": [2]}, {"id": 2, "name": "new", "works_count": 1}])"));
  manager->updateCategoriesWithCompletionHandler([&](const auto& tree) { order.push_back("second " + storeCategoryShape(tree)); });
  ASSERT_TRUE(pumpMainUntil([&] { return order.size() == 2; }));
  // Whichever request met the slow reply, the tree is the one the later
  // reload was answered with; when the older reply ended last, it changed nothing.
  auto second = order[0].rfind("second", 0) == 0 ? order[0] : order[1];
  // Dropping seven characters removes "second " from the entry: "second 2:" leaves "2:", which
  // must be the shape the manager holds.
  EXPECT_EQ(second.substr(7), storeCategoryShape(manager->categories()));
  // When the newer reply ends first, the older request's handler is given the newer tree, "2:" and
  // not its own "1:". The outdated reply posts no update, so the count stays at 1.
  if (order[0] == "second 2:") {
    EXPECT_EQ(order[1], "first 2:");
    EXPECT_EQ(updates, 1);
  }
}

TEST_F(LXStoreCategoryListManagerTest, ThePublishersTreeAndItsSwap) {
  ASSERT_TRUE(reload());
  // Nothing is scripted here, so this is the publisher's own list. Id 0 is a real category in it,
  // so 0 cannot be used to mean that there is no category.
  EXPECT_EQ(storeCategoryShape(manager->categories()), "10:11,12,13,14 20:21,22,23 0: 30:31,32,33,34 40: 50:51,52,53");
  EXPECT_TRUE(manager->categoryWithID(10)->hasCategoryIndex());
  // Names come as the publisher writes them, ampersands and quotes included.
  EXPECT_EQ(manager->categoryWithID(23)->categoryName(), "War & peace");
  EXPECT_EQ(manager->categoryWithID(50)->categoryName(), "Children's");
  server->withCatalogue([](CatalogueRoutes& catalogue) {
    catalogue.setStoreCategoriesSwapped(true);
    return 0;
  });
  ASSERT_TRUE(reload());
  // A reload replaces the tree as a whole and does not merge: 20, 0, 40 and 50 are gone, 60 is
  // new, and 30 now stands before 10.
  EXPECT_EQ(storeCategoryShape(manager->categories()), "60:61,62 30:31,32,33,34 10:11,12,13,14");
  EXPECT_EQ(updates, 2);
}

}  // namespace
