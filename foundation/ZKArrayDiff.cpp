#include "foundation/ZKArrayDiff.h"

#include <algorithm>

std::vector<ZKArrayDiffStep> ZKArrayDiff::stepsForCounts(size_t m, size_t n,
                                                         const std::function<bool(size_t, size_t)>& same) {
  const size_t columns = n + 1;
  // L[i][j]: length of the longest common subsequence of source[0, i) and destination[0, j).
  std::vector<uint64_t> table((m + 1) * columns, 0);
  auto at = [&](size_t i, size_t j) -> uint64_t& { return table[i * columns + j]; };
  for (size_t i = 1; i <= m; ++i)
    for (size_t j = 1; j <= n; ++j)
      at(i, j) = same(i - 1, j - 1) ? at(i - 1, j - 1) + 1 : std::max(at(i, j - 1), at(i - 1, j));

  // Walked back from the end, the actions come out last first; a loop instead of
  // recursion keeps long diffs off the stack.
  std::vector<ZKArrayDiffStep> steps;
  steps.reserve(m + n);
  size_t i = m, j = n;
  while (i > 0 || j > 0) {
    if (i > 0 && j > 0 && same(i - 1, j - 1)) {
      steps.push_back({ZKArrayDiffActionType::Modification, i - 1, j - 1});
      --i, --j;
    } else if (j > 0 && (i == 0 || at(i, j - 1) >= at(i - 1, j))) {
      steps.push_back({ZKArrayDiffActionType::Insertion, ZKArrayDiffStep::npos, j - 1});
      --j;
    } else {
      steps.push_back({ZKArrayDiffActionType::Deletion, i - 1, ZKArrayDiffStep::npos});
      --i;
    }
  }
  std::reverse(steps.begin(), steps.end());
  return steps;
}
