#pragma once

#include "ui/look/LXLayoutConstants.h"

// The layout constants of the running device profile. The kit's shared
// constants are fixed at first use for the life of the process; screens that
// a test or a demo shows on several profiles in one process take these.
// Main thread only.
const LXLayoutConstants& lx_currentLayoutConstants();
