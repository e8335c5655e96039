#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/foundation/Value.h"

// The store's category nodes as "works/kinds" lists them: a top node and six
// first-level categories (id 0 the exclusives, 10 with a landing page; 0, 3
// and 4 subcategories among them), one name written with markup and a quote.
// The swapped tree is a second one, to show a reload replacing the first.
Value storeCategoryNodes(bool swapped);
// The name of the category with the id in either tree, or nullopt.
std::optional<std::string> storeCategoryName(uint64_t categoryID);
