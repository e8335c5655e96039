#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "foundation/ZKArrayDiffAction.h"

// One action of a diff by the positions of the elements it carries (an insertion
// carries no source index, a deletion no destination index: those read npos).
struct ZKArrayDiffStep {
  static constexpr size_t npos = static_cast<size_t>(-1);
  ZKArrayDiffActionType type;
  size_t sourceIndex;
  size_t destinationIndex;
  bool operator==(const ZKArrayDiffStep&) const = default;
};

// The default notion of "the same item": equal values; for shared pointers the
// same object, or two objects that compare equal.
template <class T>
bool ZKArrayDiffSameItem(const T& source, const T& destination) {
  if constexpr (zk_array_diff_detail::IsSharedPtr<T>::value) {
    if (source == destination) return true;
    if constexpr (requires { *source == *destination; })
      return source && destination && *source == *destination;
    else
      return false;
  } else {
    return source == destination;
  }
}

// Longest-common-subsequence diff: every element the two arrays share in order
// becomes a modification, every other source element a deletion, every other
// destination element an insertion. Within a run of changes between two matches
// the deletions come before the insertions. Time and memory grow with m × n.
class ZKArrayDiff {
 public:
  ZKArrayDiff() = delete;

  // The actions for arrays of m and n elements where same(i, j) tells whether
  // source[i] and destination[j] are the same item.
  static std::vector<ZKArrayDiffStep> stepsForCounts(size_t sourceCount, size_t destinationCount,
                                                     const std::function<bool(size_t, size_t)>& same);

  template <class T, class Same = bool (*)(const T&, const T&)>
  static std::vector<ZKArrayDiffAction<T>> actionsFromSourceArray(const std::vector<T>& source,
                                                                  const std::vector<T>& destination,
                                                                  Same same = &ZKArrayDiffSameItem<T>) {
    auto steps = stepsForCounts(source.size(), destination.size(),
                                [&](size_t i, size_t j) { return bool(same(source[i], destination[j])); });
    std::vector<ZKArrayDiffAction<T>> actions;
    actions.reserve(steps.size());
    for (const ZKArrayDiffStep& step : steps) {
      switch (step.type) {
        case ZKArrayDiffActionType::Insertion:
          actions.push_back(ZKArrayDiffAction<T>::insertionActionWithDestination(destination[step.destinationIndex]));
          break;
        case ZKArrayDiffActionType::Deletion:
          actions.push_back(ZKArrayDiffAction<T>::deletionActionWithSource(source[step.sourceIndex]));
          break;
        case ZKArrayDiffActionType::Modification:
          actions.push_back(ZKArrayDiffAction<T>::modificationActionWithSource(source[step.sourceIndex],
                                                                              destination[step.destinationIndex]));
          break;
      }
    }
    return actions;
  }
};

// The actions that turn `receiver` into `destination`, and those that turn `source` into `receiver`.
template <class T, class Same = bool (*)(const T&, const T&)>
std::vector<ZKArrayDiffAction<T>> zk_diffActionsToDestinationArray(const std::vector<T>& receiver,
                                                                   const std::vector<T>& destination,
                                                                   Same same = &ZKArrayDiffSameItem<T>) {
  return ZKArrayDiff::actionsFromSourceArray(receiver, destination, same);
}
template <class T, class Same = bool (*)(const T&, const T&)>
std::vector<ZKArrayDiffAction<T>> zk_diffActionsFromSourceArray(const std::vector<T>& receiver,
                                                                const std::vector<T>& source,
                                                                Same same = &ZKArrayDiffSameItem<T>) {
  return ZKArrayDiff::actionsFromSourceArray(source, receiver, same);
}

// Handlers of zk_runDiffActionsToDestinationArray; any may be empty. Setting
// *stop ends the walk after the current action.
template <class T>
struct ZKArrayDiffHandlers {
  std::function<void(uint64_t index, const T& destination, bool* stop)> insertion;
  std::function<void(uint64_t index, const T& source, bool* stop)> deletion;
  std::function<void(uint64_t index, const T& source, const T& destination, bool* stop)> modification;
};

// Diffs `receiver` against `destination` and calls the handlers in action order
// with the index at which each action applies to an array edited in place from
// the front: delete at the index, insert at the index, update at the index.
template <class T, class Same = bool (*)(const T&, const T&)>
void zk_runDiffActionsToDestinationArray(const std::vector<T>& receiver, const std::vector<T>& destination,
                                         const ZKArrayDiffHandlers<T>& handlers,
                                         Same same = &ZKArrayDiffSameItem<T>) {
  if (!handlers.insertion && !handlers.deletion && !handlers.modification) return;
  uint64_t index = 0;
  bool stop = false;
  for (const auto& action : ZKArrayDiff::actionsFromSourceArray(receiver, destination, same)) {
    switch (action.type()) {
      case ZKArrayDiffActionType::Insertion:
        if (handlers.insertion) handlers.insertion(index, *action.destination(), &stop);
        ++index;
        break;
      case ZKArrayDiffActionType::Deletion:
        if (handlers.deletion) handlers.deletion(index, *action.source(), &stop);
        break;
      case ZKArrayDiffActionType::Modification:
        if (handlers.modification) handlers.modification(index, *action.source(), *action.destination(), &stop);
        ++index;
        break;
    }
    if (stop) return;
  }
}
