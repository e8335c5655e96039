#pragma once

#include <string>

// The app's container. Everything the system writes lives below one directory,
// named by the environment variable APP_HOME (tests point it at a temp dir);
// without it, $HOME/.local/share/qor, else a per-user folder under /tmp.
// Directory getters create their folder (mode 0700) on first use; no trailing slash.
std::string appHomeDirectory();
std::string documentsDirectory();  // APP_HOME/Documents
std::string libraryDirectory();    // APP_HOME/Library
std::string cachesDirectory();     // APP_HOME/Library/Caches
// APP_HOME/tmp with a trailing slash, as the design's temporary directory has one.
std::string NSTemporaryDirectory();
