/*
 * Maps byte strings to values in a trie whose leaves are linked lists of records holding the rest
 * of each key. A slot is 0 when empty, a list pointer with bit 0 set, or a plain pointer to a
 * deeper node. insert_into() and find() go down the same way, using up one key byte per node, and
 * burst() spreads an overfull list over a new node by inserting its records again. The trie owns
 * its nodes and records, but only stores the values.
 */
#include "engine/base/BurstTrie.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace veltrix::unicode {

struct BurstTrie::Node {
  Slot slots[256];
};

// The suffix is allocated in one block with the record, so records come from malloc and must go
// back through free, not delete.
struct BurstTrie::Record {
  Record* next;
  Value value;
  size_t suffix_length;
  uint8_t suffix[];  // the key's bytes below the slot that holds the bucket
};

namespace {
// A list may hold 17 records; the insert that adds an eighteenth bursts it.
constexpr size_t kBurstThreshold = 17;
}

BurstTrie::BurstTrie() : root_(new Node{}) {}

BurstTrie::~BurstTrie() { destroy(root_); }

const uint8_t* BurstTrie::suffix_of(const Record* record) { return record->suffix; }
size_t BurstTrie::suffix_length_of(const Record* record) { return record->suffix_length; }
BurstTrie::Value BurstTrie::value_of(const Record* record) { return record->value; }
const BurstTrie::Record* BurstTrie::next_of(const Record* record) { return record->next; }
BurstTrie::Slot BurstTrie::slot_at(const Node* node, unsigned index) { return node->slots[index]; }

BurstTrie::Record* BurstTrie::make_record(const uint8_t* suffix, size_t length, Value value) {
  auto* record = static_cast<Record*>(std::malloc(sizeof(Record) + length));
  record->next = nullptr;
  record->value = value;
  record->suffix_length = length;
  if (length) std::memcpy(record->suffix, suffix, length);
  return record;
}

void BurstTrie::insert(const uint8_t* key, size_t length, Value value) { insert_into(root_, key, length, value); }

void BurstTrie::insert_into(Node* node, const uint8_t* key, size_t length, Value value) {
  for (;;) {
    unsigned index = length ? key[0] : 0;
    // A reference, so that the assignments below change the node itself.
    Slot& slot = node->slots[index];
    // An ended key (slot 0) consumes nothing; any other slot consumes its byte.
    const uint8_t* rest = length ? key + 1 : key;
    size_t rest_length = length ? length - 1 : 0;
    if (slot != 0 && !is_bucket(slot)) {
      node = node_of(slot);
      key = rest;
      length = rest_length;
      continue;
    }
    if (slot == 0) {
      // Allocated blocks are aligned, which leaves bit 0 free for the list mark. In an empty trie
      // "cat" goes to the root's slot for 'c' as a record with suffix "at".
      slot = reinterpret_cast<Slot>(make_record(rest, rest_length, value)) | 1;
      return;
    }
    Record* record = bucket_of(slot);
    size_t held = 0;
    for (;; record = record->next) {
      ++held;
      if (record->suffix_length == rest_length && std::memcmp(record->suffix, rest, rest_length) == 0) {
        // Inserting a key again replaces its value and adds no record.
        record->value = value;
        return;
      }
      if (!record->next) break;
    }
    record->next = make_record(rest, rest_length, value);
    // The new record is already linked, so it moves along with the others. The node pointer is
    // stored without the mark, which turns the slot into an inner one.
    if (held >= kBurstThreshold) slot = reinterpret_cast<Slot>(burst(bucket_of(slot)));
    return;
  }
}

BurstTrie::Node* BurstTrie::burst(Record* bucket) {
  Node* node = new Node{};
  while (bucket) {
    Record* next = bucket->next;
    // Each suffix loses its first byte on the way: "at" lands in slot 'a' as "t". The bytes are
    // copied to a new record, so the old one can be freed. If all eighteen share that byte, the
    // last insert bursts the new list in turn.
    insert_into(node, bucket->suffix, bucket->suffix_length, bucket->value);
    std::free(bucket);
    bucket = next;
  }
  return node;
}

BurstTrie::Value BurstTrie::find(const uint8_t* key, size_t length) const {
  const Node* node = root_;
  for (;;) {
    unsigned index = length ? key[0] : 0;
    Slot slot = node->slots[index];
    const uint8_t* rest = length ? key + 1 : key;
    size_t rest_length = length ? length - 1 : 0;
    // Null also comes back for a key stored with a null value, so the two cases look alike to the
    // caller.
    if (slot == 0) return nullptr;
    if (!is_bucket(slot)) {
      node = node_of(slot);
      key = rest;
      length = rest_length;
      continue;
    }
    for (const Record* record = bucket_of(slot); record; record = record->next)
      if (record->suffix_length == rest_length && std::memcmp(record->suffix, rest, rest_length) == 0)
        return record->value;
    return nullptr;
  }
}

// Recurses once per level of nodes and frees children before their parent; the values are left
// alone.
void BurstTrie::destroy(Node* node) {
  for (Slot slot : node->slots) {
    if (slot == 0) continue;
    if (!is_bucket(slot)) {
      destroy(node_of(slot));
      continue;
    }
    for (Record* record = bucket_of(slot); record;) {
      Record* next = record->next;
      std::free(record);
      record = next;
    }
  }
  delete node;
}

}  // namespace veltrix::unicode
