#pragma once

#include "engine/base/Fatal.h"
#include "engine/base/Logger.h"

namespace veltrix::api {

// Logs `message` (it names the component first) at level 2, then stops the
// process through the fatal path; for arguments the interface does not accept.
[[noreturn]] inline void stop(const char* message) {
  utility::Logger::default_logger()->log(2, "%s", message);
  VELTRIX_FATAL();
}

}  // namespace veltrix::api
