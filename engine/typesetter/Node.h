#pragma once

// Layout nodes live in the engine base now, below formula layout.
#include "engine/base/Node.h"
