/*
 * Keeps weak values on objects in one process-wide table behind a mutex. A write finds or makes
 * the box under the lock, then registers cleanup and stores the value after releasing it; a read
 * fetches the box under the lock and asks it for the value afterwards.
 */
#include "foundation/ZKWeakObject.h"

#include <map>
#include <mutex>
#include <utility>

namespace {

// Associated boxes by (object address, key). An object's entries are erased by a
// deallocation handler, so a later object at the same address starts empty.
struct AssociatedBoxes {
  std::mutex mutex;
  std::map<std::pair<const NSObject*, const void*>, Ref<ZKWeakObject>> boxes;
};

AssociatedBoxes& associatedBoxes() {
  static auto* table = new AssociatedBoxes;  // never destroyed: objects may die during exit
  return *table;
}

}  // namespace

void ZKSetWeakAssociatedObject(NSObject* object, const void* key, const Ref<NSObject>& value) {
  if (!object) return;
  AssociatedBoxes& table = associatedBoxes();
  Ref<ZKWeakObject> box;
  bool firstForObject = false;
  {
    std::lock_guard lock(table.mutex);
    auto it = table.boxes.find({object, key});
    if (it == table.boxes.end()) {
      // A null key sorts ahead of the others, so this lands on the object's first entry, if there
      // is one. It must run before the emplace, whose new entry would otherwise be found here and
      // leave the object without a handler.
      auto next = table.boxes.lower_bound({object, nullptr});
      firstForObject = next == table.boxes.end() || next->first.first != object;
      it = table.boxes.emplace(std::make_pair(object, key), std::make_shared<ZKWeakObject>()).first;
    }
    box = it->second;
  }
  if (firstForObject) {
    // A second key on the same object finds the first key's entry and adds no handler. The
    // captured address is only compared, not dereferenced.
    object->addDeallocationHandler([object] {
      AssociatedBoxes& t = associatedBoxes();
      std::lock_guard lock(t.mutex);
      auto first = t.boxes.lower_bound({object, nullptr});
      auto last = first;
      while (last != t.boxes.end() && last->first.first == object) ++last;
      t.boxes.erase(first, last);
    });
  }
  box->setObject(value);
}

Ref<ZKWeakObject> ZKWeakAssociatedObjectBox(const NSObject* object, const void* key) {
  AssociatedBoxes& table = associatedBoxes();
  std::lock_guard lock(table.mutex);
  auto it = table.boxes.find({object, key});
  return it == table.boxes.end() ? nullptr : it->second;
}

Ref<NSObject> ZKWeakAssociatedObject(const NSObject* object, const void* key) {
  Ref<ZKWeakObject> box = ZKWeakAssociatedObjectBox(object, key);
  return box ? box->object() : nullptr;
}
