#pragma once

#include <cstddef>
#include <cstdint>

namespace veltrix::unicode {

// A byte-keyed trie of 256-way nodes whose leaves are short buckets of suffix
// records; a bucket that grows past 17 records bursts into a node. Small where
// few keys share a prefix, and a lookup touches one node per key byte. Holds
// pointers to values it does not own. Never shrinks; not copyable.
class BurstTrie {
 public:
  using Value = const uint8_t*;

  BurstTrie();
  ~BurstTrie();
  BurstTrie(const BurstTrie&) = delete;
  BurstTrie& operator=(const BurstTrie&) = delete;

  // Adds the key, or replaces the value of an equal key.
  void insert(const uint8_t* key, size_t length, Value value);
  // The value of exactly this key, or null.
  Value find(const uint8_t* key, size_t length) const;
  // Calls visit(value, key length) once for every stored key that is a prefix
  // of the text (in no particular order).
  template <typename Visit>
  void for_each_prefix(const uint8_t* text, size_t length, Visit&& visit) const;

 private:
  struct Record;
  struct Node;
  using Slot = uintptr_t;  // 0 empty; a Node* (bit 0 clear); a Record* bucket head with bit 0 set

  static bool is_bucket(Slot slot) { return slot & 1; }
  static Node* node_of(Slot slot) { return reinterpret_cast<Node*>(slot); }
  static Record* bucket_of(Slot slot) { return reinterpret_cast<Record*>(slot & ~Slot{1}); }
  static Record* make_record(const uint8_t* suffix, size_t length, Value value);
  static void insert_into(Node* node, const uint8_t* key, size_t length, Value value);
  static Node* burst(Record* bucket);
  static void destroy(Node* node);
  static const Record* first_record(Slot slot) { return is_bucket(slot) ? bucket_of(slot) : nullptr; }
  static const uint8_t* suffix_of(const Record* record);
  static size_t suffix_length_of(const Record* record);
  static Value value_of(const Record* record);
  static const Record* next_of(const Record* record);
  static Slot slot_at(const Node* node, unsigned index);

  Node* root_;
};

template <typename Visit>
void BurstTrie::for_each_prefix(const uint8_t* text, size_t length, Visit&& visit) const {
  const Node* node = root_;
  for (size_t consumed = 0;;) {
    // A key that ends here sits alone in slot 0 with an empty suffix.
    if (const Record* ended = first_record(slot_at(node, 0))) visit(value_of(ended), consumed);
    if (consumed == length) return;
    Slot slot = slot_at(node, text[consumed]);
    if (slot == 0) return;
    ++consumed;
    if (!is_bucket(slot)) {
      node = node_of(slot);
      continue;
    }
    for (const Record* record = bucket_of(slot); record; record = next_of(record)) {
      size_t suffix_length = suffix_length_of(record);
      if (suffix_length > length - consumed) continue;
      const uint8_t* suffix = suffix_of(record);
      size_t i = 0;
      while (i < suffix_length && suffix[i] == text[consumed + i]) ++i;
      if (i == suffix_length) visit(value_of(record), consumed + suffix_length);
    }
    return;
  }
}

}  // namespace veltrix::unicode
