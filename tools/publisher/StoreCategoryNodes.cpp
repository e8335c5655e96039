/*
 * Builds a flat list of category nodes that together describe a tree. A static table holds the
 * categories with the ids of their children, and a top node with id 1, made in code, comes first
 * and names the first-level ids. The flag changes nothing but that top node's child_ids, so both
 * trees return the same rows and differ in what a walk from the root reaches. The name lookup
 * reads the same table, so its names agree with the list.
 */
#include "tools/publisher/StoreCategoryNodes.h"

#include <vector>

namespace {

struct StoreCategoryNode {
  uint64_t id;
  const char* name;
  uint64_t worksCount;
  bool hasIndex;
  // Ids, not nested nodes: a child has its own row in the table, and nothing here checks that the
  // row exists.
  std::vector<uint64_t> children;
};

const std::vector<StoreCategoryNode>& storeCategoryTable() {
  static const std::vector<StoreCategoryNode> table = {
      {0, "Exclusives", 8, false, {}},
      {10, "Fiction", 120, true, {11, 12, 13, 14}},
      {11, "Mystery", 31, false, {}},
      {12, "Romance", 27, false, {}},
      {13, "Science fiction", 40, false, {}},
      {14, "Short stories", 22, false, {}},
      {20, "History", 45, false, {21, 22, 23}},
      {21, "Ancient", 12, false, {}},
      {22, "Modern", 19, false, {}},
      {23, "War & peace", 14, false, {}},
      {30, "Science", 52, false, {31, 32, 33, 34}},
      {31, "Physics", 11, false, {}},
      {32, "Biology", 15, false, {}},
      {33, "Mathematics", 9, false, {}},
      {34, "Astronomy", 17, false, {}},
      {40, "Art & design", 16, false, {}},
      {50, "Children's", 33, false, {51, 52, 53}},
      {51, "Picture books", 13, false, {}},
      {52, "Fairy tales", 10, false, {}},
      {53, "Poems", 10, false, {}},
      // Only in the swapped tree.
      {60, "Travel", 21, true, {61, 62}},
      {61, "Maps", 5, false, {}},
      {62, "Journeys", 16, false, {}},
  };
  return table;
}

Value storeCategoryIDs(const std::vector<uint64_t>& ids) {
  Value list = Value::Array();
  for (uint64_t id : ids) list.append(Value(static_cast<unsigned long long>(id)));
  return list;
}

}  // namespace

Value storeCategoryNodes(bool swapped) {
  // With swapped set, 20, 0, 40 and 50 are still listed but no longer hang from the root; without
  // it the same holds for 60 and its children 61 and 62.
  std::vector<uint64_t> top = swapped ? std::vector<uint64_t>{60, 30, 10} : std::vector<uint64_t>{10, 20, 0, 30, 40, 50};
  Value nodes = Value::Array();
  nodes.append(Value::dictionary({{"id", 1}, {"name", "Store"}, {"works_count", 0}, {"is_root", true},
                                  {"child_ids", storeCategoryIDs(top)}}));
  for (const auto& node : storeCategoryTable()) {
    Value item = Value::dictionary({{"id", Value(static_cast<unsigned long long>(node.id))},
                                    {"name", node.name},
                                    {"works_count", Value(static_cast<unsigned long long>(node.worksCount))},
                                    {"has_index", node.hasIndex},
                                    {"child_ids", storeCategoryIDs(node.children)}});
    nodes.append(std::move(item));
  }
  return nodes;
}

// The top node's id 1 has no table row, so it gives nullopt.
std::optional<std::string> storeCategoryName(uint64_t categoryID) {
  for (const auto& node : storeCategoryTable())
    if (node.id == categoryID) return node.name;
  return std::nullopt;
}
