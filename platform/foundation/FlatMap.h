#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define QOR_FLAT_MAP_MOVES_ON_CHANGE 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QOR_FLAT_MAP_MOVES_ON_CHANGE 1
#endif
#endif

// A map kept as one array of pairs sorted by key: the interface of std::map
// (iteration in key order, find / insert / erase / operator[] with the same
// meaning), in a single allocation, so that building and freeing thousands of
// small dictionaries costs one malloc each instead of one per entry.
//
// What differs from std::map:
// - Inserting or erasing moves the entries after it: iterators, pointers and
//   references into the map are invalidated by any insert or erase (erase
//   returns the next iterator, so erasing while iterating works as with a map).
//   Lookups, operator[] of a present key and assignments to values do not.
// - An insert is linear in the size unless its key sorts last. Many entries in
//   arbitrary order are gathered first and handed to fromUnsorted(), which
//   sorts once.
// - Keys are reachable mutably through iterators; changing one breaks the
//   order, so never do.
template <class Key, class T, class Compare = std::less<>>
class FlatMap {
 public:
  using key_type = Key;
  using mapped_type = T;
  using value_type = std::pair<Key, T>;
  using key_compare = Compare;
  using Storage = std::vector<value_type>;
  using size_type = std::size_t;
  using difference_type = std::ptrdiff_t;
  using reference = value_type&;
  using const_reference = const value_type&;
  using iterator = typename Storage::iterator;
  using const_iterator = typename Storage::const_iterator;
  using reverse_iterator = typename Storage::reverse_iterator;
  using const_reverse_iterator = typename Storage::const_reverse_iterator;

  FlatMap() = default;
  // Of repeated keys the first stays, as with std::map's constructors.
  FlatMap(std::initializer_list<value_type> items) : FlatMap(items.begin(), items.end()) {}
  template <class InputIt>
  FlatMap(InputIt first, InputIt last) {
    Storage items(first, last);
    entries_ = sorted(items.begin(), items.end(), /*keepLast=*/false);
  }

  // Entries in any order, sorted once; of repeated keys the last one stays, as
  // a run of assignments would leave it. The entries are moved out of the range.
  template <class RandomIt>
  static FlatMap fromUnsorted(RandomIt first, RandomIt last) {
    FlatMap map;
    map.entries_ = sorted(first, last, /*keepLast=*/true);
    return map;
  }
  static FlatMap fromUnsorted(Storage items) {
    FlatMap map;
    if (strictlyAscending(items.begin(), items.end())) map.entries_ = std::move(items);
    else map.entries_ = sorted(items.begin(), items.end(), /*keepLast=*/true);
    return map;
  }

  iterator begin() noexcept { return entries_.begin(); }
  const_iterator begin() const noexcept { return entries_.begin(); }
  const_iterator cbegin() const noexcept { return entries_.cbegin(); }
  iterator end() noexcept { return entries_.end(); }
  const_iterator end() const noexcept { return entries_.end(); }
  const_iterator cend() const noexcept { return entries_.cend(); }
  reverse_iterator rbegin() noexcept { return entries_.rbegin(); }
  const_reverse_iterator rbegin() const noexcept { return entries_.rbegin(); }
  reverse_iterator rend() noexcept { return entries_.rend(); }
  const_reverse_iterator rend() const noexcept { return entries_.rend(); }

  bool empty() const noexcept { return entries_.empty(); }
  size_type size() const noexcept { return entries_.size(); }
  size_type max_size() const noexcept { return entries_.max_size(); }
  void clear() noexcept { entries_.clear(); }
  void reserve(size_type count) { entries_.reserve(count); }
  void swap(FlatMap& other) noexcept { entries_.swap(other.entries_); }
  key_compare key_comp() const { return Compare(); }

  template <class K>
  iterator lower_bound(const K& key) {
    return std::partition_point(begin(), end(), [&](const value_type& entry) { return Compare()(entry.first, key); });
  }
  template <class K>
  const_iterator lower_bound(const K& key) const {
    return std::partition_point(begin(), end(), [&](const value_type& entry) { return Compare()(entry.first, key); });
  }
  template <class K>
  iterator upper_bound(const K& key) {
    return std::partition_point(begin(), end(), [&](const value_type& entry) { return !Compare()(key, entry.first); });
  }
  template <class K>
  const_iterator upper_bound(const K& key) const {
    return std::partition_point(begin(), end(), [&](const value_type& entry) { return !Compare()(key, entry.first); });
  }
  template <class K>
  iterator find(const K& key) {
    auto place = lower_bound(key);
    return place != end() && !Compare()(key, place->first) ? place : end();
  }
  template <class K>
  const_iterator find(const K& key) const {
    auto place = lower_bound(key);
    return place != end() && !Compare()(key, place->first) ? place : end();
  }
  template <class K>
  std::pair<iterator, iterator> equal_range(const K& key) {
    auto place = find(key);
    return {place, place == end() ? place : std::next(place)};
  }
  template <class K>
  std::pair<const_iterator, const_iterator> equal_range(const K& key) const {
    auto place = find(key);
    return {place, place == end() ? place : std::next(place)};
  }
  template <class K>
  bool contains(const K& key) const { return find(key) != end(); }
  template <class K>
  size_type count(const K& key) const { return contains(key) ? 1 : 0; }

  T& at(const Key& key) { return const_cast<T&>(std::as_const(*this).at(key)); }
  const T& at(const Key& key) const {
    auto found = find(key);
    if (found == end()) throw std::out_of_range("FlatMap::at");
    return found->second;
  }
  T& operator[](const Key& key) { return try_emplace(key).first->second; }
  T& operator[](Key&& key) { return try_emplace(std::move(key)).first->second; }

  // Inserts unless the key is there already, as std::map does.
  std::pair<iterator, bool> insert(const value_type& entry) { return try_emplace(entry.first, entry.second); }
  std::pair<iterator, bool> insert(value_type&& entry) { return try_emplace(std::move(entry.first), std::move(entry.second)); }
  template <class P, class = std::enable_if_t<std::is_constructible_v<value_type, P&&>>>
  std::pair<iterator, bool> insert(P&& entry) { return insert(value_type(std::forward<P>(entry))); }
  iterator insert(const_iterator hint, const value_type& entry) { return try_emplace(hint, entry.first, entry.second); }
  iterator insert(const_iterator hint, value_type&& entry) {
    return try_emplace(hint, std::move(entry.first), std::move(entry.second));
  }
  template <class InputIt>
  void insert(InputIt first, InputIt last) {
    for (; first != last; ++first) insert(*first);
  }
  void insert(std::initializer_list<value_type> items) { insert(items.begin(), items.end()); }

  template <class... Args>
  std::pair<iterator, bool> emplace(Args&&... args) { return insert(value_type(std::forward<Args>(args)...)); }
  template <class... Args>
  iterator emplace_hint(const_iterator hint, Args&&... args) {
    value_type entry(std::forward<Args>(args)...);
    return try_emplace(hint, std::move(entry.first), std::move(entry.second));
  }

  template <class K, class... Args, class = std::enable_if_t<!std::is_convertible_v<K&&, const_iterator>>>
  std::pair<iterator, bool> try_emplace(K&& key, Args&&... args) {
    auto place = insertionPoint(key);
    if (place != end() && !Compare()(key, place->first)) return {place, false};
    place = entries_.emplace(place, std::piecewise_construct, std::forward_as_tuple(std::forward<K>(key)),
                             std::forward_as_tuple(std::forward<Args>(args)...));
    return {moved(place), true};
  }
  // The hint is taken when right (the key sorts just before it), else ignored.
  template <class K, class... Args>
  iterator try_emplace(const_iterator hint, K&& key, Args&&... args) {
    bool fits = (hint == cend() || Compare()(key, hint->first)) && (hint == cbegin() || Compare()(std::prev(hint)->first, key));
    if (!fits) return try_emplace(std::forward<K>(key), std::forward<Args>(args)...).first;
    return moved(entries_.emplace(hint, std::piecewise_construct, std::forward_as_tuple(std::forward<K>(key)),
                                  std::forward_as_tuple(std::forward<Args>(args)...)));
  }
  template <class K, class M>
  std::pair<iterator, bool> insert_or_assign(K&& key, M&& item) {
    auto [place, inserted] = try_emplace(std::forward<K>(key), std::forward<M>(item));
    if (!inserted) place->second = std::forward<M>(item);
    return {place, inserted};
  }

  iterator erase(iterator place) { return moved(entries_.erase(place)); }
  iterator erase(const_iterator place) { return moved(entries_.erase(place)); }
  iterator erase(const_iterator first, const_iterator last) { return moved(entries_.erase(first, last)); }
  template <class K, class = std::enable_if_t<!std::is_convertible_v<const K&, const_iterator>>>
  size_type erase(const K& key) {
    auto found = find(key);
    if (found == end()) return 0;
    erase(found);
    return 1;
  }
  template <class Predicate>
  friend size_type erase_if(FlatMap& map, Predicate predicate) {
    size_type erased = std::erase_if(map.entries_, predicate);
    if (erased) map.moved(map.begin());
    return erased;
  }

  friend bool operator==(const FlatMap& a, const FlatMap& b) { return a.entries_ == b.entries_; }

 private:
  // Where a key belongs; keys usually arrive in order, so the end is tried first.
  template <class K>
  iterator insertionPoint(const K& key) {
    if (entries_.empty() || Compare()(entries_.back().first, key)) return end();
    return lower_bound(key);
  }

  // Called after every insert and erase with an iterator into the changed
  // entries; returns it, valid. Under AddressSanitizer a small map moves to new
  // memory on every change, so that a reference kept across an insert or erase
  // (which std::map would have allowed) is reported as a use of freed memory
  // instead of silently reading a neighbour. Large maps are left in place there
  // too, or building one would take quadratic time.
  iterator moved(iterator place) {
#ifdef QOR_FLAT_MAP_MOVES_ON_CHANGE
    if (entries_.size() <= kMovedUnderSanitizer) {
      auto index = place - entries_.begin();
      Storage fresh;
      fresh.reserve(entries_.capacity());
      std::move(entries_.begin(), entries_.end(), std::back_inserter(fresh));
      entries_.swap(fresh);
      return entries_.begin() + index;
    }
#endif
    return place;
  }
  static constexpr size_t kMovedUnderSanitizer = 64;

  template <class It>
  static bool strictlyAscending(It first, It last) {
    return std::adjacent_find(first, last, [](const value_type& a, const value_type& b) {
             return !Compare()(a.first, b.first);
           }) == last;
  }

  // The entries of [first, last) in key order, each moved once into an array of
  // the final size. The order is found on indices, so entries are not shuffled
  // around while sorting; among equal keys the index decides, so which one stays
  // is fixed by the input order.
  template <class It>
  static Storage sorted(It first, It last, bool keepLast) {
    const auto count = static_cast<size_t>(last - first);
    Storage result;
    if (strictlyAscending(first, last)) {
      result.reserve(count);
      std::move(first, last, std::back_inserter(result));
      return result;
    }
    uint32_t inlineOrder[32];
    std::vector<uint32_t> heapOrder;
    uint32_t* order = inlineOrder;
    if (count > std::size(inlineOrder)) {
      heapOrder.resize(count);
      order = heapOrder.data();
    }
    for (size_t i = 0; i < count; ++i) order[i] = static_cast<uint32_t>(i);
    std::sort(order, order + count, [&](uint32_t a, uint32_t b) {
      const Key& keyA = first[a].first;
      const Key& keyB = first[b].first;
      if (Compare()(keyA, keyB)) return true;
      if (Compare()(keyB, keyA)) return false;
      return a < b;
    });
    size_t kept = 0;
    for (size_t i = 0; i < count; ++i) {
      bool lastOfRun = i + 1 == count || Compare()(first[order[i]].first, first[order[i + 1]].first);
      bool firstOfRun = i == 0 || Compare()(first[order[i - 1]].first, first[order[i]].first);
      if (keepLast ? lastOfRun : firstOfRun) order[kept++] = order[i];
    }
    result.reserve(kept);
    for (size_t i = 0; i < kept; ++i) result.push_back(std::move(first[order[i]]));
    return result;
  }

  Storage entries_;
};
