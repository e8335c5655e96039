#pragma once

#include <concepts>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <type_traits>

enum class ZKArrayDiffActionType : uint64_t { Insertion = 0, Deletion = 1, Modification = 2 };

namespace zk_array_diff_detail {

template <class T>
struct IsSharedPtr : std::false_type {};
template <class U>
struct IsSharedPtr<std::shared_ptr<U>> : std::true_type {};

// How an element shows in an action's description.
template <class T>
std::string describe(const T& item) {
  if constexpr (requires { { item.description() } -> std::convertible_to<std::string>; }) {
    return item.description();
  } else if constexpr (IsSharedPtr<T>::value) {
    if (!item) return "(null)";
    if constexpr (requires { { item->description() } -> std::convertible_to<std::string>; })
      return item->description();
    else
      return describe(*item);
  } else if constexpr (std::is_convertible_v<const T&, std::string>) {
    return std::string(item);
  } else if constexpr (requires(std::ostream& out) { out << item; }) {
    std::ostringstream out;
    out << item;
    return out.str();
  } else {
    return "<item>";
  }
}

template <class T>
size_t hashOf(const std::optional<T>& item) {
  if (!item) return 0;
  if constexpr (requires { std::hash<T>{}(*item); })
    return std::hash<T>{}(*item);
  else
    return 0;
}

}  // namespace zk_array_diff_detail

// One step of turning a source array into a destination array: an insertion of a
// destination element, a deletion of a source element, or a modification that
// pairs a source element with the destination element it became. An immutable value.
template <class T>
class ZKArrayDiffAction {
 public:
  static ZKArrayDiffAction insertionActionWithDestination(T destination) {
    return ZKArrayDiffAction(ZKArrayDiffActionType::Insertion, std::nullopt, std::move(destination));
  }
  static ZKArrayDiffAction deletionActionWithSource(T source) {
    return ZKArrayDiffAction(ZKArrayDiffActionType::Deletion, std::move(source), std::nullopt);
  }
  static ZKArrayDiffAction modificationActionWithSource(T source, T destination) {
    return ZKArrayDiffAction(ZKArrayDiffActionType::Modification, std::move(source), std::move(destination));
  }

  ZKArrayDiffActionType type() const { return type_; }
  // The source element; nullptr for an insertion.
  const T* source() const { return source_ ? &*source_ : nullptr; }
  // The destination element; nullptr for a deletion.
  const T* destination() const { return destination_ ? &*destination_ : nullptr; }

  // Same type and equal elements of the kinds the type carries.
  bool operator==(const ZKArrayDiffAction& other) const {
    return type_ == other.type_ && source_ == other.source_ && destination_ == other.destination_;
  }
  // Equal actions hash alike: the type's hash combined with the carried elements'.
  size_t hash() const {
    return std::hash<uint64_t>{}(static_cast<uint64_t>(type_)) ^ zk_array_diff_detail::hashOf(source_) ^
           zk_array_diff_detail::hashOf(destination_);
  }
  // "ZKArrayDiffAction: Insertion(d)", "… Deletion(s)", "… Modification(s, d)".
  std::string description() const {
    using zk_array_diff_detail::describe;
    switch (type_) {
      case ZKArrayDiffActionType::Insertion:
        return "ZKArrayDiffAction: Insertion(" + describe(*destination_) + ")";
      case ZKArrayDiffActionType::Deletion:
        return "ZKArrayDiffAction: Deletion(" + describe(*source_) + ")";
      case ZKArrayDiffActionType::Modification:
        return "ZKArrayDiffAction: Modification(" + describe(*source_) + ", " + describe(*destination_) + ")";
    }
    return {};
  }

 private:
  ZKArrayDiffAction(ZKArrayDiffActionType type, std::optional<T> source, std::optional<T> destination)
      : type_(type), source_(std::move(source)), destination_(std::move(destination)) {}

  ZKArrayDiffActionType type_;
  std::optional<T> source_;
  std::optional<T> destination_;
};

template <class T>
struct std::hash<ZKArrayDiffAction<T>> {
  size_t operator()(const ZKArrayDiffAction<T>& action) const { return action.hash(); }
};
