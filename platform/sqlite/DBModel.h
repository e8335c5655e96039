#pragma once

#include <atomic>

#include "platform/foundation/NSObject.h"
#include "platform/sqlite/DBTable.h"

// Base of the row classes of the model database: one object per row, the
// columns declared once in the class's DBTable. At most one live object per
// primary key exists in the process (the model database's identity map), so a
// change made through any holder is the change of the row.
//
// Row objects are plain data: one thread changes one object at a time.
class DBModel : public NSObject {
 public:
  DBModel() = default;

  // The class's table (each row class answers its own static table()).
  virtual const DBTable& dbTable() const = 0;

  // Whether the object stands for a row in the database (it was loaded, or saved
  // since it was made).
  bool isStored() const { return stored_.load(std::memory_order_acquire); }
  // The primary key's value.
  Value primaryKeyValue() const { return dbTable().primaryKey().get(*this); }

 protected:
  // Called after the object was filled again from its row (or found gone):
  // fields that have no column are cleared here. Runs on the database queue;
  // it must not call the database.
  virtual void didReload() {}

 private:
  friend class DBDatabase;
  std::atomic<bool> stored_{false};
  // The column values last read from or written to the row, in column order;
  // touched only on the database queue.
  Value::Array snapshot_;
};
