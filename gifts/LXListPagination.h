#pragma once

// The paging record moved to the web layer, where the commerce lists use it too.
#include "web/base/LXListPagination.h"
