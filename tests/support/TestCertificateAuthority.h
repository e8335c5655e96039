#pragma once

// The authority lives with the loopback server core, which `qor serve` shares.
#include "tools/loopback/TestCertificateAuthority.h"
