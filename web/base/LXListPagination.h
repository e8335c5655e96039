#pragma once

#include <cstdint>

// The paging record of a template list screen.
struct LXListPagination {
  uint64_t start = 0;           // items received since the last reload
  uint64_t limit = 0;           // page size
  uint64_t total = UINT64_MAX;  // the server's "X-Count"; all ones until a reply carries one
  uint64_t version = 0;         // raised by every reload and further page; only the newest reply counts
};
