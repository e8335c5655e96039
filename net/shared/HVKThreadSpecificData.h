#pragma once

#include <pthread.h>

#include <string>

#include "platform/dispatch/Ref.h"
#include "platform/foundation/Value.h"

// Key-value storage of which every thread sees its own dictionary. A thread's
// dictionary is made on its first access and released when the thread ends or
// when the storage goes away, whichever comes first.
class HVKThreadSpecificData {
 public:
  HVKThreadSpecificData();
  ~HVKThreadSpecificData();
  HVKThreadSpecificData(const HVKThreadSpecificData&) = delete;
  HVKThreadSpecificData& operator=(const HVKThreadSpecificData&) = delete;

  static HVKThreadSpecificData& sharedData();

  // The calling thread's value for the key; null when it has none.
  Value objectForKey(const std::string& key);
  // Stores the value for the calling thread only; a null value removes the key.
  void setObject(Value value, const std::string& key);

  struct Slot;

 private:
  Slot& slot();

  pthread_key_t key_{};
};
