#pragma once

// Installs the kit's platform hooks (the stand-ins for its method exchanges);
// call once at start-up, before the first view exists. Later calls do nothing.
void ZKKitInstall();
