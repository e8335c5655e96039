#include "app/LXReplyRows.h"

#include "foundation/HVKLogger.h"

bool lx_everyReplyRowIsAnObject(const Value::Array& rows, const char* what) {
  for (size_t index = 0; index < rows.size(); ++index) {
    if (rows[index].isDictionary()) continue;
    HVKLogger::sharedLogger()->logWithLevel(3, "%s %zu of %zu cannot be read; the page is refused.", what, index,
                                            rows.size());
    return false;
  }
  return true;
}
