/*
 * Counts references to interface objects atomically and deletes an object when its last reference
 * is dropped.
 */
#include "engine/base/VTObject.h"

#include <sstream>

#include "engine/base/Logger.h"

VTObject* VTRetain(VTObject* object) {
  VELTRIX_CHECK(object != nullptr);
  object->count_.fetch_add(1, std::memory_order_relaxed);
  return object;
}

void VTRelease(VTObject* object) {
  VELTRIX_CHECK(object != nullptr);
  // Acquire-release ordering lets the thread that deletes the object see writes other threads made
  // before their own releases.
  uint64_t before = object->count_.fetch_sub(1, std::memory_order_acq_rel);
  if (before == 1) {
    delete object;
    return;
  }
  if (before == 0) {
    std::ostringstream message;
    message << "Bogus object " << static_cast<const void*>(object) << ".";
    veltrix::utility::Logger::default_logger()->log(2, "%s", message.str().c_str());
    VELTRIX_FATAL();
  }
}

VTTypeID VTGetTypeID(VTObject* object) {
  VELTRIX_CHECK(object != nullptr);
  return object->type_id();
}
