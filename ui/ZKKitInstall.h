#pragma once

// Puts the kit's additions in place of the platform's operations they extend:
// the views' theme-style move hook, the controllers' presentation steps, the
// buttons' hit area, the named-image cache, the status-bar height change
// layout and the lists' layout repair. Call once at start-up, before any
// screen is built; later calls do nothing.
void ZKKitInstall();
