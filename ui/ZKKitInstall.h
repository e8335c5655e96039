#pragma once

// Installs the kit's platform hooks (the stand-ins for its method exchanges):
// the theme style's superview hook, the controllers' presentation steps, the
// buttons' hit area, the named-image cache, the status-bar height change
// layout and the lists' layout repair. Call once at start-up, before the first
// view exists; later calls do nothing.
void ZKKitInstall();
