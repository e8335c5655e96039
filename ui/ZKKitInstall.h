#pragma once

// Puts the kit's additions in place of the platform's operations they extend:
// the views' theme style on moving, the controllers' presentation steps, the
// buttons' hit area, the named-image cache, the status-bar height change
// layout, the lists' layout repair, the tab bar's fading under presented
// controllers and the decoding of resource-bundle images. Call once at
// start-up, before any screen is built; later calls do nothing.
void ZKKitInstall();
