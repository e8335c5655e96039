#pragma once

#include <string>

#include "platform/foundation/Data.h"

// Every byte as two upper-case hexadecimal digits ("00AB10"); "" for no bytes.
std::string lx_hexifiedString(const Data& data);
