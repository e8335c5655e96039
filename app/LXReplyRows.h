#pragma once

#include "platform/foundation/Value.h"

// Whether every row of a list the API sent is an object. The first that is not
// is logged as "<what> <index> of <count> cannot be read": a list shown with
// holes would pass for a shorter one than the server holds, so callers refuse
// the page instead.
bool lx_everyReplyRowIsAnObject(const Value::Array& rows, const char* what);
